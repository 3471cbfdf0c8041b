/*
 * Drives one map view on behalf of an owner view: it creates the map, picks its map type or tile
 * overlay, moves its region, and passes region and compass changes back to the owner's delegate.
 * create() stores frame, location and region first, because initializeMapView() reads them when
 * the map is built. Most methods return early while there is no map, which is the case when
 * creation was asked for in the background. Region callbacks from the map refresh traces and
 * markers at once, but the owner's delegate hears of a finished move only after a delay on the
 * main run loop.
 */
#include "src/maps/mapkit/vx_u_map_kit_map_view_strategy.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/application.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/maps/map_settings.h"
#include "platform/maps/tile_template.h"
#include "platform/ui/controls/label.h"
#include "src/framework/helpers/helper.h"
#include "src/maps/vx_u_map_location_access.h"
#include "src/maps/vx_u_map_view.h"

namespace gfx = platform::graphics;
namespace maps = platform::maps;

namespace {

constexpr double kStartRegionMeters = 700;
// Degrees. Both spans must exceed this before zoomToLocation changes the zoom.
constexpr double kZoomInSpanThreshold = 1.5;
constexpr double kZoomInSpan = 0.005;
// Degrees. Keeps a trace with one point, whose span is zero, from asking for an empty region.
constexpr double kMinimumFitSpan = 0.005;
constexpr float kFitPadding = 1.3f;
constexpr double kAttributionAlpha = 0.4;

bool appInBackground() {
  auto app = platform::Application::sharedApplication();
  return app && app->applicationState() == platform::ApplicationState::Background;
}

}  // namespace

// Bundles the class name, the type check and a factory, so a caller can choose and build this
// strategy without naming its type. The lambda is there to return the base pointer type.
VXUMapViewStrategyClass VXUMapKitMapViewStrategy::strategyClass() {
  return {kClassName, &VXUMapKitMapViewStrategy::supportsMapSourceType,
          [](int type, const gfx::Rect& frame, const std::optional<platform::Location>& location,
             const std::optional<VXUMapRegion>& region) -> VXUMapViewStrategyPtr {
            return create(type, frame, location, region);
          }};
}

std::shared_ptr<VXUMapKitMapViewStrategy> VXUMapKitMapViewStrategy::create(
    int type,
    const gfx::Rect& frame,
    const std::optional<platform::Location>& initialLocation,
    const std::optional<VXUMapRegion>& initialRegion) {
  // The constructor is protected, so make_shared can't reach it. The shared pointer must exist
  // before the map is created, since initializeMapView hands the map a shared pointer to this
  // object as its delegate.
  std::shared_ptr<VXUMapKitMapViewStrategy> strategy(new VXUMapKitMapViewStrategy());
  bool supported = supportsMapSourceType(type);
  strategy->setMapFrame(frame);
  strategy->initialLocation_ = initialLocation;
  strategy->initialRegion_ = initialRegion;
  // An unsupported type, such as 7, falls back to 0 instead of failing.
  strategy->createMapWithMapType(supported ? type : 0);
  if (VXHelper::isBackgroundSupported()) {
    // The observer holds only a weak pointer. A shared one would form a cycle through
    // foregroundToken_ and keep the strategy alive.
    std::weak_ptr<VXUMapKitMapViewStrategy> weak = strategy;
    strategy->foregroundToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kUIApplicationWillEnterForegroundNotification, nullptr,
        [weak](const platform::Notification&) {
          if (auto self = weak.lock())
            self->applicationWillEnterForeground();
        });
  }
  return strategy;
}

// Stops whatever could still call in before the members go: the foreground observer, the delayed
// report and the model observations. Then the tile overlay is taken off and the delegate is
// cleared, because the map view may outlive the strategy if a view hierarchy holds it.
VXUMapKitMapViewStrategy::~VXUMapKitMapViewStrategy() {
  foregroundToken_.reset();
  if (pendingReport_)
    platform::RunLoop::main().cancel(pendingReport_);
  observations_.clear();
  if (mapKitMapView_) {
    clearTileOverlay();
    mapKitMapView_->setDelegate({});
  }
}

