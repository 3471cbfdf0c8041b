/*
 * Draws the found routes on a map, each as a trace with a numbered or lettered pin, and shows a
 * small panel for the selected one. Search events copy the current route list and rebuild the map;
 * traces arrive later from a worker or the route module and are dropped if another rebuild has
 * begun. Moving the map cancels running searches and reports the new region, and a flag remembers
 * this so the next rebuild keeps the selected trace and does not zoom. routesForTraces links each
 * trace to its route by the trace's id, and pins, panel and taps find their route through it.
 */
#include "src/routes/screens/vx_routes_search_map_view_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/gesture_recognizer.h"
#include "src/database/traces/vx_google_maps_polyline_encoder.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/routes/screens/vx_route_information_view.h"
#include "src/routes/screens/vx_route_location_session_adapter.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/routes/vx_route_module.h"
#include "src/routes/vx_route_notifications.h"
#include "src/routes/vx_routes_tools.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/readymade/vx_star_rating_view.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;

namespace {

constexpr float kResultTraceLineWidthModifier = 1.3f;
constexpr platform::graphics::Size kMarkerSize{8, 8};

// Without a tint the picture is loaded in its own colours. A missing picture gives null rather
// than a failed resize.
std::shared_ptr<platform::graphics::Image> searchMapMarkerImage(const std::string& name,
                                                                std::optional<Color> tint) {
  auto image = tint ? vxRoutesImage(name, *tint) : platform::graphics::Image::imageNamed(name);
  return image ? resizedImageWithSize(*image, kMarkerSize) : nullptr;
}

// The points of a route's encoded trace; none when it does not decode.
VXUMapLocationArrayPtr searchMapDecodedTrace(const std::string& encoded) {
  auto decoded = VXGoogleMapsPolylineEncoder::decodePolylineOfGoogleMaps(encoded);
  // An empty result becomes null too, so traceArrived treats both as a trace without points.
  if (!decoded || decoded->empty())
    return nullptr;
  auto points = std::make_shared<VXUMapLocationArray>();
  points->reserve(decoded->size());
  for (const auto& p : *decoded)
    points->push_back(p);
  return points;
}

}  // namespace

VXRoutesSearchMapViewController::VXRoutesSearchMapViewController() = default;

// The delayed hide is registered under this object's address, so it is cancelled before the object
// goes. The cleanup is harmless if it has already been done.
VXRoutesSearchMapViewController::~VXRoutesSearchMapViewController() {
  platform::RunLoop::main().cancelPerforms(this);
  cleanup();
}

void VXRoutesSearchMapViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  // The unit system is read once here, so both formatters keep it for as long as the screen's view
  // lasts.
  const bool metric = vxRoutesIsMetric();
  distanceFormatter = std::make_shared<VXDistanceFormatter>(1, metric, true);
  elevationFormatter = std::make_shared<VXElevationFormatter>(1, metric, true);
  setLocalyticsScreenName(std::string("Routes - Explore"));
  auto root = view();
  routeSmallInfoView = VXRouteSmallInfoView::loadFromNib();
  mapView = std::make_shared<VXUMapView>(root->bounds());
  mapView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                               platform::ui::kAutoresizingFlexibleHeight);
  // Index 0 puts the map beneath whatever the view already holds.
  root->insertSubviewAtIndex(mapView, 0);
  mapView->setDelegate(
      std::static_pointer_cast<VXUMapViewDelegate>(sharedAs<VXRoutesSearchMapViewController>()));
  mapView->setUpdateTraceWithNewLocations(false);
  mapView->setShowUserLocation(true);
  mapView->changeMapSourceType(0);
  mapView->setMapZoomState(kVXUMapZoomStateFree);
  if (routeSmallInfoView) {
    routeSmallInfoView->setBackgroundColor(Color::whiteColor());
    root->addSubview(routeSmallInfoView);
    // Starts with the panel hidden below the bottom edge, matching routeSmallInfoViewShown before
    // its first change.
    routeSmallInfoViewBottomConstraint = -routeSmallInfoView->frame().height();
    layoutSmallInfoView();
    // The controller keeps the recognizer, so a strong pointer back to it in the handler would
    // keep both alive for good.
    std::weak_ptr<VXRoutesSearchMapViewController> weak =
        sharedAs<VXRoutesSearchMapViewController>();
    singleFingerTapRecognizer = std::make_shared<platform::ui::TapGestureRecognizer>(
        [weak](platform::ui::GestureRecognizer&) {
          if (auto self = weak.lock())
            self->handleSingleTap();
        });
    routeSmallInfoView->addGestureRecognizer(singleFingerTapRecognizer);
  }
}

