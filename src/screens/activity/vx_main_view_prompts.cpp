/*
 * Decides when the main screen shows its hints, alerts and pull notifications, and cleans up after
 * them. setupRulez gives the rule engine pairs of condition and action; when a rule fires, its
 * action calls one of the show methods. These register their prompt with the overlay manager and
 * name this object as delegate, and the delegate calls later unregister it and undo what was
 * switched off meanwhile. The conditions ask for a free overlay slot, which keeps prompts from
 * covering each other. The screen is held weakly, so each method looks it up again and copes with
 * its absence.
 */
#include "src/screens/activity/vx_main_view_prompts.h"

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

// The two cling tags must differ: clingDidCompleteWithGestures uses them to find the view that
// carries the cling's recognizers.
constexpr int kMusicTabClingTag = 1;
constexpr int kValueChangeClingTag = 2;
constexpr int kHeartrateBubbleTag = 4;
constexpr double kClingBackgroundAlpha = 0.7;
// Kept free at the bottom of the tab area, so the music cling's opening ends above it.
constexpr double kStartControlHeight = 50;

// Returns null when the named image is missing. The icon view is only a local used to render; the
// returned shared pointer keeps its image alive after the view is gone. The cast drops the const
// because the cling takes a mutable image.
std::shared_ptr<platform::graphics::Image> clingIcon(const char* name) {
  auto sheet = activitySheet();
  auto image = imageNamed(name, activityColor(sheet->colorWhite(), Color::whiteColor()));
  if (!image)
    return nullptr;
  VXImageIconView icon(*image, activityColor(sheet->colorBlueLight(), Color::blueColor()),
                       Size{47, 47}, {}, Size{24, 24});
  return std::const_pointer_cast<platform::graphics::Image>(icon.image());
}

}  // namespace

// Common test for the hints: no session setup on show, drawer closed, overlay slot free and no
// session running. With checkPresented it also refuses while the page presents another controller.
// A missing page does not count against the hint, so the show methods test for it again.
bool VXMainViewPrompts::hintConditionsHold(bool checkPresented) const {
  auto screen = screen_.lock();
  auto page = screen ? screen->pageViewController.lock() : nullptr;
  if (page && page->sessionSetupVisible())
    return false;
  if (prompts::drawerOpen() || !prompts::overlaySlotFree() || prompts::sessionActive())
    return false;
  return !checkPresented || !page || !page->presentedViewController();
}

// Hands all rules to the engine in one batch under the screen's name. Conditions and actions run
// much later, so they hold this object weakly and do nothing once it is gone.
void VXMainViewPrompts::setupRulez() {
  hintBubbles_.clear();
  const std::string screen = kMainViewControllerScreenName;
  const std::string event = VXRuleEngine::eventIdentifierForScreen(screen);
  std::weak_ptr<VXMainViewPrompts> weak = sharedAs<VXMainViewPrompts>();
  auto engine = VXRuleEngine::defaultEngine();
  // The engine keeps the rules and the rules keep their conditions, so a strong engine pointer in
  // a condition would be a cycle.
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
        return self && self->shouldShowMicrophonePermissionAlert && prompts::overlaySlotFree();
      },
      [weak](const auto&, const auto&) {
        auto self = weak.lock();
        if (!self)
          return;
        // With the setting off, checkMicrophonePermissionIfNeeded returns early, so the question
        // is not asked again until the setting is turned back on.
        VXSettings::settings()->set(settings::kestravonDongleEnabled, false);
        self->showMicrophonePermissionWarning();
      }));
  // Fires on the heart rate connect event and not on a display of the screen. It passes false, so
  // a controller presented over the page does not hold it back.
  rules.push_back(VXScreenEventHitRule::screenEventHitRuleWithName(
      screen + ".heartrate_connect",
      "Tells the user that he can change the value on mainscreen to heartrate", screen,
      kHeartrateConnectEvent, VXHitModel::hitModelWithHitCount(1),
      [weak](const auto&) {
        auto self = weak.lock();
        return self && self->hintConditionsHold(false);
      },
      [weak](const auto&, const auto&) {
        if (auto self = weak.lock())
          self->showHeartrateBubble();
      }));
  // Meant for users who have not found the tabs: one recorded swipe turns this hint off for good.
  // It also waits while the settings of the values are shown.
  rules.push_back(VXHitRule::hitRuleWithName(
      screen + ".musicTabSwipe",
      "Show swipe cling on sliding tab on 3rd display of main screen and the user never "
      "switched tabs",
      event, 3,
      [weak, weakEngine](const auto&) {
        auto self = weak.lock();
        auto e = weakEngine.lock();
        auto screen = self ? self->screen_.lock() : nullptr;
        return screen && e && !e->didEventEverOccur(kSlidingTabSwipeEvent) &&
               self->hintConditionsHold(false) && !screen->statsController()->settingsShown() &&
               self->hintConditionsHold(true);
      },
      [weak](const auto&, const auto&) {
        if (auto self = weak.lock())
          self->showMusicTabCling();
      }));
  // Same idea for the values: after a single recorded change the user knows the gesture and the
  // hint stays away.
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
  // Asks only for a free slot and no running session, so unlike the hints it may appear with the
  // drawer open or during session setup.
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

