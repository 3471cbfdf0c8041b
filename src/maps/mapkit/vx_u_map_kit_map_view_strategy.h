/*
 * Declares the strategy that stands between an owner view and one map view, and holds the state
 * both sides share. Calls from the owner arrive through the VXUMapViewStrategy overrides, and
 * callbacks from the map through the MapViewDelegate overrides. Settings such as the frame, the
 * lock and the legal notice position live in members, so they can be set before a map exists and
 * handed to a successor strategy. Three flags tell user moves from the program's own region
 * changes, and one pending report at a time links a finished move to the owner's delegate.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/maps/map_view.h"
#include "src/maps/mapkit/map_kit_trace.h"
#include "src/maps/mapkit/map_kit_trace_view.h"
#include "src/maps/mapkit/vx_color_map_overlay.h"
#include "src/maps/vx_u_map_view_strategy.h"

// The strategy over the map stand-in: map source types 0-4 (3 and 4 as tile
// overlays from the tile template settings), geometry, zooming, heading and
// compass, reports of user moves, the legal notice, and the trace overlays
// and markers. Main thread; overlays are drawn on the map's threads.
class VXUMapKitMapViewStrategy : public platform::Object,
                                 public VXUMapViewStrategy,
                                 public platform::maps::MapViewDelegate {
 public:
  // Also the name under which strategyClass() offers this class.
  static constexpr const char* kClassName = "VXUMapKitMapViewStrategy";
  // A user move is reported this long after the map came to rest.
  static constexpr double kRegionReportDelay = 0.5;
  // The compass shows while the heading is beyond this many degrees.
  static constexpr double kCompassThreshold = 7;

  static VXUMapViewStrategyClass strategyClass();
  static bool supportsMapSourceType(int type) { return type >= 0 && type < 5; }

  // The way to get an instance, as the constructor is protected. An unsupported type is replaced
  // by 0, and if both a location and a region are given, the region wins.
  static std::shared_ptr<VXUMapKitMapViewStrategy> create(
      int type,
      const platform::graphics::Rect& frame,
      const std::optional<platform::Location>& initialLocation = std::nullopt,
      const std::optional<VXUMapRegion>& initialRegion = std::nullopt);
  ~VXUMapKitMapViewStrategy() override;

  // The tile template of a web source (3 or 4): the setting, when it is an
  // https or file template; empty otherwise.
  static std::string tileTemplateForMapSourceType(int type);
  // Gives the satellite type or the hybrid type for their sources, and the standard type for any
  // other number.
  static int mapKitMapTypeForMapSourceType(int type);

  std::string strategyClassName() const override { return kClassName; }
  bool classSupportsMapSourceType(int type) const override { return supportsMapSourceType(type); }

  // Creates the map if needed, and returns null when the app is in the background and there is no
  // map yet.
  std::shared_ptr<platform::ui::View> mapView() override;
  // Unlike mapView(), this never creates the map, so it may return null.
  const std::shared_ptr<platform::maps::MapView>& mapKitMapView() const { return mapKitMapView_; }
  bool changeMapSourceType(int type) override;
  // Returns 0 without a map, a positive width or a visible rect, so check before dividing by it.
  float metersPerPixel() override;
  void showUserLocation(bool show) override;

  void addTracePath(const VXUMapTraceModelPtr& model) override;
  void addTracePath(const VXUMapTraceModelPtr& model, int index) override;
  void removeTracePath(const VXUMapTraceModelPtr& model) override;
  void updateTracePathForModel(const VXUMapTraceModelPtr& model) override;
  void updateTracePathForModel(const VXUMapTraceModelPtr& model,
                               const VXUMapLocation& location) override;

  void addAnnotation(const VXUMapAnnotationPtr& annotation) override;
  void selectAnnotation(const VXUMapAnnotationPtr& annotation) override;
  void deselectAnnotation(const VXUMapAnnotationPtr& annotation) override;
  void removeAnnotation(const VXUMapAnnotationPtr& annotation) override;
  void removeAllAnnotations() override;
  void hideAnnotation(const VXUMapAnnotationPtr& annotation) override;
  void unhideAnnotation(const VXUMapAnnotationPtr& annotation) override;
  void updateViewForAnnotation(const VXUMapAnnotationPtr& annotation) override;
  void updateAnnotationsForModel(const VXUMapTraceModelPtr& model) override;

  void zoomToLocation(const platform::Location& location) override;
  void zoomToFitTrace(const VXUMapTraceModelPtr& model, bool animated) override;
  void zoomToRegion(const VXUMapRegion& region) override;
  void updateOverlayViews() override {}
  void updateHeading(float degrees) override;
  void resetHeading() override;
  void resetRotation() override;
  // Removes annotations only; removeMapContent() takes off the traces as well.
  void cleanup() override { removeAllAnnotations(); }

  void willChangeToNewStrategyFromOld(VXUMapViewStrategy* old) override;
  void didChangeToNewStrategy() override;
  void removeMapContent() override;
  void observeValueForKeyPath(const std::string& keyPath, VXUMapTraceModel& model) override;
  void positionLegalHintAt(int position, int xMargin, int yMargin) override;

  std::shared_ptr<VXUMapView> strategyOwner() const override { return owner_.lock(); }
  // Held weakly, so the strategy doesn't keep its owner alive and strategyOwner() may return null.
  void setStrategyOwner(std::weak_ptr<VXUMapView> owner) override { owner_ = std::move(owner); }
  std::shared_ptr<VXUMapViewModel> mapViewModel() const override { return model_.lock(); }
  void setMapViewModel(std::weak_ptr<VXUMapViewModel> model) override { model_ = std::move(model); }
  platform::graphics::Rect mapFrame() const override { return mapFrame_; }
  void setMapFrame(const platform::graphics::Rect& frame) override;
  // Read from the map when there is one; the region stored by setVisibleRegion is returned only
  // without a map.
  VXUMapRegion visibleRegion() const override;
  // Stores the region without moving the map. Use zoomToRegion to move it.
  void setVisibleRegion(const VXUMapRegion& region) override { storedRegion_ = region; }
  float zoomScale() const override { return zoomScale_; }
  // Only remembered and passed on to a successor; the map's zoom doesn't change.
  void setZoomScale(float scale) override { zoomScale_ = scale; }
  bool mapViewDelegateEnabled() const override { return mapViewDelegateEnabled_; }
  // While this is off, region changes count as the program's own and are not reported to the
  // owner's delegate.
  void setMapViewDelegateEnabled(bool enabled) override { mapViewDelegateEnabled_ = enabled; }
  bool mapLocked() const override { return mapLocked_; }
  void setMapLocked(bool locked) override;
  int legalHintPosition() const override { return legalHintPosition_; }
  // This and the two margin setters only store the value. The notice moves at the next
  // updateLegalHintPosition(), whereas positionLegalHintAt() stores all three and moves it at
  // once.
  void setLegalHintPosition(int position) override { legalHintPosition_ = position; }
  int legalHintXMargin() const override { return legalHintXMargin_; }
  void setLegalHintXMargin(int margin) override { legalHintXMargin_ = margin; }
  int legalHintYMargin() const override { return legalHintYMargin_; }
  void setLegalHintYMargin(int margin) override { legalHintYMargin_ = margin; }
  std::optional<float> verticalPaddingMultiplier() const override {
    return verticalPaddingMultiplier_;
  }
  // Values below 1 are accepted here, but zoomToFitTrace replaces them with its default.
  void setVerticalPaddingMultiplier(std::optional<float> multiplier) override {
    verticalPaddingMultiplier_ = multiplier;
  }

  bool compassVisible() const { return compassVisible_; }
  // Tells the owner's delegate about a change before the new state is stored, so compassVisible()
  // still gives the old value during that call.
  void setCompassVisible(bool visible);
  void updateLegalHintPosition();
  void clearTileOverlay();
  void informDelegateOfRegionChange();
  // Creates the map if an earlier attempt was put off in the background; otherwise it does
  // nothing.
  void applicationWillEnterForeground();
  bool regionChangeByZoomAnimation() const { return regionChangeByZoomAnimation_; }
  bool zoomAnimationActive() const { return zoomAnimationActive_; }
  bool regionReportPending() const { return pendingReport_ != 0; }

  // Traces and markers.
  std::shared_ptr<MapKitTrace> createTraceForModel(const VXUMapTraceModelPtr& model, int index);
  void drawTracePathForModel(const VXUMapTraceModelPtr& model, int index);
  void startKVOObservationForModel(const VXUMapTraceModelPtr& model);
  void stopKVOObservationForModel(const VXUMapTraceModel* model);
  void hideAnnotationsOfType(int type, const VXUMapTraceModelPtr& model, bool hide);
  void updateAnnotationVisiblityForModel(const VXUMapTraceModelPtr& model);
  std::shared_ptr<MapKitTrace> traceForModelId(const std::string& id) const;
  std::shared_ptr<MapKitTraceView> traceViewForModelId(const std::string& id) const;
  const std::shared_ptr<VXColorMapOverlay>& coloredTraceOverlay() const {
    return coloredTraceOverlay_;
  }
  const std::shared_ptr<platform::maps::TileOverlay>& tileOverlay() const { return tileOverlay_; }
  size_t observedModelCount() const { return observations_.size(); }

  // Map delegate.
  void mapViewRegionWillChangeAnimated(platform::maps::MapView& map, bool animated) override;
  void mapViewRegionDidChangeAnimated(platform::maps::MapView& map, bool animated) override;
  void mapViewDidFinishLoadingMap(platform::maps::MapView& map) override;
  platform::maps::OverlayRendererPtr mapViewRendererForOverlay(
      platform::maps::MapView& map,
      const platform::maps::OverlayPtr& overlay) override;
  platform::maps::OverlayRendererPtr mapViewViewForOverlay(
      platform::maps::MapView& map,
      const platform::maps::OverlayPtr& overlay) override;
  platform::maps::AnnotationViewPtr mapViewViewForAnnotation(
      platform::maps::MapView& map,
      const platform::maps::AnnotationPtr& annotation) override;
  void mapViewDidSelectAnnotationView(platform::maps::MapView& map,
                                      platform::maps::AnnotationView& view) override;
  void mapViewDidDeselectAnnotationView(platform::maps::MapView& map,
                                        platform::maps::AnnotationView& view) override;

 protected:
  VXUMapKitMapViewStrategy() = default;

 private:
  // Called once by create(), after the frame and the starting place have been stored.
  void createMapWithMapType(int type);
  // Replaces mapKitMapView_ without checking for an existing map, so callers test for null first.
  void initializeMapView();
  void insertDimmingOverlay();
  bool coloredTraceShown() const;
  void placeOverlayOnTop(const platform::maps::OverlayPtr& overlay);
  void styleTrace(MapKitTrace& trace, const VXUMapTraceModel& model) const;
  platform::maps::AnnotationViewPtr makeAnnotationView(const VXUMapAnnotationPtr& annotation);
  VXUMapTraceModelPtr modelForId(const std::string& id) const;

  // Null until the map is created. Shared, because views and animation blocks may hold it too.
  std::shared_ptr<platform::maps::MapView> mapKitMapView_;
  // Set when a region change begins with the delegate flag off, cleared when one begins with it
  // on. It suppresses the delayed report.
  bool regionChangeByZoomAnimation_ = false;
  // True from the start of such a change until the region has settled. zoomToLocation is ignored
  // meanwhile.
  bool zoomAnimationActive_ = false;
  bool mapViewDelegateEnabled_ = false;
  bool mapLocked_ = false;
  bool mapInitializationAttemtedWhileInBackground_ = false;
  bool compassVisible_ = false;
  float zoomScale_ = 0;
  int legalHintXMargin_ = 0;
  int legalHintYMargin_ = 0;
  int legalHintPosition_ = 0;
  // Owner and model are weak references, so each use locks them and handles null.
  std::weak_ptr<VXUMapView> owner_;
  std::weak_ptr<VXUMapViewModel> model_;
  std::optional<float> verticalPaddingMultiplier_;
  // Set only while a tile source with a usable template is shown. Removed from the map before it
  // is reset.
  std::shared_ptr<platform::maps::TileOverlay> tileOverlay_;
  // The starting location and region are read when the map is first built, and later moves don't
  // update them.
  std::optional<platform::Location> initialLocation_;
  std::optional<VXUMapRegion> initialRegion_;
  platform::graphics::Rect mapFrame_;
  VXUMapRegion storedRegion_;
  // The run loop's handle for the delayed report, with 0 meaning none. It must be cancelled before
  // it is overwritten, or two reports could fire.
  std::uint64_t pendingReport_ = 0;
  // Keeps the foreground observer registered; resetting it ends the registration.
  platform::ObserverToken foregroundToken_;

  std::map<std::string, std::shared_ptr<MapKitTrace>> traces_;
  std::map<std::string, std::shared_ptr<MapKitTraceView>> traceViews_;
  std::shared_ptr<VXColorMapOverlay> coloredTraceOverlay_;
  // The observed models by id, with their observation.
  struct Observation {
    // Weak, so observing a model doesn't keep it alive.
    std::weak_ptr<VXUMapTraceModel> model;
    VXUMapTraceModel::FlagObservers::Token token;
  };
  // Keyed by model id, so an id has at most one observation. The destructor clears it before it
  // takes the map apart.
  std::map<std::string, Observation> observations_;
};
