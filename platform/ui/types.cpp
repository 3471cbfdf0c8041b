/*
 * Blends and adds the values that animations work on. Both public functions first compare the
 * kinds of their two arguments, then try one kind after another and work on its numbers component
 * by component, except that adding transforms concatenates them. Where no arithmetic applies, the
 * second argument is returned unchanged.
 */
#include "platform/ui/types.h"

namespace platform::ui {
namespace {

// t is not clamped, so values outside 0 to 1 extrapolate: from 10 to 20, t = 0.25 gives 12.5 and t
// = 1.5 gives 25.
double lerp(double a, double b, double t) {
  return a + (b - a) * t;
}

Color lerpColor(const Color& a, const Color& b, double t) {
  auto x = a.rgbaComponents(), y = b.rgbaComponents();
  return Color::rgba(lerp(x.r, y.r, t), lerp(x.g, y.g, t), lerp(x.b, y.b, t), lerp(x.a, y.a, t));
}

// Point by point along paths of the same elements; `b` otherwise.
Path lerpPath(const Path& a, const Path& b, double t) {
  const auto& ea = a.elements();
  const auto& eb = b.elements();
  if (ea.size() != eb.size())
    return b;
  // All types are compared before anything is built, so a mismatch late in the path gives `b`
  // whole and never a mix of the two.
  for (size_t i = 0; i < ea.size(); ++i)
    if (ea[i].type != eb[i].type)
      return b;
  Path out;
  for (size_t i = 0; i < ea.size(); ++i) {
    Point p[3];
    // All three points are blended whatever the element; the switch passes on just those its type
    // uses.
    for (int k = 0; k < 3; ++k)
      p[k] = Point{lerp(ea[i].points[k].x, eb[i].points[k].x, t),
                   lerp(ea[i].points[k].y, eb[i].points[k].y, t)};
    switch (ea[i].type) {
      case Path::ElementType::MoveTo:
        out.moveTo(p[0]);
        break;
      case Path::ElementType::LineTo:
        out.lineTo(p[0]);
        break;
      case Path::ElementType::QuadCurveTo:
        out.quadCurveTo(p[0], p[1]);
        break;
      case Path::ElementType::CurveTo:
        out.curveTo(p[0], p[1], p[2]);
        break;
      case Path::ElementType::Close:
        out.closeSubpath();
        break;
    }
  }
  return out;
}

}  // namespace

AnimValue interpolate(const AnimValue& from, const AnimValue& to, double t) {
  // Equal indices are what let each std::get below succeed without throwing. With different kinds
  // the result is `to` at once, even at t = 0.
  if (from.index() != to.index())
    return to;
  if (auto* a = std::get_if<double>(&from))
    return lerp(*a, std::get<double>(to), t);
  if (auto* a = std::get_if<Point>(&from)) {
    auto& b = std::get<Point>(to);
    return Point{lerp(a->x, b.x, t), lerp(a->y, b.y, t)};
  }
  if (auto* a = std::get_if<Size>(&from)) {
    auto& b = std::get<Size>(to);
    return Size{lerp(a->width, b.width, t), lerp(a->height, b.height, t)};
  }
  if (auto* a = std::get_if<Rect>(&from)) {
    auto& b = std::get<Rect>(to);
    return Rect(lerp(a->origin.x, b.origin.x, t), lerp(a->origin.y, b.origin.y, t),
                lerp(a->size.width, b.size.width, t), lerp(a->size.height, b.size.height, t));
  }
  if (auto* a = std::get_if<Color>(&from))
    return lerpColor(*a, std::get<Color>(to), t);
  // The six matrix entries are blended separately, not as angle and scale. From scale 1 to scale
  // 3, t = 0.25 gives a and d of 1.5.
  if (auto* a = std::get_if<AffineTransform>(&from)) {
    auto& b = std::get<AffineTransform>(to);
    return AffineTransform{lerp(a->a, b.a, t), lerp(a->b, b.b, t),   lerp(a->c, b.c, t),
                           lerp(a->d, b.d, t), lerp(a->tx, b.tx, t), lerp(a->ty, b.ty, t)};
  }
  if (auto* a = std::get_if<Path>(&from))
    return lerpPath(*a, std::get<Path>(to), t);
  // Reached only when both values are empty.
  return to;
}

AnimValue addValues(const AnimValue& from, const AnimValue& by) {
  if (from.index() != by.index())
    return by;
  if (auto* a = std::get_if<double>(&from))
    return *a + std::get<double>(by);
  if (auto* a = std::get_if<Point>(&from)) {
    auto& b = std::get<Point>(by);
    return Point{a->x + b.x, a->y + b.y};
  }
  if (auto* a = std::get_if<Size>(&from)) {
    auto& b = std::get<Size>(by);
    return Size{a->width + b.width, a->height + b.height};
  }
  // Origin and size both add up: (10, 10, 100, 50) plus (5, 0, 20, 0) gives (15, 10, 120, 50).
  if (auto* a = std::get_if<Rect>(&from)) {
    auto& b = std::get<Rect>(by);
    return Rect(a->origin.x + b.origin.x, a->origin.y + b.origin.y, a->size.width + b.size.width,
                a->size.height + b.size.height);
  }
  // Transforms are combined by concatenation, so an identity `by` leaves `from` as it is; adding
  // entries would turn scale 1 into 2.
  if (auto* a = std::get_if<AffineTransform>(&from))
    return a->concat(std::get<AffineTransform>(by));
  // Colours and paths have no sum here and end up as `by`, as do two empty values.
  return by;
}

}  // namespace platform::ui