void VXRoutesSearchMapViewController::viewDidLayoutSubviews() {
  layoutSmallInfoView();
}

// Places the panel from its height and the stored offset, as a bottom constraint would. In a view
// 600 high with a panel of 80, an offset of 0 puts its top at 520, fully visible, and -80 puts it
// at 600, just out of sight.
void VXRoutesSearchMapViewController::layoutSmallInfoView() {
  if (!routeSmallInfoView || !isViewLoaded())
    return;
  const Rect bounds = view()->bounds();
  const double height = routeSmallInfoView->frame().height();
  routeSmallInfoView->setFrame(Rect(
      0, bounds.height() - height - routeSmallInfoViewBottomConstraint, bounds.width(), height));
}

void VXRoutesSearchMapViewController::showRouteSmallInfoView(bool show,
                                                             std::function<void()> completion) {
  // Asking for the state it is already in, or having no panel, animates nothing but still calls
  // the completion.
  if (show == routeSmallInfoViewShown || !routeSmallInfoView) {
    if (completion)
      completion();
    return;
  }
  // The state and offset change before the animation, whose block just lays out again; a layout
  // pass in between therefore arrives at the same place.
  routeSmallInfoViewShown = show;
  routeSmallInfoViewBottomConstraint = show ? 0 : -routeSmallInfoView->frame().height();
  std::weak_ptr<VXRoutesSearchMapViewController> weak = sharedAs<VXRoutesSearchMapViewController>();
  View::animateWithDuration(
      kSmallInfoViewAnimationDuration,
      [weak] {
        if (auto self = weak.lock())
          self->layoutSmallInfoView();
      },
      [completion](bool) {
        if (completion)
          completion();
      });
}

// Looks at the selection when it runs, not when it was scheduled, so a pin selected in the
// meantime keeps the panel open.
void VXRoutesSearchMapViewController::hideRouteSmallInfoViewAfterDelay() {
  if (!selectedAnnotation)
    showRouteSmallInfoView(false);
}

// Runs its body once, since the destructor calls it as well. Taking the delegate away at the end
// stops the map from calling into this controller.
void VXRoutesSearchMapViewController::cleanup() {
  if (cleanedUp_)
    return;
  cleanedUp_ = true;
  if (routeSmallInfoView && singleFingerTapRecognizer)
    routeSmallInfoView->removeGestureRecognizer(singleFingerTapRecognizer.get());
  if (mapView) {
    mapView->cleanupStrategyCache();
    resetMap();
    mapView->setDelegate({});
  }
}

// Empties the map but leaves the route list as it is, so the next rebuild can draw the traces
// again.
void VXRoutesSearchMapViewController::didReceiveMemoryWarning() {
  if (!mapView)
    return;
  mapView->cleanupStrategyCache();
  resetMap();
}

// Search events -------------------------------------------------------------------------

void VXRoutesSearchMapViewController::searchDidStart() {
  isWaitingForData = true;
  // The first search moves the map to its region straight away; later ones wait until the data is
  // there.
  if (isFirstSearch) {
    zoomToLastUsedSearchRegion();
    isFirstSearch = false;
  }
}

// The order matters, because the flag for a search caused by a map move is read twice before it is
// cleared: createTraces uses it to decide whether to keep the selected trace, and the zoom is
// skipped so the map does not jump away from where the user moved it.
void VXRoutesSearchMapViewController::searchDidUpdateData() {
  isWaitingForData = false;
  routes = getCurrentRoutesList ? getCurrentRoutesList(kMaxRoutesOnMap) : std::vector<RoutePtr>{};
  if (!routes.empty())
    rebuildMapOnMainThread();
  if (!routeSearchInitiatedByMapRegionChange)
    zoomToLastUsedSearchRegion();
  routeSearchInitiatedByMapRegionChange = false;
}

void VXRoutesSearchMapViewController::searchDidFail() {
  isWaitingForData = false;
}

