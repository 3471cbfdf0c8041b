/*
 * Shows one map through an exchangeable strategy and keeps the traces and annotations in a model
 * of its own. Because the model outlives a strategy, content may be set before a map exists:
 * changeMapSourceType picks or creates a strategy, replays the model into it, and needs a delegate
 * that lists the supported sources. Trace changes go to the model and on to the current strategy,
 * if there is one. Notifications about reachability, source type and units arrive through tokens
 * that the view holds until it is destroyed.
 */
#include "src/maps/vx_u_map_view.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/localization/vx_localization.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/maps/mapkit/vx_u_map_kit_map_view_strategy.h"
#include "src/maps/vx_u_map_location_access.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"

namespace gfx = platform::graphics;

namespace {

constexpr double kHintMinimumWidth = 150;
// The common style sheet's minimumPadding, for a sheet that does not answer it.
constexpr double kDefaultMinimumPadding = 12;
constexpr float kDefaultVerticalPadding = 1.3f;

}  // namespace

// No strategy is created here, so the view has no map until changeMapSourceType succeeds. The
// observers capture this, which is why their tokens are members that the destructor resets.
VXUMapView::VXUMapView(const gfx::Rect& frame) : platform::ui::View(frame) {
  strategyClasses_ = {VXUMapKitMapViewStrategy::strategyClass()};
  updateInternetNotReachableStatus();
  reachabilityToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyInternetReachabilityChanged, nullptr,
      [this](const platform::Notification&) { updateInternetNotReachableStatus(); });
  sourceTypeToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyMapSourceTypeChanged, nullptr, [this](const platform::Notification& n) {
        const platform::Value& type = notifications::userObject(n);
        if (type.isNumber())
          changeMapSourceType(type.intValue());
      });
  unitsToken_ = VXSettings::settings()->addObserverForSetting(
      settings::isMetric, std::function<void()>([this] { unitsChanged(); }));
}

// The observers go first, so that no notification reaches a view that is being torn down. Heading
// updates are stopped and the delegate cleared before the strategies are dropped, because a
// heading callback uses the current strategy.
VXUMapView::~VXUMapView() {
  unitsToken_.reset();
  sourceTypeToken_.reset();
  reachabilityToken_.reset();
  if (locationManager_) {
    locationManager_->stopUpdatingHeading();
    locationManager_->setDelegate({});
  }
  strategyCache_.clear();
  currentMapViewStrategy_.reset();
}

std::vector<VXUMapViewStrategyClass> VXUMapView::availableMapViewStrategies() const {
  return strategyClasses_;
}

// Returns true only when the map has switched to the requested source. Without a delegate, for a
// source the delegate does not list, or for the source already on screen, it returns false and
// changes nothing.
bool VXUMapView::changeMapSourceType(int type) {
  auto owner = delegate();
  if (!owner)
    return false;
  if (type == mapSourceType_ && currentMapViewStrategy_)
    return false;
  auto supported = owner->supportedMapSources();
  if (std::find(supported.begin(), supported.end(), type) == supported.end())
    return false;
  // A strategy that supports the new source is kept, which spares the content replay below. If it
  // refuses the change the call ends here, without trying other classes.
  if (currentMapViewStrategy_ && currentMapViewStrategy_->classSupportsMapSourceType(type)) {
    if (!currentMapViewStrategy_->changeMapSourceType(type))
      return false;
    mapSourceType_ = type;
    updateInternetNotReachableStatus();
    return true;
  }
  for (const auto& cls : availableMapViewStrategies()) {
    if (!cls.supportsMapSourceType(type))
      continue;
    // One strategy per class name is kept, so returning to an earlier source reuses its map
    // instead of creating one.
    VXUMapViewStrategyPtr strategy;
    if (auto cached = strategyCache_.find(cls.name); cached != strategyCache_.end())
      strategy = cached->second;
    if (!strategy) {
      gfx::Rect frame = mapFrameForCurrentState(this->frame());
      gfx::Rect sized(0, 0, frame.size.width, frame.size.height);
      std::optional<platform::Location> location;
      std::optional<VXUMapRegion> region;
      if (initialRegion_)
        region = initialRegion_;
      else if (initialLocation_)
        location = initialLocation_;
      strategy = cls.create(type, sized, location, region);
      if (!strategy)
        continue;
      strategy->setStrategyOwner(sharedAs<VXUMapView>());
      strategy->setMapViewModel(model_);
      strategy->showUserLocation(showUserLocation_);
      strategyCache_[cls.name] = strategy;
    }
    // The delegate is off during the swap, and both ways out, success and refusal, turn it on
    // again.
    strategy->setMapViewDelegateEnabled(false);
    strategy->willChangeToNewStrategyFromOld(currentMapViewStrategy_.get());
    if (currentMapViewStrategy_ && currentMapViewStrategy_ != strategy) {
      strategy->setMapFrame(mapFrameForCurrentState(currentMapViewStrategy_->mapFrame()));
      currentMapViewStrategy_->resetHeading();
    }
    // The old map is removed only once the new strategy has accepted the source, so a refusal
    // leaves the current map on screen and the loop tries the next class.
    if (strategy->changeMapSourceType(type)) {
      if (currentMapViewStrategy_ && currentMapViewStrategy_ != strategy) {
        currentMapViewStrategy_->removeMapContent();
        if (auto old = currentMapViewStrategy_->mapView())
          old->removeFromSuperview();
      }
      // Both members must be set before the calls below: addModelContentToCurrentMapViewStrategy
      // reads the strategy, and the reachability check reads the source type. Index 0 puts the map
      // under the other subviews, such as the no-internet notice.
      mapSourceType_ = type;
      currentMapViewStrategy_ = strategy;
      if (auto map = strategy->mapView())
        insertSubviewAtIndex(map, 0);
      addModelContentToCurrentMapViewStrategy();
      strategy->didChangeToNewStrategy();
      updateInternetNotReachableStatus();
      strategy->setMapViewDelegateEnabled(true);
      return true;
    }
    strategy->setMapViewDelegateEnabled(true);
  }
  return false;
}