// Leaves the tab pages uncovered and asks for a swipe there. The checks for page and tabs come
// before anything is switched off, since without a cling no completion would switch it on again.
void VXMainViewPrompts::showMusicTabCling() {
  auto screen = screen_.lock();
  auto page = screen ? screen->pageViewController.lock() : nullptr;
  auto tabs = screen ? screen->tabs()->slidingTabViewController : nullptr;
  if (!page || !tabs)
    return;
  page->setSessionSetupAccessible(false);
  const Rect frame = screen->slidingTabContainerView->frame();
  double strip = 0;
  if (auto blur = tabs->tabBlurView.lock())
    strip = blur->frame().height();
  // The opening is the tab container less the tab strip at the top and the start control at the
  // bottom. A container 300 high with a strip of 44 leaves 300 - 50 - 44 = 206; a very low one
  // stops at 0 instead of turning negative.
  const Rect rect(frame.minX(), frame.minY() + strip, frame.width(),
                  std::max(0.0, frame.height() - kStartControlHeight - strip));
  // The cling works in the navigation controller's view when there is one, otherwise in the
  // page's, so the rectangle is converted to that view first.
  View* target = page->navigationController() ? page->navigationController()->view().get()
                                              : page->view().get();
  const Rect converted = screen->view()->convertRectToView(rect, target);
  auto cling =
      VXCling::initWithEnclosingRect(converted, activityLocalized("Boost motivation with music"),
                                     activityLocalized("Swipe here to access music & get pumped!"),
                                     clingIcon("ic_music"), kClingBackgroundAlpha);
  auto sheet = activitySheet();
  // The start point has no origin added, so it counts from the opening's own corner. For an
  // opening of 320 by 206 it is (80, 103), and the length is 160.
  auto recognizers = cling->setSwipeGestureAtStartPosition(
      {rect.width() / 4, rect.height() / 2}, {1, 0}, rect.width() / 2, 0.5, true,
      activityColor(sheet->colorBlue(), Color::blueColor()));
  // The recognizers sit on the real pages so that the swipe is made in place. They have to come
  // off again when the cling completes.
  if (auto pages = tabs->pageViewController())
    for (const auto& r : recognizers)
      pages->view()->addGestureRecognizer(r);
  // Otherwise a touch during the hint could enlarge the map. The completion enables the button
  // again.
  if (screen->map()->enlargeMapViewButton)
    screen->map()->enlargeMapViewButton->setEnabled(false);
  presentCling(cling, kMusicTabClingTag);
}

// Both clings hold the drawer still, answer to this screen and stay until they complete.
void VXMainViewPrompts::presentCling(const std::shared_ptr<VXCling>& cling, int tag) {
  // Turned off before the cling starts; clingDidCompleteWithGestures turns it on again, unless a
  // session is running by then.
  VXActivityServices::setDrawerSlidingEnabled(false);
  cling->setTag(tag);
  cling->clingDelegate = std::static_pointer_cast<VXClingDelegate>(sharedAs<VXMainViewPrompts>());
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(cling);
  cling->startCling();
  // clingHolder_ keeps the cling alive until it completes, while currentCling_ only observes it
  // and lets hideCurrentCling find it.
  clingHolder_ = cling;
  currentCling_ = cling;
}

// Leaves the live values uncovered and asks for a tap and hold on the main one. As with the music
// cling, nothing is disabled until the page is known to exist.
void VXMainViewPrompts::showMainscreenValueChangeCling() {
  auto screen = screen_.lock();
  auto page = screen ? screen->pageViewController.lock() : nullptr;
  if (!page)
    return;
  auto& values = screen->visibleSessionStatsView;
  page->setSessionSetupAccessible(false);
  View* target = page->navigationController() ? page->navigationController()->view().get()
                                              : page->view().get();
  const Rect rect = screen->view()->convertRectToView(values->frame(), target);
  auto cling = VXCling::initWithEnclosingRect(
      rect, activityLocalized("Make it your own"),
      activityLocalized("Tap and hold to select the values you want to see."),
      clingIcon("ic_values_more"), kClingBackgroundAlpha);
  auto sheet = activitySheet();
  const Rect main = values->mainValueView->frame();
  // The main value's frame is in the coordinates of the values view, and the opening is that
  // view's frame, so the point fits without conversion. A main value centred at (160, 60) gives
  // (172, 70).
  auto recognizers = cling->setTapGestureAtPosition(
      {main.midX() + 12, main.midY() + 10}, 0.5, 1,
      activityColor(sheet->colorBlue(), Color::blueColor()), Size{20, 20});
  for (const auto& r : recognizers)
    values->addGestureRecognizer(r);
  presentCling(cling, kValueChangeClingTag);
}

