#pragma once

// The user's dot on the map: the location services' last fix, read without asking for
// permission, followed as fixes are delivered while the map is shown in a window.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/maps/annotation.h"

namespace platform::maps {

class MapAnnotationLayer;

class MapUserLocationTracker {
 public:
  // moved runs when the dot's fix changed.
  MapUserLocationTracker(MapAnnotationLayer& annotations,
                         std::shared_ptr<UserLocation> user,
                         std::function<void()> moved);
  ~MapUserLocationTracker();
  MapUserLocationTracker(const MapUserLocationTracker&) = delete;
  MapUserLocationTracker& operator=(const MapUserLocationTracker&) = delete;

  const std::shared_ptr<UserLocation>& user() const { return user_; }
  bool isShowing() const { return showing_; }
  // The dot follows delivered fixes only while the map is in a window (no timer wakes the
  // loop while none come); back in one, it shows what came meanwhile.
  void setShowing(bool shows, bool inWindow);
  // Reads the last fix again: the dot comes, moves or goes with it.
  void update();

 private:
  MapAnnotationLayer& annotations_;
  std::shared_ptr<UserLocation> user_;
  std::function<void()> moved_;
  bool showing_ = false;
  std::uint64_t observer_ = 0;  // the location services' observer while following (0: none)
  std::shared_ptr<int> alive_;  // weak copies tell the observer the tracker is gone
};

}  // namespace platform::maps
