#pragma once

#include "platform/graphics/geometry.h"
#include "platform/maps/map_geometry.h"

namespace platform::maps {

// View geometry, as the ui layer names it.
using graphics::Point;
using graphics::Rect;
using graphics::Size;

}  // namespace platform::maps
