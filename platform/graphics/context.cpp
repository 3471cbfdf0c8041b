/*
 * Draws paths, gradients, images and masks with cairo into a bitmap whose pixels cairo uses in
 * place. Path points are transformed to device space as they are added, so later transform changes
 * do not move them. Painting calls pass a source callback and a shape callback to Impl::composite,
 * which applies alpha, blend mode and soft mask; the fast image path writes the bitmap directly
 * and sets a dirty flag that composite reports to cairo. The transform and hard clip live in
 * cairo's state, the other settings in GState, so both stacks must be saved and restored together.
 */
#include "platform/graphics/context.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/graphics/cairo_util.h"
#include "platform/graphics/image.h"
#include "platform/graphics/shifted_image.h"

namespace platform::graphics {

namespace {

using DrawFn = std::function<void(cairo_t*)>;

// A soft clip in device pixels (an alpha mask); outside its box nothing is drawn.
struct MaskClip {
  // Owned here and released by the destructor, so the struct is held through a shared_ptr; a plain
  // copy would release the surface twice.
  cairo_surface_t* a8 = nullptr;
  int x = 0, y = 0, w = 0, h = 0;
  ~MaskClip() {
    if (a8)
      cairo_surface_destroy(a8);
  }
};

// Half-open box in device pixels: x1 and y1 lie just outside. Intersecting boxes that do not meet
// gives an inverted box, which empty() reports, so callers test that before using a width.
struct IntRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  IntRect intersect(const IntRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  // Rounds outwards so that part-covered pixels are included: 0.5 to 10.2 becomes 0 to 11. The
  // clamp to 1e8 comes before the cast because converting a double too large for int is undefined.
  static IntRect enclosing(const Rect& r) {
    if (r.isNull())
      return {};
    auto lim = [](double v) { return static_cast<int>(std::clamp(v, -1e8, 1e8)); };
    return {lim(std::floor(r.minX())), lim(std::floor(r.minY())), lim(std::ceil(r.maxX())),
            lim(std::ceil(r.maxY()))};
  }
};

// With these cairo operators a drawing also changes pixels outside its shape, up to the clip.
// composite must confine them itself; the other operators leave pixels outside the shape alone.
bool isUnbounded(cairo_operator_t op) {
  return op == CAIRO_OPERATOR_IN || op == CAIRO_OPERATOR_OUT || op == CAIRO_OPERATOR_DEST_IN ||
         op == CAIRO_OPERATOR_DEST_ATOP;
}

// The part of the graphics state that cairo does not keep for us. Saving copies the whole struct.
// The current path is not in it, so save and restore leave the path as it is.
struct GState {
  Color fill = Color::blackColor();
  Color stroke = Color::blackColor();
  StrokeStyle line;
  double alpha = 1;
  BlendMode blend = BlendMode::Normal;
  InterpolationQuality interpolation = InterpolationQuality::Default;
  bool antialias = true;
  // Shared between saved states. Narrowing the clip puts a new MaskClip here and never edits the
  // old one, otherwise a restore would bring back a mask already narrowed.
  std::shared_ptr<MaskClip> mask;
};

// Pixels of an image as an alpha-only surface read by luminance.
cairo_surface_t* luminanceMask(const Bitmap& b) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, b.width(), b.height());
  // Cairo requires a flush before its pixels are touched directly and a mark-dirty afterwards, or
  // it may work from stale contents.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  // Rows may be padded, so the index must use cairo's stride and not the width.
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < b.height(); ++y) {
    const std::uint32_t* row = b.row(y);
    for (int x = 0; x < b.width(); ++x) {
      std::uint32_t p = row[x];
      // The weights add up to 1000 and the 500 rounds to nearest: white gives (255000 + 500) /
      // 1000 = 255, which still fits a byte.
      data[y * stride + x] = static_cast<unsigned char>(
          (299 * redOf(p) + 587 * greenOf(p) + 114 * blueOf(p) + 500) / 1000);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// Pattern of an image mapped into a rectangle; flipped: top row at maxY.
cairo_pattern_t* imagePattern(cairo_surface_t* surface,
                              int pw,
                              int ph,
                              const Rect& r,
                              bool flipped,
                              cairo_filter_t filter,
                              cairo_extend_t extend) {
  cairo_pattern_t* pat = cairo_pattern_create_for_surface(surface);
  Rect s = r.standardized();
  // Maps image pixels to the rectangle. When flipped, the negative y scale starts at maxY, so
  // pixel row 0 lies at maxY and row ph at minY. pw and ph must not be zero; callers turn empty
  // bitmaps away first.
  AffineTransform toUser =
      flipped ? AffineTransform{s.width() / pw, 0, 0, -s.height() / ph, s.minX(), s.maxY()}
              : AffineTransform{s.width() / pw, 0, 0, s.height() / ph, s.minX(), s.minY()};
  // Cairo wants the opposite direction, from user space to pattern pixels. An image 100 pixels
  // wide in a rectangle 50 wide has a = 0.5 in toUser and 2 here.
  AffineTransform inv = toUser.inverted();
  cairo_matrix_t m{inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty};
  cairo_pattern_set_matrix(pat, &m);
  cairo_pattern_set_filter(pat, filter);
  cairo_pattern_set_extend(pat, extend);
  return pat;
}

}  // namespace

// Holds the pixels, the cairo objects drawing on them and the state cairo lacks. cr's matrix is
// the one current transform; painting helpers may change it only between a save and a restore.
struct Context::Impl {
  Bitmap bitmap;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  double scale = 1;
  Size size;
  bool opaque = false;
  bool dirty = false;
  GState gs;
  std::vector<GState> stack;
  Path path;  // device space

  // Runs before the members are destroyed, so cairo lets go of the pixels while bitmap still holds
  // them.
  ~Impl() {
    if (cr)
      cairo_destroy(cr);
    if (surface)
      cairo_surface_destroy(surface);
  }

  // The surface points into the bitmap's pixels, so the bitmap must be in place first and must not
  // be replaced while the surface lives. An opaque context starts black, another one fully clear.
  void init(int w, int h, bool isOpaque) {
    opaque = isOpaque;
    bitmap = Bitmap(w, h, isOpaque ? 0xff000000u : 0u);
    surface = surfaceForBitmap(bitmap);
    cr = cairo_create(surface);
  }

  // Tells cairo once that pixels were written behind its back. Direct writers only set the flag,
  // so a run of writes costs one notice at the next painting call.
  void sync() {
    if (dirty) {
      cairo_surface_mark_dirty(surface);
      dirty = false;
    }
  }

  AffineTransform ctm() const { return getMatrix(cr); }

  // Cairo reports clip extents in user space, so the matrix is set to identity for the query. The
  // result is cut to the canvas and to the soft mask's box; it bounds the clip and need not match
  // its shape.
  IntRect deviceClipExtents() const {
    double x0, y0, x1, y1;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_restore(cr);
    IntRect r = IntRect::enclosing(Rect(x0, y0, x1 - x0, y1 - y0));
    r = r.intersect({0, 0, bitmap.width(), bitmap.height()});
    if (gs.mask)
      r = r.intersect({gs.mask->x, gs.mask->y, gs.mask->x + gs.mask->w, gs.mask->y + gs.mask->h});
    return r;
  }

  void setSourceColor(cairo_t* c, const Color& color) const {
    // A pattern colour without an image falls through to rgbaComponents, which reads a pattern as
    // clear, so nothing is dereferenced.
    if (color.space() == Color::Space::Pattern && color.pattern()) {
      const Image& img = *color.pattern();
      cairo_surface_t* s = surfaceForBitmap(img.bitmap());
      cairo_pattern_t* pat = cairo_pattern_create_for_surface(s);
      cairo_matrix_t m;
      // Pattern matrices go from user units to image pixels: at image scale 2, one unit steps over
      // two pixels, so a tile 100 pixels wide repeats every 50 units.
      cairo_matrix_init_scale(&m, img.scale(), img.scale());
      cairo_pattern_set_matrix(pat, &m);
      cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
      cairo_set_source(c, pat);
      // The context holds its own reference to the pattern, and the pattern to the surface, so
      // dropping ours here does not free what is about to be drawn.
      cairo_pattern_destroy(pat);
      cairo_surface_destroy(s);
      return;
    }
    Color::Rgba k = color.rgbaComponents();
    cairo_set_source_rgba(c, k.r, k.g, k.b, k.a);
  }

  // A8 coverage of `shape` over the device box, times the mask clip and alpha.
  // The surface's device offset already puts it at the box: use it as a source or
  // mask at 0, 0 (adding the box origin again would shift it).
  cairo_surface_t* coverage(const IntRect& box, const DrawFn& shape, bool applyMaskAndAlpha) {
    cairo_surface_t* a8 =
        cairo_image_surface_create(CAIRO_FORMAT_A8, box.x1 - box.x0, box.y1 - box.y0);
    cairo_surface_set_device_offset(a8, -box.x0, -box.y0);
    cairo_t* c = cairo_create(a8);
    cairo_set_antialias(c, gs.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    setMatrix(c, ctm());
    // An A8 surface keeps alpha only, so the colour does not matter; full alpha makes the result
    // pure coverage.
    cairo_set_source_rgba(c, 0, 0, 0, 1);
    shape(c);
    if (applyMaskAndAlpha) {
      // The mask clip is stored in device pixels, so the user transform must be gone before it is
      // used as a source. DEST_IN then multiplies the coverage by the mask and by the alpha in
      // turn.
      cairo_identity_matrix(c);
      cairo_set_operator(c, CAIRO_OPERATOR_DEST_IN);
      if (gs.mask) {
        cairo_set_source_surface(c, gs.mask->a8, 0, 0);
        cairo_paint(c);
      }
      if (gs.alpha < 1) {
        cairo_set_source_rgba(c, 0, 0, 0, std::clamp(gs.alpha, 0.0, 1.0));
        cairo_paint(c);
      }
    }
    cairo_destroy(c);
    return a8;
  }

  // Every painting call ends here: `source` sets the paint, `shape` draws it with
  // the source already set; `bounds` limits the work (device space, null: unknown).
  void composite(const DrawFn& source, const DrawFn& shape, const Rect& bounds) {
    // Must come before any cairo drawing, so that cairo sees pixels written directly since the
    // last call.
    sync();
    if (gs.alpha <= 0)
      return;
    // There are three routes from here: straight drawing, a group for partial alpha, and a
    // separate coverage surface when there is a soft mask or an unbounded operator.
    cairo_operator_t op = toCairo(gs.blend);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_set_antialias(cr, gs.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    if (!isUnbounded(op) && !gs.mask) {
      cairo_set_operator(cr, op);
      if (gs.alpha >= 1) {
        source(cr);
        shape(cr);
      } else {
        // The shape is drawn at full strength into a group, which is then blended once with the
        // alpha. Applying alpha to each piece instead would let overlapping pieces show through
        // one another.
        cairo_push_group(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        source(cr);
        shape(cr);
        cairo_pop_group_to_source(cr);
        cairo_set_operator(cr, op);
        cairo_paint_with_alpha(cr, gs.alpha);
      }
      cairo_restore(cr);
      return;
    }
    IntRect box = deviceClipExtents();
    // One extra pixel on each side leaves room for antialiased edges. Null bounds keep the whole
    // clip box.
    if (!bounds.isNull())
      box = box.intersect(IntRect::enclosing(bounds.insetBy(-1, -1)));
    if (box.empty()) {
      cairo_restore(cr);
      return;
    }
    // Taken while cr still has the user transform, because coverage copies ctm() for the shape.
    // Mask and alpha are folded in here, so they must not be applied again below.
    cairo_surface_t* cov = coverage(box, shape, true);
    if (!isUnbounded(op)) {
      cairo_set_operator(cr, op);
      // Cairo ties a source to the matrix in force when it is set. Setting it after the identity
      // call would place patterns, gradients and images in device space.
      source(cr);
      cairo_identity_matrix(cr);
      cairo_mask_surface(cr, cov, 0, 0);
    } else {
      // The operator changes pixels outside the shape too; work on a copy of the box
      // and take only the covered part back.
      cairo_surface_t* result =
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.x1 - box.x0, box.y1 - box.y0);
      cairo_surface_set_device_offset(result, -box.x0, -box.y0);
      cairo_t* rc = cairo_create(result);
      // Starts from the pixels already on the canvas, because the operator needs them as its
      // destination. Both surfaces share device coordinates through the offset, so 0, 0 lines them
      // up.
      cairo_set_source_surface(rc, surface, 0, 0);
      cairo_set_operator(rc, CAIRO_OPERATOR_SOURCE);
      cairo_paint(rc);
      // The copy above needed the identity matrix; the source needs the user transform to land
      // where it would on cr.
      setMatrix(rc, ctm());
      cairo_set_operator(rc, op);
      source(rc);
      cairo_paint(rc);
      cairo_destroy(rc);
      cairo_identity_matrix(cr);
      cairo_set_source_surface(cr, result, 0, 0);
      // With a mask, SOURCE mixes by coverage: at 0 the old pixel stays, at 1 the result replaces
      // it, and at 0.5 it is half of each. Pixels outside the shape therefore stay unchanged.
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_mask_surface(cr, cov, 0, 0);
      cairo_surface_destroy(result);
    }
    cairo_surface_destroy(cov);
    cairo_restore(cr);
  }

  // Shape of a device-space path filled (its stroked parts stroked).
  static DrawFn fillShape(const Path& devicePath, FillRule rule) {
    // The path is captured by value and the points are already in device space, so they are added
    // under identity. The matrix is read first and put back last, so the caller's transform is
    // unchanged.
    return [devicePath, rule](cairo_t* c) {
      AffineTransform m = getMatrix(c);
      cairo_identity_matrix(c);
      if (!devicePath.elements().empty()) {
        cairo_new_path(c);
        appendPathElements(c, devicePath);
        cairo_set_fill_rule(
            c, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill(c);
      }
      // Each stroked part keeps its points in the space it was stroked in. Its own transform is
      // set before the points and the pen, so line width and dashes follow that transform and not
      // the current one.
      for (const auto& part : devicePath.strokedParts()) {
        cairo_new_path(c);
        setMatrix(c, part.transform);
        appendPathElements(c, part.source);
        applyStrokeStyle(c, part.style);
        cairo_stroke(c);
        cairo_identity_matrix(c);
      }
      setMatrix(c, m);
    };
  }

  // The points go in under identity, then the user transform is set again for the pen alone. At
  // scale 2 a line width of 3 gives 6 device pixels, and an uneven scale gives an uneven pen. The
  // style is copied when the callback is made.
  DrawFn strokeShape(const Path& devicePath) const {
    StrokeStyle style = gs.line;
    return [devicePath, style](cairo_t* c) {
      AffineTransform m = getMatrix(c);
      cairo_identity_matrix(c);
      cairo_new_path(c);
      appendPathElements(c, devicePath);
      setMatrix(c, m);
      applyStrokeStyle(c, style);
      cairo_stroke(c);
    };
  }

  Rect strokeBounds(const Path& devicePath) const {
    Rect r = devicePath.boundingBox();
    if (r.isNull())
      return r;
    AffineTransform m = ctm();
    double grow =
        gs.line.width / 2 * std::sqrt(std::abs(m.a * m.d - m.b * m.c)) *
        std::max(gs.line.join == LineJoin::Miter ? std::max(1.0, gs.line.miterLimit) : 1.0, 1.5);
    return r.insetBy(-grow, -grow);
  }

  // Copies the colour, but also captures this, so the callback must not outlive the Impl.
  // composite runs it before returning.
  DrawFn fillSource() const {
    Color c = gs.fill;
    return [this, c](cairo_t* cc) { setSourceColor(cc, c); };
  }
  DrawFn strokeSource() const {
    Color c = gs.stroke;
    return [this, c](cairo_t* cc) { setSourceColor(cc, c); };
  }

  void fillDevicePath(const Path& p, FillRule rule) {
    if (p.isEmpty())
      return;
    composite(fillSource(), fillShape(p, rule), coverBounds(p));
  }

  void strokeDevicePath(const Path& p) {
    if (p.elements().empty())
      return;
    composite(strokeSource(), strokeShape(p), strokeBounds(p));
  }

  // Intersects the clip with an alpha coverage (device box), as a mask clip.
  void intersectMask(const IntRect& limit, const DrawFn& shape) {
    // Starts from the current extents, which already lie within the old mask's box, so the clip
    // can only shrink.
    IntRect box = deviceClipExtents().intersect(limit);
    auto mask = std::make_shared<MaskClip>();
    if (box.empty())
      box = {0, 0, 0, 0};
    mask->x = box.x0;
    mask->y = box.y0;
    mask->w = std::max(0, box.x1 - box.x0);
    mask->h = std::max(0, box.y1 - box.y0);
    if (mask->w > 0 && mask->h > 0) {
      // The mask and alpha are left out: global alpha belongs to painting and would otherwise be
      // applied a second time when something is drawn through this clip.
      mask->a8 = coverage(box, shape, false);
      // Multiplies in the previous mask. Two soft edges of one half each leave a quarter.
      if (gs.mask) {
        cairo_t* c = cairo_create(mask->a8);
        cairo_set_operator(c, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_surface(c, gs.mask->a8, 0, 0);
        cairo_paint(c);
        cairo_destroy(c);
      }
    } else {
      // An empty intersection must still set a mask. Its zero size makes deviceClipExtents empty,
      // so composite stops before drawing; a null mask would mean no soft clip at all.
      mask->a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
      mask->w = mask->h = 0;
    }
    gs.mask = std::move(mask);
  }

  void clipDevicePath(const Path& p, FillRule rule) {
    // Plain elements become a normal cairo clip. Stroked parts need their own pen and transform,
    // which one cairo path cannot hold, so those paths become a coverage mask instead.
    if (p.strokedParts().empty()) {
      cairo_save(cr);
      cairo_identity_matrix(cr);
      cairo_new_path(cr);
      appendPathElements(cr, p);
      cairo_restore(cr);  // keeps the path, restores the matrix
      cairo_set_fill_rule(
          cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      cairo_clip(cr);
      return;
    }
    intersectMask(IntRect::enclosing(coverBounds(p)), fillShape(p, rule));
  }

  // Device-space bounds of a user rectangle.
  Rect deviceRect(const Rect& r) const { return ctm().apply(r); }

  // Clip for a gradient that extends on one side only: the half plane beyond the
  // line through `at` perpendicular to `dir`, on the side `dir` points to.
  void clipHalfPlane(Point at, Point dir) {
    double len = std::hypot(dir.x, dir.y);
    // A zero direction has no perpendicular and would divide by zero below; the clip is left as it
    // was.
    if (len == 0)
      return;
    AffineTransform inv = ctm().inverted();
    Rect userBox = inv.apply(Rect(0, 0, bitmap.width(), bitmap.height()));
    double big = 4 * (userBox.width() + userBox.height() + std::abs(at.x) + std::abs(at.y)) + 1;
    // u is the unit direction and n is perpendicular to it. With at = (10, 0) and dir = (5, 0), u
    // is (1, 0) and n is (0, 1), so the quad starts on the line x = 10 and extends towards larger
    // x.
    Point u{dir.x / len, dir.y / len}, n{-u.y, u.x};
    Path p;
    p.moveTo({at.x + n.x * big, at.y + n.y * big});
    p.lineTo({at.x - n.x * big, at.y - n.y * big});
    p.lineTo({at.x - n.x * big + u.x * big, at.y - n.y * big + u.y * big});
    p.lineTo({at.x + n.x * big + u.x * big, at.y + n.y * big + u.y * big});
    p.closeSubpath();
    clipDevicePath(p.transformed(ctm()), FillRule::NonZero);
  }

  void drawGradient(cairo_pattern_t* pat, const Gradient& g) {
    size_t n = g.colors.size();
    for (size_t i = 0; i < n; ++i) {
      // Colours without a location are spread evenly by index: three colours and no locations give
      // 0, 0.5 and 1. A single colour gets 0, which avoids dividing by n - 1 = 0.
      double loc = i < g.locations.size() ? g.locations[i] : n > 1 ? double(i) / (n - 1) : 0;
      Color::Rgba k = g.colors[i].rgbaComponents();
      cairo_pattern_add_color_stop_rgba(pat, loc, k.r, k.g, k.b, k.a);
    }
    // The shape is a plain paint, so the clip alone limits the gradient; callers set up any
    // one-sided clip beforehand. The captured pattern stays owned by the caller.
    composite([pat](cairo_t* c) { cairo_set_source(c, pat); }, [](cairo_t* c) { cairo_paint(c); },
              Rect::null());
  }

  void drawImageIn(const Rect& r, const Image& image, bool flipped) {
    // Also protects the divisions by pixel size further on.
    if (image.bitmap().empty() || r.isEmpty())
      return;
    // The fast path handles only unflipped images. It returns false before touching a pixel, so
    // falling back to cairo never draws twice.
    if (!flipped && drawImageShifted(r, image))
      return;
    drawImageThroughCairo(r, image, flipped);
  }

  // Whole-pixel rectangles (device space) the clip consists of; false when it is not
  // such a set (a path, an edge between pixels, a soft mask).
  bool deviceClipBoxes(std::vector<PixelBox>& boxes) const {
    // A soft mask scales pixels by coverage, which a list of boxes cannot express.
    if (gs.mask)
      return false;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // Without any clip cairo reports none as rectangles: the canvas bounds it.
    cairo_rectangle(cr, 0, 0, bitmap.width(), bitmap.height());
    cairo_clip(cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    // Cairo reports an error status when the clip is not made of rectangles. A good list with no
    // entries is a success with nothing to draw. On false, boxes may be partly filled and must be
    // ignored.
    bool ok = list->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; ok && i < list->num_rectangles; ++i) {
      const cairo_rectangle_t& c = list->rectangles[i];
      auto whole = [](double v) { return v == std::floor(v) && std::abs(v) < 1e8; };
      ok = whole(c.x) && whole(c.y) && whole(c.width) && whole(c.height);
      PixelBox box{static_cast<int>(c.x), static_cast<int>(c.y), static_cast<int>(c.x + c.width),
                   static_cast<int>(c.y + c.height)};
      if (ok && !box.empty())
        boxes.push_back(box);
    }
    cairo_rectangle_list_destroy(list);
    return ok;
  }

  // An image whose pixels map one to one onto device pixels, moved by any offset: the
  // whole pixels it covers are drawn by drawShiftedImageOver (cairo's own bilinear
  // result, several times faster), the part-covered pixels at its edges by cairo.
  // False when the drawing is not such a case.
  bool drawImageShifted(const Rect& r, const Image& image) {
    // The direct blend knows neither other modes nor global alpha.
    if (gs.blend != BlendMode::Normal || gs.alpha < 1)
      return false;
    const int pw = image.pixelWidth(), ph = image.pixelHeight();
    // Combines the image-to-rectangle scale with the current transform. A 200 pixel image in a
    // rectangle 100 wide passes at scale 2, since 0.5 * 2 = 1; rotation, flips and any other scale
    // are refused below.
    const Rect s = r.standardized();
    const AffineTransform toDevice =
        AffineTransform{s.width() / pw, 0, 0, s.height() / ph, s.minX(), s.minY()}.concat(ctm());
    const double eps = 1e-9;
    if (std::abs(toDevice.a - 1) > eps || std::abs(toDevice.d - 1) > eps ||
        std::abs(toDevice.b) > eps || std::abs(toDevice.c) > eps)
      return false;
    // Source = device + shift, in cairo's 16.16 fixed point.
    const auto shiftX = static_cast<std::int64_t>(std::nearbyint(-toDevice.tx * 65536));
    const auto shiftY = static_cast<std::int64_t>(std::nearbyint(-toDevice.ty * 65536));
    // The low 16 bits are the fraction. An offset of 10.25 gives -671744, whose low bits are
    // 49152, or 0.75: device pixel 11 reads the source at 0.75.
    const bool whole = (shiftX & 0xffff) == 0 && (shiftY & 0xffff) == 0;
    // A fraction of a pixel: the default quality is cairo's bilinear filter at this
    // size; the others are left to cairo.
    if (!whole && gs.interpolation != InterpolationQuality::Default &&
        gs.interpolation != InterpolationQuality::Medium)
      return false;
    std::vector<PixelBox> clip;
    if (!deviceClipBoxes(clip))
      return false;
    // The image's device rectangle: pixels wholly inside, and those it touches.
    const double x0 = toDevice.tx, y0 = toDevice.ty, x1 = x0 + pw, y1 = y0 + ph;
    if (std::max(std::abs(x0), std::abs(y0)) > 1e8)
      return false;
    // Removes rounding noise around whole numbers. Without it an edge at 10.0000000001 would round
    // up to 11 and turn a fully covered column into an edge strip.
    auto snap = [](double v) { return std::abs(v - std::round(v)) < 1e-6 ? std::round(v) : v; };
    // Rounded inwards here and outwards for touched. For x from 10.25 to 30.25, inner is 11 to 30
    // and touched is 10 to 31, so columns 10 and 30 are only part covered.
    const PixelBox inner{
        static_cast<int>(std::ceil(snap(x0))), static_cast<int>(std::ceil(snap(y0))),
        static_cast<int>(std::floor(snap(x1))), static_cast<int>(std::floor(snap(y1)))};
    const PixelBox touched{
        static_cast<int>(std::floor(snap(x0))), static_cast<int>(std::floor(snap(y0))),
        static_cast<int>(std::ceil(snap(x1))), static_cast<int>(std::ceil(snap(y1)))};
    // Cairo must finish its pending drawing before the pixels are written directly, or it could
    // land on top of the new ones.
    cairo_surface_flush(surface);
    for (const PixelBox& c : clip) {
      const PixelBox box{std::max(c.x0, inner.x0), std::max(c.y0, inner.y0),
                         std::min(c.x1, inner.x1), std::min(c.y1, inner.y1)};
      if (!box.empty()) {
        drawShiftedImageOver(bitmap, box, image, shiftX, shiftY);
        // The strips below go through composite, whose sync reports these writes before cairo
        // draws again.
        dirty = true;
      }
    }
    // The strips of part-covered pixels around the inner box.
    if (inner.x0 >= inner.x1 || inner.y0 >= inner.y1) {
      drawImageThroughCairo(r, image, false);
      return true;
    }
    // The top and bottom strips take the full width with the corners; the side strips cover only
    // the inner rows. No pixel lies in two strips, so a translucent edge is blended once. At
    // whole-pixel offsets all four are empty.
    const PixelBox strips[] = {{touched.x0, touched.y0, touched.x1, inner.y0},
                               {touched.x0, inner.y1, touched.x1, touched.y1},
                               {touched.x0, inner.y0, inner.x0, inner.y1},
                               {inner.x1, inner.y0, touched.x1, inner.y1}};
    for (const PixelBox& strip : strips) {
      if (strip.empty())
        continue;
      cairo_save(cr);
      // The strip is given in device pixels, so the transform is set aside for the clip and put
      // back before the image is placed. The save and restore remove the strip's clip again.
      const AffineTransform m = ctm();
      cairo_identity_matrix(cr);
      cairo_rectangle(cr, strip.x0, strip.y0, strip.x1 - strip.x0, strip.y1 - strip.y0);
      cairo_clip(cr);
      setMatrix(cr, m);
      drawImageThroughCairo(r, image, false);
      cairo_restore(cr);
    }
    return true;
  }

  void drawImageThroughCairo(const Rect& r, const Image& image, bool flipped) {
    cairo_surface_t* s = surfaceForBitmap(image.bitmap());
    // Padding repeats the border pixels, so filtering does not blend the image's edge with
    // transparency; the filled rectangle gives the edge instead.
    cairo_pattern_t* pat = imagePattern(s, image.pixelWidth(), image.pixelHeight(), r, flipped,
                                        toCairo(gs.interpolation), CAIRO_EXTEND_PAD);
    Rect rect = r.standardized();
    composite([pat](cairo_t* c) { cairo_set_source(c, pat); },
              [rect](cairo_t* c) {
                cairo_new_path(c);
                cairo_rectangle(c, rect.minX(), rect.minY(), rect.width(), rect.height());
                cairo_fill(c);
              },
              deviceRect(rect));
    // Safe only after composite has returned, because the callback captured the raw pointer.
    cairo_pattern_destroy(pat);
    cairo_surface_destroy(s);
  }

  // Alpha mask pattern of an image laid out like drawImage.
  struct MaskPattern {
    // Held through a shared_ptr because draw callbacks must be copyable: their copies share it,
    // and the last one releases the pattern and the surface.
    cairo_surface_t* surface = nullptr;
    cairo_pattern_t* pattern = nullptr;
    ~MaskPattern() {
      if (pattern)
        cairo_pattern_destroy(pattern);
      if (surface)
        cairo_surface_destroy(surface);
    }
  };
  std::shared_ptr<MaskPattern> maskPattern(const Rect& r, const Image& mask, MaskMode mode) {
    auto mp = std::make_shared<MaskPattern>();
    // In Auto mode an opaque mask has no useful alpha, since it would let everything through, so
    // its brightness is read instead.
    bool luminance =
        mode == MaskMode::Luminance || (mode == MaskMode::Auto && mask.bitmap().isOpaque());
    mp->surface = luminance ? luminanceMask(mask.bitmap()) : surfaceForBitmap(mask.bitmap());
    // Padded, not transparent, beyond the mask's edge: filtering a scaled mask must
    // not fade its border (the callers clip to the rectangle).
    mp->pattern = imagePattern(mp->surface, mask.pixelWidth(), mask.pixelHeight(), r, true,
                               toCairo(gs.interpolation), CAIRO_EXTEND_PAD);
    return mp;
  }
};

Context::Context() : impl_(std::make_unique<Impl>()) {}
Context::~Context() = default;

// Negative sizes become zero. For a height of 100 the matrix sends user y = 0 to device 100 and y
// = 100 to device 0. The scale stays 1, so a unit is a pixel.
std::shared_ptr<Context> Context::createBitmap(int w, int h) {
  std::shared_ptr<Context> ctx(new Context());
  ctx->impl_->init(std::max(w, 0), std::max(h, 0), false);
  ctx->impl_->size = {double(std::max(w, 0)), double(std::max(h, 0))};
  // Origin at the bottom left, y up.
  setMatrix(ctx->impl_->cr, {1, 0, 0, -1, 0, double(std::max(h, 0))});
  return ctx;
}

std::shared_ptr<Context> Context::createImageContext(Size size, double scale, bool opaque) {
  if (scale <= 0)
    scale = 1;
  // Rounds up so that a part pixel still gets room. The small subtraction absorbs floating point
  // noise: a product of 30.0000000001 gives 30 pixels and not 31.
  int w = static_cast<int>(std::ceil(std::max(size.width, 0.0) * scale - 1e-6));
  int h = static_cast<int>(std::ceil(std::max(size.height, 0.0) * scale - 1e-6));
  std::shared_ptr<Context> ctx(new Context());
  ctx->impl_->init(w, h, opaque);
  ctx->impl_->scale = scale;
  ctx->impl_->size = size;
  // Unlike createBitmap, y runs down from the top left, and user units are points of size rather
  // than pixels.
  cairo_scale(ctx->impl_->cr, scale, scale);
  return ctx;
}

int Context::pixelWidth() const {
  return impl_->bitmap.width();
}
int Context::pixelHeight() const {
  return impl_->bitmap.height();
}
double Context::scale() const {
  return impl_->scale;
}
Size Context::size() const {
  return impl_->size;
}
bool Context::isOpaque() const {
  return impl_->opaque;
}

// The flush makes finished drawing visible in the pixels before the caller reads them.
const Bitmap& Context::bitmap() const {
  cairo_surface_flush(impl_->surface);
  return impl_->bitmap;
}

// Ask again for each batch of writes: the next painting call clears the dirty flag, and cairo is
// not told of writes made later through an old reference.
Bitmap& Context::mutableBitmap() {
  cairo_surface_flush(impl_->surface);
  impl_->dirty = true;
  return impl_->bitmap;
}

std::shared_ptr<Image> Context::makeImage() const {
  return Image::withBitmap(bitmap(), impl_->scale);
}

std::shared_ptr<Image> Context::takeImage() {
  cairo_surface_flush(impl_->surface);
  // Cairo must let go of the pixels before the image owns them.
  cairo_destroy(impl_->cr);
  // cr holds a reference to the surface, so both must be released before the pixels move out.
  cairo_surface_destroy(impl_->surface);
  auto image = Image::withBitmap(std::move(impl_->bitmap), impl_->scale);
  impl_->bitmap = Bitmap();
  // A surface of no size keeps both pointers usable for the destructor and for later calls. The
  // transform and clip of the old cr are gone with it.
  impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
  impl_->cr = cairo_create(impl_->surface);
  impl_->dirty = false;
  return image;
}

// The two pushes belong together: a cairo_save on its own would shift the pairing of every later
// restore.
void Context::saveGState() {
  impl_->stack.push_back(impl_->gs);
  cairo_save(impl_->cr);
}

// An unmatched restore is ignored. Passed on, it would put the cairo context into a lasting error
// state.
void Context::restoreGState() {
  if (impl_->stack.empty())
    return;
  impl_->gs = std::move(impl_->stack.back());
  impl_->stack.pop_back();
  cairo_restore(impl_->cr);
}

void Context::setFillColor(const Color& c) {
  impl_->gs.fill = c;
}
void Context::setStrokeColor(const Color& c) {
  impl_->gs.stroke = c;
}
void Context::setLineWidth(double w) {
  impl_->gs.line.width = w;
}
void Context::setLineCap(LineCap cap) {
  impl_->gs.line.cap = cap;
}
void Context::setLineJoin(LineJoin join) {
  impl_->gs.line.join = join;
}
void Context::setMiterLimit(double limit) {
  impl_->gs.line.miterLimit = limit;
}
void Context::setLineDash(double phase, const std::vector<double>& lengths) {
  impl_->gs.line.dashes = lengths;
  impl_->gs.line.dashPhase = phase;
}
void Context::setAlpha(double alpha) {
  impl_->gs.alpha = std::clamp(alpha, 0.0, 1.0);
}
void Context::setBlendMode(BlendMode mode) {
  impl_->gs.blend = mode;
}
void Context::setInterpolationQuality(InterpolationQuality q) {
  impl_->gs.interpolation = q;
}
void Context::setShouldAntialias(bool on) {
  impl_->gs.antialias = on;
}
Color Context::fillColor() const {
  return impl_->gs.fill;
}
Color Context::strokeColor() const {
  return impl_->gs.stroke;
}
StrokeStyle Context::strokeStyle() const {
  return impl_->gs.line;
}
double Context::alpha() const {
  return impl_->gs.alpha;
}
BlendMode Context::blendMode() const {
  return impl_->gs.blend;
}
InterpolationQuality Context::interpolationQuality() const {
  return impl_->gs.interpolation;
}

void Context::translateCTM(double tx, double ty) {
  cairo_translate(impl_->cr, tx, ty);
}
void Context::scaleCTM(double sx, double sy) {
  cairo_scale(impl_->cr, sx, sy);
}
void Context::rotateCTM(double r) {
  cairo_rotate(impl_->cr, r);
}
// Cairo applies t to points first and the existing transform after it, as translateCTM and the
// others do.
void Context::concatCTM(const AffineTransform& t) {
  cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
  cairo_transform(impl_->cr, &m);
}
AffineTransform Context::getCTM() const {
  return impl_->ctm();
}

void Context::beginPath() {
  impl_->path = Path();
}
// Converted at once with the transform of this moment, so one path may mix points added under
// different transforms.
void Context::moveToPoint(Point p) {
  impl_->path.moveTo(impl_->ctm().apply(p));
}
void Context::addLineToPoint(Point p) {
  impl_->path.lineTo(impl_->ctm().apply(p));
}
void Context::addCurveToPoint(Point c1, Point c2, Point e) {
  AffineTransform m = impl_->ctm();
  impl_->path.curveTo(m.apply(c1), m.apply(c2), m.apply(e));
}
void Context::addQuadCurveToPoint(Point c, Point e) {
  AffineTransform m = impl_->ctm();
  impl_->path.quadCurveTo(m.apply(c), m.apply(e));
}

namespace {
// Runs a user-space path builder from the current point and appends what it adds
// in device space, joined to the current subpath.
template <typename F>
void addUserPath(Path& devicePath, const AffineTransform& ctm, F build) {
  // Arcs are built as circles in user space and transformed afterwards, since an uneven scale
  // turns them into ellipses. The current point is taken back to user space so that the builder
  // can join on to it.
  Path user;
  if (devicePath.hasCurrentPoint())
    user.moveTo(ctm.inverted().apply(devicePath.currentPoint()));
  // The seeded move is already in the device path. Copying it again would start a new subpath and
  // break the join.
  size_t skip = user.elements().size();
  build(user);
  for (size_t i = skip; i < user.elements().size(); ++i) {
    const auto& el = user.elements()[i];
    const Point* p = el.points;
    switch (el.type) {
      case Path::ElementType::MoveTo:
        devicePath.moveTo(ctm.apply(p[0]));
        break;
      case Path::ElementType::LineTo:
        devicePath.lineTo(ctm.apply(p[0]));
        break;
      case Path::ElementType::QuadCurveTo:
        devicePath.quadCurveTo(ctm.apply(p[0]), ctm.apply(p[1]));
        break;
      case Path::ElementType::CurveTo:
        devicePath.curveTo(ctm.apply(p[0]), ctm.apply(p[1]), ctm.apply(p[2]));
        break;
      case Path::ElementType::Close:
        devicePath.closeSubpath();
        break;
    }
  }
}
}  // namespace

void Context::addArc(Point c, double r, double a0, double a1, bool clockwise) {
  addUserPath(impl_->path, impl_->ctm(), [&](Path& p) { p.addArc(c, r, a0, a1, clockwise); });
}
void Context::addArcToPoint(Point p1, Point p2, double r) {
  addUserPath(impl_->path, impl_->ctm(), [&](Path& p) { p.addArcToPoint(p1, p2, r); });
}
void Context::addRect(const Rect& r) {
  impl_->path.addPath(Path::withRect(r), impl_->ctm());
}
void Context::addEllipseInRect(const Rect& r) {
  impl_->path.addPath(Path::withOvalInRect(r), impl_->ctm());
}
void Context::addLines(const std::vector<Point>& points) {
  Path p;
  p.addLines(points);
  impl_->path.addPath(p, impl_->ctm());
}
void Context::addPath(const Path& path) {
  impl_->path.addPath(path, impl_->ctm());
}
void Context::closePath() {
  impl_->path.closeSubpath();
}

void Context::replacePathWithStrokedPath() {
  // The outline is kept as "device path stroked under the current transform".
  AffineTransform m = impl_->ctm();
  // Back to user space first, so that the line width is measured in user units; the transform is
  // then applied to path and pen together.
  Path user = impl_->path.transformed(m.inverted());
  Path outline = user.strokedOutline(impl_->gs.line);
  impl_->path = outline.transformed(m);
}

bool Context::isPathEmpty() const {
  return impl_->path.isEmpty();
}
Rect Context::pathBoundingBox() const {
  return copyPath().boundingBox();
}
// Uses the present transform, not the ones the points were added under, so the copy's numbers
// change when the transform does.
Path Context::copyPath() const {
  return impl_->path.transformed(impl_->ctm().inverted());
}

void Context::fillPath() {
  // Painting uses up the current path. The explicit reset is needed because a moved-from object
  // has no promised contents.
  Path p = std::move(impl_->path);
  impl_->path = Path();
  impl_->fillDevicePath(p, FillRule::NonZero);
}
void Context::eoFillPath() {
  Path p = std::move(impl_->path);
  impl_->path = Path();
  impl_->fillDevicePath(p, FillRule::EvenOdd);
}
void Context::strokePath() {
  Path p = std::move(impl_->path);
  impl_->path = Path();
  impl_->strokeDevicePath(p);
}
void Context::drawPath(PathDrawingMode mode) {
  // Kept in a local so that fill and stroke use the same points. The fill comes first, leaving the
  // inner half of the stroke visible on top.
  Path p = std::move(impl_->path);
  impl_->path = Path();
  if (mode == PathDrawingMode::Fill || mode == PathDrawingMode::FillStroke)
    impl_->fillDevicePath(p, FillRule::NonZero);
  if (mode == PathDrawingMode::EOFill || mode == PathDrawingMode::EOFillStroke)
    impl_->fillDevicePath(p, FillRule::EvenOdd);
  if (mode != PathDrawingMode::Fill && mode != PathDrawingMode::EOFill)
    impl_->strokeDevicePath(p);
}
void Context::fillRect(const Rect& r) {
  impl_->fillDevicePath(Path::withRect(r).transformed(impl_->ctm()), FillRule::NonZero);
}
void Context::strokeRect(const Rect& r) {
  impl_->strokeDevicePath(Path::withRect(r).transformed(impl_->ctm()));
}
void Context::clearRect(const Rect& r) {
  BlendMode saved = impl_->gs.blend;
  double alpha = impl_->gs.alpha;
  // The mode and alpha are swapped by hand around the fill. Alpha must be 1 because composite
  // skips everything at 0 and a partial value would not clear fully. Clips still apply.
  impl_->gs.blend = BlendMode::Clear;
  impl_->gs.alpha = 1;
  impl_->fillDevicePath(Path::withRect(r).transformed(impl_->ctm()), FillRule::NonZero);
  impl_->gs.blend = saved;
  impl_->gs.alpha = alpha;
}
void Context::fillEllipseInRect(const Rect& r) {
  impl_->fillDevicePath(Path::withOvalInRect(r).transformed(impl_->ctm()), FillRule::NonZero);
}
void Context::strokeEllipseInRect(const Rect& r) {
  impl_->strokeDevicePath(Path::withOvalInRect(r).transformed(impl_->ctm()));
}
void Context::strokeLineSegments(const std::vector<Point>& points) {
  Path p;
  // Points are taken in pairs and a last unpaired one is dropped: five points give two segments.
  for (size_t i = 0; i + 1 < points.size(); i += 2) {
    p.moveTo(points[i]);
    p.lineTo(points[i + 1]);
  }
  impl_->strokeDevicePath(p.transformed(impl_->ctm()));
}
void Context::fill(const Path& path, FillRule rule) {
  impl_->fillDevicePath(path.transformed(impl_->ctm()), rule);
}
void Context::stroke(const Path& path) {
  impl_->strokeDevicePath(path.transformed(impl_->ctm()));
}

void Context::clip() {
  Path p = std::move(impl_->path);
  impl_->path = Path();
  impl_->clipDevicePath(p, FillRule::NonZero);
}
void Context::eoClip() {
  Path p = std::move(impl_->path);
  impl_->path = Path();
  impl_->clipDevicePath(p, FillRule::EvenOdd);
}
void Context::clipToRect(const Rect& r) {
  impl_->clipDevicePath(Path::withRect(r).transformed(impl_->ctm()), FillRule::NonZero);
}

void Context::clipToMask(const Rect& r, const Image& mask, MaskMode mode) {
  // Nothing can show through an empty mask or rectangle, so the clip is emptied rather than left
  // unchanged.
  if (mask.bitmap().empty() || r.isEmpty()) {
    impl_->intersectMask({}, [](cairo_t*) {});
    return;
  }
  auto mp = impl_->maskPattern(r, mask, mode);
  Rect rect = r.standardized();
  // The rectangle clip stops the padded mask from spreading beyond r. No save is needed, because
  // intersectMask draws nothing more through this cairo context.
  impl_->intersectMask(IntRect::enclosing(impl_->deviceRect(rect)), [mp, rect](cairo_t* c) {
    cairo_rectangle(c, rect.minX(), rect.minY(), rect.width(), rect.height());
    cairo_clip(c);
    cairo_mask(c, mp->pattern);
  });
}

Rect Context::clipBoundingBox() const {
  IntRect box = impl_->deviceClipExtents();
  if (box.empty())
    return Rect::null();
  // Under a rotation this is the upright box around the turned one, so it can be larger than the
  // clip itself.
  return impl_->ctm().inverted().apply(Rect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0));
}

void Context::drawLinearGradient(const Gradient& g, Point start, Point end, unsigned options) {
  if (g.colors.empty())
    return;
  bool before = options & kGradientDrawsBeforeStartLocation;
  bool after = options & kGradientDrawsAfterEndLocation;
  cairo_pattern_t* pat = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  // Cairo can extend only both ends or neither. For one end, both are extended and a clip removes
  // the unwanted side.
  cairo_pattern_set_extend(pat, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  // A clip can only shrink, so the save and restore are what undo the half plane.
  saveGState();
  Point dir{end.x - start.x, end.y - start.y};
  // From x = 0 to 100 with only the start extended, the kept side is x below 100: the first colour
  // fills everything left of 0.
  if (before && !after)
    impl_->clipHalfPlane(end, {-dir.x, -dir.y});
  if (after && !before)
    impl_->clipHalfPlane(start, dir);
  impl_->drawGradient(pat, g);
  restoreGState();
  cairo_pattern_destroy(pat);
}

void Context::drawRadialGradient(const Gradient& g,
                                 Point c0,
                                 double r0,
                                 Point c1,
                                 double r1,
                                 unsigned options) {
  if (g.colors.empty())
    return;
  bool before = options & kGradientDrawsBeforeStartLocation;
  bool after = options & kGradientDrawsAfterEndLocation;
  cairo_pattern_t* pat = cairo_pattern_create_radial(c0.x, c0.y, r0, c1.x, c1.y, r1);
  cairo_pattern_set_extend(pat, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  saveGState();
  if (before != after && c0 == c1) {
    // One-sided extension of concentric circles: keep the inside of the end circle
    // (before) or the outside of the start circle (after).
    double r = before ? std::max(r0, r1) : std::min(r0, r1);
    Path p = Path::withOvalInRect(Rect(c0.x - r, c0.y - r, 2 * r, 2 * r));
    // With the even-odd rule, a point in the circle lies in both shapes and is dropped, while one
    // outside it lies in the rectangle only and is kept. The rectangle is the canvas plus one
    // pixel on each side, taken back to user space.
    if (after)
      p.addRect(impl_->ctm().inverted().apply(
          Rect(-1, -1, impl_->bitmap.width() + 2, impl_->bitmap.height() + 2)));
    impl_->clipDevicePath(p.transformed(impl_->ctm()),
                          after ? FillRule::EvenOdd : FillRule::NonZero);
  }
  impl_->drawGradient(pat, g);
  restoreGState();
  cairo_pattern_destroy(pat);
}

// Puts the image's top row at maxY, which is upright where y runs up; drawImageUpright puts it at
// minY, for contexts where y runs down.
void Context::drawImage(const Rect& r, const Image& image) {
  impl_->drawImageIn(r, image, true);
}

void Context::drawImageUpright(const Rect& r, const Image& image) {
  impl_->drawImageIn(r, image, false);
}

void Context::fillMask(const Rect& r, const Image& mask, MaskMode mode) {
  if (mask.bitmap().empty() || r.isEmpty())
    return;
  auto mp = impl_->maskPattern(r, mask, mode);
  Rect rect = r.standardized();
  impl_->composite(
      impl_->fillSource(),
      [mp, rect](cairo_t* c) {
        // The save matters when this runs inside coverage: the mask and alpha steps that follow
        // must reach the whole box, not just this rectangle.
        cairo_save(c);
        cairo_rectangle(c, rect.minX(), rect.minY(), rect.width(), rect.height());
        cairo_clip(c);
        cairo_mask(c, mp->pattern);
        cairo_restore(c);
      },
      impl_->deviceRect(rect));
}

void drawWithOwnSource(Context& ctx, const std::function<void(cairo_t*)>& draw) {
  // The extent of the callback's drawing is unknown here, so null bounds leave only the clip to
  // limit it.
  ctx.impl().composite([](cairo_t*) {}, draw, Rect::null());
}

}  // namespace platform::graphics