void VXUMapView::addModelContentToCurrentMapViewStrategy() {
  auto strategy = currentMapViewStrategy_;
  if (!strategy)
    return;
  if (model_->sessionTrace)
    strategy->addTracePath(model_->sessionTrace);
  // Loops over a copy, so that a change to the model's list during the strategy call cannot
  // invalidate the iteration.
  for (const auto& trace : std::vector(model_->traces))
    strategy->addTracePath(trace, 0);
  for (const auto& annotation : std::vector(model_->annotations))
    strategy->addAnnotation(annotation);
}

void VXUMapView::setShowUserLocation(bool show) {
  if (show == showUserLocation_)
    return;
  showUserLocation_ = show;
  if (currentMapViewStrategy_)
    currentMapViewStrategy_->showUserLocation(show);
}

// Null and the trace already set are ignored, so this cannot clear the session trace; removeTrace
// and removeAllTraces do that. The old trace leaves the map before the pointer to it is
// overwritten, and colours are computed before the new one is drawn.
void VXUMapView::setSessionTrace(const VXUMapTraceModelPtr& trace) {
  if (!trace || trace == model_->sessionTrace)
    return;
  if (model_->sessionTrace && currentMapViewStrategy_)
    currentMapViewStrategy_->removeTracePath(model_->sessionTrace);
  if (trace->showColoredTrace()) {
    trace->updateColoredTraceForColoredTraceType(coloredTraceType_);
    nrOfCurrentlyShownSplits_ =
        trace->coloredTraceColorArray() ? trace->coloredTraceColorArray()->size() : 0;
  }
  model_->sessionTrace = trace;
  if (currentMapViewStrategy_)
    currentMapViewStrategy_->addTracePath(trace);
}

void VXUMapView::addTrace(const VXUMapTraceModelPtr& trace) {
  if (!trace)
    return;
  model_->addTrace(trace);
  if (currentMapViewStrategy_)
    currentMapViewStrategy_->addTracePath(trace, 0);
}

void VXUMapView::removeTrace(const VXUMapTraceModelPtr& trace) {
  if (!trace)
    return;
  if (trace == model_->sessionTrace)
    model_->sessionTrace.reset();
  else
    std::erase(model_->traces, trace);
  if (currentMapViewStrategy_)
    currentMapViewStrategy_->removeTracePath(trace);
}

void VXUMapView::removeAllTraces() {
  if (model_->sessionTrace) {
    if (currentMapViewStrategy_)
      currentMapViewStrategy_->removeTracePath(model_->sessionTrace);
    model_->sessionTrace.reset();
  }
  for (const auto& trace : std::vector(model_->traces)) {
    if (currentMapViewStrategy_)
      currentMapViewStrategy_->removeTracePath(trace);
  }
  model_->traces.clear();
}