std::string VXUMapKitMapViewStrategy::tileTemplateForMapSourceType(int type) {
  const char* key =
      type == kVXUMapSourceOpenCycleMap    ? platform::map_settings::kOpenCycleMapTemplate
      : type == kVXUMapSourceOpenStreetMap ? platform::map_settings::kOpenStreetMapTemplate
                                           : nullptr;
  if (!key)
    return {};
  // The setting may be absent or hold another type, and both count as no template.
  platform::Value value = platform::UserDefaults::standardUserDefaults()->objectForKey(key);
  if (!value.isString())
    return {};
  std::string text = value.stringValue();
  auto parsed = maps::TileURLTemplate::parse(text);
  // Tile requests carry the user's whereabouts: only over TLS (or local files).
  if (!parsed || !(parsed->scheme() == "https" || parsed->isFile()))
    return {};
  return text;
}

int VXUMapKitMapViewStrategy::mapKitMapTypeForMapSourceType(int type) {
  switch (type) {
    case kVXUMapSourceSatellite:
      return maps::kMapTypeSatellite;
    case kVXUMapSourceHybrid:
      return maps::kMapTypeHybrid;
    // The tile sources 3 and 4 also end up here, though changeMapSourceType doesn't ask for them.
    default:
      return maps::kMapTypeStandard;
  }
}

// The delegate flag is off while the map is set up, so a region change that arrives during setup
// is marked as made by the program and not by a user move.
void VXUMapKitMapViewStrategy::createMapWithMapType(int type) {
  regionChangeByZoomAnimation_ = false;
  mapViewDelegateEnabled_ = false;
  (void)mapView();
  changeMapSourceType(type);
  mapViewDelegateEnabled_ = true;
  mapInitializationAttemtedWhileInBackground_ = false;
}

// Creates the map on first use. In the background it returns null and notes the attempt, so that
// applicationWillEnterForeground can create the map later.
std::shared_ptr<platform::ui::View> VXUMapKitMapViewStrategy::mapView() {
  if (mapKitMapView_)
    return mapKitMapView_;
  if (appInBackground()) {
    mapInitializationAttemtedWhileInBackground_ = true;
    return nullptr;
  }
  initializeMapView();
  return mapKitMapView_;
}

void VXUMapKitMapViewStrategy::applicationWillEnterForeground() {
  if (!mapInitializationAttemtedWhileInBackground_)
    return;
  mapInitializationAttemtedWhileInBackground_ = false;
  if (!mapKitMapView_)
    initializeMapView();
}

void VXUMapKitMapViewStrategy::initializeMapView() {
  auto map = std::make_shared<maps::MapView>(mapFrame_);
  // Stored before the set-up below, because zoomToRegion works on the member and returns early
  // while it is null.
  mapKitMapView_ = map;
  map->setDelegate(
      std::static_pointer_cast<maps::MapViewDelegate>(sharedAs<VXUMapKitMapViewStrategy>()));
  map->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                           platform::ui::kAutoresizingFlexibleHeight);
  auto owner = strategyOwner();
  map->setShowsUserLocation(owner && owner->showUserLocation());
  map->setRotateEnabled(true);
  map->setShowsPointsOfInterest(false);
  map->setUserInteractionEnabled(!mapLocked_);
  if (auto attribution = map->attributionLabel())
    attribution->setAlpha(kAttributionAlpha);
  // The starting view is chosen in order: the given region, the given location, the last known
  // location. With none of them the map keeps its default region. A location is shown in a square
  // of 700 by 700 metres.
  if (initialRegion_) {
    zoomToRegion(*initialRegion_);
    return;
  }
  std::optional<platform::Location> start = initialLocation_;
  if (!start)
    start = VXUMapLocationAccess::lastKnownLocation();
  if (start)
    map->setRegion(platform::coordinateRegionMakeWithDistance(start->coordinate, kStartRegionMeters,
                                                              kStartRegionMeters),
                   false);
}

