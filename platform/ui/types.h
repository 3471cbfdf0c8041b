#pragma once

#include <memory>
#include <string>
#include <variant>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/graphics/path.h"

namespace platform::ui {

using graphics::AffineTransform;
using graphics::Color;
using graphics::EdgeInsets;
using graphics::Image;
using graphics::Path;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

// A value a layer property can hold and an animation can interpolate: a number,
// a geometry value, a colour, a transform or a path. Empty means "not set".
using AnimValue =
    std::variant<std::monostate, double, Point, Size, Rect, Color, AffineTransform, Path>;

// Linear interpolation of two values of the same kind (`to` when the kinds
// differ). Paths move point by point when they are made of the same elements;
// otherwise they jump to `to`.
AnimValue interpolate(const AnimValue& from, const AnimValue& to, double t);
// from + by, kind by kind (`by` when the kinds differ or from is empty).
AnimValue addValues(const AnimValue& from, const AnimValue& by);

template <typename T>
T valueOr(const AnimValue& v, T fallback) {
  if (auto* p = std::get_if<T>(&v))
    return *p;
  return fallback;
}

}  // namespace platform::ui