void VXRoutesSearchMapViewController::searchClearData() {
  routes = getCurrentRoutesList ? getCurrentRoutesList(kMaxRoutesOnMap) : std::vector<RoutePtr>{};
  // Clearing the selection first makes createTraces keep no trace, whatever started the search.
  setSelectedAnnotation(nullptr);
  rebuildMapOnMainThread();
}

// The map may be touched on the main thread alone. A call from there rebuilds before returning;
// from elsewhere the work is posted and dropped if the controller is gone by then.
void VXRoutesSearchMapViewController::rebuildMapOnMainThread() {
  auto rebuild = [](VXRoutesSearchMapViewController& self) {
    self.resetMap();
    self.createTraces();
  };
  if (platform::isMainThread()) {
    rebuild(*this);
    return;
  }
  std::weak_ptr<VXRoutesSearchMapViewController> weak = sharedAs<VXRoutesSearchMapViewController>();
  platform::RunLoop::main().post([weak, rebuild] {
    if (auto self = weak.lock())
      rebuild(*self);
  });
}

void VXRoutesSearchMapViewController::zoomToLastUsedSearchRegion() {
  if (mapView && getLastUsedSearchRegion)
    mapView->zoomToRegion(getLastUsedSearchRegion());
}

// Map moves ---------------------------------------------------------------------------

void VXRoutesSearchMapViewController::mapViewRegionWillChange(VXUMapView&) {
  if (auto module = VXRouteModule::sharedModule())
    module->cancelSearchRequests();
}

void VXRoutesSearchMapViewController::mapViewRegionDidChange(VXUMapView&,
                                                             const VXUMapRegion& region) {
  // Set before the callback, which may start a search straight away, so that the search's results
  // find the flag in place.
  routeSearchInitiatedByMapRegionChange = true;
  if (mapRegionChanged)
    mapRegionChanged(region);
}

// Rebuilding the results ------------------------------------------------------------------

void VXRoutesSearchMapViewController::resetMap() {
  if (!mapView)
    return;
  // The selection is undone while the annotation is still on the map. The selectedAnnotation
  // member is left set, which is how createTraces can bring the same trace back.
  if (selectedAnnotation)
    mapView->deselectAnnotation(selectedAnnotation);
  mapView->resetMap();
}

void VXRoutesSearchMapViewController::createTraces() {
  if (!mapView)
    return;
  // Each rebuild takes a new number and hands it to its pending loads, so results of an earlier
  // one can be recognised when they arrive.
  const std::uint64_t generation = ++rebuildGeneration_;
  RoutePtr keptRoute;
  VXUMapTraceModelPtr keptTrace;
  // After a map move the selected trace stays, even if its route is not among the new results. Its
  // route has to be looked up now, before routesForTraces is replaced below.
  if (selectedAnnotation && routeSearchInitiatedByMapRegionChange) {
    keptTrace = selectedTrace();
    if (keptTrace) {
      mapView->addTrace(keptTrace);
      keptRoute = routeForAnnotation(selectedAnnotation);
    }
  }
  if (!keptTrace) {
    // The selection is cleared first because the hide function does nothing while something is
    // selected.
    setSelectedAnnotation(nullptr);
    hideRouteSmallInfoViewAfterDelay();
  }
  // Only the traces now on the map keep their routes.
  std::map<std::string, RoutePtr> kept;
  if (keptTrace && keptRoute)
    kept[keptTrace->modelId()] = keptRoute;
  routesForTraces = std::move(kept);

  std::weak_ptr<VXRoutesSearchMapViewController> weak = sharedAs<VXRoutesSearchMapViewController>();
  for (size_t i = 0; i < routes.size(); ++i) {
    const RoutePtr& route = routes[i];
    if (!route)
      continue;
    // The kept route is already drawn, so a second trace for it would put two pins on the same
    // spot.
    if (keptRoute && route->globalRouteId() == keptRoute->globalRouteId())
      continue;
    auto traceModel = std::make_shared<VXUMapTraceModel>();
    // Recorded before the points arrive, because setupAndAddTraceModel finds the route through
    // this entry. Each path that ends without a trace takes the entry out again.
    routesForTraces[traceModel->modelId()] = route;
    const bool select = i == 0;
    if (!route->encodedTrace().empty()) {
      // Decoded on a worker (a long polyline takes its time); a trace that does not decode
      // gets neither trace nor pin.
      ++pendingTraceDecodes;
      platform::DispatchQueue::global()->async(
          [weak, traceModel, generation, select, encoded = route->encodedTrace()] {
            auto points = searchMapDecodedTrace(encoded);
            platform::DispatchQueue::main()->async([weak, traceModel, generation, select, points] {
              if (auto self = weak.lock()) {
                // Counted down for stale results too, because the count was raised for each decode
                // queued, whichever rebuild it belonged to.
                --self->pendingTraceDecodes;
                self->traceArrived(traceModel, generation, points, select);
              }
            });
          });
      continue;
    }
    // A route without an encoded trace has its points loaded by the module. With no module there
    // is nothing to wait for, and the entry goes at once.
    auto module = VXRouteModule::sharedModule();
    if (!module) {
      routesForTraces.erase(traceModel->modelId());
      continue;
    }
    module->loadGPSTraceForRoute(
        route,
        [weak, traceModel, generation,
         select](const std::shared_ptr<VXDatabaseRouteLocationTrace>& trace) {
          auto self = weak.lock();
          if (!self)
            return;
          auto points = trace ? trace->routeLocations() : nullptr;
          self->traceArrived(
              traceModel, generation,
              points && !points->empty() ? vxMapLocationsForRoutePoints(*points) : nullptr, select);
        },
        [weak, traceModel](const platform::Error&) {
          if (auto self = weak.lock())
            self->routesForTraces.erase(traceModel->modelId());
        });
  }
  // Selects the kept pin again after resetMap deselected it. On a rebuild without a kept trace
  // nothing is selected yet, and traceArrived does this later if the route turns up.
  if (selectedAnnotation)
    mapView->selectAnnotation(selectedAnnotation);
}