void VXUMapView::resetMap() {
  removeAllAnnotations();
  removeAllTraces();
}

void VXUMapView::addAnnotation(const VXUMapAnnotationPtr& annotation) {
  if (annotation)
    model_->addAnnotation(annotation);
}

void VXUMapView::removeAnnotation(const VXUMapAnnotationPtr& annotation) {
  std::erase(model_->annotations, annotation);
  if (currentMapViewStrategy_)
    currentMapViewStrategy_->removeAnnotation(annotation);
}

void VXUMapView::removeAllAnnotations() {
  model_->annotations.clear();
  if (currentMapViewStrategy_)
    currentMapViewStrategy_->removeAllAnnotations();
}

void VXUMapView::selectAnnotation(const VXUMapAnnotationPtr& annotation) {
  if (currentMapViewStrategy_)
    currentMapViewStrategy_->selectAnnotation(annotation);
}

void VXUMapView::deselectAnnotation(const VXUMapAnnotationPtr& annotation) {
  if (currentMapViewStrategy_)
    currentMapViewStrategy_->deselectAnnotation(annotation);
}

// With a session trace, turning markers on also turns them off on the other traces that show them,
// while turning them off leaves the others alone. Without a session trace the value applies to all
// traces.
void VXUMapView::setShowDistanceMarkers(bool show) {
  const auto& session = model_->sessionTrace;
  if (session) {
    // Setting the flag tells its observers even when the value is the same, hence the comparison
    // first.
    if (session->showDistanceMarkers() != show)
      session->setShowDistanceMarkers(show);
    for (const auto& trace : std::vector(model_->traces)) {
      if (trace != session && trace->showDistanceMarkers() == show && show)
        trace->setShowDistanceMarkers(false);
    }
    return;
  }
  for (const auto& trace : std::vector(model_->traces)) {
    if (trace->showDistanceMarkers() != show)
      trace->setShowDistanceMarkers(show);
  }
}

void VXUMapView::setShowColoredTraces(bool show) {
  const auto& session = model_->sessionTrace;
  if (!session || session->showColoredTrace() == show)
    return;
  session->setShowColoredTrace(show);
  if (show)
    session->updateColoredTraceForColoredTraceType(coloredTraceType_);
}

// Type 0 means the plain trace; any other type switches the colored trace on if needed. The type
// is stored even without a session trace, since setSessionTrace uses it for a trace set later.
void VXUMapView::setColoredTraceType(int type) {
  if (type == coloredTraceType_)
    return;
  coloredTraceType_ = type;
  auto session = model_->sessionTrace;
  if (!session)
    return;
  if (type != 0) {
    if (!session->showColoredTrace()) {
      setShowColoredTraces(true);
      session->setHighlighted(true);
    }
    session->updateColoredTraceForColoredTraceType(type);
  } else {
    if (!session->showColoredTrace())
      return;
    setShowColoredTraces(false);
    session->setHighlighted(false);
  }
  renewTrace(session);
}

void VXUMapView::renewTrace(const VXUMapTraceModelPtr& trace) {
  if (currentMapViewStrategy_ && trace)
    currentMapViewStrategy_->updateTracePathForModel(trace);
}

float VXUMapView::metersPerPixel() const {
  return currentMapViewStrategy_ ? currentMapViewStrategy_->metersPerPixel() : 0.0f;
}

VXUMapRegion VXUMapView::visibleRegion() const {
  return currentMapViewStrategy_ ? currentMapViewStrategy_->visibleRegion() : VXUMapRegion{};
}

void VXUMapView::locationUpdated(const VXUMapLocation& location) {
  auto session = model_->sessionTrace;
  if (updateTraceWithNewLocations_ && session && location) {
    // The session's list is copied out of storage, so the map's array may not
    // end with the new location yet.
    const auto& array = session->locationArray();
    // Compares pointers, not coordinates: the same location object is not added twice when the
    // caller has already appended it to the shared array.
    if (!array || array->empty() || array->back() != location) {
      if (!session->locationArray())
        session->setLocationArray(std::make_shared<VXUMapLocationArray>());
      session->locationArray()->push_back(location);
    }
    if (currentMapViewStrategy_)
      currentMapViewStrategy_->updateTracePathForModel(session, location);
    else
      session->locationAdded();
  }
  // This also runs when no trace was updated, and it moves to the last known fix, not to the
  // location passed in.
  if (mapZoomState_ != kVXUMapZoomStateFree)
    zoomToFitLastPosition();
}

