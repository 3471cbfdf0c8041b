#include "platform/ui/render.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/thread_checks.h"
#include "platform/graphics/box_blur.h"
#include "platform/graphics/image_io.h"
#include "platform/ui/animation.h"

namespace platform::ui {
namespace {

using graphics::Bitmap;
using graphics::Context;
using graphics::Path;

Path boundsPath(const Rect& b, double radius) {
  return radius > 0 ? Path::withRoundedRect(b, radius) : Path::withRect(b);
}

// A transparent context over the device pixels `area` of ctx (whole pixels), with
// the same user space.
std::shared_ptr<Context> offscreenLike(Context& ctx, const Rect& area) {
  double s = ctx.scale();
  auto off = Context::createImageContext(Size{area.width() / s, area.height() / s}, s, false);
  off->scaleCTM(1 / s, 1 / s);
  off->translateCTM(-area.minX(), -area.minY());
  off->concatCTM(ctx.getCTM());
  return off;
}

// Device pixels of ctx that drawing of `local` (user space) can touch; with a
// margin, pixels that far outside the clip and the canvas are kept too (a blur
// there reaches in).
Rect deviceArea(Context& ctx, const Rect& local, double margin = 0) {
  Rect all = Rect(0, 0, ctx.pixelWidth(), ctx.pixelHeight()).insetBy(-margin, -margin);
  Rect clip = ctx.getCTM().apply(ctx.clipBoundingBox()).insetBy(-margin, -margin);
  Rect r = ctx.getCTM().apply(local).intersection(clip);
  if (r.isNull())
    return r;
  r = r.integral().intersection(all);
  return r;
}

// Draws device pixels onto ctx at a device offset, faded by alpha.
void compositeDevice(Context& ctx, const Bitmap& bm, double dx, double dy, double alpha = 1) {
  auto image = Image::withBitmap(bm, 1);
  ctx.saveGState();
  ctx.concatCTM(ctx.getCTM().inverted());
  Rect r(dx, dy, bm.width(), bm.height());
  ctx.clipToRect(r);  // keeps the fade's work to the pixels drawn
  image->drawInRect(ctx, r, graphics::BlendMode::Normal, alpha);
  ctx.restoreGState();
}

void scalePixels(Bitmap& bm, const Bitmap* mask, double factor) {
  std::uint32_t* p = bm.data();
  const std::uint32_t* m = mask ? mask->data() : nullptr;
  size_t n = static_cast<size_t>(bm.width()) * bm.height();
  for (size_t i = 0; i < n; ++i) {
    double f = factor * (m ? graphics::alphaOf(m[i]) / 255.0 : 1.0);
    if (f >= 1)
      continue;
    std::uint32_t v = p[i];
    auto ch = [&](int shift) {
      return static_cast<std::uint32_t>(std::lround(((v >> shift) & 0xff) * f)) << shift;
    };
    p[i] = ch(24) | ch(16) | ch(8) | ch(0);
  }
}

// What the frame's opaque pictures cover. A picture drawn into the frame whose pixels a
// later layer paints over with opaque pixels (the lower layers of a parallax
// background, say) is drawn only where it stays visible: the result is the same, and
// the covered pixels cost nothing. Worked out before each frame from the layers' own
// values: a layer counts as opaque only where its picture is drawn one to one onto the
// device pixels without any fade, mask, shadow or group on the way, inside every clip
// above it, and only rows of the picture that are wholly opaque count.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  PixelRect intersection(const PixelRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

class Occlusion {
 public:
  Occlusion(const Context& target, double scale) : target_(&target), scale_(scale) {}

  // Layers in drawing order, as renderLayer visits them.
  void addTree(Layer& root) {
    const Rect all(0, 0, target_->pixelWidth(), target_->pixelHeight());
    visit(root, AffineTransform::makeScale(scale_, scale_), all);
  }

  // The whole device pixels of `area` that no later opaque picture covers; false when
  // nothing covers it (or too much would be cut up to pay).
  bool visibleParts(const Context& ctx,
                    const Layer& l,
                    const PixelRect& area,
                    std::vector<PixelRect>& parts) const {
    if (&ctx != target_ || opaque_.empty())
      return false;
    auto at = order_.find(&l);
    if (at == order_.end())
      return false;
    parts.assign(1, area);
    bool cut = false;
    for (const auto& [index, cover] : opaque_) {
      if (index <= at->second || cover.intersection(area).empty())
        continue;
      std::vector<PixelRect> next;
      for (const PixelRect& p : parts) {
        const PixelRect c = cover.intersection(p);
        if (c.empty()) {
          next.push_back(p);
          continue;
        }
        cut = true;
        const PixelRect pieces[] = {{p.x0, p.y0, p.x1, c.y0},
                                    {p.x0, c.y1, p.x1, p.y1},
                                    {p.x0, c.y0, c.x0, c.y1},
                                    {c.x1, c.y0, p.x1, c.y1}};
        for (const PixelRect& piece : pieces)
          if (!piece.empty())
            next.push_back(piece);
      }
      parts = std::move(next);
      if (parts.size() > 16)
        return false;
    }
    return cut;
  }

