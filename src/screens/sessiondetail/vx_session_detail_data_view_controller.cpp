/*
 * Runs a session page made of a value grid under a map header that can grow to full screen.
 * viewDidLoad sets up the prompts, header and grid and starts the trace load; tracesLoaded puts
 * the map in the header and sends the split calculation to a background queue; splitsCalculated
 * then updates the maximum elevation, draws the traces and removes the spinner. One map controller
 * serves header and full screen, so its view is moved between parents, with mapEmbedded_ and
 * showsMaximizedMap_ deciding when a move is allowed.
 */
#include "src/screens/sessiondetail/vx_session_detail_data_view_controller.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_google_maps_polyline_encoder.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/maps/vx_u_map_helper.h"
#include "src/metrics/splits/vx_split_calculations.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/routes/screens/vx_route_location_session_adapter.h"
#include "src/routes/vx_route_module.h"
#include "src/rules/ads/vx_ad_utils.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/screens/sessiondetail/vx_accordion_view.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_colored_trace_hint.h"
#include "src/screens/sessiondetail/vx_detail_cells.h"
#include "src/screens/sessiondetail/vx_section_boxes.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_style.h"
#include "src/screens/sessiondetail/vx_session_detail_values.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/parallax/vx_parallax_effect.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/workouts/vx_workout_helper.h"

using platform::Value;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::IndexPath;
using platform::ui::View;

namespace {

constexpr int kActivityAppSection = 2;

void detailDataLog(const std::string& message) {
  std::fprintf(stderr, "session detail data: %s\n", message.c_str());
}

double screenWidth() {
  return platform::ui::Screen::mainScreen().bounds().width();
}
double screenHeight() {
  return platform::ui::Screen::mainScreen().bounds().height();
}

// Style sheet colours are optional; the fallback keeps a view coloured when the sheet has no
// entry.
Color sheetColor(std::optional<Color> color, Color fallback) {
  return color.value_or(fallback);
}

platform::ui::NibContents buildDetailDataPage(const std::shared_ptr<platform::Object>&) {
  // The size is a starting value: the container follows the view through its autoresizing mask,
  // while the banner has no mask because the banner slot sets its frame after each layout pass.
  auto view = std::make_shared<View>(Rect(0, 0, 375, 667));
  auto container = std::make_shared<View>(view->bounds());
  container->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                 platform::ui::kAutoresizingFlexibleHeight);
  view->addSubview(container);
  // Below the bottom edge until the banner has an ad.
  auto banner = std::make_shared<View>(Rect(0, view->bounds().height(), view->bounds().width(),
                                            VXAdBannerView::bannerSize().height));
  view->addSubview(banner);
  platform::ui::NibContents contents;
  contents.view = view;
  contents.outlets = {{"parallaxContainerView", container}, {"bannerViewContainer", banner}};
  return contents;
}

}  // namespace

VXSessionDetailDataViewController::VXSessionDetailDataViewController() = default;

// Removes the rules registered under this screen's name and the notification observers, which
// would otherwise outlast the page. The map is reached through the member and not the accessor,
// since the accessor would create one just to reset it.
VXSessionDetailDataViewController::~VXSessionDetailDataViewController() {
  VXRuleEngine::defaultEngine()->clearRuleGroup(kScreenName);
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (mapViewController_)
    mapViewController_->resetMap();
}

// Creates the map controller on first use and returns the same one afterwards. The starting region
// comes from the best source at hand: the whole encoded trace, else the start location, else none.
const std::shared_ptr<VXMapViewController>& VXSessionDetailDataViewController::mapViewController() {
  if (mapViewController_)
    return mapViewController_;
  auto info = session_ ? session_->locationInfo() : nullptr;
  const std::string encoded = info ? info->locationEncodedTrace() : std::string();
  if (!encoded.empty()) {
    // A trace that fails to decode and one that decodes to no points are treated alike: both are
    // logged and fall through to the start location.
    if (auto decoded = VXGoogleMapsPolylineEncoder::decodePolylineOfGoogleMaps(encoded);
        decoded && !decoded->empty()) {
      VXUMapLocationArray locations(decoded->begin(), decoded->end());
      mapViewController_ = VXMapViewController::initForUsage(
          kVXMapUsageSessionDetail, VXUMapHelper::regionForLocationArray(locations));
      return mapViewController_;
    }
    detailDataLog("encoded trace does not decode");
  }
  if (auto start = info ? info->startLocation() : nullptr) {
    platform::Location location(static_cast<double>(start->latitude()),
                                static_cast<double>(start->longitude()));
    mapViewController_ = VXMapViewController::initForUsage(kVXMapUsageSessionDetail, location);
    return mapViewController_;
  }
  mapViewController_ = VXMapViewController::initForUsage(kVXMapUsageSessionDetail);
  return mapViewController_;
}

