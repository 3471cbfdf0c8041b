#pragma once

// Internal to the map view's files (map_view*.cpp): the tile types the view's header only names,
// and the turn by a heading that the camera, the gestures and the tiles share.

#include <cmath>
#include <shared_mutex>

#include "platform/maps/detail/map_tile_set.h"
#include "platform/maps/map_view.h"

namespace platform::maps {

inline constexpr double kMapPi = 3.14159265358979323846;

// Screen offset → map offset for a heading (degrees clockwise from north).
inline Point rotateByHeading(Point p, double headingDegrees) {
  double a = headingDegrees * kMapPi / 180;
  double c = std::cos(a), s = std::sin(a);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// What a worker needs to draw a tile after the overlay may have left the map:
// draws share the lock; removal takes it alone and so waits for them.
struct MapView::DrawGate {
  std::shared_mutex lock;
  bool removed = false;
};

}  // namespace platform::maps