// Returns false and changes nothing without a map or for a type outside 0 to 4. The old tile
// overlay goes first, so at most one is on the map. A tile source leaves the map type as it was,
// and true is returned even if it has no template.
bool VXUMapKitMapViewStrategy::changeMapSourceType(int type) {
  if (!mapKitMapView_ || !supportsMapSourceType(type))
    return false;
  clearTileOverlay();
  if (type == kVXUMapSourceOpenCycleMap || type == kVXUMapSourceOpenStreetMap) {
    // Without a template the map keeps its own background.
    std::string tmpl = tileTemplateForMapSourceType(type);
    if (!tmpl.empty()) {
      tileOverlay_ = std::make_shared<maps::TileOverlay>(tmpl);
      tileOverlay_->setCanReplaceMapContent(true);
      // Index 0 puts the tiles beneath any other overlay of the same level.
      mapKitMapView_->insertOverlayAtIndex(tileOverlay_, 0, maps::OverlayLevel::AboveLabels);
    }
  } else {
    mapKitMapView_->setMapType(mapKitMapTypeForMapSourceType(type));
  }
  updateLegalHintPosition();
  return true;
}

void VXUMapKitMapViewStrategy::clearTileOverlay() {
  if (tileOverlay_ && mapKitMapView_)
    mapKitMapView_->removeOverlay(tileOverlay_);
  tileOverlay_.reset();
}