void VXSessionDetailDataViewController::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildDetailDataPage);
  // The page is passed as the nib's owner through shared_from_this, so it must already be held by
  // a shared_ptr when its view loads.
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
  parallaxContainerView = contents->outlet<View>("parallaxContainerView");
  bannerViewContainer = contents->outlet<View>("bannerViewContainer");
}

void VXSessionDetailDataViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setLocalyticsScreenName(std::string("Activity - Details - Map and Details"));
  setScreenName(std::string(kScreenName));
  // Has to be known before the first reload, because the section count depends on it. Without a
  // session it is false.
  isValidSessionForGhostRun_ = session_ && VXIsValidSessionForGhostRun(*session_);
  // Creates mapCling_, which is dereferenced below without a check, so this call must stay ahead
  // of the collection view setup.
  setupRulez();
  showsMaximizedMap_ = false;
  auto sheet = VXStyleSheet::globalStyleSheet();
  view()->setBackgroundColor(sheetColor(sheet->bgColorMain(), Color::whiteColor()));

  // Falls back to the root view, so the grid has a parent even when the outlet is empty.
  auto container = parallaxContainerView.lock();
  if (!container)
    container = view();
  layout_ = VXBackgroundBoxCollectionViewFlowLayout::init();
  collectionView_ = std::make_shared<CollectionView>(container->bounds(), layout_);
  collectionView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                       platform::ui::kAutoresizingFlexibleHeight);
  mapCling_->list = collectionView_;
  auto self = sharedAs<VXSessionDetailDataViewController>();
  collectionView_->setDelegate(
      std::static_pointer_cast<platform::ui::CollectionViewDelegate>(self));
  collectionView_->setDataSource(
      std::static_pointer_cast<platform::ui::CollectionViewDataSource>(self));
  collectionView_->setBackgroundColor(Color::clearColor());
  collectionView_->setShowsVerticalScrollIndicator(false);
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setAlwaysBounceVertical(true);

  // Must exist before initMapComponent starts the trace load, since that load ends in
  // splitsCalculated, which formats with it.
  elevationFormatter_ = std::make_shared<VXElevationFormatter>(
      0, VXSettings::settings()->get(settings::isMetric), platform::Locale::current(), true);

  // Also creates mapContainer_, which the parallax effect below takes as its background view.
  initMapComponent();

  container->addSubview(collectionView_);
  std::weak_ptr<VXSessionDetailDataViewController> weak = self;
  if (auto effect = VXParallaxEffect::addParallaxBackgroundView(
          *collectionView_, mapContainer_, kHeaderHeight, kMapHeight,
          VXParallaxAdjustmentModeStretchCentered)) {
    // Pulling the list down until the header reaches the full map height opens the full-screen
    // map. The page owns the list that carries the effect, so a strong capture could keep the two
    // alive in a ring.
    effect->setParallaxActionOnHeightReached(kMapHeight, [weak] {
      if (auto page = weak.lock())
        page->enlargeMap();
    });
  }
  collectionView_->setContentSize({screenWidth(), collectionView_->bounds().height()});

  // The nibs go into the shared registry first, because the list registers its cells by those
  // names just below.
  VXRegisterSessionDetailNibs();
  VXRegisterDetailCellNibs();
  for (const char* nib : {VXDataRowCollectionViewCell::kNibName,
                          VXSmallDataCollectionViewCell::kNibName, VXChallengeARunCell::kNibName})
    collectionView_->registerNibForCellWithReuseIdentifier(nib, nib);

  if (session_) {
    auto rows = VXSessionDetailValueRowsForSession(*session_);
    // Keeps a handle on the elevation row, so that splitsCalculated can change its text in place
    // and reload the grid.
    maxElevation_ = rows.maxElevation;
    sections_ = {std::move(rows.top), std::move(rows.list)};
  } else {
    // Without a session the two sections still exist but are empty, which keeps section indexes 0
    // and 1 valid.
    sections_ = {{}, {}};
  }
  // Goes up by one with each reloadData call here and in splitsCalculated.
  ++reloads_;
  collectionView_->reloadData();
  if (auto banner = bannerViewContainer.lock())
    bannerSlot_ = VXSessionDetailBannerSlot::install(
        banner,
        VXSettings::settings()->get(settings::kBannerAdUnitIdSessionDetailValues).value_or(""),
        sharedAs<platform::ui::ViewController>());
  // Needs the finished list, whose bottom inset the slot adjusts on each layout.
  if (bannerSlot_)
    bannerSlot_->keepClear(collectionView_);
}

void VXSessionDetailDataViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  if (bannerSlot_)
    bannerSlot_->pageWillAppear();
}

void VXSessionDetailDataViewController::viewDidDisappear(bool animated) {
  if (bannerSlot_)
    bannerSlot_->pageDidDisappear(view()->bounds());
  VXKestravonBaseViewController::viewDidDisappear(animated);
}

void VXSessionDetailDataViewController::viewDidAppear(bool animated) {
  VXKestravonBaseViewController::viewDidAppear(animated);
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailViewedDetailData);
}

// Header and banner frames are derived from the current bounds, so both are worked out again after
// the base class has laid out its views.
void VXSessionDetailDataViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  if (collectionView_)
    if (auto effect = VXParallaxEffect::parallaxEffect(*collectionView_))
      effect->updateParallaxBackgroundFrames();
  if (bannerSlot_)
    bannerSlot_->layoutInBounds(view()->bounds());
}

platform::ui::ViewController*
VXSessionDetailDataViewController::childViewControllerForStatusBarStyle() const {
  // The map decides the status bar style while it fills the screen; null leaves the choice with
  // this page. Code that changes the flag therefore also asks for a status bar update.
  return showsMaximizedMap_ ? mapViewController_.get() : nullptr;
}

// The map header ---------------------------------------------------------------------------

void VXSessionDetailDataViewController::initMapComponent() {
  initMapViewContainer();
  indicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::Gray);
  indicator_->startAnimating();
  // 107.5 is half of the 215-point header, so the spinner sits in its middle.
  indicator_->setCenter({mapContainer_->bounds().midX(), 107.5});
  mapContainer_->addSubview(indicator_);

  loadingTraces_ = true;
  auto self = sharedAs<VXSessionDetailDataViewController>();
  // When the load cannot start, it takes the same path as a failed load, so the flag and the
  // spinner are reset in one place. The callback holds the page strongly and keeps it alive for as
  // long as the callback itself is kept.
  if (!traces_.start(session_, [self](bool failed) { self->tracesLoaded(failed); }))
    tracesLoaded(true);
}

void VXSessionDetailDataViewController::initMapViewContainer() {
  // A second call keeps the existing container and its accordion.
  if (mapContainer_)
    return;
  mapContainer_ = std::make_shared<View>(Rect(0, 0, screenWidth(), kHeaderHeight));
  initializeSessionInfoAccordion();
  // Replaces the frame given at creation: the 35-point strip lies at 180 to 215, the foot of the
  // header. The flexible top margin keeps it at the foot when the header stretches.
  accordion_->setFrame(Rect(0, kHeaderHeight - 35, screenWidth(), 35));
  accordion_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleTopMargin);
  mapContainer_->addSubview(accordion_);
}

void VXSessionDetailDataViewController::initializeSessionInfoAccordion() {
  accordion_ = std::make_shared<VXAccordionView>(Rect(0, 60, screenWidth(), 35));
  auto sheet = sessionDetailStyleSheet();
  accordion_->setSeparatorColor(
      sheetColor(sheet ? sheet->sessionDetailAccordionHairlineColor() : std::nullopt,
                 Color::lightGrayColor()));
  // Without a session the accordion stays in the header but gets no items.
  if (session_)
    accordion_->setDatasource(VXSessionInfoAccordionItems(*session_));
}

