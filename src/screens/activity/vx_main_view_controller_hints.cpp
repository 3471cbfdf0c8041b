/*
 * Runs the main page's first-use hints and prompts, from the rule that decides one is due to the
 * cleanup once it closes. setupRulez gives the rule engine conditions paired with actions; an
 * action builds a cling, bubble, alert or pull notification, registers it with the overlay manager
 * and shows it, and a delegate callback later unregisters it. Drawer sliding, session setup, the
 * navigation bar and the map button may be locked meanwhile, and only those callbacks unlock them.
 * The microphone alert takes two steps: a permission query sets a flag, which a rule reads at a
 * later screen event.
 */
#include <algorithm>

#include "platform/audio/audio_session.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/rules/pullnotifications/vx_pull_notification.h"
#include "src/rules/pullnotifications/vx_pull_notification_module.h"
#include "src/screens/activity/vx_activity_prompts.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_main_view_controller.h"
#include "src/screens/activity/vx_visible_session_stats_view.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/sensors/vx_sensor_settings.h"
#include "src/session/vx_session_module.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::View;
namespace prompts = activity_prompts;

namespace {

// Both clings report to the same delegate method, which uses the tag to find the view that holds
// their gesture recognizers.
constexpr int kMusicTabClingTag = 1;
constexpr int kValueChangeClingTag = 2;
constexpr int kHeartrateBubbleTag = 4;
constexpr double kClingBackgroundAlpha = 0.7;
// Taken off the bottom of the tab container's frame, so the music cling's rectangle ends above
// that strip.
constexpr double kStartControlHeight = 50;

// Gives null when the named image is not found, and the cling is then created without an icon.
std::shared_ptr<platform::graphics::Image> clingIcon(const char* name) {
  auto sheet = activitySheet();
  auto image = imageNamed(name, activityColor(sheet->colorWhite(), Color::whiteColor()));
  if (!image)
    return nullptr;
  VXImageIconView icon(*image, activityColor(sheet->colorBlueLight(), Color::blueColor()),
                       Size{47, 47}, {}, Size{24, 24});
  // The returned pointer shares ownership of the image, so it outlives the local icon view; the
  // cast only removes const.
  return std::const_pointer_cast<platform::graphics::Image>(icon.image());
}

}  // namespace

// With checkPresented set, a controller presented over the page also blocks the hint. A page that
// no longer exists blocks nothing: both page tests are skipped and the drawer, overlay slot and
// session decide alone.
bool VXMainViewController::hintConditionsHold(bool checkPresented) const {
  auto page = pageViewController.lock();
  if (page && page->sessionSetupVisible())
    return false;
  if (prompts::drawerOpen() || !prompts::overlaySlotFree() || prompts::sessionActive())
    return false;
  return !checkPresented || !page || !page->presentedViewController();
}