// The frame is kept even without a map, for initializeMapView to use later. The centre is the
// frame's midpoint: origin (10, 20) with size 300 by 400 gives (160, 220).
void VXUMapKitMapViewStrategy::setMapFrame(const gfx::Rect& frame) {
  mapFrame_ = frame;
  if (mapKitMapView_) {
    mapKitMapView_->setFrame(frame);
    mapKitMapView_->setCenter(
        {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
  }
  updateLegalHintPosition();
}

// Divides the ground distance across the middle of the visible rect by the view's width: 640
// metres over a width of 320 give 2. The middle row is used because the scale of the projection
// varies with latitude. Returns 0 when there is no usable answer.
float VXUMapKitMapViewStrategy::metersPerPixel() {
  if (!mapKitMapView_)
    return 0;
  double width = mapKitMapView_->bounds().size.width;
  // Written as a negation so that NaN is rejected along with zero and negative widths.
  if (!(width > 0))
    return 0;
  platform::MapRect r = mapKitMapView_->visibleMapRect();
  if (platform::mapRectIsNull(r) || platform::mapRectIsEmpty(r))
    return 0;
  double meters = platform::metersBetweenMapPoints({r.minX(), r.midY()}, {r.maxX(), r.midY()});
  double result = meters / width;
  return std::isfinite(result) ? float(result) : 0.0f;
}

VXUMapRegion VXUMapKitMapViewStrategy::visibleRegion() const {
  if (!mapKitMapView_)
    return storedRegion_;
  // Map points grow eastward in x and southward in y, so (maxX, minY) is the northeast corner and
  // (minX, maxY) the southwest.
  platform::MapRect r = mapKitMapView_->visibleMapRect();
  return {platform::coordinateForMapPoint({r.maxX(), r.minY()}),
          platform::coordinateForMapPoint({r.minX(), r.maxY()})};
}

void VXUMapKitMapViewStrategy::showUserLocation(bool show) {
  if (mapKitMapView_)
    mapKitMapView_->setShowsUserLocation(show);
}

void VXUMapKitMapViewStrategy::setMapLocked(bool locked) {
  // Remembered even without a map, and applied by initializeMapView.
  mapLocked_ = locked;
  if (mapKitMapView_)
    mapKitMapView_->setUserInteractionEnabled(!locked);
}

// Does nothing while a zoom animation runs, without a map, or for an invalid coordinate. Otherwise
// it zooms in only from a wide view: spans of 2 by 2 degrees become 0.005 by 0.005, while 2 by 1
// keeps its zoom and is just recentred.
void VXUMapKitMapViewStrategy::zoomToLocation(const platform::Location& location) {
  if (zoomAnimationActive_ || !mapKitMapView_)
    return;
  if (!VXUMapCoordinateIsValid(location.coordinate.latitude, location.coordinate.longitude))
    return;
  platform::CoordinateRegion region = mapKitMapView_->region();
  if (region.span.latitudeDelta > kZoomInSpanThreshold &&
      region.span.longitudeDelta > kZoomInSpanThreshold) {
    mapKitMapView_->setRegion({location.coordinate, {kZoomInSpan, kZoomInSpan}}, true);
  } else {
    mapKitMapView_->setCenterCoordinate(location.coordinate, true);
  }
}

void VXUMapKitMapViewStrategy::zoomToRegion(const VXUMapRegion& region) {
  if (!mapKitMapView_)
    return;
  const auto& ne = region.northeast;
  const auto& sw = region.southwest;
  // The midpoint of the corners: latitudes 50 and 40 give 45. The span below uses max and min, so
  // it stays positive even if the corners are swapped.
  platform::Coordinate2D center{ne.latitude - (ne.latitude - sw.latitude) / 2,
                                ne.longitude + (sw.longitude - ne.longitude) / 2};
  platform::CoordinateSpan span{
      std::max(ne.latitude, sw.latitude) - std::min(ne.latitude, sw.latitude),
      std::max(ne.longitude, sw.longitude) - std::min(ne.longitude, sw.longitude)};
  mapKitMapView_->setRegion({center, span}, false);
}

void VXUMapKitMapViewStrategy::zoomToFitTrace(const VXUMapTraceModelPtr& model, bool animated) {
  if (!model || !mapKitMapView_)
    return;
  // A missing multiplier, one below 1 or NaN is replaced by 1.3, and the replacement stays stored
  // for later calls. It applies to latitude only, as longitude uses the constant.
  if (!verticalPaddingMultiplier_ || !(*verticalPaddingMultiplier_ >= 1))
    verticalPaddingMultiplier_ = kFitPadding;
  if (model->maxLat() < model->minLat() || model->maxLon() < model->minLon())
    return;  // no location with a position
  platform::Coordinate2D center{(model->maxLat() + model->minLat()) / 2,
                                (model->maxLon() + model->minLon()) / 2};
  // A latitude range of 0.1 with padding 1.3 gives 0.13, while a range of 0.002 gives 0.0026 and
  // is raised to 0.005.
  platform::CoordinateSpan span{
      std::max((model->maxLat() - model->minLat()) * *verticalPaddingMultiplier_, kMinimumFitSpan),
      std::max((model->maxLon() - model->minLon()) * double(kFitPadding), kMinimumFitSpan)};
  mapKitMapView_->setRegion({center, span}, animated);
  // Runs after the region is set, so traces and markers are updated for the new view.
  if (auto owner = strategyOwner())
    owner->updateTracesAndAnnotations();
  updateAnnotationVisiblityForModel(model);
  mapKitMapView_->setNeedsDisplay();
}

// Turns the whole map view against the heading and each marker view by the same angle the other
// way, so markers stay upright on screen. At 90 degrees the map gets minus pi/2 and the markers
// plus pi/2. The user location marker is skipped and turns with the map.
void VXUMapKitMapViewStrategy::updateHeading(float degrees) {
  if (!mapKitMapView_)
    return;
  // The local copy lets the animation block own the map, so it doesn't depend on this strategy
  // being alive.
  auto map = mapKitMapView_;
  double mapAngle = double(degrees) / -180.0 * std::numbers::pi;
  double markerAngle = double(degrees) * std::numbers::pi / 180.0;
  platform::ui::View::animateWithDuration(0.1, [map, mapAngle, markerAngle] {
    map->setTransform(gfx::AffineTransform::makeRotation(mapAngle));
    for (const auto& annotation : map->annotations()) {
      if (std::dynamic_pointer_cast<maps::UserLocation>(annotation))
        continue;
      // An annotation may have no view at the moment, so the result is checked.
      if (auto view = map->viewForAnnotation(annotation))
        view->setTransform(gfx::AffineTransform::makeRotation(markerAngle));
    }
  });
}

// Undoes updateHeading's view transforms, without animation. The camera heading is a separate
// rotation, which resetRotation clears.
void VXUMapKitMapViewStrategy::resetHeading() {
  if (!mapKitMapView_)
    return;
  mapKitMapView_->setTransform(gfx::AffineTransform::makeRotation(0));
  for (const auto& annotation : mapKitMapView_->annotations()) {
    if (std::dynamic_pointer_cast<maps::UserLocation>(annotation))
      continue;
    if (auto view = mapKitMapView_->viewForAnnotation(annotation))
      view->setTransform(gfx::AffineTransform::makeRotation(0));
  }
}

void VXUMapKitMapViewStrategy::resetRotation() {
  if (mapKitMapView_) {
    maps::MapCamera camera = mapKitMapView_->camera();
    camera.heading = 0;
    mapKitMapView_->setCamera(camera, false);
  }
  setCompassVisible(false);
}

void VXUMapKitMapViewStrategy::setCompassVisible(bool visible) {
  // The delegate is told only when the state flips, so repeated region callbacks don't repeat the
  // message.
  if (visible != compassVisible_) {
    auto owner = strategyOwner();
    if (auto delegate = owner ? owner->delegate() : nullptr)
      delegate->mapViewCompassVisibilityChanged(*owner, visible);
  }
  compassVisible_ = visible;
}

// Sorts region changes by the delegate flag. With the flag on, a change counts as a user move, and
// a report still waiting from an earlier move is dropped because the map is moving again. With it
// off, the change is marked as a zoom animation, which blocks zoomToLocation until the region
// settles.
void VXUMapKitMapViewStrategy::mapViewRegionWillChangeAnimated(maps::MapView&, bool) {
  if (mapViewDelegateEnabled_) {
    regionChangeByZoomAnimation_ = false;
    if (pendingReport_) {
      platform::RunLoop::main().cancel(pendingReport_);
      pendingReport_ = 0;
    }
    auto owner = strategyOwner();
    if (auto delegate = owner ? owner->delegate() : nullptr)
      delegate->mapViewRegionWillChange(*owner);
  } else {
    regionChangeByZoomAnimation_ = true;
    zoomAnimationActive_ = true;
  }
}

void VXUMapKitMapViewStrategy::mapViewRegionDidChangeAnimated(maps::MapView& map, bool) {
  zoomAnimationActive_ = false;
  auto owner = strategyOwner();
  if (owner)
    owner->updateTracesAndAnnotations();
  if (auto model = mapViewModel()) {
    if (model->sessionTrace)
      updateAnnotationVisiblityForModel(model->sessionTrace);
    // Loops over a copy, so a change to the model's trace list during the calls can't invalidate
    // the iteration.
    for (const auto& trace : std::vector(model->traces))
      updateAnnotationVisiblityForModel(trace);
  }
  double heading = map.camera().heading;
  // The comparison is strict: a heading of exactly 7 hides the compass, 7.5 shows it.
  setCompassVisible(heading < -kCompassThreshold || heading > kCompassThreshold);
  // Restarts the delay at each stop, so a run of quick moves yields one report: stops at 0 and 0.3
  // seconds lead to a single call at about 0.8. The block holds a weak pointer and so doesn't
  // prolong the strategy's life.
  if (mapViewDelegateEnabled_ && !regionChangeByZoomAnimation_) {
    if (pendingReport_)
      platform::RunLoop::main().cancel(pendingReport_);
    std::weak_ptr<VXUMapKitMapViewStrategy> weak = sharedAs<VXUMapKitMapViewStrategy>();
    pendingReport_ = platform::RunLoop::main().postAfter(kRegionReportDelay, [weak] {
      if (auto self = weak.lock()) {
        // Cleared before the delegate is called, so a region change started from that call doesn't
        // try to cancel a report that has already fired.
        self->pendingReport_ = 0;
        self->informDelegateOfRegionChange();
      }
    });
  }
}

void VXUMapKitMapViewStrategy::informDelegateOfRegionChange() {
  auto owner = strategyOwner();
  // The region is read when the report fires, not when the move ended.
  if (auto delegate = owner ? owner->delegate() : nullptr)
    delegate->mapViewRegionDidChange(*owner, visibleRegion());
}

void VXUMapKitMapViewStrategy::mapViewDidFinishLoadingMap(maps::MapView&) {
  updateLegalHintPosition();
}

void VXUMapKitMapViewStrategy::positionLegalHintAt(int position, int xMargin, int yMargin) {
  legalHintPosition_ = position;
  legalHintXMargin_ = xMargin;
  legalHintYMargin_ = yMargin;
  updateLegalHintPosition();
}

// Places the notice inside the map's frame: 1 and 2 are the top left and right, 3 and 4 the bottom
// left and right, 5 the bottom centre. Other values use fixed margins of 11 and 9 at the bottom
// left and ignore the stored ones. It must run again whenever the map's size or the notice's size
// changes.
void VXUMapKitMapViewStrategy::updateLegalHintPosition() {
  if (!mapKitMapView_)
    return;
  auto notice = mapKitMapView_->attributionLabel();
  if (!notice)
    return;
  double W = mapKitMapView_->frame().size.width, H = mapKitMapView_->frame().size.height;
  gfx::Size size = notice->frame().size;
  double w = size.width, h = size.height, mx = legalHintXMargin_, my = legalHintYMargin_;
  gfx::Point origin;
  switch (legalHintPosition_) {
    case 1:
      origin = {mx, my};
      break;
    case 2:
      origin = {W - w - mx, my};
      break;
    case 3:
      origin = {mx, H - h - my};
      break;
    case 4:
      origin = {W - w - mx, H - h - my};
      break;
    case 5:
      // The x margin shifts the notice from the centre: W 320, w 60 and mx 10 give 10 + 130 = 140.
      origin = {mx + (W - w) / 2, H - h - my};
      break;
    default:
      origin = {11, H - h - 9};
      break;
  }
  notice->setFrame({origin, size});
}

// Takes over the old strategy's state. The owner and model come first, so that callbacks caused by
// the later steps can find them, and the frame is set before the region because the map fits a
// region to its size. A null pointer or this object itself is ignored.
void VXUMapKitMapViewStrategy::willChangeToNewStrategyFromOld(VXUMapViewStrategy* old) {
  if (!old || old == this)
    return;
  setStrategyOwner(old->strategyOwner());
  setMapViewModel(old->mapViewModel());
  legalHintPosition_ = old->legalHintPosition();
  legalHintXMargin_ = old->legalHintXMargin();
  legalHintYMargin_ = old->legalHintYMargin();
  setMapFrame(old->mapFrame());
  zoomToRegion(old->visibleRegion());
  setZoomScale(old->zoomScale());
  setMapLocked(old->mapLocked());
}

void VXUMapKitMapViewStrategy::didChangeToNewStrategy() {
  updateLegalHintPosition();
  // Sets the region again from what the map shows now, or does nothing without a map.
  zoomToRegion(visibleRegion());
  if (mapKitMapView_)
    mapKitMapView_->setNeedsDisplay();
}

// Removes the traces through the model and then the annotations through cleanup(). If the model is
// gone, only the annotations are removed. The list is copied first in case removal changes it.
void VXUMapKitMapViewStrategy::removeMapContent() {
  if (auto model = mapViewModel()) {
    for (const auto& trace : std::vector(model->traces))
      removeTracePath(trace);
    if (model->sessionTrace)
      removeTracePath(model->sessionTrace);
  }
  cleanup();
}