void VXSessionDetailDataViewController::tracesLoaded(bool failed) {
  loadingTraces_ = false;
  // After a failure no map is added and mapEmbedded_ stays false, so a later pull on the list does
  // not enlarge anything.
  if (failed) {
    removeIndicator();
    return;
  }
  // From here on the session is dereferenced, so a load may report success only when there is one.
  initializeMapViewAndAddToContainer();
  auto mapView = mapViewController_->view();
  indicator_->removeFromSuperview();
  // The spinner moves from the header onto the map view, where 160 is half of the 320-point map
  // height.
  indicator_->setCenter({view()->bounds().midX(), 160.0});
  mapView->addSubview(indicator_);

  // The calculation reads the session again in a context of its own thread; only its id
  // leaves the main thread.
  const std::string objectId = session_->objectId();
  // The strong capture keeps the page alive until the result is back. The calculation runs on the
  // global queue, and the views are touched again only after the hop to the main queue.
  auto self = sharedAs<VXSessionDetailDataViewController>();
  platform::DispatchQueue::global()->async([self, objectId] {
    auto splits = VXCalculateDetailSplits(objectId);
    platform::DispatchQueue::main()->async([self, splits] { self->splitsCalculated(splits); });
  });
}

void VXSessionDetailDataViewController::splitsCalculated(
    const std::optional<VXDetailSplits>& splits) {
  // Without splits, or without a maximum elevation in them, the row keeps the text it got from the
  // session and the grid is not reloaded. A value the formatter cannot turn into text shows as
  // "-".
  if (splits && splits->maxElevation) {
    maxElevation_->valueString =
        elevationFormatter_->stringForObjectValue(Value(*splits->maxElevation)).value_or("-");
    ++reloads_;
    collectionView_->reloadData();
  }
  // Missing splits do not stop the trace: it is added with a null calculator instead.
  mapViewController_->addTraceForSession(session_, splits ? splits->calculator : nullptr);
  if (auto routeInfo = session_->routeInfo())
    if (auto route = routeInfo->route())
      showRouteTrace(route);
  // Comes last and runs with or without splits, so the spinner cannot stay on the map after a
  // calculation with no result.
  removeIndicator();
}

void VXSessionDetailDataViewController::removeIndicator() {
  if (indicator_) {
    indicator_->stopAnimating();
    indicator_->removeFromSuperview();
  }
}

void VXSessionDetailDataViewController::initializeMapViewAndAddToContainer() {
  // The accessor creates the map here if nothing has asked for it yet; later code uses
  // mapViewController_ directly and relies on that.
  auto& map = mapViewController();
  map->setDelegate(std::static_pointer_cast<VXMapViewControllerDelegate>(
      sharedAs<VXSessionDetailDataViewController>()));
  // Child controllers are attached in a fixed order: add the child, place its view, then tell it
  // that the move is done.
  addChildViewController(map);
  placeMapInHeader();
  map->didMoveToParentViewController(this);
  map->setVerticalPaddingMultiplier(static_cast<float>(kMapPadding));
  // The map is locked while it sits in the header; enlargeMap unlocks it and the way back locks it
  // again.
  map->setMapLocked(true);
  auto kestravon = sessionDetailStyleSheet();
  if (kestravon)
    if (auto color = kestravon->activeTraceColor())
      map->setActiveTraceColor(*color);
  // The page owns the map and the map view holds the recogniser, so a strong capture here would
  // form a cycle and the page would not be freed.
  std::weak_ptr<VXSessionDetailDataViewController> weak =
      sharedAs<VXSessionDetailDataViewController>();
  map->view()->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
      [weak](platform::ui::GestureRecognizer&) {
        if (auto page = weak.lock())
          page->enlargeMap();
      }));
  mapContainer_->bringSubviewToFront(accordion_.get());
  // Set last, once the map has its place in the header; until then enlargeMap returns at once.
  mapEmbedded_ = true;
}

// Serves the first placement and the return from full screen, which is why the view leaves its
// current parent first. The top edge is (215 - 320) / 2 = -52.5, so the map reaches 52.5 points
// beyond the header at both ends.
void VXSessionDetailDataViewController::placeMapInHeader() {
  auto mapView = mapViewController_->view();
  mapView->removeFromSuperview();
  // 320 points high, centred on the 215-point header.
  mapView->setFrame(Rect(0, (mapContainer_->bounds().height() - kMapHeight) / 2,
                         mapContainer_->bounds().width(), kMapHeight));
  // With a fixed height and both vertical margins flexible, the map stays centred while a pull
  // stretches the header.
  mapView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                               platform::ui::kAutoresizingFlexibleTopMargin |
                               platform::ui::kAutoresizingFlexibleBottomMargin);
  // Index 0 puts the map beneath the accordion and whatever else the header already holds.
  mapContainer_->insertSubviewAtIndex(mapView, 0);
  // In the header a tap enlarges it: what a screen reader says there.
  mapView->setAccessibilityLabel(VXAccessibilityText("Enlarge Map"));
}