 private:
  static bool axisAligned(const AffineTransform& m) {
    return m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0;
  }

  void visit(Layer& l, const AffineTransform& outer, Rect clip) {
    if (l.presented<double>("hidden", l.isHidden() ? 1 : 0) > 0.5)
      return;
    const double opacity = l.presented<double>("opacity", l.opacity());
    if (opacity <= 0)
      return;
    const size_t index = order_.size();
    order_[&l] = index;
    const AffineTransform ctm = l.transformToSuperlayer(true).concat(outer);
    // Only what is drawn straight into the frame can cover it.
    const bool straight =
        opacity >= 1 && !l.mask() && l.presented<double>("shadowOpacity", l.shadowOpacity()) <= 0;
    const Rect b = l.presented<Rect>("bounds", l.bounds());
    if (l.masksToBounds()) {
      if (!axisAligned(ctm)) {
        clip = Rect::null();
      } else {
        // A rounded clip keeps at least the corners' inset.
        double r = l.presented<double>("cornerRadius", l.cornerRadius()) * std::max(ctm.a, ctm.d);
        clip = clip.isNull() ? clip : clip.intersection(ctm.apply(b).insetBy(r, r));
      }
    }
    if (straight && !clip.isNull() && !clip.isEmpty())
      addOpaqueContents(l, index, ctm, b, clip);
    auto subs = l.sublayers();
    std::stable_sort(subs.begin(), subs.end(),
                     [](auto& x, auto& y) { return x->zPosition() < y->zPosition(); });
    for (auto& s : subs)
      visit(*s, ctm, straight ? clip : Rect::null());
  }

  void addOpaqueContents(Layer& l,
                         size_t index,
                         const AffineTransform& ctm,
                         const Rect& b,
                         const Rect& clip) {
    auto img = l.contents();
    if (!img || l.needsDisplay() || img->isResizable() ||
        img->imageOrientation() != graphics::ImageOrientation::Up || !axisAligned(ctm))
      return;
    double cs = l.contentsScale() > 0 ? l.contentsScale() : 1;
    Size natural{img->pixelWidth() / cs, img->pixelHeight() / cs};
    Rect clipped = l.clippedContentsRect();
    Rect r = clipped.isNull() ? rectForGravity(l.contentsGravity(), natural, b) : clipped;
    const Rect device = ctm.apply(r);
    const int pw = img->pixelWidth(), ph = img->pixelHeight();
    // One image pixel to one device pixel, as the picture's fast drawing wants.
    if (std::abs(device.width() - pw) > 1e-6 || std::abs(device.height() - ph) > 1e-6)
      return;
    const auto& kinds = img->rowKinds();
    // Device row y reads picture rows floor(y - top) and the one below; a pixel short
    // on every side keeps rounding on the safe side.
    const double top = device.minY();
    const Rect within = clip.intersection(device);
    if (within.isNull())
      return;
    const int x0 = static_cast<int>(std::ceil(within.minX())) + 1;
    const int x1 = static_cast<int>(std::floor(within.maxX())) - 1;
    const int cy0 = static_cast<int>(std::ceil(within.minY())) + 1;
    const int cy1 = static_cast<int>(std::floor(within.maxY())) - 1;
    for (int a = 0; a < ph;) {
      if (kinds[static_cast<size_t>(a)] != graphics::Image::RowKind::Opaque) {
        ++a;
        continue;
      }
      int e = a;
      while (e < ph && kinds[static_cast<size_t>(e)] == graphics::Image::RowKind::Opaque)
        ++e;
      // Rows a..e-1 are opaque: device rows whose two rows both lie there.
      const int y0 = std::max(cy0, static_cast<int>(std::ceil(top + a)) + 1);
      const int y1 = std::min(cy1, static_cast<int>(std::floor(top + e - 1)) - 1);
      const PixelRect cover{x0, y0, x1, y1};
      if (cover.y1 - cover.y0 >= 8 && !cover.empty())
        opaque_.emplace_back(index, cover);
      a = e;
    }
  }

