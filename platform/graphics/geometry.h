#pragma once

#include <limits>

namespace platform::graphics {

// Points use the phone's conventions: origin at the top left, y grows downwards,
// units are points; a bitmap maps them to pixels through its scale.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// A rectangle may have a negative size; the accessors read it standardized.
struct Rect {
  Point origin;
  Size size;

  Rect() = default;
  Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
  Rect(Point o, Size s) : origin(o), size(s) {}
  bool operator==(const Rect&) const = default;

  static Rect null();  // the "no rectangle" value: infinite origin, zero size
  static Rect infinite();

  double minX() const;
  double maxX() const;
  double midX() const;
  double minY() const;
  double maxY() const;
  double midY() const;
  double width() const;
  double height() const;

  bool isNull() const;
  bool isEmpty() const;  // null, or zero width or height
  bool isInfinite() const;
  Rect standardized() const;
  Rect integral() const;  // smallest rectangle on whole numbers that contains this one
  Rect insetBy(double dx, double dy) const;
  Rect offsetBy(double dx, double dy) const;
  Rect intersection(const Rect& other) const;  // null when they do not meet
  Rect unionWith(const Rect& other) const;
  bool intersects(const Rect& other) const;
  bool contains(Point p) const;
  bool contains(const Rect& other) const;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  bool operator==(const EdgeInsets&) const = default;
  Rect inset(const Rect& r) const;
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  bool operator==(const AffineTransform&) const = default;

  static AffineTransform identity() { return {}; }
  static AffineTransform makeTranslation(double tx, double ty);
  static AffineTransform makeScale(double sx, double sy);
  static AffineTransform makeRotation(double radians);

  bool isIdentity() const { return *this == AffineTransform{}; }
  // The phone's order: the new operation is applied before this transform.
  AffineTransform translate(double x, double y) const;
  AffineTransform scale(double sx, double sy) const;
  AffineTransform rotate(double radians) const;
  // this then t (applied to points: first this, then t).
  AffineTransform concat(const AffineTransform& t) const;
  AffineTransform inverted() const;  // itself when not invertible

  Point apply(Point p) const;
  Size apply(Size s) const;         // no translation
  Rect apply(const Rect& r) const;  // bounding box of the transformed corners
};

}  // namespace platform::graphics
