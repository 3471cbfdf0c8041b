#pragma once

#include <optional>

#include "platform/maps/map_viewport.h"

namespace platform::maps {

// A pan, pinch or turn of the map under way. Each step moves the camera from where it was when
// the gesture began, so the steps' rounding does not add up.
class MapGestureHandler {
 public:
  struct Target {
    MapPoint center;
    double zoom;
    double heading;
  };

  bool isUnderWay() const { return underWay_; }
  void begin(const MapViewport& at) {
    underWay_ = true;
    start_ = at;
  }
  void end() { underWay_ = false; }

  // Where a step puts the camera, now at `now`; none for a step that is no number.
  std::optional<Target> pan(graphics::Point translation, const MapViewport& now) const;
  // About the view's centre: the centre stays, the zoom follows the fingers.
  std::optional<Target> pinch(double scale, const MapViewport& now) const;
  // The map turns with the fingers; the heading goes the other way.
  std::optional<Target> rotate(double radians, const MapViewport& now) const;

 private:
  bool underWay_ = false;
  MapViewport start_;
};

}  // namespace platform::maps
