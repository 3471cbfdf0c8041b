#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/maps/map_viewport.h"

namespace platform {
class Timer;
}

namespace platform::maps {

// A camera change that glides over kDuration on the main run loop, eased in and out: the zoom
// moves evenly in levels, the centre in map points, the heading the short way round.
class MapCameraAnimator {
 public:
  static constexpr double kDuration = 0.3;
  // The longest pan (points) that is not animated.
  static constexpr double kSmallPan = 16;

  // Puts the camera where a step (or the end) has it.
  using Apply = std::function<void(MapPoint center, double zoom, double heading)>;

  // finished runs once a change ends, at its end or cut short.
  MapCameraAnimator(Apply apply, std::function<void()> finished);
  ~MapCameraAnimator();
  MapCameraAnimator(const MapCameraAnimator&) = delete;
  MapCameraAnimator& operator=(const MapCameraAnimator&) = delete;

  // A move of a few points at the same zoom and heading: the eye takes it in at once.
  static bool isSmallPan(const MapViewport& from, MapPoint center, double zoom, double heading);

  bool isRunning() const { return animation_.has_value(); }
  // From where the camera is now; a change under way ends where it is first.
  void start(const MapViewport& from, MapPoint center, double zoom, double heading);
  // Ends the change under way (none: nothing happens), at its end or where it is.
  void finish(bool jumpToEnd);

 private:
  struct Animation {
    MapPoint fromCenter, toCenter;
    double fromZoom = 1, toZoom = 1;
    double fromHeading = 0, toHeading = 0;
    double start = 0;
  };

  void step();

  Apply apply_;
  std::function<void()> finished_;
  std::optional<Animation> animation_;
  std::shared_ptr<Timer> timer_;
};

}  // namespace platform::maps