void VXSessionDetailDataViewController::showRouteTrace(
    const std::shared_ptr<VXDatabaseRoute>& route) {
  if (!route || !mapViewController_)
    return;
  auto color =
      sheetColor(VXStyleSheet::globalStyleSheet()->routesInactiveTraceColor(), Color::grayColor());
  // The trace may arrive long after the request, so the drawing code holds the map weakly and does
  // nothing if the map has gone or the trace has no points.
  std::weak_ptr<VXMapViewController> weakMap = mapViewController_;
  auto draw = [weakMap, color](const std::shared_ptr<VXDatabaseRouteLocationTrace>& trace) {
    auto map = weakMap.lock();
    auto points = trace ? trace->routeLocations() : nullptr;
    if (!map || !points)
      return;
    map->addRouteTraceWithLocations(*vxMapLocationsForRoutePoints(*points), color);
  };
  // Points that are already stored are drawn at once; otherwise the route module loads them and
  // calls the same function later. With no module, no route is drawn.
  if (auto trace = route->routeTrace();
      trace && trace->routeLocations() && !trace->routeLocations()->empty()) {
    draw(trace);
    return;
  }
  if (auto module = VXRouteModule::sharedModule())
    module->loadGPSTraceForRoute(route, draw, {});
}

void VXSessionDetailDataViewController::enlargeMap() {
  // A pull before the map is in the header has nothing to enlarge.
  if (showsMaximizedMap_ || !mapEmbedded_)
    return;
  VXAnalyticsTracking::tagScreen("Activity - Details - Map Full");
  // Set before any view moves, because both a tap and a pull lead here and a second trigger has to
  // stop at the check above.
  showsMaximizedMap_ = true;
  VXRuleEngine::defaultEngine()->reportEvent(kSessionDetailOpenedMapDetailsEvent);
  if (auto nav = navigationController())
    nav->setNavigationBarHidden(true, true);
  // The root view must cover the screen before its bounds are read below for the map's frame.
  view()->setFrame(Rect(0, 0, screenWidth(), screenHeight()));
  auto mapView = mapViewController_->view();
  mapView->removeFromSuperview();
  // Removes the header's "Enlarge Map" label, which no longer fits; placeMapInHeader sets it
  // again.
  mapView->setAccessibilityLabel("");
  mapView->setFrame(view()->bounds());
  mapView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                               platform::ui::kAutoresizingFlexibleHeight);
  view()->addSubview(mapView);
  if (parentSlidingTabViewController)
    parentSlidingTabViewController->hideTabViewAnimated(false);
  auto self = sharedAs<VXSessionDetailDataViewController>();
  View::animateWithDuration(
      0.5,
      [self] {
        self->mapViewController_->view()->layoutIfNeeded();
        self->mapViewController_->setVerticalPaddingMultiplier(
            static_cast<float>(kMapFullScreenPadding));
      },
      [self](bool) {
        // Zooms once the animation has ended, so that the fit is worked out with the final size
        // and the full-screen padding.
        if (auto mapView = self->mapViewController_->mapView())
          mapView->zoomToFitAnimated(true);
        self->setNeedsStatusBarAppearanceUpdate();
      });
  // Runs right after the animation has been started, not when it ends, so the map is already
  // unlocked while it grows.
  mapViewController_->setMapLocked(false);
  mapViewController_->setFullscreen(true);
  // Tab sliding is off in full screen, so a sideways drag moves the map and does not change the
  // page.
  if (parentSlidingTabViewController)
    parentSlidingTabViewController->enableSliding(false);
}