// The rule closures hold this controller weakly, so the engine does not keep it alive; once it is
// gone, conditions that need it give false and actions do nothing. The controller must already be
// owned by a shared pointer, because sharedAs is called here.
void VXMainViewController::setupRulez() {
  hintBubbles_.clear();
  const std::string screen = kMainViewControllerScreenName;
  const std::string event = VXRuleEngine::eventIdentifierForScreen(screen);
  std::weak_ptr<VXMainViewController> weak = sharedAs<VXMainViewController>();
  auto engine = VXRuleEngine::defaultEngine();
  // A rule that held the engine strongly while the engine held the rule would form a cycle and
  // neither would be freed.
  std::weak_ptr<VXRuleEngine> weakEngine = engine;
  std::vector<std::shared_ptr<VXBaseRule>> rules;

  // The alert takes the overlay slot like every other prompt: without a free slot it waits
  // for the next appearance instead of covering a cling or bubble.
  rules.push_back(VXHitRule::hitRuleWithName(
      screen + ".showMicrophonePermissionAlert",
      "Shows a alert when microphone access is disallowed and we listen to a Kestravon Dongle",
      event, VXHitModel::hitModelWithHitCount(1, 1, 0),
      [weak](const auto&) {
        auto self = weak.lock();
        // The flag is set after a refused record permission and cleared when the alert is shown,
        // so one refusal leads to one alert at most.
        return self && self->shouldShowMicrophonePermissionAlert && prompts::overlaySlotFree();
      },
      [weak](const auto&, const auto&) {
        auto self = weak.lock();
        if (!self)
          return;
        // With the setting off, checkMicrophonePermissionIfNeeded returns before asking, so the
        // refusal is not raised again until the setting is back on.
        VXSettings::settings()->set(settings::kestravonDongleEnabled, false);
        self->showMicrophonePermissionWarning();
      }));
  rules.push_back(VXScreenEventHitRule::screenEventHitRuleWithName(
      screen + ".heartrate_connect",
      "Tells the user that he can change the value on mainscreen to heartrate", screen,
      kHeartrateConnectEvent, VXHitModel::hitModelWithHitCount(1),
      [weak](const auto&) {
        auto self = weak.lock();
        // Passing false lets the bubble appear even while the page presents another controller.
        return self && self->hintConditionsHold(false);
      },
      [weak](const auto&, const auto&) {
        if (auto self = weak.lock())
          self->showHeartrateBubble();
      }));
  rules.push_back(VXHitRule::hitRuleWithName(
      screen + ".musicTabSwipe",
      "Show swipe cling on sliding tab on 3rd display of main screen and the user never "
      "switched tabs",
      event, 3,
      [weak, weakEngine](const auto&) {
        auto self = weak.lock();
        auto e = weakEngine.lock();
        // One recorded tab swipe rules this cling out for good. The open value picker blocks it as
        // well, and the final call adds the test for a presented controller.
        return self && e && !e->didEventEverOccur(kSlidingTabSwipeEvent) &&
               self->hintConditionsHold(false) && !self->statsController_->settingsShown() &&
               self->hintConditionsHold(true);
      },
      [weak](const auto&, const auto&) {
        if (auto self = weak.lock())
          self->showMusicTabCling();
      }));
  // The hit count is 2 here and 3 for the music cling, so this hint comes due first.
  rules.push_back(VXHitRule::hitRuleWithName(
      screen + ".mainscreenValueChange", "Shows the user how to change a mainscreen value", event,
      2,
      [weak, weakEngine](const auto&) {
        auto self = weak.lock();
        auto e = weakEngine.lock();
        return self && e && !e->didEventEverOccur(kMainscreenValuesChangeEvent) &&
               self->hintConditionsHold(true);
      },
      [weak](const auto&, const auto&) {
        if (auto self = weak.lock())
          self->showMainscreenValueChangeCling();
      }));
  // The condition reads only shared state, so it needs no controller. The event name is also the
  // key under which showPullNotification finds the notification.
  rules.push_back(VXScreenEventHitRule::screenEventHitRuleWithName(
      screen + ".showPullNotificationRule", "Shows a pending pull notification, if available",
      screen, kVXPullNotificationModuleNotificationReceived,
      VXHitModel::hitModelWithHitCount(1, 1, 0),
      [](const auto&) { return prompts::overlaySlotFree() && !prompts::sessionActive(); },
      [weak](const auto&, const platform::Dictionary& objects) {
        if (auto self = weak.lock())
          self->showPullNotification(objects);
      }));
  engine->addRulesFromArray(rules, screen);
}

