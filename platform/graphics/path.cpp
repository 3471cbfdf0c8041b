/*
 * Builds vector paths as a list of elements and answers geometric questions about them. Every
 * shape, from rectangles to arcs and appended paths, is reduced to calls to moveTo, lineTo,
 * quadCurveTo, curveTo and closeSubpath, which keep the current point and the subpath start in
 * step with the list. Stroked outlines are held apart from the elements as source, style and
 * transform, so equality, bounds and hit tests have to look at both lists. Exact stroke bounds and
 * point tests are handed to cairo on tiny throwaway surfaces.
 */
#include "platform/graphics/path.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/cairo_util.h"

namespace platform::graphics {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Equals 4/3 * tan(pi/8), the value addArc computes as k for a 90 degree step.
constexpr double kKappa = 0.5522847498307936;  // quarter-circle control distance
}  // namespace

// Defaulted here and not in the class: StrokedPart holds a Path by value, so it is still
// incomplete inside Path, and the vector of parts needs the full type to copy or destroy.
Path::Path() = default;
Path::~Path() = default;
Path::Path(const Path&) = default;
Path& Path::operator=(const Path&) = default;
Path::Path(Path&&) noexcept = default;
Path& Path::operator=(Path&&) noexcept = default;

// Compares the recorded steps, not the area: the same rectangle begun at another corner is
// unequal. The current point is left out.
bool Path::operator==(const Path& other) const {
  if (elements_ != other.elements_ || parts_.size() != other.parts_.size())
    return false;
  for (size_t i = 0; i < parts_.size(); ++i) {
    const auto &a = parts_[i], &b = other.parts_[i];
    if (!(a.source == b.source) || !(a.style == b.style) || !(a.transform == b.transform))
      return false;
  }
  return true;
}

Path Path::withRect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}

Path Path::withOvalInRect(const Rect& r) {
  Path p;
  p.addEllipseInRect(r);
  return p;
}

Path Path::withRoundedRect(const Rect& r, double cornerRadius) {
  Rect s = r.standardized();
  // A 100 x 40 rect with radius 30 gets 20. The rect is standardized first because clamp needs an
  // upper bound that is not below 0.
  double c = std::clamp(cornerRadius, 0.0, std::min(s.width(), s.height()) / 2);
  Path p;
  p.addRoundedRect(s, c, c);
  return p;
}

Path Path::withArc(Point center,
                   double radius,
                   double startAngle,
                   double endAngle,
                   bool clockwise) {
  Path p;
  // On a y-down screen, growing angles turn clockwise.
  p.addArc(center, radius, startAngle, endAngle, !clockwise);
  return p;
}

void Path::moveTo(Point p) {
  // Earlier moves are not replaced, so a move with nothing drawn after it still counts in
  // boundingBox.
  elements_.push_back({ElementType::MoveTo, {p}});
  current_ = subpathStart_ = p;
  hasCurrent_ = true;
}

void Path::lineTo(Point p) {
  if (!hasCurrent_)
    return moveTo(p);
  elements_.push_back({ElementType::LineTo, {p}});
  current_ = p;
}

void Path::quadCurveTo(Point c, Point e) {
  // With no current point the curve starts at its own first control point, so the list never
  // begins with a curve.
  if (!hasCurrent_)
    moveTo(c);
  elements_.push_back({ElementType::QuadCurveTo, {c, e}});
  current_ = e;
}

void Path::curveTo(Point c1, Point c2, Point e) {
  if (!hasCurrent_)
    moveTo(c1);
  elements_.push_back({ElementType::CurveTo, {c1, c2, e}});
  current_ = e;
}

void Path::closeSubpath() {
  if (!hasCurrent_)
    return;
  elements_.push_back({ElementType::Close, {}});
  // hasCurrent_ stays true, so a lineTo after closing continues from the subpath's start without a
  // new MoveTo.
  current_ = subpathStart_;
}