void VXRoutesSearchMapViewController::traceArrived(const VXUMapTraceModelPtr& traceModel,
                                                   std::uint64_t generation,
                                                   const VXUMapLocationArrayPtr& points,
                                                   bool select) {
  // A later rebuild has its own traces: this one is stale. No points: no trace, no pin.
  if (generation != rebuildGeneration_ || !points || points->empty()) {
    // If rebuild 5 starts while rebuild 4 is still loading, results numbered 4 end here. Erasing
    // by id cannot hit a trace of rebuild 5, as those have ids of their own.
    routesForTraces.erase(traceModel->modelId());
    return;
  }
  setupAndAddTraceModel(traceModel, points, select);
  // True when the setup has just made this trace's pin the selected one; the map is told
  // afterwards, with the trace already on it.
  if (selectedAnnotation && selectedAnnotation->content() == traceModel)
    mapView->selectAnnotation(selectedAnnotation);
}

void VXRoutesSearchMapViewController::setupAndAddTraceModel(const VXUMapTraceModelPtr& traceModel,
                                                            const VXUMapLocationArrayPtr& locations,
                                                            bool) {
  // Leaving here keeps the code below free to read the first point without a check.
  if (!traceModel || !locations || locations->empty() || !mapView)
    return;
  auto sheet = vxRoutesSheet();
  traceModel->setShowStartMarker(true);
  traceModel->setShowEndMarker(true);
  traceModel->setSimpleTraceColor(
      vxRoutesColorOr(sheet->routesInactiveTraceColor(), Color::grayColor()));
  // Without a colour in the style sheet, the trace keeps the highlight colour it came with.
  traceModel->setHighlightedTraceColor(
      vxRoutesColorOr(sheet->routesActiveTraceColor(), traceModel->highlightedTraceColor()));
  traceModel->setLineWidthModifier(kResultTraceLineWidthModifier);
  traceModel->setLocationArray(locations);
  const auto& first = locations->front();
  // The result pin stands on the first point of the trace.
  auto pin = std::make_shared<VXUMapAnnotation>(
      kResultPinAnnotationType, platform::Coordinate2D{first->latitude(), first->longitude()});
  traceModel->addAnnotation(pin);
  mapView->addTrace(traceModel);
  // Works through the pin's content, so the pin must have been added to the trace by now. A route
  // selected before the rebuild is recognised by its global id and its new pin takes over the
  // selection.
  auto route = routeForAnnotation(pin);
  if (route && selectedRouteGlobalId && route->globalRouteId() == *selectedRouteGlobalId)
    setSelectedAnnotation(pin);
}

