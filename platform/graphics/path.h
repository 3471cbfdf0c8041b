#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"

namespace platform::graphics {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class FillRule { NonZero, EvenOdd };

struct StrokeStyle {
  double width = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  double miterLimit = 10;
  std::vector<double> dashes;  // on, off, ... in user units; empty for a solid line
  double dashPhase = 0;
  bool operator==(const StrokeStyle&) const = default;
};

// A path of move, line, curve and close elements (the phone's path object).
// Arcs and ellipses are kept as cubic curves. A path can also hold the outline of
// a stroke (strokedOutline), kept exactly as "this path stroked with this style".
class Path {
 public:
  enum class ElementType { MoveTo, LineTo, QuadCurveTo, CurveTo, Close };
  struct Element {
    ElementType type;
    Point points[3];  // MoveTo/LineTo: 1, QuadCurveTo: 2, CurveTo: 3, Close: 0
    bool operator==(const Element&) const = default;
  };
  struct StrokedPart;

  Path();
  ~Path();
  Path(const Path&);
  Path& operator=(const Path&);
  Path(Path&&) noexcept;
  Path& operator=(Path&&) noexcept;

  static Path withRect(const Rect& r);
  static Path withOvalInRect(const Rect& r);
  // Corners of the given radius (capped at half the shorter side).
  static Path withRoundedRect(const Rect& r, double cornerRadius);
  // The screen's sense: clockwise as seen with y growing downwards.
  static Path withArc(Point center,
                      double radius,
                      double startAngle,
                      double endAngle,
                      bool clockwise);

  void moveTo(Point p);
  void lineTo(Point p);
  void quadCurveTo(Point control, Point end);
  void curveTo(Point control1, Point control2, Point end);
  void closeSubpath();
  void addLines(const std::vector<Point>& points);
  void addRect(const Rect& r);
  void addEllipseInRect(const Rect& r);
  void addRoundedRect(const Rect& r, double cornerWidth, double cornerHeight);
  // Angles grow from +x towards +y; `clockwise` true walks them downwards (the
  // context's arc call). A line joins the current point to the arc's start.
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  // Arc tangent to current->p1 and p1->p2.
  void addArcToPoint(Point p1, Point p2, double radius);
  void addPath(const Path& other, const AffineTransform& t = {});

  bool isEmpty() const;
  bool hasCurrentPoint() const { return hasCurrent_; }
  Point currentPoint() const { return current_; }
  // Box of all points including control points (and stroke extents for outlines).
  Rect boundingBox() const;
  const std::vector<Element>& elements() const { return elements_; }
  const std::vector<StrokedPart>& strokedParts() const { return parts_; }

  Path transformed(const AffineTransform& t) const;
  // The area a stroke of this path covers, as a fillable path.
  Path strokedOutline(const StrokeStyle& style) const;
  bool containsPoint(Point p, FillRule rule = FillRule::NonZero) const;
  // The same elements and stroked parts.
  bool operator==(const Path& other) const;

 private:
  std::vector<Element> elements_;
  std::vector<StrokedPart> parts_;
  Point current_;
  Point subpathStart_;
  bool hasCurrent_ = false;
};

struct Path::StrokedPart {
  Path source;
  StrokeStyle style;
  AffineTransform transform;  // applied to source points and the stroke pen
};

}  // namespace platform::graphics