void Path::addLines(const std::vector<Point>& points) {
  for (size_t i = 0; i < points.size(); ++i)
    i == 0 ? moveTo(points[i]) : lineTo(points[i]);
}

void Path::addRect(const Rect& r) {
  Rect s = r.standardized();
  // Corners run clockwise on a y-down screen, as in the ellipse and rounded rect. Nested shapes
  // therefore add up under NonZero and leave a hole only under EvenOdd.
  moveTo({s.minX(), s.minY()});
  lineTo({s.maxX(), s.minY()});
  lineTo({s.maxX(), s.maxY()});
  lineTo({s.minX(), s.maxY()});
  closeSubpath();
}

void Path::addEllipseInRect(const Rect& r) {
  Rect s = r.standardized();
  double cx = s.midX(), cy = s.midY(), rx = s.width() / 2, ry = s.height() / 2;
  double kx = rx * kKappa, ky = ry * kKappa;
  // Four quarter curves from the rightmost point. Their control points lie on the sides of the
  // rect, so a box that includes control points still equals the rect.
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
  curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
  curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
  curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
  closeSubpath();
}

void Path::addRoundedRect(const Rect& r, double cw, double ch) {
  Rect s = r.standardized();
  // Each radius is capped by its own side: 30 x 30 corners on a 100 x 40 rect become 30 x 20.
  cw = std::clamp(cw, 0.0, s.width() / 2);
  ch = std::clamp(ch, 0.0, s.height() / 2);
  if (cw == 0 || ch == 0)
    return addRect(s);
  double x0 = s.minX(), y0 = s.minY(), x1 = s.maxX(), y1 = s.maxY();
  double kx = cw * kKappa, ky = ch * kKappa;
  moveTo({x0 + cw, y0});
  lineTo({x1 - cw, y0});
  curveTo({x1 - cw + kx, y0}, {x1, y0 + ch - ky}, {x1, y0 + ch});
  lineTo({x1, y1 - ch});
  curveTo({x1, y1 - ch + ky}, {x1 - cw + kx, y1}, {x1 - cw, y1});
  lineTo({x0 + cw, y1});
  curveTo({x0 + cw - kx, y1}, {x0, y1 - ch + ky}, {x0, y1 - ch});
  lineTo({x0, y0 + ch});
  curveTo({x0, y0 + ch - ky}, {x0 + cw - kx, y0}, {x0 + cw, y0});
  closeSubpath();
}

void Path::addArc(Point c, double radius, double a0, double a1, bool clockwise) {
  // Moves the end angle by full turns until it lies in the direction of travel: 0 to -pi/2 with
  // clockwise false becomes 0 to 3pi/2, a 270 degree sweep in three curves.
  if (!clockwise) {
    while (a1 < a0)
      a1 += 2 * kPi;
  } else {
    while (a1 > a0)
      a1 -= 2 * kPi;
  }
  Point start{c.x + radius * std::cos(a0), c.y + radius * std::sin(a0)};
  hasCurrent_ ? lineTo(start) : moveTo(start);
  double sweep = a1 - a0;
  // One curve per quarter turn at most. The 1e-9 stops rounding noise from splitting an exact
  // quarter in two, and the minimum of 1 keeps step defined when the sweep is 0.
  int n = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
  double step = sweep / n;
  // Negative for a negative sweep, which turns the tangents round so the same formula serves both
  // directions.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < n; ++i) {
    double t0 = a0 + i * step, t1 = t0 + step;
    double c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
    curveTo({c.x + radius * (c0 - k * s0), c.y + radius * (s0 + k * c0)},
            {c.x + radius * (c1 + k * s1), c.y + radius * (s1 - k * c1)},
            {c.x + radius * c1, c.y + radius * s1});
  }
}