void VXUMapView::positionLegalHintAt(int position, int xMargin, int yMargin) {
  if (currentMapViewStrategy_)
    currentMapViewStrategy_->positionLegalHintAt(position, xMargin, yMargin);
}

void VXUMapView::setVerticalPaddingMultiplier(std::optional<float> multiplier) {
  // A missing multiplier, one below 1 or NaN falls back to 1.3; the negated comparison is what
  // catches NaN. So 0.5 becomes 1.3 and 2 stays 2.
  if (!multiplier || !(*multiplier >= 1))
    multiplier = kDefaultVerticalPadding;
  if (currentMapViewStrategy_)
    currentMapViewStrategy_->setVerticalPaddingMultiplier(multiplier);
}

void VXUMapView::resetRotation() {
  if (currentMapViewStrategy_)
    currentMapViewStrategy_->resetRotation();
}

// The square's side is the diagonal, so a map turned to any angle still covers the rectangle. A
// 300 x 400 view at the origin gives a side of 500 and an origin of (-100, -50), which keeps the
// centre in place.
gfx::Rect VXUMapView::rotationSupportedFrameForRect(const gfx::Rect& rect) {
  double w = rect.size.width, h = rect.size.height;
  double side = std::ceil(std::sqrt(w * w + h * h));
  return {rect.origin.x - std::floor((side - w) / 2), rect.origin.y - std::floor((side - h) / 2),
          side, side};
}

gfx::Rect VXUMapView::mapFrameForCurrentState(const gfx::Rect& rect) const {
  if (mapZoomState_ == kVXUMapZoomStateFollowWithHeading)
    return rotationSupportedFrameForRect(rect);
  return rect;
}

// Rotation is reset even when the state does not change. mapZoomState_ is assigned before the
// frame and zoom steps, because mapFrameForCurrentState and zoomToFitAnimated both read it.
void VXUMapView::setMapZoomState(int state) {
  auto strategy = currentMapViewStrategy_;
  if (strategy)
    strategy->resetRotation();
  if (state == mapZoomState_)
    return;
  mapZoomState_ = state;
  if (state == kVXUMapZoomStateFollowWithHeading) {
    // The location manager is created the first time the heading is needed, so the other states do
    // not cause an authorization request. It is kept afterwards, and leaving this state only stops
    // its heading updates.
    if (!locationManager_) {
      locationManager_ = platform::LocationManager::create();
      locationManager_->setDelegate(
          std::static_pointer_cast<platform::LocationManagerDelegate>(sharedAs<VXUMapView>()));
      locationManager_->requestWhenInUseAuthorization();
    }
    locationManager_->startUpdatingHeading();
  } else {
    if (locationManager_)
      locationManager_->stopUpdatingHeading();
    if (strategy)
      strategy->resetHeading();
  }
  if (!strategy)
    return;
  strategy->setMapViewDelegateEnabled(false);
  if (auto map = strategy->mapView())
    map->setFrame(mapFrameForCurrentState(bounds()));
  strategy->setMapViewDelegateEnabled(true);
  strategy->updateOverlayViews();
  zoomToFitAnimated(false);
}

void VXUMapView::locationManagerDidUpdateHeading(platform::LocationManager&,
                                                 const platform::Heading& heading) {
  if (heading.headingAccuracy < 0)
    return;
  if (currentMapViewStrategy_)
    currentMapViewStrategy_->updateHeading(float(heading.magneticHeading));
}

template <typename F>
void VXUMapView::bracketed(F&& call) {
  // Holds the strategy in a local pointer, so the one re-enabled is the one that was disabled,
  // even if the call replaces the current strategy.
  auto strategy = currentMapViewStrategy_;
  if (!strategy)
    return;
  strategy->setMapViewDelegateEnabled(false);
  call(*strategy);
  strategy->setMapViewDelegateEnabled(true);
}

void VXUMapView::zoomToFitAnimated(bool animated) {
  // While the trace takes in new locations the map is only moved to the last position, and in the
  // free state not at all, which leaves the user's view alone.
  if (updateTraceWithNewLocations_) {
    if (mapZoomState_ != kVXUMapZoomStateFree)
      zoomToFitLastPosition();
    return;
  }
  if (model_->sessionTrace)
    zoomToFitTrace(model_->sessionTrace, animated);
  else if (!model_->traces.empty())
    zoomToFitTrace(model_->traces.front(), true);
  else
    zoomToFitLastPosition();
}