// Annotation views ------------------------------------------------------------------------

platform::maps::AnnotationViewPtr VXRoutesSearchMapViewController::mapViewViewForAnnotation(
    VXUMapView&,
    const std::shared_ptr<platform::maps::Annotation>& annotation) {
  // Annotations of another class, such as ones the map makes itself, get a plain view with nothing
  // filled in.
  auto view = std::make_shared<platform::maps::AnnotationView>(annotation, "");
  auto marker = std::dynamic_pointer_cast<VXUMapAnnotation>(annotation);
  if (marker)
    updateContentOfAnnotation(marker, *view, marker->content());
  return view;
}

void VXRoutesSearchMapViewController::updateContentOfAnnotation(
    const VXUMapAnnotationPtr& annotation,
    platform::maps::AnnotationView& view,
    VXUMapTraceModelPtr traceModel) {
  const int type = annotation->type();
  // A start or end marker can come without its trace. It is then compared with the markers of the
  // selected trace, so that the selected route still gets its highlighted ends.
  if (!traceModel && selectedAnnotation &&
      (type == kVXUMapAnnotationStart || type == kVXUMapAnnotationEnd)) {
    auto selected = selectedTrace();
    if (selected && (selected->startMarker() == annotation || selected->endMarker() == annotation))
      traceModel = selected;
  }
  RoutePtr route;
  if (traceModel) {
    auto found = routesForTraces.find(traceModel->modelId());
    if (found != routesForTraces.end())
      route = found->second;
  }
  // Gives -1 for a marker without a route and for a kept route that is not in the current results;
  // the indicator callback is handed that value too.
  const std::int64_t index = indexOfRoute(route);
  const bool highlighted = traceModel && traceModel->highlighted();
  auto sheet = vxRoutesSheet();
  if (type == kResultPinAnnotationType) {
    view.setImage(platform::graphics::Image::imageNamed(highlighted ? "ic_map_pin_active_multi"
                                                                    : "ic_map_pin_inactive_multi"));
    // Result pins lie above the rest at 2, the ends of the highlighted trace at 1 and other ends
    // at 0, so pins are not covered.
    view.layer()->setZPosition(2);
    // Works on a copy of the list, since removing a view changes the original. Without this step
    // each refresh would put another label over the last.
    for (const auto& subview : std::vector(view.subviews()))
      subview->removeFromSuperview();
    const double height = view.frame().height();
    // Moves the view up by about half its height, so its lower end rather than its middle marks
    // the place. A height of 40 gives an offset of -18. The image is set before this, so the
    // height can follow it.
    view.setCenterOffset({0.5, 2 - std::round(height / 2)});
    // The title comes first because the label added next takes its text from it.
    annotation->setTitle(indicatorForRouteAtIndex ? indicatorForRouteAtIndex(index) : "");
    addCharacterIndicatorToAnnotation(annotation, view);
    return;
  }
  if (type == kVXUMapAnnotationStart || type == kVXUMapAnnotationEnd) {
    if (highlighted)
      view.setImage(searchMapMarkerImage(
          type == kVXUMapAnnotationStart ? "ic_map_start_point_multi" : "ic_map_end_point_multi",
          std::nullopt));
    else
      view.setImage(searchMapMarkerImage(
          "ic_circle", vxRoutesColorOr(sheet->colorGreyDark(), Color::darkGrayColor())));
    view.layer()->setZPosition(highlighted ? 1 : 0);
    if (type == kVXUMapAnnotationStart) {
      for (const auto& subview : std::vector(view.subviews()))
        subview->removeFromSuperview();
      annotation->setTitle(indicatorForRouteAtIndex ? indicatorForRouteAtIndex(index) : "");
    }
  }
}