void Path::addArcToPoint(Point p1, Point p2, double radius) {
  if (!hasCurrent_)
    moveTo(p1);
  Point p0 = current_;
  double ax = p0.x - p1.x, ay = p0.y - p1.y, bx = p2.x - p1.x, by = p2.y - p1.y;
  double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  double cross = ax * by - ay * bx;
  // No corner to round: a leg has no length, the points lie on one line, or the radius is not
  // positive. This also guards the divisions below.
  if (la == 0 || lb == 0 || radius <= 0 || std::abs(cross) < 1e-12)
    return lineTo(p1);
  ax /= la, ay /= la, bx /= lb, by /= lb;
  double angle = std::acos(std::clamp(ax * bx + ay * by, -1.0, 1.0));
  // Distance from p1 to both tangent points. From (0,0) with p1 (10,0), p2 (10,10) and radius 5,
  // the angle is 90 degrees, dist is 5, the tangent points are (5,0) and (10,5), and the centre is
  // (5,5).
  double dist = radius / std::tan(angle / 2);
  Point t0{p1.x + ax * dist, p1.y + ay * dist};
  Point t1{p1.x + bx * dist, p1.y + by * dist};
  // Centre lies along the bisector.
  double bisx = ax + bx, bisy = ay + by, bl = std::hypot(bisx, bisy);
  double cd = radius / std::sin(angle / 2);
  Point c{p1.x + bisx / bl * cd, p1.y + bisy / bl * cd};
  double s = std::atan2(t0.y - c.y, t0.x - c.x), e = std::atan2(t1.y - c.y, t1.x - c.x);
  // Takes the short way round: from 170 to -170 degrees the raw difference of -340 becomes 20.
  double sweep = std::remainder(e - s, 2 * kPi);
  lineTo(t0);
  addArc(c, radius, s, s + sweep, sweep < 0);
}

void Path::addPath(const Path& other, const AffineTransform& t) {
  // Replaying through the public methods also moves this path's current point.
  for (const auto& el : other.elements_) {
    switch (el.type) {
      case ElementType::MoveTo:
        moveTo(t.apply(el.points[0]));
        break;
      case ElementType::LineTo:
        lineTo(t.apply(el.points[0]));
        break;
      case ElementType::QuadCurveTo:
        quadCurveTo(t.apply(el.points[0]), t.apply(el.points[1]));
        break;
      case ElementType::CurveTo:
        curveTo(t.apply(el.points[0]), t.apply(el.points[1]), t.apply(el.points[2]));
        break;
      case ElementType::Close:
        closeSubpath();
        break;
    }
  }
  for (const auto& part : other.parts_)
    parts_.push_back({part.source, part.style, part.transform.concat(t)});
}

bool Path::isEmpty() const {
  return elements_.empty() && parts_.empty();
}

namespace {

bool nearZero(double v, double scale) {
  // Relative to the matrix's size, so tiny and huge scales are classified alike.
  return std::abs(v) <= 1e-12 * scale;
}

// Every point a stroke could reach: the source box grown by the longest miter or
// square cap.
Rect widestStrokeBox(const Path::StrokedPart& part) {
  Rect inner = part.source.boundingBox();
  if (inner.isNull())
    return inner;
  const StrokeStyle& s = part.style;
  // The square root of 2 covers the corner of a square cap. Width 10 with miter limit 10 grows the
  // box by 50; with round joins it grows by about 7.07.
  double grow =
      s.width / 2 * std::max(s.join == LineJoin::Miter ? s.miterLimit : 1.0, std::sqrt(2.0));
  return part.transform.apply(inner.insetBy(-grow, -grow));
}

// The box of what a stroke covers, from cairo's own stroker: the outline's real
// extent, with miter tips only where a miter is drawn and round ends as circles.
// Exact for transforms that keep axes or angles; otherwise the widest reach.
Rect strokedPartBox(const Path::StrokedPart& part) {
  const AffineTransform& t = part.transform;
  double scale = std::abs(t.a) + std::abs(t.b) + std::abs(t.c) + std::abs(t.d);
  double det = t.a * t.d - t.b * t.c;
  // The second case is a quarter turn, which swaps the axes but still maps boxes to boxes.
  bool axisAligned = (nearZero(t.b, scale) && nearZero(t.c, scale)) ||
                     (nearZero(t.a, scale) && nearZero(t.d, scale));
  bool similar = (nearZero(t.a - t.d, scale) && nearZero(t.b + t.c, scale)) ||
                 (nearZero(t.a + t.d, scale) && nearZero(t.b - t.c, scale));
  // A determinant is a product of two entries, hence the squared scale. Flattening transforms also
  // go this way, as cairo rejects a matrix it cannot invert.
  if (nearZero(det, scale * scale) || !(axisAligned || similar))
    return widestStrokeBox(part);
  // Extents ignore the surface size, so no pixels are needed.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 0, 0);
  cairo_t* cr = cairo_create(s);
  cairo_set_tolerance(cr, 1e-3);
  StrokeStyle style = part.style;
  if (axisAligned) {
    // Cairo's user box maps back onto the device box exactly.
    setMatrix(cr, t);
    appendPathElements(cr, part.source);
  } else {
    // A rotation: stroke the transformed path with a pen scaled to match.
    double k = std::sqrt(std::abs(det));
    style.width *= k;
    for (double& d : style.dashes)
      d *= k;
    style.dashPhase *= k;
    appendPathElements(cr, part.source.transformed(t));
  }
  applyStrokeStyle(cr, style);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
  bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  if (!ok || x1 <= x0 || y1 <= y0)
    return Rect::null();
  Rect box(x0, y0, x1 - x0, y1 - y0);
  return axisAligned ? t.apply(box) : box;
}

}  // namespace

