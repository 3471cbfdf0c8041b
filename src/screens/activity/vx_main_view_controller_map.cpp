/*
 * Grows the main screen's small map until it fills the page, and shrinks it back. A tap on the
 * button laid over the map starts the growth; the close arrow, the accessibility escape gesture or
 * the map controller's delegate call starts the way back. showsMaximizedMap gates both directions,
 * so a repeated request does nothing. Both end in startMapFullscreenAnimation, which first writes
 * the new layout values and then animates a layout pass over them. setupMapFullscreenViews has to
 * run first, because the animation and the band layout use the views it makes.
 */
#include "platform/foundation/notification_center.h"
#include "platform/ui/screen.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/maps/vx_u_map_view.h"
#include "src/screens/activity/vx_activity_notifications.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_main_view_controller.h"
#include "src/screens/activity/vx_visible_session_stats_view.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;

namespace {

// The values' height while the map fills the page.
constexpr double kMaximizedValuesHeight = 95;
// Height of the strip at the band's lower edge, which the close arrow fills and where its tap
// lands.
constexpr double kMapCloseBandHeight = 30;

}  // namespace

// The button is made once and kept when it leaves the map, so a later enable puts the same one
// back. It does nothing until the map controller exists.
void VXMainViewController::enableEnlargeMapView(bool enable) {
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
    // The screen owns the button and the button owns this action, so a strong capture would form a
    // cycle and neither would be freed.
    std::weak_ptr<VXMainViewController> weak = sharedAs<VXMainViewController>();
    enlargeMapViewButton->addTarget(
        [weak](platform::ui::Control&, const platform::ui::Event*) {
          if (auto self = weak.lock())
            self->handleMapViewEnlargeTap();
        },
        platform::ui::kControlEventTouchUpInside);
  }
  // A second enable leaves the button where it already stands among the map's subviews.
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

void VXMainViewController::handleMapViewEnlargeTap() {
  auto page = pageViewController.lock();
  // When the page answers true the tap ends here, before any map state has changed.
  if (page && page->configureMainscreenMode())
    return;
  if (!mapViewController || showsMaximizedMap)
    return;
  // Set before the other steps, so that a further tap is turned away and the completion of a
  // shrink still running sees that the map is large again.
  showsMaximizedMap = true;
  // The button has to go, or it would go on catching the touches meant for the unlocked map.
  enableEnlargeMapView(false);
  mapViewController->setMapLocked(false);
  startMapFullscreenAnimation(false);
  visibleSessionStatsView->startAnimation(false);
  if (auto map = mapViewController->mapView())
    map->setMapZoomState(static_cast<int>(
        VXSettings::settings()->get(settings::currentMapZoomState).integerValue()));
  platform::NotificationCenter::defaultCenter().post(kNotifyMainViewSetMapFullScreen);
  // The map's look now reaches the status bar.
  setNeedsStatusBarAppearanceUpdate();
}

// The map controller decides the status bar's style only while it fills the page; null leaves the
// choice to this screen. The setNeedsStatusBarAppearanceUpdate calls after each change make the
// system ask again.
platform::ui::ViewController* VXMainViewController::childViewControllerForStatusBarStyle() const {
  return showsMaximizedMap ? mapViewController.get() : nullptr;
}

// Returns true only when there was a large map to close, so otherwise the gesture stays unhandled
// and can go further up.
bool VXMainViewController::accessibilityPerformEscape() {
  if (!showsMaximizedMap)
    return false;
  dismissMapFromFullscreen();
  return true;
}

void VXMainViewController::dismissMapFromFullscreen() {
  if (!mapViewController || !showsMaximizedMap)
    return;
  // The map controller prepares while the map is still large and showsMaximizedMap is still true;
  // the state changes after that.
  mapViewController->prepareForShrinkMap();
  mapDismissedFullScreen();
}

void VXMainViewController::mapViewControllerDismissedFullScreen(VXMapViewController&) {
  mapDismissedFullScreen();
}

// Shared end of both shrink paths. The flag is cleared at the first call, so a second report of
// the same dismissal returns at once and the animation runs once.
void VXMainViewController::mapDismissedFullScreen() {
  if (!showsMaximizedMap)
    return;
  showsMaximizedMap = false;
  enableEnlargeMapView(true);
  if (mapViewController) {
    mapViewController->setMapLocked(true);
    if (auto map = mapViewController->mapView())
      map->setMapZoomState(1);
  }
  startMapFullscreenAnimation(true);
  visibleSessionStatsView->startAnimation(true);
  setNeedsStatusBarAppearanceUpdate();
}