// Undoes what the two show methods switched off, whichever cling it was. Page and drawer are
// common to both; the tag picks the rest.
void VXMainViewPrompts::clingDidCompleteWithGestures(VXCling& cling,
                                                     const VXClingRecognizers& gestures) {
  // A strong reference for the length of this call, because unregistering and resetting the holder
  // below could otherwise free the cling while it is still in use.
  auto held = cling.sharedAs<VXCling>();
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(held);
  // A session may have started while the cling was up, and the drawer then stays still.
  VXActivityServices::setDrawerSlidingEnabled(!prompts::sessionActive());
  auto screen = screen_.lock();
  if (auto page = screen ? screen->pageViewController.lock() : nullptr)
    page->setSessionSetupAccessible(true);
  // The recognizers come off the same view they were added to: the values here, the tab pages in
  // the other branch.
  if (screen && cling.tag() == kValueChangeClingTag) {
    for (const auto& r : gestures)
      screen->visibleSessionStatsView->removeGestureRecognizer(r.get());
  } else if (screen && cling.tag() == kMusicTabClingTag) {
    if (screen->map()->enlargeMapViewButton)
      screen->map()->enlargeMapViewButton->setEnabled(true);
    if (screen->tabs()->slidingTabViewController)
      if (auto pages = screen->tabs()->slidingTabViewController->pageViewController())
        for (const auto& r : gestures)
          pages->view()->removeGestureRecognizer(r.get());
  }
  // Compared first, so that the end of an older cling does not release a newer one that has taken
  // its place.
  if (clingHolder_ == held)
    clingHolder_.reset();
}

// Only asks the cling to stop; switching things back on is left to clingDidCompleteWithGestures.
// Does nothing when the cling is already gone.
void VXMainViewPrompts::hideCurrentCling() {
  if (auto cling = currentCling_.lock())
    cling->stopCling();
}

// Points the bubble at the label that shows the heart rate. When no label does, the value is first
// put in the right-hand place, position 3, replacing what the user had there.
void VXMainViewPrompts::showHeartrateBubble() {
  auto screen = screen_.lock();
  if (!screen)
    return;
  const auto& stats = screen->statsController();
  const auto& values = screen->visibleSessionStatsView;
  const std::string name = "heartrate";
  std::shared_ptr<platform::ui::Label> label;
  if (stats->isSessionStatVisible(name)) {
    // Positions run from 0 for the main value through 1, 2 and 3 for left, middle and right. Any
    // other leaves the label null, and no bubble appears.
    switch (stats->positionForSessionStat(name)) {
      case 0:
        label = values->mainValueLabel;
        break;
      case 1:
        label = values->subValueLeftLabel;
        break;
      case 2:
        label = values->subValueMiddleLabel;
        break;
      case 3:
        label = values->subValueRightLabel;
        break;
      default:
        break;
    }
  } else {
    stats->replaceSessionStatAtPosition(3, name);
    label = values->subValueRightLabel;
  }
  if (!label)
    return;
  auto bubble = VXHintBubble::initWithReferenceView(
      *label,
      activityLocalized("Here is your heart rate",
                        "Introducing the user that he can see his heartrate here on main screen"),
      activityLocalized("Tap and hold to change to another value!"), true, false);
  bubble->setTag(kHeartrateBubbleTag);
  bubble->delegate = std::static_pointer_cast<VXHintBubbleDelegate>(sharedAs<VXMainViewPrompts>());
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(bubble);
  bubble->showHintBubble();
  // Holds the bubble until hintBubbleDismissedOnTap removes it from the list.
  hintBubbles_.push_back(bubble);
}

// The local reference keeps the bubble alive while it leaves both the overlay manager and the
// list, which may be its last owners.
void VXMainViewPrompts::hintBubbleDismissedOnTap(VXHintBubble& bubble, bool) {
  auto held = bubble.sharedAs<VXHintBubble>();
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(held);
  std::erase(hintBubbles_, held);
}