  const Context* target_;
  double scale_;
  std::unordered_map<const Layer*, size_t> order_;
  std::vector<std::pair<size_t, PixelRect>> opaque_;
};

// The occlusion of the frame being drawn (main thread only).
const Occlusion* activeOcclusion = nullptr;

void drawContent(Context& ctx, Layer& l, double alpha = 1);

void drawShadow(Context& ctx, Layer& l, const Bitmap& content, const Rect& area, double opacity) {
  Color color = l.presented<Color>("shadowColor", l.shadowColor());
  auto c = color.rgbaComponents();
  double alpha = opacity * c.a;
  Bitmap shape;
  if (l.shadowPath()) {
    auto off = offscreenLike(ctx, area);
    off->setFillColor(Color::blackColor());
    off->fill(*l.shadowPath());
    shape = off->bitmap();
  } else {
    shape = content;
  }
  Bitmap sh(shape.width(), shape.height());
  for (int y = 0; y < shape.height(); ++y) {
    const std::uint32_t* src = shape.row(y);
    std::uint32_t* dst = sh.row(y);
    for (int x = 0; x < shape.width(); ++x) {
      double a = graphics::alphaOf(src[x]) / 255.0 * alpha;
      if (a <= 0)
        continue;
      dst[x] = graphics::argb(std::lround(a * 255), std::lround(c.r * a * 255),
                              std::lround(c.g * a * 255), std::lround(c.b * a * 255));
    }
  }
  double radius = l.presented<double>("shadowRadius", l.shadowRadius()) * ctx.scale();
  if (radius >= 1)
    sh = graphics::boxBlur(sh, static_cast<int>(std::lround(radius)), 3);
  Size off = l.presented<Size>("shadowOffset", l.shadowOffset());
  AffineTransform ctm = ctx.getCTM();
  Size d = ctm.apply(off);
  compositeDevice(ctx, sh, area.minX() + std::round(d.width), area.minY() + std::round(d.height));
}

// A plain layer without sublayers fades each of its parts (background, contents,
// border) by itself, as the phone does: no picture of the group is needed.
bool fadesPartByPart(const Layer& l) {
  return typeid(l) == typeid(Layer) && l.sublayers().empty();
}

void drawLayerInSpace(Context& ctx, Layer& l) {
  double opacity = l.presented<double>("opacity", l.opacity());
  double shadow = l.presented<double>("shadowOpacity", l.shadowOpacity());
  bool group = opacity < 1 || l.mask() || shadow > 0;
  if (!group)
    return drawContent(ctx, l);
  if (!l.mask() && shadow <= 0 && fadesPartByPart(l))
    return drawContent(ctx, l, opacity);
  Rect local = l.subtreeBounds(true);
  double margin = 0;
  if (shadow > 0) {
    // The shadow comes from the content: leave room for its offset and blur, and
    // take in content beyond the clip whose shadow falls inside it.
    double r = l.shadowRadius() * 3 + 2;
    Size o = l.shadowOffset();
    local = local.unionWith(local.offsetBy(o.width, o.height)).insetBy(-r, -r);
    Size d = ctx.getCTM().apply(o);
    // Whole pixels, so the offscreen keeps the device's pixel grid.
    margin = std::ceil(r * ctx.scale() + std::max(std::abs(d.width), std::abs(d.height)));
  }
  Rect area = deviceArea(ctx, local, margin);
  if (area.isNull() || area.isEmpty())
    return;
  auto off = offscreenLike(ctx, area);
  drawContent(*off, l);
  Bitmap& bm = off->mutableBitmap();
  if (auto mask = l.mask()) {
    auto maskCtx = offscreenLike(ctx, area);
    renderLayer(*maskCtx, *mask, true);
    scalePixels(bm, &maskCtx->bitmap(), 1);
  }
  // The shadow takes the content's shape at full strength; both fade together.
  if (shadow > 0)
    drawShadow(ctx, l, bm, area, shadow * opacity);
  compositeDevice(ctx, bm, area.minX(), area.minY(), opacity);
}

// How a backdrop blur of a k-pixel box (three passes) is done: on a copy reduced
// by `reduction` (cells of f x f device pixels, averaged) that grows back
// bilinearly, with three box passes on the cells whose sides are picked so that
// together they spread as far as the full-size passes would. A wide blur hides the
// lost detail, and the work shrinks with the square of the reduction.
struct BackdropBlurPlan {
  int reduction = 1;
  int passes[3] = {1, 1, 1};
};

BackdropBlurPlan backdropBlurPlan(const Layer::Backdrop& backdrop, double scale) {
  BackdropBlurPlan plan;
  int k = static_cast<int>(std::lround(backdrop.blurRadius * scale));
  if (k < 1)
    return plan;
  k |= 1;
  plan.reduction = std::clamp(k / 10, 1, 4);
  // A box of side n spreads (n*n - 1) / 12 squared pixels; match three full-size
  // passes with odd sides on the cells, the smaller side first.
  double f = plan.reduction;
  double wanted = 3 * ((k * k - 1) / (f * f) + 1);
  int lower = std::max(1, static_cast<int>(std::sqrt(wanted / 3)));
  if (lower % 2 == 0)
    --lower;
  int upper = lower + 2;
  int best = 0;
  for (int m = 1; m <= 3; ++m)
    if (std::abs(m * upper * upper + (3 - m) * lower * lower - wanted) <
        std::abs(best * upper * upper + (3 - best) * lower * lower - wanted))
      best = m;
  for (int i = 0; i < 3; ++i)
    plan.passes[i] = i < 3 - best ? lower : upper;
  return plan;
}

// Device pixels a backdrop blur reads around what it covers: the passes' half
// sides, and a cell more each for a cell read in part at the edge and for the
// bilinear growth.
double backdropReach(const Layer::Backdrop& backdrop, double scale) {
  auto plan = backdropBlurPlan(backdrop, scale);
  int cells = 2;
  for (int side : plan.passes)
    cells += side / 2;
  return cells * plan.reduction + 1;
}

int floorDiv(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The mean of every f x f cell of `all` inside `source` (device pixels), cells
// counted from the grid origin; cells the source cuts average what it holds.
Bitmap
reduceIntoCells(const Bitmap& all, const Rect& source, int gx, int gy, int f, int& cx0, int& cy0) {
  int sx0 = static_cast<int>(source.minX()), sx1 = static_cast<int>(source.maxX());
  int sy0 = static_cast<int>(source.minY()), sy1 = static_cast<int>(source.maxY());
  cx0 = floorDiv(sx0 - gx, f);
  cy0 = floorDiv(sy0 - gy, f);
  int cw = floorDiv(sx1 - 1 - gx, f) + 1 - cx0, ch = floorDiv(sy1 - 1 - gy, f) + 1 - cy0;
  Bitmap cells(cw, ch);
  // Each cell's columns, found once for all rows; only the cells the source cuts
  // hold fewer than f.
  std::vector<int> cellX0(static_cast<size_t>(cw)), cellX1(static_cast<size_t>(cw));
  for (int i = 0; i < cw; ++i) {
    cellX0[static_cast<size_t>(i)] = std::max(sx0, gx + (cx0 + i) * f);
    cellX1[static_cast<size_t>(i)] = std::min(sx1, gx + (cx0 + i + 1) * f);
  }
  // Sums of two channels at a time, 16 bits each: a cell of at most 4 x 4 pixels
  // of 255 fits.
  std::vector<std::uint32_t> rb(static_cast<size_t>(cw)), ag(static_cast<size_t>(cw));
  for (int j = 0; j < ch; ++j) {
    int y0 = std::max(sy0, gy + (cy0 + j) * f), y1 = std::min(sy1, gy + (cy0 + j + 1) * f);
    std::fill(rb.begin(), rb.end(), 0);
    std::fill(ag.begin(), ag.end(), 0);
    for (int y = y0; y < y1; ++y) {
      const std::uint32_t* row = all.row(y);
      for (size_t i = 0; i < static_cast<size_t>(cw); ++i) {
        std::uint32_t r = 0, a = 0;
        for (int x = cellX0[i]; x < cellX1[i]; ++x) {
          r += row[x] & 0x00ff00ff;
          a += (row[x] >> 8) & 0x00ff00ff;
        }
        rb[i] += r;
        ag[i] += a;
      }
    }
    const auto rows = static_cast<std::uint32_t>(y1 - y0);
    const graphics::RoundedMean whole(static_cast<std::uint32_t>(f) * rows);
    std::uint32_t* out = cells.row(j);
    for (size_t i = 0; i < static_cast<size_t>(cw); ++i) {
      const auto width = static_cast<std::uint32_t>(cellX1[i] - cellX0[i]);
      const graphics::RoundedMean mean =
          width == static_cast<std::uint32_t>(f) ? whole : graphics::RoundedMean(width * rows);
      std::uint32_t r = rb[i], a = ag[i];
      out[i] = mean(r & 0xffff) | mean(a & 0xffff) << 8 | mean(r >> 16) << 16 | mean(a >> 16) << 24;
    }
  }
  return cells;
}

// Device pixels of `area` from the cells, bilinearly between cell centres (cells
// beyond the edge repeat the edge).
Bitmap
growFromCells(const Bitmap& cells, const Rect& area, int gx, int gy, int f, int cx0, int cy0) {
  int ax = static_cast<int>(area.minX()), ay = static_cast<int>(area.minY());
  int w = static_cast<int>(area.width()), h = static_cast<int>(area.height());
  struct Tap {
    int i0, i1;
    std::uint32_t w1;  // weight of i1, of 256
  };
  auto taps = [f](int from, int n, int origin, int first, int count) {
    std::vector<Tap> out(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      double u = (from + k + 0.5 - origin) / f - 0.5 - first;
      int i0 = static_cast<int>(std::floor(u));
      auto w1 = static_cast<std::uint32_t>(std::lround((u - i0) * 256));
      out[static_cast<size_t>(k)] = {std::clamp(i0, 0, count - 1), std::clamp(i0 + 1, 0, count - 1),
                                     w1};
    }
    return out;
  };
  auto columns = taps(ax, w, gx, cx0, cells.width());
  auto rows = taps(ay, h, gy, cy0, cells.height());
  // Every cell row the area reads is grown across first, then the rows blended. Two
  // channels go in one 64-bit word, 32 bits each: room for a channel times 256 times
  // 256.
  auto lanes = [](std::uint32_t p) {
    return (p & 0xff) | static_cast<std::uint64_t>((p >> 16) & 0xff) << 32;
  };
  const int firstRow = h > 0 ? rows.front().i0 : 0;
  const int lastRow = h > 0 ? rows.back().i1 : -1;
  const size_t stride = static_cast<size_t>(w) * 2;
  std::vector<std::uint64_t> across(static_cast<size_t>(lastRow - firstRow + 1) * stride);
  for (int j = firstRow; j <= lastRow; ++j) {
    const std::uint32_t* row = cells.row(j);
    std::uint64_t* out = &across[static_cast<size_t>(j - firstRow) * stride];
    for (size_t x = 0; x < static_cast<size_t>(w); ++x) {
      const Tap t = columns[x];
      const std::uint64_t w1 = t.w1, w0 = 256 - w1;
      std::uint32_t a = row[t.i0], b = row[t.i1];
      out[x * 2] = lanes(a) * w0 + lanes(b) * w1;
      out[x * 2 + 1] = lanes(a >> 8) * w0 + lanes(b >> 8) * w1;
    }
  }
  constexpr std::uint64_t kHalf = 0x0000800000008000;  // rounds both lanes
  auto channels = [](std::uint64_t v) {
    return static_cast<std::uint32_t>(((v >> 16) & 0xff) | ((v >> 48) & 0xff) << 16);
  };
  Bitmap grown(w, h);
  for (int y = 0; y < h; ++y) {
    const Tap t = rows[static_cast<size_t>(y)];
    const std::uint64_t w1 = t.w1, w0 = 256 - w1;
    const std::uint64_t* top = &across[static_cast<size_t>(t.i0 - firstRow) * stride];
    const std::uint64_t* bottom = &across[static_cast<size_t>(t.i1 - firstRow) * stride];
    std::uint32_t* out = grown.row(y);
    for (size_t x = 0; x < static_cast<size_t>(w); ++x) {
      std::uint64_t rb = top[x * 2] * w0 + bottom[x * 2] * w1 + kHalf;
      std::uint64_t ag = top[x * 2 + 1] * w0 + bottom[x * 2 + 1] * w1 + kHalf;
      out[x] = channels(rb) | channels(ag) << 8;
    }
  }
  return grown;
}

// A backdrop's blur as a renderer last worked it out whole: the device pixels it read (what
// lay beneath) and the blurred pixels it covers. A later frame that redraws only a part of the
// backdrop, with nothing beneath changed there (a value over a blurred panel), takes the blur
// from here instead of redrawing all that lies beneath the backdrop.
struct KeptBlur {
  const void* renderer = nullptr;
  std::weak_ptr<const Object> owner;
  Layer::Backdrop backdrop;
  AffineTransform ctm;
  Rect source, covered;  // device pixels
  Bitmap beneath, blurred;
};
std::unordered_map<const Layer*, KeptBlur> keptBlurs;

// Set while a renderer draws a part of its frame: which renderer, the part (device pixels, its
// band left out) and whether a backdrop there found what lies beneath it changed.
struct PartialPass {
  const void* renderer = nullptr;
  Rect area;
  bool needsWhole = false;
};
PartialPass* activePartial = nullptr;
const void* activeRenderer = nullptr;

Bitmap copyPixels(const Bitmap& from, const Rect& r) {
  const int x0 = static_cast<int>(r.minX()), y0 = static_cast<int>(r.minY());
  Bitmap out(static_cast<int>(r.width()), static_cast<int>(r.height()));
  for (int y = 0; y < out.height(); ++y)
    std::copy_n(from.row(y0 + y) + x0, out.width(), out.row(y));
  return out;
}

// Whether the pixels of `part` (device pixels, inside kept.source) are as kept.
bool sameBeneath(const Bitmap& now, const KeptBlur& kept, const Rect& part) {
  const int kx = static_cast<int>(kept.source.minX()), ky = static_cast<int>(kept.source.minY());
  const int x0 = static_cast<int>(part.minX()), w = static_cast<int>(part.width());
  for (int y = static_cast<int>(part.minY()); y < static_cast<int>(part.maxY()); ++y)
    if (!std::equal(now.row(y) + x0, now.row(y) + x0 + w, kept.beneath.row(y - ky) + (x0 - kx)))
      return false;
  return true;
}

void compositeBlurred(Context& ctx,
                      const Bitmap& blurred,
                      const Rect& covered,
                      const Rect& b,
                      double radius) {
  ctx.saveGState();
  ctx.beginPath();
  ctx.addPath(boundsPath(b, radius));
  ctx.clip();
  compositeDevice(ctx, blurred, covered.minX(), covered.minY());
  ctx.restoreGState();
}

// What ctx holds under the bounds so far, blurred, then the tint over it.
void drawBackdrop(Context& ctx,
                  const Layer& l,
                  const Layer::Backdrop& backdrop,
                  const Rect& b,
                  double radius) {
  AffineTransform ctm = ctx.getCTM();
  double scale = std::sqrt(std::abs(ctm.a * ctm.d - ctm.b * ctm.c));
  Rect covered = deviceArea(ctx, b);
  const bool blurs = backdrop.blurRadius * scale >= 0.5;
  if (blurs) {
    const double reach = backdropReach(backdrop, scale);
    const Rect pixels(0, 0, ctx.pixelWidth(), ctx.pixelHeight());
    const Rect wholeCovered = ctm.apply(b).integral().intersection(pixels);
    const Rect wholeSource = wholeCovered.isNull()
                                 ? wholeCovered
                                 : wholeCovered.insetBy(-reach, -reach).intersection(pixels);
    if (activePartial && !wholeSource.isNull()) {
      // Only a part drawn: what lies beneath that part decides.
      const Rect part = activePartial->area.intersection(wholeSource);
      auto kept = keptBlurs.find(&l);
      const bool meets = !part.isNull() && !part.isEmpty();
      const bool usable =
          !meets ||
          (kept != keptBlurs.end() && kept->second.renderer == activePartial->renderer &&
           !kept->second.owner.expired() && kept->second.backdrop == backdrop &&
           kept->second.ctm == ctm && kept->second.source == wholeSource &&
           kept->second.covered == wholeCovered && sameBeneath(ctx.bitmap(), kept->second, part));
      if (!usable) {
        activePartial->needsWhole = true;
        return;
      }
      // (A part that does not meet it shows none of it: its band is not kept.)
      if (meets && !covered.isNull() && !covered.isEmpty())
        compositeBlurred(ctx, kept->second.blurred, wholeCovered, b, radius);
    } else if (!covered.isNull() && !covered.isEmpty()) {
      // Pixels outside the clip may be left from another picture: read only inside it.
      Rect clip = ctm.apply(ctx.clipBoundingBox()).integral();
      Rect source = covered.insetBy(-reach, -reach).intersection(clip).intersection(pixels);
      if (!source.isNull() && !source.isEmpty()) {
        auto plan = backdropBlurPlan(backdrop, scale);
        int f = plan.reduction;
        // Cells are counted from the layer's own corner, so a frame drawn in part cuts
        // the same cells as a whole one.
        Rect corner = ctm.apply(b).integral();
        int gx = static_cast<int>(corner.minX()), gy = static_cast<int>(corner.minY());
        int cx0 = 0, cy0 = 0;
        Bitmap cells = reduceIntoCells(ctx.bitmap(), source, gx, gy, f, cx0, cy0);
        Bitmap spread(cells.width(), cells.height());
        for (int side : plan.passes) {
          graphics::boxConvolveARGB8888(cells, spread, side, side);
          std::swap(cells, spread);
        }
        Bitmap blurred = growFromCells(cells, covered, gx, gy, f, cx0, cy0);
        // All of it read and shown: kept for the frames that redraw a part of it.
        if (activeRenderer && source == wholeSource && covered == wholeCovered &&
            !l.weak_from_this().expired()) {
          KeptBlur& kept = keptBlurs[&l];
          kept = {activeRenderer,
                  l.weak_from_this(),
                  backdrop,
                  ctm,
                  wholeSource,
                  wholeCovered,
                  copyPixels(ctx.bitmap(), wholeSource),
                  blurred};
        }
        compositeBlurred(ctx, blurred, covered, b, radius);
      }
    }
  }
  if (backdrop.tint.alpha() > 0) {
    ctx.setFillColor(backdrop.tint);
    ctx.fill(boundsPath(b, radius));
  }
}

void drawContent(Context& ctx, Layer& l, double alpha) {
  Rect b = l.presented<Rect>("bounds", l.bounds());
  double radius = l.presented<double>("cornerRadius", l.cornerRadius());
  auto faded = [alpha](const Color& c) {
    return alpha < 1 ? c.withAlphaComponent(c.alpha() * alpha) : c;
  };
  if (auto& backdrop = l.backdrop())
    drawBackdrop(ctx, l, *backdrop, b, radius);
  if (auto bg = l.backgroundColor()) {
    Color c = l.presented<Color>("backgroundColor", *bg);
    if (c.alpha() > 0 || c.space() == Color::Space::Pattern) {
      ctx.setFillColor(faded(c));
      if (radius > 0)
        ctx.fill(boundsPath(b, radius));
      else
        ctx.fillRect(b);
    }
  }
  ctx.saveGState();
  if (l.masksToBounds()) {
    if (radius > 0) {
      ctx.beginPath();
      ctx.addPath(boundsPath(b, radius));
      ctx.clip();
    } else {
      ctx.clipToRect(b);
    }
  }
  if (!ctx.clipBoundingBox().isEmpty()) {
    l.displayIfNeeded();
    if (auto img = l.contents()) {
      double cs = l.contentsScale() > 0 ? l.contentsScale() : 1;
      Size natural{img->pixelWidth() / cs, img->pixelHeight() / cs};
      Rect clipped = l.clippedContentsRect();
      Rect r = clipped.isNull() ? rectForGravity(l.contentsGravity(), natural, b) : clipped;
      auto draw = [&] {
        if (alpha < 1) {
          ctx.saveGState();
          ctx.clipToRect(r);  // keeps the fade's work to the picture
          img->drawInRect(ctx, r, graphics::BlendMode::Normal, alpha);
          ctx.restoreGState();
        } else {
          img->drawInRect(ctx, r);
        }
      };
      std::vector<PixelRect> parts;
      const AffineTransform ctm = ctx.getCTM();
      const Rect device = ctm.apply(r);
      const PixelRect area{static_cast<int>(std::floor(std::max(device.minX(), -1e8))),
                           static_cast<int>(std::floor(std::max(device.minY(), -1e8))),
                           static_cast<int>(std::ceil(std::min(device.maxX(), 1e8))),
                           static_cast<int>(std::ceil(std::min(device.maxY(), 1e8)))};
      // Only an upright picture: cut by clips, a turned one's edges would come out
      // a level off here and there.
      if (activeOcclusion && ctm.b == 0 && ctm.c == 0 && !device.isNull() && !area.empty() &&
          activeOcclusion->visibleParts(ctx, l, area, parts)) {
        // Each part through a clip of whole pixels: the pixels come out as one drawing
        // gives them.
        for (const PixelRect& p : parts) {
          ctx.saveGState();
          ctx.concatCTM(ctm.inverted());
          ctx.clipToRect(Rect(p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0));
          ctx.concatCTM(ctm);
          draw();
          ctx.restoreGState();
        }
      } else {
        draw();
      }
    }
    ctx.saveGState();
    l.drawInContext(ctx);
    ctx.restoreGState();
    auto subs = l.sublayers();  // a snapshot: drawing must not see the list change
    std::stable_sort(subs.begin(), subs.end(),
                     [](auto& x, auto& y) { return x->zPosition() < y->zPosition(); });
    for (auto& s : subs)
      renderLayer(ctx, *s, true);
  }
  ctx.restoreGState();
  double bw = l.presented<double>("borderWidth", l.borderWidth());
  if (bw > 0) {
    ctx.saveGState();
    ctx.setStrokeColor(faded(l.presented<Color>("borderColor", l.borderColor())));
    ctx.setLineWidth(bw);
    ctx.stroke(boundsPath(b.insetBy(bw / 2, bw / 2), std::max(0.0, radius - bw / 2)));
    ctx.restoreGState();
  }
}

// A running fade shows the old look over the new one, fading out.
void drawTransitions(Context& ctx, Layer& l) {
  if (!l.hasAnimations())
    return;
  double now = Clock::current().monotonic();
  for (auto& e : l.animationEntries()) {
    auto* t = dynamic_cast<Transition*>(e.animation.get());
    double p;
    if (!t || !t->startImage() || e.stopped || !t->progressAt(Layer::timingTime(e, now), p))
      continue;
    t->startImage()->drawInRect(ctx, l.bounds(), graphics::BlendMode::Normal, 1 - p);
  }
}

}  // namespace

void renderLayer(Context& ctx, Layer& l, bool withGeometry) {
  if (l.presented<double>("hidden", l.isHidden() ? 1 : 0) > 0.5)
    return;
  if (l.presented<double>("opacity", l.opacity()) <= 0)
    return;
  ctx.saveGState();
  if (withGeometry)
    ctx.concatCTM(l.transformToSuperlayer(true));
  drawLayerInSpace(ctx, l);
  drawTransitions(ctx, l);
  ctx.restoreGState();
}

std::shared_ptr<Image> snapshotLayer(Layer& layer, double scale) {
  Rect b = layer.bounds();
  auto ctx = Context::createImageContext(b.size, scale, false);
  ctx->translateCTM(-b.minX(), -b.minY());
  renderLayer(*ctx, layer, false);
  return ctx->takeImage();
}

Status writePng(const graphics::Bitmap& bitmap, const std::string& path) {
  auto data = graphics::encodePng(bitmap);
  if (!data)
    return data.error();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data->data()),
            static_cast<std::streamsize>(data->size()));
  out.close();
  if (!out)
    return Error("platform.ui", 1, "cannot write " + path);
  return {};
}