// The early return comes before anything is locked, so a missing page or tab controller leaves no
// lock behind.
void VXMainViewController::showMusicTabCling() {
  auto page = pageViewController.lock();
  auto tabs = slidingTabViewController;
  if (!page || !tabs)
    return;
  page->setSessionSetupAccessible(false);
  const Rect frame = slidingTabContainerView->frame();
  double strip = 0;
  if (auto blur = tabs->tabBlurView.lock())
    strip = blur->frame().height();
  // Cuts the tab strip off the top and the start control off the bottom. A frame at y 300 with
  // height 200 and a strip of 40 gives y 340 and height 110; a frame only 80 high would give -10,
  // which is raised to 0.
  const Rect rect(frame.minX(), frame.minY() + strip, frame.width(),
                  std::max(0.0, frame.height() - kStartControlHeight - strip));
  View* target = page->navigationController() ? page->navigationController()->view().get()
                                              : page->view().get();
  // The cling's rectangle is expressed in the navigation controller's view if there is one,
  // otherwise in the page's view. The frame is relative to its superview, so the result is right
  // only while the container sits directly in view().
  const Rect converted = view()->convertRectToView(rect, target);
  auto cling =
      VXCling::initWithEnclosingRect(converted, activityLocalized("Boost motivation with music"),
                                     activityLocalized("Swipe here to access music & get pumped!"),
                                     clingIcon("ic_music"), kClingBackgroundAlpha);
  auto sheet = activitySheet();
  // The start point is computed from the size alone, without the origin. For a rectangle 320 wide
  // and 110 high the swipe starts at (80, 55) and runs 160 to the right.
  auto recognizers = cling->setSwipeGestureAtStartPosition(
      {rect.width() / 4, rect.height() / 2}, {1, 0}, rect.width() / 2, 0.5, true,
      activityColor(sheet->colorBlue(), Color::blueColor()));
  // The recognizers go on the paging view, and clingDidCompleteWithGestures must take them off
  // that same view.
  if (auto pages = tabs->pageViewController())
    for (const auto& r : recognizers)
      pages->view()->addGestureRecognizer(r);
  if (enlargeMapViewButton)
    enlargeMapViewButton->setEnabled(false);
  presentCling(cling, kMusicTabClingTag);
}

// Both clings hold the drawer still, answer to this screen and stay until they complete.
void VXMainViewController::presentCling(const std::shared_ptr<VXCling>& cling, int tag) {
  // Sliding is switched back on in clingDidCompleteWithGestures, so a cling shown by another route
  // would miss that pairing.
  VXActivityServices::setDrawerSlidingEnabled(false);
  cling->setTag(tag);
  cling->clingDelegate =
      std::static_pointer_cast<VXClingDelegate>(sharedAs<VXMainViewController>());
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(cling);
  // Tag and delegate are set before this call, so the cleanup can rely on both however soon the
  // cling completes.
  cling->startCling();
  // This reference keeps the cling alive until it completes. currentCling_ is weak and serves only
  // hideCurrentCling, which finds nothing once the cling is gone.
  clingHolder_ = cling;
  currentCling_ = cling;
}

void VXMainViewController::showMainscreenValueChangeCling() {
  auto page = pageViewController.lock();
  if (!page)
    return;
  page->setSessionSetupAccessible(false);
  View* target = page->navigationController() ? page->navigationController()->view().get()
                                              : page->view().get();
  const Rect rect = view()->convertRectToView(visibleSessionStatsView->frame(), target);
  auto cling = VXCling::initWithEnclosingRect(
      rect, activityLocalized("Make it your own"),
      activityLocalized("Tap and hold to select the values you want to see."),
      clingIcon("ic_values_more"), kClingBackgroundAlpha);
  auto sheet = activitySheet();
  const Rect main = visibleSessionStatsView->mainValueView->frame();
  // The point lies slightly right of and below the main value's centre: a frame at (100, 20) sized
  // 120 by 60 has its centre at (160, 50), giving (172, 60).
  auto recognizers = cling->setTapGestureAtPosition(
      {main.midX() + 12, main.midY() + 10}, 0.5, 1,
      activityColor(sheet->colorBlue(), Color::blueColor()), Size{20, 20});
  for (const auto& r : recognizers)
    visibleSessionStatsView->addGestureRecognizer(r);
  presentCling(cling, kValueChangeClingTag);
}

