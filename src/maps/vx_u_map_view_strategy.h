#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/location/location.h"
#include "src/maps/vx_u_map_trace_model.h"
#include "src/maps/vx_u_map_types.h"

namespace platform::ui {
class View;
}
class VXUMapView;
class VXUMapViewModel;

// What the map view asks of the object that owns a platform map and draws on
// it. Main thread only.
class VXUMapViewStrategy {
 public:
  virtual ~VXUMapViewStrategy() = default;

  // The name of the strategy's kind (its key in the view's cache).
  virtual std::string strategyClassName() const = 0;
  virtual bool classSupportsMapSourceType(int type) const = 0;

  // The platform map, none while it cannot be made yet.
  virtual std::shared_ptr<platform::ui::View> mapView() = 0;
  // Shows the type (true), or changes nothing (false).
  virtual bool changeMapSourceType(int type) = 0;
  // Ground metres per screen point across the visible map; 0 without a map.
  virtual float metersPerPixel() = 0;
  virtual void showUserLocation(bool show) = 0;

  virtual void addTracePath(const VXUMapTraceModelPtr& model) = 0;
  virtual void addTracePath(const VXUMapTraceModelPtr& model, int index) = 0;
  virtual void removeTracePath(const VXUMapTraceModelPtr& model) = 0;
  virtual void updateTracePathForModel(const VXUMapTraceModelPtr& model) = 0;
  virtual void updateTracePathForModel(const VXUMapTraceModelPtr& model,
                                       const VXUMapLocation& location) = 0;

  virtual void addAnnotation(const VXUMapAnnotationPtr& annotation) = 0;
  virtual void selectAnnotation(const VXUMapAnnotationPtr& annotation) = 0;
  virtual void deselectAnnotation(const VXUMapAnnotationPtr& annotation) = 0;
  virtual void removeAnnotation(const VXUMapAnnotationPtr& annotation) = 0;
  virtual void removeAllAnnotations() = 0;
  virtual void hideAnnotation(const VXUMapAnnotationPtr& annotation) = 0;
  virtual void unhideAnnotation(const VXUMapAnnotationPtr& annotation) = 0;
  virtual void updateViewForAnnotation(const VXUMapAnnotationPtr& annotation) = 0;
  virtual void updateAnnotationsForModel(const VXUMapTraceModelPtr& model) = 0;

  virtual void zoomToLocation(const platform::Location& location) = 0;
  virtual void zoomToFitTrace(const VXUMapTraceModelPtr& model, bool animated) = 0;
  virtual void zoomToRegion(const VXUMapRegion& region) = 0;
  virtual void updateOverlayViews() = 0;
  virtual void updateHeading(float degrees) = 0;
  virtual void resetHeading() = 0;
  virtual void resetRotation() = 0;
  virtual void cleanup() = 0;

  // Takes over owner, model, legal notice, frame, region, zoom scale and lock
  // from the strategy it replaces (none at first).
  virtual void willChangeToNewStrategyFromOld(VXUMapViewStrategy* old) = 0;
  virtual void didChangeToNewStrategy() = 0;
  virtual void removeMapContent() = 0;
  virtual void observeValueForKeyPath(const std::string& keyPath, VXUMapTraceModel& model) = 0;
  virtual void positionLegalHintAt(int position, int xMargin, int yMargin) = 0;

  virtual std::shared_ptr<VXUMapView> strategyOwner() const = 0;
  virtual void setStrategyOwner(std::weak_ptr<VXUMapView> owner) = 0;
  virtual std::shared_ptr<VXUMapViewModel> mapViewModel() const = 0;
  virtual void setMapViewModel(std::weak_ptr<VXUMapViewModel> model) = 0;
  virtual platform::graphics::Rect mapFrame() const = 0;
  virtual void setMapFrame(const platform::graphics::Rect& frame) = 0;
  virtual VXUMapRegion visibleRegion() const = 0;
  virtual void setVisibleRegion(const VXUMapRegion& region) = 0;
  virtual float zoomScale() const = 0;
  virtual void setZoomScale(float scale) = 0;
  virtual bool mapViewDelegateEnabled() const = 0;
  virtual void setMapViewDelegateEnabled(bool enabled) = 0;
  virtual bool mapLocked() const = 0;
  virtual void setMapLocked(bool locked) = 0;
  virtual int legalHintPosition() const = 0;
  virtual void setLegalHintPosition(int position) = 0;
  virtual int legalHintXMargin() const = 0;
  virtual void setLegalHintXMargin(int margin) = 0;
  virtual int legalHintYMargin() const = 0;
  virtual void setLegalHintYMargin(int margin) = 0;
  // Factor on the latitude span when a trace is fitted; none until set.
  virtual std::optional<float> verticalPaddingMultiplier() const = 0;
  virtual void setVerticalPaddingMultiplier(std::optional<float> multiplier) = 0;
};

using VXUMapViewStrategyPtr = std::shared_ptr<VXUMapViewStrategy>;

// A kind of strategy: whether it shows a map source type, and how to make one
// for a type and frame, starting at a location or region when given.
struct VXUMapViewStrategyClass {
  std::string name;
  std::function<bool(int)> supportsMapSourceType;
  std::function<VXUMapViewStrategyPtr(int type,
                                      const platform::graphics::Rect& frame,
                                      const std::optional<platform::Location>& initialLocation,
                                      const std::optional<VXUMapRegion>& initialRegion)>
      create;
};
