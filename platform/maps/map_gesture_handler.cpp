/*
 * Turns the running total of a pan, pinch or turn into the next camera. Each step computes the
 * value it changes from start_ and takes the others from the present viewport.
 */
#include "platform/maps/map_gesture_handler.h"

#include <cmath>

#include "platform/maps/detail/map_view_parts.h"

namespace platform::maps {

std::optional<MapGestureHandler::Target> MapGestureHandler::pan(graphics::Point translation,
                                                                const MapViewport& now) const {
  if (!std::isfinite(translation.x) || !std::isfinite(translation.y))
    return std::nullopt;
  Point d = rotateByHeading(translation, now.heading());
  // Dividing by the zoom turns screen points into map points: at zoom 0.5, a d.x of 10 moves the
  // centre 20 map points west.
  return Target{{start_.center().x - d.x / now.zoom(), start_.center().y - d.y / now.zoom()},
                now.zoom(),
                now.heading()};
}

std::optional<MapGestureHandler::Target> MapGestureHandler::pinch(double scale,
                                                                  const MapViewport& now) const {
  if (!std::isfinite(scale) || !(scale > 0))
    return std::nullopt;
  return Target{now.center(), start_.zoom() * scale, now.heading()};
}

std::optional<MapGestureHandler::Target> MapGestureHandler::rotate(double radians,
                                                                   const MapViewport& now) const {
  if (!std::isfinite(radians))
    return std::nullopt;
  // fmod keeps the sign of its first operand, hence the 720: heading 10 less a quarter turn gives
  // 640, so 280.
  return Target{now.center(), now.zoom(),
                std::fmod(start_.heading() - radians * 180 / kMapPi + 720.0, 360.0)};
}

}  // namespace platform::maps