void VXMainViewController::clingDidCompleteWithGestures(VXCling& cling,
                                                        const VXClingRecognizers& gestures) {
  // Keeps the cling alive to the end of this method, even after clingHolder_ lets go of it below.
  auto held = cling.sharedAs<VXCling>();
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(held);
  // A session may have started while the cling was up; the drawer then stays locked instead of
  // being released here.
  VXActivityServices::setDrawerSlidingEnabled(!prompts::sessionActive());
  if (auto page = pageViewController.lock())
    page->setSessionSetupAccessible(true);
  // Each branch removes the recognizers from the view that the matching show method added them to;
  // left in place, they would go on receiving touches.
  if (cling.tag() == kValueChangeClingTag) {
    for (const auto& r : gestures)
      visibleSessionStatsView->removeGestureRecognizer(r.get());
  } else if (cling.tag() == kMusicTabClingTag) {
    if (enlargeMapViewButton)
      enlargeMapViewButton->setEnabled(true);
    if (slidingTabViewController)
      if (auto pages = slidingTabViewController->pageViewController())
        for (const auto& r : gestures)
          pages->view()->removeGestureRecognizer(r.get());
  }
  // The comparison keeps a newer cling from being dropped when an older one completes.
  if (clingHolder_ == held)
    clingHolder_.reset();
}

// Only asks the cling to stop; unlocking and unregistering are left to
// clingDidCompleteWithGestures.
void VXMainViewController::hideCurrentCling() {
  if (auto cling = currentCling_.lock())
    cling->stopCling();
}

// Points the bubble at the label that shows the heart rate. Position 0 is the main value, and 1 to
// 3 are the lower values from left to right.
void VXMainViewController::showHeartrateBubble() {
  const std::string name = "heartrate";
  std::shared_ptr<platform::ui::Label> label;
  if (statsController_->isSessionStatVisible(name)) {
    switch (statsController_->positionForSessionStat(name)) {
      case 0:
        label = visibleSessionStatsView->mainValueLabel;
        break;
      case 1:
        label = visibleSessionStatsView->subValueLeftLabel;
        break;
      case 2:
        label = visibleSessionStatsView->subValueMiddleLabel;
        break;
      case 3:
        label = visibleSessionStatsView->subValueRightLabel;
        break;
      default:
        break;
    }
  } else {
    // When the heart rate is not on the page, it takes over the right-hand lower value, replacing
    // what was chosen there, so the bubble has something to point at.
    statsController_->replaceSessionStatAtPosition(3, name);
    label = visibleSessionStatsView->subValueRightLabel;
  }
  // A position outside 0 to 3 leaves the label null, and the method ends before any bubble is made
  // or registered.
  if (!label)
    return;
  auto bubble = VXHintBubble::initWithReferenceView(
      *label,
      activityLocalized("Here is your heart rate",
                        "Introducing the user that he can see his heartrate here on main screen"),
      activityLocalized("Tap and hold to change to another value!"), true, false);
  bubble->setTag(kHeartrateBubbleTag);
  bubble->delegate =
      std::static_pointer_cast<VXHintBubbleDelegate>(sharedAs<VXMainViewController>());
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(bubble);
  bubble->showHintBubble();
  hintBubbles_.push_back(bubble);
}

void VXMainViewController::hintBubbleDismissedOnTap(VXHintBubble& bubble, bool) {
  // The list may hold the last other reference, so this one keeps the bubble alive while it is
  // erased.
  auto held = bubble.sharedAs<VXHintBubble>();
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(held);
  std::erase(hintBubbles_, held);
}

void VXMainViewController::hideHintBubbles() {
  // Works on a copy, because a hide that led back to hintBubbleDismissedOnTap would erase from
  // hintBubbles_ and invalidate a loop running over it.
  const auto bubbles = hintBubbles_;
  for (const auto& bubble : bubbles)
    bubble->hideHintBubble();
}

