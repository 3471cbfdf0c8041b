#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/maps/annotation.h"
#include "src/maps/vx_u_map_annotation.h"
#include "src/maps/vx_u_map_types.h"

namespace platform::ui {
class View;
}
class VXUMapView;

// The screen that embeds a map view. Optional methods have default bodies
// that behave as not implemented.
class VXUMapViewDelegate {
 public:
  virtual ~VXUMapViewDelegate() = default;

  // The map source types the screen allows.
  virtual std::vector<int> supportedMapSources() = 0;
  virtual bool supportsActiveSessionLocationUpdate() = 0;
  virtual void resetMap() = 0;

  // A hint view of the screen's own while the internet is unreachable; none
  // for the default hint.
  virtual std::shared_ptr<platform::ui::View> viewForInternetNotReachableForMapFrame(
      const platform::graphics::Rect& frame) {
    return nullptr;
  }
  // The view of an annotation; none leaves it to the map.
  virtual platform::maps::AnnotationViewPtr mapViewViewForAnnotation(
      VXUMapView& mapView,
      const std::shared_ptr<platform::maps::Annotation>& annotation) {
    return nullptr;
  }
  // A user move of the map begins.
  virtual void mapViewRegionWillChange(VXUMapView& mapView) {}
  // The map rests 0.5 s after a user move.
  virtual void mapViewRegionDidChange(VXUMapView& mapView, const VXUMapRegion& region) {}
  virtual void mapViewCompassVisibilityChanged(VXUMapView& mapView, bool visible) {}
  virtual void didAddAnnotationViews() {}
  virtual void didSelectAnnotation(const VXUMapAnnotationPtr& annotation) {}
  virtual void didDeselectAnnotation(const VXUMapAnnotationPtr& annotation) {}
};
