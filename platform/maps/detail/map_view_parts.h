#pragma once

// Internal to the map's files: the tile types the public headers only name, the gate a draw
// on a worker passes, and the turn by a heading that the camera, the gestures and the tiles share.

#include <cmath>
#include <shared_mutex>

#include "platform/maps/detail/map_tile_set.h"
#include "platform/maps/map_types.h"

namespace platform::maps {

inline constexpr double kMapPi = 3.14159265358979323846;

// Screen offset → map offset for a heading (degrees clockwise from north).
inline Point rotateByHeading(Point p, double headingDegrees) {
  double a = headingDegrees * kMapPi / 180;
  double c = std::cos(a), s = std::sin(a);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

struct MapDrawGate {
  std::shared_mutex lock;
  bool removed = false;
};

}  // namespace platform::maps
