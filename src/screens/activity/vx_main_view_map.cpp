/*
 * Runs the main page's map: it makes the small locked map, grows and shrinks it over the page, and
 * draws the running session and a route on it. makeMapViewController comes first, then attach,
 * which hooks up the delegate and the enlarge button only for a map that exists. Enlarge and
 * shrink write their target values into the shared layout object and then animate a layout pass of
 * the screen. The screen, page and tabs are held weakly, so each step looks them up again and
 * skips what has gone. Route drawing is apart from this and uses a counter to ignore late loads.
 */
#include "src/screens/activity/vx_main_view_map.h"

#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_trace.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/maps/vx_u_map_trace_model.h"
#include "src/maps/vx_u_map_view.h"
#include "src/routes/screens/vx_route_location_session_adapter.h"
#include "src/routes/vx_route_module.h"
#include "src/screens/activity/vx_activity_notifications.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_visible_session_stats_view.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/session/vx_session_module.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;

namespace {

// Height of the arrow's strip, added below the status bar and the values when the band is laid
// out.
constexpr double kMapCloseBandHeight = 30;

}  // namespace

// The layout object is shared with the page and read here without a null test, so it has to be a
// real one. The map must itself be owned by a shared_ptr: attach calls shared_from_this, and the
// callbacks rely on weak_from_this.
VXMainViewMap::VXMainViewMap(std::shared_ptr<VXMainViewLayout> layout)
    : layout(std::move(layout)) {}

VXMainViewMap::~VXMainViewMap() = default;

// Each call replaces the controller and returns a reference to the member, so the result follows
// later changes. Delegate and enlarge button are not set here; attach does that.
const std::shared_ptr<VXMapViewController>& VXMainViewMap::makeMapViewController() {
  mapViewController = VXMapViewController::initForUsage(0);
  // The arrow built in attach does the shrinking, so the controller's own button stays hidden.
  mapViewController->setHideShrinkMapButton(true);
  if (auto app = activityAppSheet())
    if (auto color = app->activeTraceColor())
      mapViewController->setActiveTraceColor(*color);
  // The map starts small, and a small map is locked; only handleMapViewEnlargeTap unlocks it.
  mapViewController->setMapLocked(true);
  return mapViewController;
}

// Adds or removes the button that catches taps on the small map. Disabling keeps the object, so
// the action is registered once however often the map grows and shrinks.
void VXMainViewMap::enableEnlargeMapView(bool enable) {
  if (!mapViewController)
    return;
  auto mapView = mapViewController->view();
  if (!enable) {
    if (enlargeMapViewButton)
      enlargeMapViewButton->removeFromSuperview();
    return;
  }
  if (!enlargeMapViewButton) {
    enlargeMapViewButton = std::make_shared<platform::ui::Button>(mapView->bounds());
    enlargeMapViewButton->setAccessibilityLabel(VXAccessibilityText("Enlarge Map"));
    // This object owns the button, so the action may hold it only weakly; a strong capture would
    // be a cycle.
    std::weak_ptr<VXMainViewMap> weak = weak_from_this();
    enlargeMapViewButton->addTarget(
        [weak](platform::ui::Control&, const platform::ui::Event*) {
          if (auto self = weak.lock())
            self->handleMapViewEnlargeTap();
        },
        platform::ui::kControlEventTouchUpInside);
  }
  // Already on this map, so its frame and its order among the subviews stay as they are.
  if (enlargeMapViewButton->superview() == mapView.get())
    return;
  // Over the map, under its bottom bar when it has one; it follows the map's size.
  enlargeMapViewButton->setFrame(mapView->bounds());
  enlargeMapViewButton->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                            platform::ui::kAutoresizingFlexibleHeight);
  if (auto bottom = mapViewController->customBottomViewContainer();
      bottom && bottom->superview() == mapView.get())
    mapView->insertSubviewBelowSubview(enlargeMapViewButton, bottom.get());
  else
    mapView->addSubview(enlargeMapViewButton);
}

// The page may use the tap for itself by answering true. Otherwise the steps run in order: flag,
// button, lock, animation, values, zoom, notification, status bar.
void VXMainViewMap::handleMapViewEnlargeTap() {
  auto page = parts_.page.lock();
  if (page && page->configureMainscreenMode())
    return;
  if (!mapViewController || layout->showsMaximizedMap)
    return;
  // The flag goes first because the completion block of an earlier shrink checks it, perhaps in
  // the middle of this enlarge.
  layout->showsMaximizedMap = true;
  enableEnlargeMapView(false);
  mapViewController->setMapLocked(false);
  startMapFullscreenAnimation(false);
  if (parts_.valuesView)
    parts_.valuesView->startAnimation(false);
  // The large map takes the zoom state stored in the settings; shrinking sets it to 1 without
  // writing to the settings, so the stored choice is there for the next enlarge.
  if (auto map = mapViewController->mapView())
    map->setMapZoomState(static_cast<int>(
        VXSettings::settings()->get(settings::currentMapZoomState).integerValue()));
  platform::NotificationCenter::defaultCenter().post(kNotifyMainViewSetMapFullScreen);
  // The map's look now reaches the status bar.
  if (auto screen = parts_.screen.lock())
    screen->setNeedsStatusBarAppearanceUpdate();
}