Renderer::Renderer(Size size, double scale)
    : size_(size), scale_(scale), ctx_(Context::createImageContext(size, scale, true)) {}

bool Renderer::render(Layer& root, Layer* overlay) {
  platform::assertMainThread("Renderer::render");
  DirtyRegion dirty = root.takeDirtyRegion();
  if (overlay)
    dirty.add(overlay->takeDirtyRegion());
  bool animating = AnimationEngine::shared().hasRunningAnimations();
  const Rect all(0, 0, size_.width, size_.height);
  if (full_ || animating || wasAnimating_) {
    dirty.clear();
    dirty.add(all);
  }
  wasAnimating_ = animating;
  full_ = false;
  lastDrawn_.clear();
  dirty.intersect(all);
  if (dirty.isEmpty())
    return false;
  std::erase_if(keptBlurs, [](const auto& e) { return e.second.owner.expired(); });
  const Rect pixels(0, 0, ctx_->pixelWidth(), ctx_->pixelHeight());
  // Whole device pixels, so no half-covered edge pixel keeps a stale colour.
  auto onPixels = [&](const Rect& area) {
    Rect px(area.minX() * scale_, area.minY() * scale_, area.width() * scale_,
            area.height() * scale_);
    px = px.integral().intersection(pixels);
    if (px.isNull() || px.isEmpty())
      return Rect::null();
    return Rect(px.minX() / scale_, px.minY() / scale_, px.width() / scale_, px.height() / scale_);
  };
  DirtyRegion areas;
  for (const Rect& area : dirty.rects())
    areas.add(onPixels(area));
  if (areas.isEmpty())
    return false;
  // A backdrop reads what lies under it, covered or not: no occlusion then.
  const bool occlusion = Layer::backdropLayersUnder(root).empty() &&
                         (!overlay || Layer::backdropLayersUnder(*overlay).empty());
  activeRenderer = this;
  auto draw = [&](graphics::Context& ctx, const Rect& clip) {
    ctx.saveGState();
    ctx.clipToRect(clip);
    ctx.setFillColor(Color::blackColor());
    ctx.fillRect(clip);
    std::optional<Occlusion> covered;
    if (occlusion) {
      covered.emplace(ctx, scale_);
      covered->addTree(root);
      if (overlay)
        covered->addTree(*overlay);
      activeOcclusion = &*covered;
    }
    renderLayer(ctx, root, true);
    if (overlay)
      renderLayer(ctx, *overlay, true);
    activeOcclusion = nullptr;
    ctx.restoreGState();
  };
  DirtyRegion drawn;
  if (areas.rects().size() == 1 && areas.rects().front() == all) {
    draw(*ctx_, all);
    drawn.add(all);
  } else {
    // Antialiased edges that cross a clip's border come out a level or two off
    // there; drawn through a wider clip on the side, the area takes the values a
    // whole frame would give it, whatever was drawn before.
    if (!scratch_)
      scratch_ = Context::createImageContext(size_, scale_, true);
    const double band = 2 / scale_;
    auto copyOut = [&](const Rect& area) {
      const auto& from = scratch_->bitmap();
      auto& to = ctx_->mutableBitmap();
      const int x0 = static_cast<int>(std::lround(area.minX() * scale_));
      const int x1 = static_cast<int>(std::lround(area.maxX() * scale_));
      const int y0 = static_cast<int>(std::lround(area.minY() * scale_));
      const int y1 = static_cast<int>(std::lround(area.maxY() * scale_));
      for (int y = y0; y < y1; ++y)
        std::copy_n(from.row(y) + x0, x1 - x0, to.row(y) + x0);
      drawn.add(area);
    };
    for (Rect area : areas.rects()) {
      // A backdrop whose beneath is unchanged in the area keeps its blur; otherwise it
      // shows what lies beneath it anew: all of it is drawn again, with what its blur
      // reads around it.
      PartialPass pass{this, Rect(area.minX() * scale_, area.minY() * scale_, area.width() * scale_,
                                  area.height() * scale_)
                                 .integral()};
      activePartial = &pass;
      draw(*scratch_, area.insetBy(-band, -band).intersection(all));
      activePartial = nullptr;
      if (!pass.needsWhole) {
        copyOut(area);
        continue;
      }
      for (Layer* l : Layer::backdropLayersUnder(root)) {
        double reach = backdropReach(*l->backdrop(), scale_) / scale_;
        Rect around = l->convertRectToLayer(l->bounds(), nullptr).insetBy(-reach, -reach);
        if (around.intersects(area))
          area = area.unionWith(around).intersection(all);
      }
      area = onPixels(area);
      draw(*scratch_, area.insetBy(-band, -band).intersection(all));
      copyOut(area);
    }
  }
  activeRenderer = nullptr;
  lastDrawn_ = std::move(drawn);
  return true;
}

}  // namespace platform::ui