void VXUMapView::zoomToFitTrace(const VXUMapTraceModelPtr& trace, bool animated) {
  // A single point has no extent to fit, so the map stays where it is.
  if (!trace || trace->locationCount() < 2)
    return;
  bracketed([&](VXUMapViewStrategy& s) { s.zoomToFitTrace(trace, animated); });
}

void VXUMapView::zoomToRegion(const VXUMapRegion& region) {
  bracketed([&](VXUMapViewStrategy& s) { s.zoomToRegion(region); });
}

void VXUMapView::zoomToLocation(const platform::Location& location) {
  if (currentMapViewStrategy_)
    currentMapViewStrategy_->zoomToLocation(location);
}

void VXUMapView::zoomToFitLastPosition() {
  auto fix = VXUMapLocationAccess::lastKnownLocation();
  if (!fix)
    return;
  bracketed([&](VXUMapViewStrategy& s) { s.zoomToLocation(*fix); });
}

void VXUMapView::updateTracesAndAnnotations() {
  float metersPerPoint = metersPerPixel();
  // Without a map or a width there is no zoom to thin or merge for.
  if (!(metersPerPoint > 0)) {
    updateInternetNotReachableStatus();
    return;
  }
  if (auto session = model_->sessionTrace) {
    session->updateWithMetersPerPixel(metersPerPoint);
    // The number of merged items decides whether the colored trace is renewed, so the merge above
    // has to run first. Going from groups of two to groups of three turns 12 splits from 6 items
    // into 4, so colours are computed again and the trace redrawn; with the same count neither
    // happens.
    size_t splits = session->coloredTraceSplitItems().size();
    if (splits != nrOfCurrentlyShownSplits_) {
      nrOfCurrentlyShownSplits_ = splits;
      session->updateColoredTraceForColoredTraceType(coloredTraceType_);
      renewTrace(session);
    }
  }
  for (const auto& trace : std::vector(model_->traces))
    trace->updateWithMetersPerPixel(metersPerPoint);
  updateInternetNotReachableStatus();
}

// Distance marks fall at whole kilometres or miles, so a change of unit moves them and they are
// rebuilt, not just relabelled. Without a map the traces are still rebuilt.
void VXUMapView::unitsChanged() {
  auto strategy = currentMapViewStrategy_;
  if (strategy)
    strategy->removeAllAnnotations();
  auto rebuild = [&](const VXUMapTraceModelPtr& trace) {
    trace->recreateAnnotations();
    if (strategy)
      strategy->updateAnnotationsForModel(trace);
  };
  if (model_->sessionTrace)
    rebuild(model_->sessionTrace);
  for (const auto& trace : std::vector(model_->traces))
    rebuild(trace);
}

void VXUMapView::setFrame(const gfx::Rect& frame) {
  auto strategy = currentMapViewStrategy_;
  // The delegate is off while the view and the map are resized. The base class has to set the
  // frame first, since the map's size is taken from the resulting bounds.
  if (strategy)
    strategy->setMapViewDelegateEnabled(false);
  platform::ui::View::setFrame(frame);
  if (strategy) {
    gfx::Rect mapFrame = mapFrameForCurrentState(bounds());
    strategy->setMapFrame({0, 0, mapFrame.size.width, mapFrame.size.height});
    strategy->setMapViewDelegateEnabled(true);
    strategy->updateOverlayViews();
  }
  updateInternetNotReachableStatus();
}

// internetReachable_ holds the last state acted upon. A narrow frame or the offline source takes
// the notice away without touching that state, so a later check in a wider frame or with another
// source can put it back.
void VXUMapView::updateInternetNotReachableStatus() {
  if (frame().size.width < kHintMinimumWidth || mapSourceType_ == kVXUMapSourceOffline) {
    removeInternetNotReachableView();
    return;
  }
  // Restores a notice removed by the early return above; if the connection has come back
  // meanwhile, the change is noticed below and the notice removed again.
  if (!internetReachable_ && !internetNotReachableView_)
    addInternetNotReachableView();
  auto module = VXInternetReachabilityModule::sharedModule();
  bool reachable = module ? module->isInternetReachable() : true;
  if (reachable == internetReachable_)
    return;
  internetReachable_ = reachable;
  if (reachable)
    removeInternetNotReachableView();
  else if (!internetNotReachableView_)
    addInternetNotReachableView();
}

