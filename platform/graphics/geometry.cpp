/*
 * Arithmetic on rectangles, insets and affine transforms. A rectangle may have a negative width or
 * height, so the operations work from its minimum and maximum edges rather than from its origin.
 * The null rectangle, marked by an infinite origin, stands for "no area" and is tested for before
 * edges are combined. Transforms treat points as row vectors, so in a.concat(b) a acts first.
 */
#include "platform/graphics/geometry.h"

#include <algorithm>
#include <cmath>

namespace platform::graphics {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

Rect Rect::null() {
  return Rect(kInf, kInf, 0, 0);
}

Rect Rect::infinite() {
  // Kept finite and well below the largest double, so that origin plus width does not overflow and
  // isNull does not take it for null.
  constexpr double big = std::numeric_limits<double>::max() / 2;
  return Rect(-big / 2, -big / 2, big, big);
}

double Rect::minX() const {
  // With origin 10 and width -4 the edges are 6 and 10.
  return std::min(origin.x, origin.x + size.width);
}
double Rect::maxX() const {
  return std::max(origin.x, origin.x + size.width);
}
double Rect::midX() const {
  return origin.x + size.width / 2;
}
double Rect::minY() const {
  return std::min(origin.y, origin.y + size.height);
}
double Rect::maxY() const {
  return std::max(origin.y, origin.y + size.height);
}
double Rect::midY() const {
  return origin.y + size.height / 2;
}
double Rect::width() const {
  return std::abs(size.width);
}
double Rect::height() const {
  return std::abs(size.height);
}

bool Rect::isNull() const {
  return std::isinf(origin.x) || std::isinf(origin.y);
}
bool Rect::isEmpty() const {
  // A negative size is not empty, since it still spans an area.
  return isNull() || size.width == 0 || size.height == 0;
}
bool Rect::isInfinite() const {
  return *this == infinite();
}

Rect Rect::standardized() const {
  if (isNull())
    return *this;
  return Rect(minX(), minY(), width(), height());
}

Rect Rect::integral() const {
  if (isNull())
    return *this;
  // Rounds the edges, not the size: x 1.6 with width 2.5 ends at 4.1 and becomes 1 to 5, whereas
  // rounding the width up to 3 would cut it off at 4.
  double x0 = std::floor(minX()), y0 = std::floor(minY());
  return Rect(x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0);
}

Rect Rect::insetBy(double dx, double dy) const {
  if (isNull())
    return *this;
  Rect r = standardized();
  r.origin.x += dx;
  r.origin.y += dy;
  r.size.width -= 2 * dx;
  r.size.height -= 2 * dy;
  // A width of 10 inset by 5 leaves a zero-width rectangle that keeps its place; inset by 6 it
  // would be -2, so the result is null.
  if (r.size.width < 0 || r.size.height < 0)
    return null();
  return r;
}

Rect Rect::offsetBy(double dx, double dy) const {
  if (isNull())
    return *this;
  return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
}

Rect Rect::intersection(const Rect& o) const {
  if (isNull() || o.isNull())
    return null();
  double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
  double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
  // Strict comparison, so rectangles that touch give a zero-size result and not null; intersects
  // sorts those out itself.
  if (x1 < x0 || y1 < y0)
    return null();
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::unionWith(const Rect& o) const {
  // Null adds nothing to a union, but an empty rectangle with a position still stretches it.
  if (isNull())
    return o.standardized();
  if (o.isNull())
    return standardized();
  double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
  double x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::intersects(const Rect& o) const {
  // Rectangles that only share an edge do not intersect, as on the phone.
  Rect r = intersection(o);
  // A zero-width overlap counts only if one of the two has no width itself: a vertical line at 5
  // intersects 0 to 10, while 0 to 10 and 10 to 20 do not intersect.
  return !r.isNull() && (r.size.width > 0 || width() == 0 || o.width() == 0) &&
         (r.size.height > 0 || height() == 0 || o.height() == 0);
}

bool Rect::contains(Point p) const {
  if (isNull())
    return false;
  // The maximum edges are left out, so a point on the border of two adjacent rectangles belongs to
  // one of them.
  return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& o) const {
  if (isNull() || o.isNull())
    return false;
  return o.minX() >= minX() && o.maxX() <= maxX() && o.minY() >= minY() && o.maxY() <= maxY();
}

Rect EdgeInsets::inset(const Rect& r) const {
  Rect s = r.standardized();
  // Insets larger than the rectangle leave a negative size here, unlike insetBy, which returns
  // null.
  return Rect(s.origin.x + left, s.origin.y + top, s.size.width - left - right,
              s.size.height - top - bottom);
}

AffineTransform AffineTransform::makeTranslation(double tx, double ty) {
  return {1, 0, 0, 1, tx, ty};
}

AffineTransform AffineTransform::makeScale(double sx, double sy) {
  return {sx, 0, 0, sy, 0, 0};
}

AffineTransform AffineTransform::makeRotation(double r) {
  double c = std::cos(r), s = std::sin(r);
  return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::translate(double x, double y) const {
  // The new step acts before the existing transform: a scale by 2 translated by 10 moves the
  // origin to 20.
  return makeTranslation(x, y).concat(*this);
}

AffineTransform AffineTransform::scale(double sx, double sy) const {
  return makeScale(sx, sy).concat(*this);
}

AffineTransform AffineTransform::rotate(double r) const {
  return makeRotation(r).concat(*this);
}

AffineTransform AffineTransform::concat(const AffineTransform& t) const {
  return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
          c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::inverted() const {
  // With a zero determinant, as for a scale by 0, there is no inverse and the transform comes back
  // unchanged.
  double det = a * d - b * c;
  if (det == 0)
    return *this;
  return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Point AffineTransform::apply(Point p) const {
  return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

Size AffineTransform::apply(Size s) const {
  // A size has no position, so the translation is left out; a flip makes it negative.
  return {a * s.width + c * s.height, b * s.width + d * s.height};
}

Rect AffineTransform::apply(const Rect& r) const {
  // Infinity times a zero coefficient would give NaN and lose the null mark.
  if (r.isNull())
    return r;
  Rect s = r.standardized();
  // All four corners are needed, since a rotation can make any of them the outermost; the result
  // is their upright bounding box.
  Point p[4] = {apply(s.origin), apply(Point{s.maxX(), s.minY()}), apply(Point{s.minX(), s.maxY()}),
                apply(Point{s.maxX(), s.maxY()})};
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (auto& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace platform::graphics
