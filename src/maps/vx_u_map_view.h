#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/location/location_manager.h"
#include "platform/ui/view.h"
#include "src/framework/settings/vx_settings.h"
#include "src/maps/vx_u_map_view_delegate.h"
#include "src/maps/vx_u_map_view_strategy.h"

// What a map view shows: one session trace, further traces (routes) and
// annotations that belong to no trace.
class VXUMapViewModel : public platform::Object {
 public:
  VXUMapTraceModelPtr sessionTrace;
  std::vector<VXUMapTraceModelPtr> traces;
  std::vector<VXUMapAnnotationPtr> annotations;

  void addTrace(const VXUMapTraceModelPtr& trace) { traces.push_back(trace); }
  void addAnnotation(const VXUMapAnnotationPtr& annotation) { annotations.push_back(annotation); }
};

// The map component screens embed. It keeps what is shown in its model and
// leaves drawing and platform calls to a strategy chosen by map source type;
// it runs the follow and heading modes, grows the live session trace, fits
// traces and shows a hint while the internet is unreachable. Main thread.
class VXUMapView : public platform::ui::View, public platform::LocationManagerDelegate {
 public:
  explicit VXUMapView(const platform::graphics::Rect& frame = {});
  ~VXUMapView() override;

  const std::shared_ptr<VXUMapViewModel>& model() const { return model_; }
  std::shared_ptr<VXUMapViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXUMapViewDelegate> delegate) { delegate_ = std::move(delegate); }
  const VXUMapViewStrategyPtr& currentMapViewStrategy() const { return currentMapViewStrategy_; }
  std::vector<VXUMapViewStrategyClass> availableMapViewStrategies() const;
  // Tests and other map kinds: replaces the strategy kinds on offer.
  void setAvailableMapViewStrategies(std::vector<VXUMapViewStrategyClass> classes) {
    strategyClasses_ = std::move(classes);
  }
  const std::map<std::string, VXUMapViewStrategyPtr>& strategyCache() const {
    return strategyCache_;
  }
  void cleanupStrategyCache() { strategyCache_.clear(); }

  int mapSourceType() const { return mapSourceType_; }
  bool changeMapSourceType(int type);

  bool showUserLocation() const { return showUserLocation_; }
  void setShowUserLocation(bool show);
  bool updateTraceWithNewLocations() const { return updateTraceWithNewLocations_; }
  void setUpdateTraceWithNewLocations(bool update) { updateTraceWithNewLocations_ = update; }
  void setMapLocked(bool locked) { setUserInteractionEnabled(!locked); }
  const std::optional<platform::Location>& initialLocation() const { return initialLocation_; }
  void setInitialLocation(std::optional<platform::Location> location) {
    initialLocation_ = std::move(location);
  }
  const std::optional<VXUMapRegion>& initialRegion() const { return initialRegion_; }
  void setInitialRegion(const VXUMapRegion& region) { initialRegion_ = region; }
  bool initialRegionAvailable() const { return initialRegion_.has_value(); }
  int mapZoomState() const { return mapZoomState_; }
  void setMapZoomState(int state);
  int coloredTraceType() const { return coloredTraceType_; }
  void setColoredTraceType(int type);
  const std::shared_ptr<platform::ui::View>& internetNotReachableView() const {
    return internetNotReachableView_;
  }
  const std::shared_ptr<platform::LocationManager>& locationManager() const {
    return locationManager_;
  }

  void setSessionTrace(const VXUMapTraceModelPtr& trace);
  void addTrace(const VXUMapTraceModelPtr& trace);
  void removeTrace(const VXUMapTraceModelPtr& trace);
  void removeAllTraces();
  void resetMap();
  void addAnnotation(const VXUMapAnnotationPtr& annotation);
  void removeAnnotation(const VXUMapAnnotationPtr& annotation);
  void removeAllAnnotations();
  void selectAnnotation(const VXUMapAnnotationPtr& annotation);
  void deselectAnnotation(const VXUMapAnnotationPtr& annotation);
  void setShowDistanceMarkers(bool show);
  void setShowColoredTraces(bool show);
  void renewTrace(const VXUMapTraceModelPtr& trace);
  float metersPerPixel() const;
  VXUMapRegion visibleRegion() const;
  // A location stored in the running session: the live trace grows by it.
  void locationUpdated(const VXUMapLocation& location);
  void positionLegalHintAt(int position) { positionLegalHintAt(position, 0, 0); }
  void positionLegalHintAt(int position, int xMargin, int yMargin);
  // Below 1 (or none) counts as 1.3.
  void setVerticalPaddingMultiplier(std::optional<float> multiplier);
  void resetRotation();
  void zoomToFitAnimated(bool animated);
  void zoomToFitTrace(const VXUMapTraceModelPtr& trace, bool animated);
  void zoomToRegion(const VXUMapRegion& region);
  void zoomToLocation(const platform::Location& location);
  void zoomToFitLastPosition();
  // After the visible region changed: zoom-dependent markers and colours.
  void updateTracesAndAnnotations();
  // Fills an annotation view with the standard distance marker.
  void createDefaultDistanceMarkerForAnnotation(const VXUMapAnnotationPtr& annotation,
                                                platform::ui::View& view);
  void setFrame(const platform::graphics::Rect& frame);

  // The map's frame for a zoom state: with heading, a square that covers the
  // view at every rotation.
  platform::graphics::Rect mapFrameForCurrentState(const platform::graphics::Rect& rect) const;
  static platform::graphics::Rect rotationSupportedFrameForRect(
      const platform::graphics::Rect& rect);

  void updateInternetNotReachableStatus();
  void locationManagerDidUpdateHeading(platform::LocationManager& manager,
                                       const platform::Heading& heading) override;
  void unitsChanged();

 private:
  void addModelContentToCurrentMapViewStrategy();
  void addInternetNotReachableView();
  void removeInternetNotReachableView();
  template <typename F>
  void bracketed(F&& call);

  std::shared_ptr<VXUMapViewModel> model_ = std::make_shared<VXUMapViewModel>();
  std::weak_ptr<VXUMapViewDelegate> delegate_;
  VXUMapViewStrategyPtr currentMapViewStrategy_;
  std::vector<VXUMapViewStrategyClass> strategyClasses_;
  std::map<std::string, VXUMapViewStrategyPtr> strategyCache_;
  int mapSourceType_ = 0;
  bool showUserLocation_ = false;
  bool updateTraceWithNewLocations_ = false;
  std::optional<platform::Location> initialLocation_;
  std::optional<VXUMapRegion> initialRegion_;
  int mapZoomState_ = kVXUMapZoomStateUnset;
  int coloredTraceType_ = 0;
  std::shared_ptr<platform::ui::View> internetNotReachableView_;
  std::shared_ptr<platform::LocationManager> locationManager_;
  bool internetReachable_ = true;
  size_t nrOfCurrentlyShownSplits_ = 0;
  platform::ObserverToken reachabilityToken_;
  platform::ObserverToken sourceTypeToken_;
  VXSettingsObserverToken unitsToken_;
};
