#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/database/objects/vx_database_route.h"
#include "src/maps/vx_u_map_view.h"
#include "src/maps/vx_u_map_view_delegate.h"
#include "src/routes/screens/vx_routes_list_view_controller.h"
#include "src/uikit/controllers/vx_view_controller.h"

class VXDistanceFormatter;
class VXElevationFormatter;
class VXRouteSmallInfoView;
namespace platform::ui {
class TapGestureRecognizer;
}

// The results of a route search on a map: each route's trace with its start and end markers
// and a lettered pin at the start (at most 8). A tapped pin highlights its route and slides up
// the route card; tapping the card opens the route. Moving the map cancels the running search
// and hands the new region to the search screen. After a move the selected route stays on the
// map and selected; any other search drops the selection.
class VXRoutesSearchMapViewController : public VXViewController,
                                        public VXUMapViewDelegate,
                                        public VXRoutesSearchDelegate {
 public:
  using RoutePtr = std::shared_ptr<VXDatabaseRoute>;
  static constexpr int kMaxRoutesOnMap = 8;
  static constexpr int kResultPinAnnotationType = 3;
  static constexpr double kSmallInfoViewAnimationDuration = 0.2;
  static constexpr double kHideSmallInfoViewDelay = 0.2;

  VXRoutesSearchMapViewController();
  ~VXRoutesSearchMapViewController() override;
  std::string className() const override { return "VXRoutesSearchMapViewController"; }

  std::function<void(const RoutePtr&)> routeSelectionHandler;
  std::function<std::vector<RoutePtr>(std::int64_t maxCount)> getCurrentRoutesList;
  std::function<VXUMapRegion()> getLastUsedSearchRegion;
  std::function<void(const VXUMapRegion&)> mapRegionChanged;
  std::function<std::string(std::int64_t index)> indicatorForRouteAtIndex;

  std::shared_ptr<VXRouteSmallInfoView> routeSmallInfoView;
  // 0: shown; minus the card's height: below the bottom edge.
  double routeSmallInfoViewBottomConstraint = 0;
  std::shared_ptr<VXUMapView> mapView;
  VXUMapAnnotationPtr selectedAnnotation;
  std::optional<std::string> selectedRouteGlobalId;
  bool isWaitingForData = false;
  // Encoded traces being decoded on a worker.
  int pendingTraceDecodes = 0;
  bool routeSmallInfoViewShown = false;
  bool routeSearchInitiatedByMapRegionChange = false;
  bool isFirstSearch = true;
  std::vector<RoutePtr> routes;
  // Trace model id to route, for the traces on the map.
  std::map<std::string, RoutePtr> routesForTraces;
  std::shared_ptr<VXDistanceFormatter> distanceFormatter;
  std::shared_ptr<VXElevationFormatter> elevationFormatter;
  std::shared_ptr<platform::ui::TapGestureRecognizer> singleFingerTapRecognizer;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void willMoveToParentViewController(platform::ui::ViewController* parent) override;
  void didReceiveMemoryWarning();

  void showRouteSmallInfoView(bool show) { showRouteSmallInfoView(show, nullptr); }
  void showRouteSmallInfoView(bool show, std::function<void()> completion);
  void hideRouteSmallInfoViewAfterDelay();
  void cleanup();
  void handleSingleTap();

  // VXRoutesSearchDelegate
  void searchDidStart() override;
  void searchDidUpdateData() override;
  void searchDidFail() override;
  void searchClearData() override;

  // VXUMapViewDelegate
  std::vector<int> supportedMapSources() override { return {0}; }
  bool supportsActiveSessionLocationUpdate() override { return false; }
  void resetMap() override;
  platform::maps::AnnotationViewPtr mapViewViewForAnnotation(
      VXUMapView& mapView,
      const std::shared_ptr<platform::maps::Annotation>& annotation) override;
  void mapViewRegionWillChange(VXUMapView& mapView) override;
  void mapViewRegionDidChange(VXUMapView& mapView, const VXUMapRegion& region) override;
  void didSelectAnnotation(const VXUMapAnnotationPtr& annotation) override;
  void didDeselectAnnotation(const VXUMapAnnotationPtr& annotation) override;

  void setSelectedAnnotation(VXUMapAnnotationPtr annotation);
  // The selected pin's trace: kept here as well, as the map lets go of its traces on a rebuild.
  VXUMapTraceModelPtr selectedTrace() const;
  void createTraces();
  void setupAndAddTraceModel(const VXUMapTraceModelPtr& traceModel,
                             const VXUMapLocationArrayPtr& locations,
                             bool select);
  // The route of a pin's trace, or nullptr.
  RoutePtr routeForAnnotation(const VXUMapAnnotationPtr& annotation) const;
  // The position of the route among the routes on the map, or -1.
  std::int64_t indexOfRoute(const RoutePtr& route) const;

 private:
  // A result's points arrived (decoded or loaded): its trace and pin go on the map unless a
  // later rebuild came first or there are none.
  void traceArrived(const VXUMapTraceModelPtr& traceModel,
                    std::uint64_t generation,
                    const VXUMapLocationArrayPtr& points,
                    bool select);
  void rebuildMapOnMainThread();
  void zoomToLastUsedSearchRegion();
  void updateContentOfAnnotation(const VXUMapAnnotationPtr& annotation,
                                 platform::maps::AnnotationView& view,
                                 VXUMapTraceModelPtr traceModel);
  void addCharacterIndicatorToAnnotation(const VXUMapAnnotationPtr& annotation,
                                         platform::maps::AnnotationView& view);
  void refreshViewsOfTrace(const VXUMapTraceModelPtr& traceModel);
  void fillSmallInfoView(const RoutePtr& route);
  void layoutSmallInfoView();

  // Counts the rebuilds: a trace that arrives after a later rebuild is not shown.
  std::uint64_t rebuildGeneration_ = 0;
  VXUMapTraceModelPtr selectedTrace_;
  bool cleanedUp_ = false;
};