// Lays the title over the upper half of the pin, starting 2 points down. The image's size is
// preferred, with the view's frame as the stand-by when there is no image.
void VXRoutesSearchMapViewController::addCharacterIndicatorToAnnotation(
    const VXUMapAnnotationPtr& annotation,
    platform::maps::AnnotationView& view) {
  auto image = view.image();
  const double width = image ? image->size().width : view.frame().width();
  const double height = image ? image->size().height : view.frame().height();
  auto label = std::make_shared<platform::ui::Label>(Rect(0, 2, width, height / 2));
  label->setText(annotation->title().value_or(""));
  label->setBackgroundColor(Color::clearColor());
  auto sheet = vxRoutesSheet();
  const Color white = vxRoutesColorOr(sheet->fontColorWhite(), Color::whiteColor());
  if (auto font = sheet->fontWithSize(VXFontSizeXXSmall, VXFontWeightRegular, white))
    label->setFont(font->font());
  label->setTextColor(white);
  label->setTextAlignment(platform::graphics::TextAlignment::Center);
  view.addSubview(label);
}

// Selection -------------------------------------------------------------------------------

void VXRoutesSearchMapViewController::setSelectedAnnotation(VXUMapAnnotationPtr annotation) {
  selectedAnnotation = std::move(annotation);
  selectedTrace_ = selectedAnnotation ? selectedAnnotation->content() : nullptr;
}

// Prefers what the pin itself gives and falls back on the trace remembered at selection, so the
// selected route can still be found when the pin no longer leads to its trace.
VXUMapTraceModelPtr VXRoutesSearchMapViewController::selectedTrace() const {
  if (!selectedAnnotation)
    return nullptr;
  if (auto trace = selectedAnnotation->content())
    return trace;
  return selectedTrace_;
}

VXRoutesSearchMapViewController::RoutePtr VXRoutesSearchMapViewController::routeForAnnotation(
    const VXUMapAnnotationPtr& annotation) const {
  // The selected pin goes through selectedTrace to get that fallback; other pins have just their
  // own content.
  auto trace = !annotation                        ? nullptr
               : annotation == selectedAnnotation ? selectedTrace()
                                                  : annotation->content();
  if (!trace)
    return nullptr;
  auto found = routesForTraces.find(trace->modelId());
  return found == routesForTraces.end() ? nullptr : found->second;
}

std::int64_t VXRoutesSearchMapViewController::indexOfRoute(const RoutePtr& route) const {
  if (!route)
    return -1;
  for (size_t i = 0; i < routes.size(); ++i) {
    // Compares global ids rather than pointers, so a route kept from an earlier search matches its
    // copy in a new result list.
    if (routes[i] && routes[i]->globalRouteId() == route->globalRouteId())
      return static_cast<std::int64_t>(i);
  }
  return -1;
}

// Has the views filled again after the highlight changed: the selected pin and both ends, where
// the trace has them.
void VXRoutesSearchMapViewController::refreshViewsOfTrace(const VXUMapTraceModelPtr& traceModel) {
  if (!mapView || !traceModel)
    return;
  auto strategy = mapView->currentMapViewStrategy();
  if (!strategy)
    return;
  if (selectedAnnotation)
    strategy->updateViewForAnnotation(selectedAnnotation);
  if (traceModel->startMarker())
    strategy->updateViewForAnnotation(traceModel->startMarker());
  if (traceModel->endMarker())
    strategy->updateViewForAnnotation(traceModel->endMarker());
}

// The labels are held weakly, so each is checked and a missing one is skipped. A route without a
// rating shows 0.
void VXRoutesSearchMapViewController::fillSmallInfoView(const RoutePtr& route) {
  if (!routeSmallInfoView || !route)
    return;
  if (auto name = routeSmallInfoView->nameLabel.lock())
    name->setText(route->name());
  if (auto sport = routeSmallInfoView->sportTypeImageView.lock())
    sport->setImage(VXRoutesTools::coloredImageForRouteSportType(route->sportType()));
  if (auto distance = routeSmallInfoView->distanceLabel.lock())
    distance->setText(
        distanceFormatter->stringForObjectValue(platform::Value(route->distance())).value_or(""));
  if (auto elevation = routeSmallInfoView->elevationLabel.lock())
    elevation->setText(
        elevationFormatter->stringForObjectValue(platform::Value(route->elevationGain()))
            .value_or(""));
  if (auto rating = routeSmallInfoView->ratingView.lock())
    rating->setRate(static_cast<float>(route->communityRating().value_or(0)));
}

