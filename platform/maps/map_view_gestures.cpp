#include "platform/maps/map_view.h"

// The map view's gesture steps, as its recognizers drive them: each moves the camera.

#include <cmath>

#include "platform/maps/detail/map_view_parts.h"

namespace platform::maps {

// A gesture reports will-change when it begins and did-change when it ends;
// each step moves the camera from where it began.
bool MapView::gestureStep(int phase, const std::function<void()>& move) {
  if (phase == 0) {
    animator_.finish(false);
    gesture_.begin(viewport_);
    reportWillChange(false);
    return true;
  }
  if (!gesture_.isUnderWay())
    return false;
  move();
  if (phase == 2) {
    gesture_.end();
    reportDidChange(false);
  }
  return true;
}

void MapView::panGesture(int phase, Point translation) {
  if (!scrollEnabled_)
    return;
  gestureStep(phase, [&] {
    if (auto to = gesture_.pan(translation, viewport_))
      applyCamera(to->center, to->zoom, to->heading);
  });
}

void MapView::pinchGesture(int phase, double scale) {
  if (!zoomEnabled_)
    return;
  gestureStep(phase, [&] {
    if (auto to = gesture_.pinch(scale, viewport_))
      applyCamera(to->center, to->zoom, to->heading);
  });
}

void MapView::rotationGesture(int phase, double radians) {
  if (!rotateEnabled_)
    return;
  gestureStep(phase, [&] {
    if (auto to = gesture_.rotate(radians, viewport_))
      applyCamera(to->center, to->zoom, to->heading);
  });
}

void MapView::doubleTapAt(Point point) {
  if (!zoomEnabled_)
    return;
  // One level in, keeping the tapped place under the finger.
  double zoom = MapViewport::clampZoom(viewport_.zoom() * 2);
  MapPoint tapped = mapPointForPoint(point);
  Point d =
      rotateByHeading({point.x - bounds().midX(), point.y - bounds().midY()}, viewport_.heading());
  changeCamera({tapped.x - d.x / zoom, tapped.y - d.y / zoom}, zoom, viewport_.heading(), true);
}

}  // namespace platform::maps
