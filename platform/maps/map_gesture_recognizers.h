#pragma once

// The map's touch recognizers: one finger pans, two pinch and turn together, a double tap zooms
// in, a tap selects. Each drives a step of the map.

#include <functional>
#include <memory>

#include "platform/maps/map_types.h"

namespace platform::ui {
class GestureRecognizerDelegate;
class View;
}  // namespace platform::ui

namespace platform::maps {

class MapGestureRecognizers {
 public:
  // phase: 0 began, 1 changed, 2 ended; a begun gesture's first step follows at once.
  struct Steps {
    std::function<void(int phase, Point translation)> pan;
    std::function<void(int phase, double scale)> pinch;
    std::function<void(int phase, double radians)> rotate;  // clockwise on the screen
    std::function<void(Point point)> doubleTap;
    std::function<void(Point point)> tap;  // not when it is the first of a double tap
  };

  // Adds the recognizers to view, which keeps them; points are in view.
  MapGestureRecognizers(ui::View& view, Steps steps);

 private:
  std::shared_ptr<Steps> steps_;
  std::shared_ptr<ui::GestureRecognizerDelegate> together_;
};

}  // namespace platform::maps