// Undoes enlargeMap step by step; a dismissal that arrives while the map is in the header is
// ignored.
void VXSessionDetailDataViewController::mapViewControllerDismissedFullScreen(VXMapViewController&) {
  if (!showsMaximizedMap_)
    return;
  // The bubble points at the full-screen map, so it goes before the map is moved.
  if (auto bubble = coloredTraceBubble())
    bubble->hideHintBubble();
  mapViewController_->setMapLocked(true);
  placeMapInHeader();
  if (auto nav = navigationController())
    nav->setNavigationBarHidden(false, false);
  // The first zoom fits the trace to the smaller header frame; the one after the animation fits it
  // again with the header padding restored.
  if (auto mapView = mapViewController_->mapView())
    mapView->zoomToFitAnimated(true);
  auto self = sharedAs<VXSessionDetailDataViewController>();
  View::animateWithDuration(
      0.2,
      [self] {
        if (self->parentSlidingTabViewController)
          self->parentSlidingTabViewController->showTabViewAnimated(false);
        self->mapViewController_->view()->layoutIfNeeded();
        self->mapViewController_->setVerticalPaddingMultiplier(static_cast<float>(kMapPadding));
      },
      [self](bool) {
        if (auto mapView = self->mapViewController_->mapView())
          mapView->zoomToFitAnimated(true);
      });
  if (parentSlidingTabViewController)
    parentSlidingTabViewController->enableSliding(true);
  mapViewController_->setFullscreen(false);
  // The flag is cleared before the status bar update, because childViewControllerForStatusBarStyle
  // reads it to choose the controller.
  showsMaximizedMap_ = false;
  setNeedsStatusBarAppearanceUpdate();
}

// Prompts ----------------------------------------------------------------------------------

void VXSessionDetailDataViewController::setupRulez() {
  std::weak_ptr<VXSessionDetailDataViewController> weak =
      sharedAs<VXSessionDetailDataViewController>();
  coloredTraceHint_ = std::make_shared<VXColoredTraceHint>();
  // The rule gets the map only while it fills the screen and null otherwise, or when the page has
  // gone.
  coloredTraceHint_->addRule(kScreenName, [weak] {
    auto self = weak.lock();
    return self && self->showsMaximizedMap_ ? self->mapViewController_ : nullptr;
  });
  std::weak_ptr<platform::ui::ViewController> page = sharedAs<platform::ui::ViewController>();
  mapCling_ = std::make_shared<VXSessionDetailMapCling>(page, session_);
  // The detail hands the page its tabs before it loads.
  mapCling_->tabs = slidingTabViewController;
  // Both tab pointers are read here, so whoever creates the page must set them before its view
  // loads.
  mapCling_->parentTabs = parentSlidingTabViewController;
  // Asks the map controller for its own full-screen state, which enlargeMap sets after
  // showsMaximizedMap_.
  mapCling_->mapIsFullScreen = [weak] {
    auto self = weak.lock();
    return self && self->mapViewController_ && self->mapViewController_->fullscreen();
  };
  // Added last, when the tabs and the full-screen check that the cling uses are in place.
  mapCling_->addRule();
}

void VXSessionDetailDataViewController::viewWillDisappear(bool animated) {
  VXKestravonBaseViewController::viewWillDisappear(animated);
  // The cling lies in the window, over every screen: it leaves with this page.
  if (mapCling_)
    mapCling_->stop();
}

void VXSessionDetailDataViewController::showMapCling() {
  if (mapCling_)
    mapCling_->show();
}

void VXSessionDetailDataViewController::showColoredTraceHint() {
  if (coloredTraceHint_)
    coloredTraceHint_->showOverFullScreenMap();
}

void VXSessionDetailDataViewController::hintBubbleDismissedOnTap(VXHintBubble& bubble,
                                                                 bool onHighlight) {
  if (coloredTraceHint_)
    coloredTraceHint_->hintBubbleDismissedOnTap(bubble, onHighlight);
}

// The workout is created and selected from this session before the app section opens, so it is
// ready when that section appears. Each service is skipped if it is not there.
void VXSessionDetailDataViewController::challengeARunButtonTouched() {
  if (auto handler = VXSessionStartHandlerInterface::sharedInstance())
    handler->createAndSelectGhostRunWorkoutBasedOnSession(session_);
  if (auto shell = VXActivityServices::shell())
    shell->openAppSection(kActivityAppSection, true, nullptr);
}

// The grid ---------------------------------------------------------------------------------

int VXSessionDetailDataViewController::numberOfSectionsInCollectionView(CollectionView&) {
  // viewDidLoad fills sections_ with two entries, so the extra section, when present, gets index
  // 2.
  return static_cast<int>(sections_.size()) + (isValidSessionForGhostRun_ ? 1 : 0);
}

int VXSessionDetailDataViewController::collectionViewNumberOfItemsInSection(CollectionView&,
                                                                            int section) {
  if (section == 2 && isValidSessionForGhostRun_)
    return 1;
  // The challenge section has no entry in sections_, so an index beyond the stored rows answers 0
  // instead of reading past the end.
  if (section < 0 || section >= static_cast<int>(sections_.size()))
    return 0;
  return static_cast<int>(sections_[section].size());
}