void VXMainViewPrompts::hideHintBubbles() {
  // Works on a copy, because hiding a bubble may lead to the dismissal call above, which erases
  // from hintBubbles_ and would upset a loop running over it.
  const auto bubbles = hintBubbles_;
  for (const auto& bubble : bubbles)
    bubble->hideHintBubble();
}

// Asks for permission only while the dongle setting is on. A refusal shows nothing by itself: it
// raises the flag, and the microphone rule shows the alert at a later display of the screen once
// the overlay slot is free.
void VXMainViewPrompts::checkMicrophonePermissionIfNeeded() {
  if (!VXSettings::settings()->get(settings::kestravonDongleEnabled))
    return;
  std::weak_ptr<VXMainViewPrompts> weak = sharedAs<VXMainViewPrompts>();
  // The answer comes on a worker thread; only the flag changes, on the main queue.
  platform::AudioSession::sharedInstance()->requestRecordPermission([weak](bool granted) {
    if (granted)
      return;
    platform::DispatchQueue::main()->async([weak] {
      if (auto self = weak.lock())
        self->shouldShowMicrophonePermissionAlert = true;
    });
  });
}

void VXMainViewPrompts::showMicrophonePermissionWarning() {
  // Lowered before the alert appears, so one refusal leads to one alert.
  shouldShowMicrophonePermissionAlert = false;
  microphoneAlert_ = platform::ui::AlertView::create(
      activityLocalized("Heart Rate Measurement not possible: No Microphone access"),
      activityLocalized("Please go to the 'Settings' of your device, 'Privacy' and 'Microphone' "
                        "and make sure Kestravon is set to On.",
                        "Instruction to enable the Privacy Microphone Setting for the App"),
      std::static_pointer_cast<platform::ui::AlertViewDelegate>(sharedAs<VXMainViewPrompts>()),
      activityLocalized("OK"));
  // Registering takes the overlay slot, which holds back the other prompts until the alert is
  // answered.
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(microphoneAlert_);
  microphoneAlert_->show();
}

// The button index is ignored, as the alert has only its OK button. An alert other than the one
// held here is left alone.
void VXMainViewPrompts::alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int) {
  if (microphoneAlert_.get() != &alert)
    return;
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(microphoneAlert_);
  microphoneAlert_.reset();
}

// Shows the notification carried in the event's dictionary. If the entry is missing or of another
// type the pointer stays null: nothing is registered, but the module still gets the whole
// dictionary.
void VXMainViewPrompts::showPullNotification(const platform::Dictionary& objects) {
  std::shared_ptr<VXPullNotification> notification;
  if (auto it = objects.find(kVXPullNotificationModuleNotificationReceived); it != objects.end())
    notification = it->second.asObjectOf<VXPullNotification>();
  if (auto overlays = VXOverlayManager::sharedInstance(); overlays && notification)
    overlays->registerOverlay(notification);
  auto screen = screen_.lock();
  auto page = screen ? screen->pageViewController.lock() : nullptr;
  // The navigation bar takes no touches while the notification is up. Every way out has to pass
  // through releasePullNotification, or the bar would stay dead.
  if (page)
    if (auto* nav = page->navigationController())
      nav->navigationBar()->setUserInteractionEnabled(false);
  auto module = VXPullNotificationModule::sharedModule();
  if (!module) {
    // With no module nobody would call the delegate, so the failure is reported here directly,
    // which frees the slot and the bar again.
    failedToLoadPullNotification(notification);
    return;
  }
  module->showPullNotificationFromEventDictionary(
      objects,
      std::static_pointer_cast<VXPullNotificationModuleDelegate>(sharedAs<VXMainViewPrompts>()));
}

// Counterpart of showPullNotification, shared by closing and failing. A null notification skips
// only the unregistering; the navigation bar is enabled in any case where it still exists.
void VXMainViewPrompts::releasePullNotification(
    const std::shared_ptr<VXPullNotification>& notification) {
  if (auto overlays = VXOverlayManager::sharedInstance(); overlays && notification)
    overlays->unregisterOverlay(notification);
  auto screen = screen_.lock();
  if (auto page = screen ? screen->pageViewController.lock() : nullptr)
    if (auto* nav = page->navigationController())
      nav->navigationBar()->setUserInteractionEnabled(true);
}

void VXMainViewPrompts::didClosePullNotification(
    const std::shared_ptr<VXPullNotification>& notification) {
  releasePullNotification(notification);
}

// A failed load needs the same cleanup as a closed one, since slot and bar were taken before
// loading began.
void VXMainViewPrompts::failedToLoadPullNotification(
    const std::shared_ptr<VXPullNotification>& notification) {
  releasePullNotification(notification);
}