void VXRoutesSearchMapViewController::didSelectAnnotation(const VXUMapAnnotationPtr& annotation) {
  if (!annotation || annotation->type() != kResultPinAnnotationType)
    return;
  // A selection outside a map move starts from nothing. During a map move the old selection must
  // survive, because createTraces selects the kept pin again and this function is then called for
  // it.
  if (!routeSearchInitiatedByMapRegionChange) {
    selectedRouteGlobalId.reset();
    setSelectedAnnotation(nullptr);
  }
  auto traceModel = annotation->content();
  // A trace already highlighted is taken as handled, so a repeated call does not refill the panel.
  if (!traceModel || traceModel->highlighted())
    return;
  setSelectedAnnotation(annotation);
  // Set before the views are refreshed, since they choose their pictures by it.
  traceModel->setHighlighted(true);
  auto route = routeForAnnotation(annotation);
  fillSmallInfoView(route);
  refreshViewsOfTrace(traceModel);
  // Remembered beyond the pin itself, so a rebuild that brings the same route with a new pin can
  // select it again.
  if (route)
    selectedRouteGlobalId = route->globalRouteId();
  showRouteSmallInfoView(true);
}

void VXRoutesSearchMapViewController::didDeselectAnnotation(const VXUMapAnnotationPtr& annotation) {
  if (!annotation || annotation->type() != kResultPinAnnotationType)
    return;
  auto traceModel = annotation->content();
  // Acts just on a trace that is highlighted, the reverse of the check when selecting, so repeated
  // calls change nothing.
  if (!traceModel || !traceModel->highlighted())
    return;
  traceModel->setHighlighted(false);
  if (mapView)
    if (auto strategy = mapView->currentMapViewStrategy()) {
      strategy->updateViewForAnnotation(annotation);
      if (traceModel->startMarker())
        strategy->updateViewForAnnotation(traceModel->startMarker());
      if (traceModel->endMarker())
        strategy->updateViewForAnnotation(traceModel->endMarker());
    }
  std::weak_ptr<VXRoutesSearchMapViewController> weak = sharedAs<VXRoutesSearchMapViewController>();
  // The panel is not hidden at once, so moving from one pin to another does not make it drop and
  // rise again. Registering under this object lets the destructor cancel it.
  platform::RunLoop::main().performAfterDelay(this, "hideSmallInfoView", kHideSmallInfoViewDelay,
                                              [weak] {
                                                if (auto self = weak.lock())
                                                  self->hideRouteSmallInfoViewAfterDelay();
                                              });
}

// Opens the selected route: the handler is called first, then the notification goes out.
void VXRoutesSearchMapViewController::handleSingleTap() {
  auto route = routeForAnnotation(selectedAnnotation);
  if (!route)
    return;
  if (routeSelectionHandler)
    routeSelectionHandler(route);
  // A route kept from an earlier search has no place among these results: no ranking.
  auto info = platform::Value::dictionary({{"route", platform::Value(route)}});
  const std::int64_t index = indexOfRoute(route);
  // Rankings count from 1, so the third result, at index 2, is sent as 3.
  if (index >= 0)
    info.set("ranking", platform::Value(static_cast<std::uint64_t>(index + 1)));
  notifications::postNotificationName(kNotifyRouteSelectedSearchResult, info);
}

// Tidies the selection when the screen is put into or taken out of a parent. A route from the
// current results is just deselected and stays on the map; one kept from an earlier search is
// removed with its annotations.
void VXRoutesSearchMapViewController::willMoveToParentViewController(
    platform::ui::ViewController* parent) {
  if (selectedAnnotation && mapView) {
    if (indexOfRoute(routeForAnnotation(selectedAnnotation)) >= 0) {
      mapView->deselectAnnotation(selectedAnnotation);
    } else {
      // The trace has to be fetched while the selection is still set, because selectedTrace gives
      // null after it is cleared.
      if (auto trace = selectedTrace()) {
        if (auto strategy = mapView->currentMapViewStrategy())
          for (const auto& annotation : trace->annotations())
            strategy->removeAnnotation(annotation);
        mapView->removeTrace(trace);
        routesForTraces.erase(trace->modelId());
      }
      setSelectedAnnotation(nullptr);
    }
  }
  VXViewController::willMoveToParentViewController(parent);
}