// Takes the page either way: shrink false enlarges, true restores. Callers set showsMaximizedMap
// first, since the completion block reads it.
void VXMainViewController::startMapFullscreenAnimation(bool shrink) {
  auto page = pageViewController.lock();
  auto tabs = slidingTabViewController;
  if (shrink) {
    statusBarHeightConstraint = normalStatusBarHeight_;
  } else {
    // Saved here because the enlarge sets the height to 0 further down. Two enlarges in a row
    // would save that 0 and lose the real height; the flag check in handleMapViewEnlargeTap
    // prevents this.
    normalStatusBarHeight_ = statusBarHeightConstraint;
    if (mapViewController)
      mapViewController->setFullscreen(true);
    if (page)
      page->setMapFullscreenMode(true);
  }
  // Has to come before slidingTabTopConstraint is worked out, which subtracts the new height and
  // not the old one.
  visibleValuesViewHeightConstraint =
      shrink ? visibleValuesHeightForScreenHeight(
                   platform::ui::Screen::mainScreen().bounds().size.height)
             : kMaximizedValuesHeight;
  if (tabs) {
    if (auto strip = tabs->tabContainerView.lock())
      strip->setAlpha(shrink ? 1 : 0);
    if (auto blur = tabs->tabBlurView.lock())
      blur->setAlpha(shrink ? 1 : 0);
  }
  // Enlarging from 0 gives 0 - 95 = -95, which pulls the tab area up by the height of the compact
  // values. Shrinking goes straight back to 0 and so cannot build up an offset.
  slidingTabTopConstraint =
      shrink ? 0 : slidingTabTopConstraint - visibleValuesViewHeightConstraint;
  mapBlurView->bringSubviewToFront(mapCloseImageView.get());
  mapBlurView->bringSubviewToFront(mapHairlineView.get());
  if (shrink && page)
    page->setMapFullscreenMode(false);
  // Set outside the animation block, so the band appears or goes at once while the layout still
  // moves.
  mapBlurView->setAlpha(shrink ? 0 : 1);
  if (!shrink)
    statusBarHeightConstraint = 0;
  // The compact values keep their full-size labels inside their smaller box.
  visibleSessionStatsView->setClipsToBounds(!shrink);
  std::weak_ptr<VXMainViewController> weak = sharedAs<VXMainViewController>();
  std::weak_ptr<VXMainPageViewController> weakPage = page;
  // The layout values are already final here; laying out inside the block is what turns the jump
  // into a movement of 0.7 seconds. On a shrink the map controller leaves its full-screen state
  // only at the end, while an enlarge enters it at the start.
  View::animateWithDuration(
      0.7,
      [weak, weakPage, shrink] {
        auto self = weak.lock();
        if (!self)
          return;
        self->view()->setNeedsLayout();
        self->view()->layoutIfNeeded();
        self->statusBarView->setAlpha(shrink ? 1 : 0);
        if (auto p = weakPage.lock())
          p->setStartButtonVisible(shrink, true);
      },
      [weak, shrink](bool) {
        auto self = weak.lock();
        // A quick enlarge after the shrink keeps the map full screen.
        if (self && shrink && !self->showsMaximizedMap && self->mapViewController)
          self->mapViewController->setFullscreen(false);
      });
  // Sliding between tabs stays off while the map is large.
  if (tabs)
    tabs->enableSliding(shrink);
}

// Builds the band with its arrow and hairline, hidden at alpha 0 until the first enlarge. The tab
// container must already be in the view, because the band is inserted right above it.
void VXMainViewController::setupMapFullscreenViews() {
  auto sheet = activitySheet();
  mapBlurView = std::make_shared<VXBlurView>(Rect());
  mapBlurView->setAlpha(0);
  mapCloseImageView = std::make_shared<platform::ui::ImageView>(Rect());
  mapCloseImageView->setContentMode(platform::ui::ContentMode::Center);
  mapCloseImageView->setImage(
      imageNamed("ic_arrow_down", activityColor(sheet->colorBlack()).withAlphaComponent(0.3)));
  // Image views ignore touches by default, so without this the tap recognizer would never fire.
  mapCloseImageView->setUserInteractionEnabled(true);
  mapCloseImageView->setAccessibilityLabel(VXAccessibilityText("Shrink Map"));
  std::weak_ptr<VXMainViewController> weak = sharedAs<VXMainViewController>();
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
  view()->insertSubviewAboveSubview(mapBlurView, slidingTabContainerView.get());
  if (mapViewController)
    mapViewController->setDelegate(
        std::static_pointer_cast<VXMapViewControllerDelegate>(sharedAs<VXMainViewController>()));
  enableEnlargeMapView(true);
}

void VXMainViewController::layoutMapFullscreenViews() {
  // The band runs from the page's top, under the status bar and the compact values, to the close
  // arrow beneath them, so the values never stand on the bare map.
  const double w = view()->bounds().size.width;
  // With the map enlarged this is 0 + 95 + 30 = 125: the arrow fills 95 to 125 and the hairline
  // lies at 124.5, on the band's lower edge.
  const double bottom =
      statusBarHeightConstraint + visibleValuesViewHeightConstraint + kMapCloseBandHeight;
  mapBlurView->setFrame(Rect(0, 0, w, bottom));
  mapCloseImageView->setFrame(Rect(0, bottom - kMapCloseBandHeight, w, kMapCloseBandHeight));
  mapHairlineView->setFrame(Rect(0, bottom - 0.5, w, 0.5));
}