// Entry for the close arrow. The map controller gets to prepare while the flag still says large,
// then the shared shrink path runs.
void VXMainViewMap::dismissMapFromFullscreen() {
  if (!mapViewController || !layout->showsMaximizedMap)
    return;
  mapViewController->prepareForShrinkMap();
  mapDismissedFullScreen();
}

void VXMainViewMap::mapViewControllerDismissedFullScreen(VXMapViewController&) {
  mapDismissedFullScreen();
}

// Reached from the arrow and from the map controller's delegate call. Whichever comes first clears
// the flag, and the other finds it false and stops.
void VXMainViewMap::mapDismissedFullScreen() {
  if (!layout->showsMaximizedMap)
    return;
  layout->showsMaximizedMap = false;
  enableEnlargeMapView(true);
  if (mapViewController) {
    mapViewController->setMapLocked(true);
    if (auto map = mapViewController->mapView())
      map->setMapZoomState(1);
  }
  startMapFullscreenAnimation(true);
  if (parts_.valuesView)
    parts_.valuesView->startAnimation(true);
  if (auto screen = parts_.screen.lock())
    screen->setNeedsStatusBarAppearanceUpdate();
}

// Order matters here: the old status bar height is saved, the values' height is set, the tab
// offset is derived from it, and only then is the status bar height cleared. The views follow in
// the animation block.
void VXMainViewMap::startMapFullscreenAnimation(bool shrink) {
  auto page = parts_.page.lock();
  auto tabs = parts_.tabs.lock();
  auto& l = *layout;
  if (shrink) {
    l.statusBarHeightConstraint = normalStatusBarHeight_;
  } else {
    // Kept for the way back, for example 30. An enlarge of an already large map would store 0
    // instead, which the flag test in handleMapViewEnlargeTap rules out.
    normalStatusBarHeight_ = l.statusBarHeightConstraint;
    if (mapViewController)
      mapViewController->setFullscreen(true);
    if (page)
      page->setMapFullscreenMode(true);
  }
  // On a screen 667 points high the shrink gives round(667 / 3) = 222; below 568 points it gives
  // 140. The enlarge always uses 95.
  l.visibleValuesViewHeightConstraint =
      shrink ? VXMainViewLayout::visibleValuesHeightForScreenHeight(
                   platform::ui::Screen::mainScreen().bounds().size.height)
             : VXMainViewLayout::kMaximizedValuesHeight;
  if (tabs) {
    if (auto strip = tabs->tabContainerView.lock())
      strip->setAlpha(shrink ? 1 : 0);
    if (auto blur = tabs->tabBlurView.lock())
      blur->setAlpha(shrink ? 1 : 0);
  }
  // The height read here is the one just assigned, so an enlarge from 0 gives -95. The shrink
  // writes 0 instead of adding 95 back.
  l.slidingTabTopConstraint =
      shrink ? 0 : l.slidingTabTopConstraint - l.visibleValuesViewHeightConstraint;
  if (mapBlurView) {
    mapBlurView->bringSubviewToFront(mapCloseImageView.get());
    mapBlurView->bringSubviewToFront(mapHairlineView.get());
  }
  if (shrink && page)
    page->setMapFullscreenMode(false);
  // Not part of the animation, so the band shows or hides at once.
  if (mapBlurView)
    mapBlurView->setAlpha(shrink ? 0 : 1);
  if (!shrink)
    l.statusBarHeightConstraint = 0;
  // The compact values keep their full-size labels inside their smaller box.
  if (parts_.valuesView)
    parts_.valuesView->setClipsToBounds(!shrink);
  std::weak_ptr<VXMainViewMap> weak = weak_from_this();
  // Both blocks hold this object weakly, so a page closed within the 0.7 seconds can be freed. The
  // layout pass inside the block is what makes the new values move into place.
  View::animateWithDuration(
      0.7,
      [weak, shrink] {
        auto self = weak.lock();
        auto screen = self ? self->parts_.screen.lock() : nullptr;
        if (!screen)
          return;
        screen->view()->setNeedsLayout();
        screen->view()->layoutIfNeeded();
        if (self->parts_.statusBarView)
          self->parts_.statusBarView->setAlpha(shrink ? 1 : 0);
        if (auto p = self->parts_.page.lock())
          p->setStartButtonVisible(shrink, true);
      },
      [weak, shrink](bool) {
        // Full screen ends only after the shrink has finished, so the map keeps that state while
        // it is still getting smaller.
        auto self = weak.lock();
        // A quick enlarge after the shrink keeps the map full screen.
        if (self && shrink && !self->layout->showsMaximizedMap && self->mapViewController)
          self->mapViewController->setFullscreen(false);
      });
  if (tabs)
    tabs->enableSliding(shrink);
}