namespace {

Rect elementsBox(const std::vector<Path::Element>& elements) {
  Rect box = Rect::null();
  for (const auto& el : elements) {
    // Counting unused point slots would stretch the box with points that are not part of the path.
    int n = el.type == Path::ElementType::CurveTo       ? 3
            : el.type == Path::ElementType::QuadCurveTo ? 2
            : el.type == Path::ElementType::Close       ? 0
                                                        : 1;
    for (int i = 0; i < n; ++i)
      box = box.unionWith(Rect(el.points[i], Size{}));
  }
  return box;
}

}  // namespace

Rect Path::boundingBox() const {
  Rect box = elementsBox(elements_);
  for (const auto& part : parts_)
    box = box.unionWith(strokedPartBox(part));
  return box;
}

Rect coverBounds(const Path& path) {
  // Never runs cairo's stroker, at the price of a looser box: a line from (0,0) to (100,0) with
  // width 10 and the default miter limit gives -50..150 by -50..50, where boundingBox gives 0..100
  // by -5..5.
  Rect box = elementsBox(path.elements());
  for (const auto& part : path.strokedParts())
    box = box.unionWith(widestStrokeBox(part));
  return box;
}

Path Path::transformed(const AffineTransform& t) const {
  Path p;
  p.addPath(*this, t);
  return p;
}

Path Path::strokedOutline(const StrokeStyle& style) const {
  Path p;
  Path source;
  // Only elements are copied, so outlining a path that holds nothing but stroked parts gives an
  // empty path.
  source.elements_ = elements_;
  if (!elements_.empty())
    p.parts_.push_back({std::move(source), style, {}});
  return p;
}

bool Path::containsPoint(Point pt, FillRule rule) const {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  appendPathElements(cr, *this);
  // The rule applies to the elements only; stroked parts are tested as strokes.
  cairo_set_fill_rule(
      cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  bool inside = cairo_in_fill(cr, pt.x, pt.y);
  for (const auto& part : parts_) {
    if (inside)
      break;
    // Cairo's save and restore do not cover the path, so the previous one must be cleared by hand.
    cairo_new_path(cr);
    cairo_save(cr);
    setMatrix(cr, part.transform);
    appendPathElements(cr, part.source);
    applyStrokeStyle(cr, part.style);
    // cairo_in_stroke expects user coordinates, so the point goes back through the part's
    // transform.
    Point local = part.transform.inverted().apply(pt);
    inside = cairo_in_stroke(cr, local.x, local.y);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return inside;
}

}  // namespace platform::graphics