std::shared_ptr<platform::ui::CollectionViewCell>
VXSessionDetailDataViewController::collectionViewCellForItemAtIndexPath(CollectionView& view,
                                                                        const IndexPath& path) {
  const int section = path.section;
  const int item = path.item();
  auto cardBg = sheetColor(VXStyleSheet::globalStyleSheet()->cardBgColor(), Color::whiteColor());
  // Reached only when the session qualifies, since section 2 does not exist otherwise. The cell
  // takes the page's background colour, so it does not look like a card.
  if (section == 2) {
    auto cell = view.dequeueReusableCellWithReuseIdentifierForIndexPath(
        VXChallengeARunCell::kNibName, path);
    cell->setBackgroundColor(this->view()->backgroundColor());
    return cell;
  }
  const auto& rows = sections_.at(section);
  // The last item hides its separator: with 4 rows, item 3 gives 3 + 1 == 4.
  const bool last = item + 1 == static_cast<int>(rows.size());
  const auto& data = *rows.at(item);
  if (section == 0) {
    auto cell = std::dynamic_pointer_cast<VXSmallDataCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(
            VXSmallDataCollectionViewCell::kNibName, path));
    cell->setBackgroundColor(cardBg);
    cell->fillWithData(data, last);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<VXDataRowCollectionViewCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(VXDataRowCollectionViewCell::kNibName,
                                                              path));
  cell->setBackgroundColor(cardBg);
  cell->fillWithData(data, last);
  return cell;
}

void VXSessionDetailDataViewController::collectionViewDidSelectItemAtIndexPath(
    CollectionView&,
    const IndexPath& path) {
  if (path.section == 2 && isValidSessionForGhostRun_)
    challengeARunButtonTouched();
}

std::optional<Size> VXSessionDetailDataViewController::collectionViewLayoutSizeForItemAtIndexPath(
    CollectionView& view,
    platform::ui::CollectionViewLayout&,
    const IndexPath& path) {
  const auto insets = layout_->sectionInset();
  // The headline values share one line equally. For example, 375 points with insets of 10 on each
  // side and 5 values give (375 - 20) / 5 = 71 points each; an empty section skips the division.
  double width = view.bounds().width() - insets.left - insets.right;
  if (path.section == 0) {
    const int count = collectionViewNumberOfItemsInSection(view, 0);
    if (count > 0)
      width /= count;
    return Size{width, 56.0};
  }
  return Size{width, 50.0};
}

std::optional<Size>
VXSessionDetailDataViewController::collectionViewLayoutReferenceSizeForHeaderInSection(
    CollectionView&,
    platform::ui::CollectionViewLayout&,
    int section) {
  // Only the first section has a header, an empty strip through which the map behind the list can
  // be seen. With a padding of 10 it is 215 + 5 = 220 points high.
  if (section != 0)
    return Size{0, 0};
  const double padding = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(0);
  return Size{screenWidth(), kHeaderHeight + padding / 2};
}

std::optional<Size>
VXSessionDetailDataViewController::collectionViewLayoutReferenceSizeForFooterInSection(
    CollectionView& view,
    platform::ui::CollectionViewLayout&,
    int section) {
  // The footer belongs to the last section, which is index 2 with the challenge cell and 1 without
  // it, so the grid ends with one padding in both cases.
  if (section != numberOfSectionsInCollectionView(view) - 1)
    return Size{0, 0};
  return Size{320.0, VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(0)};
}

void VXRegisterSessionDetailDataPage() {
  VXSessionDetailPages::registerPage(VXSessionDetailDataViewController::kNibName,
                                     [](const std::shared_ptr<VXDatabaseSession>& session,
                                        const std::shared_ptr<VXSlidingTabViewController>& tabs)
                                         -> std::shared_ptr<platform::ui::ViewController> {
                                       // The factory hands over the session and both tab pointers
                                       // before it returns the page. They have to be set before
                                       // the view loads, because viewDidLoad reads them for the
                                       // rows, the trace load and the cling.
                                       auto page =
                                           std::make_shared<VXSessionDetailDataViewController>();
                                       page->parentSlidingTabViewController = tabs;
                                       page->setSession(session);
                                       page->slidingTabViewController = tabs;
                                       return page;
                                     });
}