// Needs the tab container to be in the screen's view already, since the band is inserted right
// above it. Parts that are empty are skipped later by the methods that use them.
void VXMainViewMap::attach(Parts parts) {
  parts_ = std::move(parts);
  auto sheet = activitySheet();
  mapBlurView = std::make_shared<VXBlurView>(Rect());
  mapBlurView->setAlpha(0);
  mapCloseImageView = std::make_shared<platform::ui::ImageView>(Rect());
  mapCloseImageView->setContentMode(platform::ui::ContentMode::Center);
  mapCloseImageView->setImage(
      imageNamed("ic_arrow_down", activityColor(sheet->colorBlack()).withAlphaComponent(0.3)));
  // An image view takes no touches by default, and the tap recognizer below depends on them.
  mapCloseImageView->setUserInteractionEnabled(true);
  mapCloseImageView->setAccessibilityLabel(VXAccessibilityText("Shrink Map"));
  std::weak_ptr<VXMainViewMap> weak = weak_from_this();
  mapCloseImageView->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
      platform::ui::GestureRecognizer::Action([weak](platform::ui::GestureRecognizer&) {
        if (auto self = weak.lock())
          self->dismissMapFromFullscreen();
      })));
  mapHairlineView = std::make_shared<View>(Rect());
  mapHairlineView->setBackgroundColor(activityColor(sheet->tableCellSeparatorColor()));
  mapBlurView->addSubview(mapCloseImageView);
  mapBlurView->addSubview(mapHairlineView);
  // Over the enlarged map, under the values it carries.
  if (auto screen = parts_.screen.lock())
    screen->view()->insertSubviewAboveSubview(mapBlurView, parts_.tabContainerView.get());
  if (mapViewController)
    mapViewController->setDelegate(
        std::static_pointer_cast<VXMapViewControllerDelegate>(shared_from_this()));
  enableEnlargeMapView(true);
}

// Needs the views from attach. With the starting layout the band ends at 30 + 140 + 30 = 200; with
// the large map it ends at 0 + 95 + 30 = 125, the arrow taking the last 30 points.
void VXMainViewMap::layoutFullscreenViews(double width) {
  // The band runs from the page's top, under the status bar and the compact values, to the close
  // arrow beneath them, so the values never stand on the bare map.
  const double bottom = layout->statusBarHeightConstraint +
                        layout->visibleValuesViewHeightConstraint + kMapCloseBandHeight;
  mapBlurView->setFrame(Rect(0, 0, width, bottom));
  mapCloseImageView->setFrame(Rect(0, bottom - kMapCloseBandHeight, width, kMapCloseBandHeight));
  mapHairlineView->setFrame(Rect(0, bottom - 0.5, width, 0.5));
}

// Without a running session the map is left as it is, including a route already drawn. A session
// without a route does clear the old one, since null is passed on.
void VXMainViewMap::showCurrentSessionOnMap() {
  auto module = VXSessionModule::sharedModule();
  auto session = module ? module->currentSession() : nullptr;
  if (!session)
    return;
  // The path so far (none at a start), which then grows with every stored fix.
  if (mapViewController)
    mapViewController->addTraceForSession(session, nullptr);
  auto info = session->routeInfo();
  showRouteTrace(info ? info->route() : nullptr);
}

// A null route clears the drawing and also cancels a load under way, because the counter moves
// before the null test.
void VXMainViewMap::showRouteTrace(const std::shared_ptr<VXDatabaseRoute>& route) {
  // Every call starts a new request: a trace still loading for an earlier route is dropped
  // when it arrives instead of being drawn over this one and left behind.
  const auto generation = ++routeTraceGeneration_;
  // The old line goes at once and not when the new one arrives, so the map shows no route while a
  // load runs.
  if (routeTraceModel && mapViewController) {
    mapViewController->removeTrace(routeTraceModel);
    routeTraceModel.reset();
  }
  if (!route || !mapViewController)
    return;
  std::weak_ptr<VXMainViewMap> weak = weak_from_this();
  // Used both for a trace already at hand and as the load's callback. If route A took number 1 and
  // route B then took 2, A's late answer compares 1 with 2 and draws nothing.
  auto draw = [weak, generation](const std::shared_ptr<VXDatabaseRouteLocationTrace>& trace) {
    auto s = weak.lock();
    if (!s || !trace || generation != s->routeTraceGeneration_ || !s->mapViewController)
      return;
    auto points = trace->routeLocations();
    if (!points || points->empty())
      return;
    auto locations = vxMapLocationsForRoutePoints(*points);
    // The model is kept because it is the handle the next call needs to remove this line.
    s->routeTraceModel = s->mapViewController->addRouteTraceWithLocations(
        *locations, activityColor(activitySheet()->routesInactiveTraceColor(), Color::grayColor()));
  };
  // A trace that already has points is drawn within this call; otherwise the route module loads it
  // and draw runs when it answers.
  auto trace = route->routeTrace();
  if (trace && trace->traceCount() > 0) {
    draw(trace);
    return;
  }
  if (auto routes = VXRouteModule::sharedModule())
    routes->loadGPSTraceForRoute(route, draw, {});
}