void VXUMapView::addInternetNotReachableView() {
  if (auto owner = delegate()) {
    if (auto custom = owner->viewForInternetNotReachableForMapFrame(frame())) {
      internetNotReachableView_ = custom;
      addSubview(custom);
      return;
    }
  }
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto icon = std::make_shared<platform::ui::ImageView>();
  // If no image is found, the icon view stays empty but still takes its 13 x 13 space, so the
  // layout below does not change.
  if (auto tinted = imageNamed("ic_alert", sheet->colorGrey().value_or(gfx::Color::grayColor())))
    icon->setImage(resizedImageWithSize(*tinted, {13, 13}));
  icon->setFrame({0, 0, 13, 13});
  auto label = std::make_shared<platform::ui::Label>();
  label->setText(VXLocalization::sharedLocalization()->localizedStringWithKey(
      "Internet not reachable", "Internet not reachable"));
  setStyleSheetFont(*label, sheet->fontSubline());
  if (auto color = sheet->fontColorGrey())
    label->setTextColor(*color);
  label->sizeToFit();
  double padding = sheet->minimumPadding().value_or(kDefaultMinimumPadding);
  gfx::Size iconSize = icon->frame().size, labelSize = label->frame().size;
  // The 21 is three gaps of 7: before the icon, between icon and label, and after the label. A
  // label of 100 x 14 gives a width of 13 + 100 + 21 = 134 and a height of 14 + 7 = 21.
  double width = iconSize.width + labelSize.width + 21;
  double height = std::max(iconSize.height, labelSize.height) + 7;
  auto container = std::make_shared<VXBlurView>(gfx::Rect(padding, padding, width, height));
  icon->setFrame({7, (height - iconSize.height) / 2, iconSize.width, iconSize.height});
  label->setFrame(
      {7 + iconSize.width + 7, (height - labelSize.height) / 2, labelSize.width, labelSize.height});
  container->addSubview(icon);
  container->addSubview(label);
  container->layer()->setBorderColor(gfx::Color::white(0, 0.1));
  container->layer()->setBorderWidth(0.5);
  // Vertically centred at the left edge.
  container->setFrame({padding, (bounds().size.height - height) / 2, width, height});
  // Flexible margins above and below share out a change of height, so the notice stays vertically
  // centred.
  container->setAutoresizingMask(platform::ui::kAutoresizingFlexibleTopMargin |
                                 platform::ui::kAutoresizingFlexibleBottomMargin);
  internetNotReachableView_ = container;
  addSubview(container);
}

void VXUMapView::removeInternetNotReachableView() {
  if (internetNotReachableView_)
    internetNotReachableView_->removeFromSuperview();
  // The pointer is cleared as well, since updateInternetNotReachableStatus tests it to tell
  // whether a notice is already shown.
  internetNotReachableView_.reset();
}

// Centred anchor points put the middle of the marker, not its edge, on the annotation's position.
// The view keeps its origin but takes the image's size, and the image goes in before the label so
// that the title is drawn on top. A null annotation or one without a title gives an empty label.
void VXUMapView::createDefaultDistanceMarkerForAnnotation(const VXUMapAnnotationPtr& annotation,
                                                          platform::ui::View& view) {
  if (annotation)
    annotation->setAnchorPoint({0.5, 0.5});
  view.layer()->setAnchorPoint({0.5, 0.5});
  auto image = std::make_shared<platform::ui::ImageView>(
      gfx::Image::imageNamed("ic_map_distance_marker_multi"));
  image->sizeToFit();
  view.addSubview(image);
  gfx::Rect frame = image->frame();
  view.setFrame(
      {view.frame().origin.x, view.frame().origin.y, frame.size.width, frame.size.height});
  auto label = std::make_shared<platform::ui::Label>(gfx::Rect(2, 2, 16, 16));
  label->setText(annotation && annotation->title() ? *annotation->title() : std::string());
  label->setTextAlignment(platform::ui::TextAlignment::Center);
  label->setTextColor(gfx::Color::whiteColor());
  label->setBackgroundColor(gfx::Color::clearColor());
  label->setFont(gfx::Font::boldSystemFontOfSize(11));
  label->setAdjustsFontSizeToFitWidth(true);
  // Titles too wide for the label shrink to no less than 11 x 0.81, about 8.9 points.
  label->setMinimumScaleFactor(0.81);
  label->setCenter({frame.size.width / 2, frame.size.height / 2});
  view.addSubview(label);
}