// Asks for permission only while the dongle setting is on. A refusal shows nothing here; the alert
// waits for the microphone rule's next screen event.
void VXMainViewController::checkMicrophonePermissionIfNeeded() {
  if (!VXSettings::settings()->get(settings::kestravonDongleEnabled))
    return;
  std::weak_ptr<VXMainViewController> weak = sharedAs<VXMainViewController>();
  // The answer comes on a worker thread; only the flag changes, on the main queue.
  platform::AudioSession::sharedInstance()->requestRecordPermission([weak](bool granted) {
    if (granted)
      return;
    platform::DispatchQueue::main()->async([weak] {
      // The controller is locked only inside this block, so a pending request does not prolong its
      // life and the worker thread never holds a strong reference.
      if (auto self = weak.lock())
        self->shouldShowMicrophonePermissionAlert = true;
    });
  });
}

void VXMainViewController::showMicrophonePermissionWarning() {
  shouldShowMicrophonePermissionAlert = false;
  // Kept in a member so that the button callback can recognise this alert and unregister the same
  // object.
  microphoneAlert_ = platform::ui::AlertView::create(
      activityLocalized("Heart Rate Measurement not possible: No Microphone access"),
      activityLocalized("Please go to the 'Settings' of your device, 'Privacy' and 'Microphone' "
                        "and make sure Kestravon is set to On.",
                        "Instruction to enable the Privacy Microphone Setting for the App"),
      std::static_pointer_cast<platform::ui::AlertViewDelegate>(sharedAs<VXMainViewController>()),
      activityLocalized("OK"));
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(microphoneAlert_);
  microphoneAlert_->show();
}

void VXMainViewController::alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int) {
  // Clicks from another alert with this delegate are ignored, so they cannot release the
  // microphone alert.
  if (microphoneAlert_.get() != &alert)
    return;
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(microphoneAlert_);
  microphoneAlert_.reset();
}

// If the dictionary lacks the key, the notification stays null: registration is skipped, but the
// module still receives the whole dictionary.
void VXMainViewController::showPullNotification(const platform::Dictionary& objects) {
  std::shared_ptr<VXPullNotification> notification;
  if (auto it = objects.find(kVXPullNotificationModuleNotificationReceived); it != objects.end())
    notification = it->second.asObjectOf<VXPullNotification>();
  if (auto overlays = VXOverlayManager::sharedInstance(); overlays && notification)
    overlays->registerOverlay(notification);
  auto page = pageViewController.lock();
  // The bar ignores touches until releasePullNotification runs, so both endings of a notification
  // must reach that method.
  if (page)
    if (auto* nav = page->navigationController())
      nav->navigationBar()->setUserInteractionEnabled(false);
  auto module = VXPullNotificationModule::sharedModule();
  // Without a module no callback would follow, so the failure path is called directly; otherwise
  // the navigation bar would stay disabled.
  if (!module) {
    failedToLoadPullNotification(notification);
    return;
  }
  module->showPullNotificationFromEventDictionary(
      objects,
      std::static_pointer_cast<VXPullNotificationModuleDelegate>(sharedAs<VXMainViewController>()));
}

// Shared undo for closing and for failure. A null notification skips the unregistering, but the
// navigation bar is still enabled again.
void VXMainViewController::releasePullNotification(
    const std::shared_ptr<VXPullNotification>& notification) {
  if (auto overlays = VXOverlayManager::sharedInstance(); overlays && notification)
    overlays->unregisterOverlay(notification);
  if (auto page = pageViewController.lock())
    if (auto* nav = page->navigationController())
      nav->navigationBar()->setUserInteractionEnabled(true);
}

void VXMainViewController::didClosePullNotification(
    const std::shared_ptr<VXPullNotification>& notification) {
  releasePullNotification(notification);
}

void VXMainViewController::failedToLoadPullNotification(
    const std::shared_ptr<VXPullNotification>& notification) {
  releasePullNotification(notification);
}
