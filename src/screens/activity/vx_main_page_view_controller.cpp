/*
 * Runs the Activity page: session setup and main screen in one vertical pager, a docked start
 * button, and helpers for the bar, power song, countdown and prompts that are made on first use.
 * Taps start animated scrolls, and the callbacks at a scroll's end settle which page is visible,
 * start a waiting session and rebuild the bar. Session notifications lock or unlock the setup page
 * and refresh the bar. The two child pages get their appearance calls by hand, so begin and end
 * calls are spread over the view callbacks and the scroll handling.
 */
#include "src/screens/activity/vx_main_page_view_controller.h"

#include <cmath>

#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/activity/vx_activity_notifications.h"
#include "src/screens/activity/vx_main_page_bar.h"
#include "src/screens/activity/vx_main_page_countdown.h"
#include "src/screens/activity/vx_main_page_power_song.h"
#include "src/screens/activity/vx_main_view_controller.h"
#include "src/screens/activity/vx_main_view_prompts.h"
#include "src/screens/activity/vx_session_countdown_view_controller.h"
#include "src/screens/activity/vx_session_setup_view_controller.h"
#include "src/screens/activity/vx_session_start_handler.h"
#include "src/screens/activity/vx_start_button_view_controller.h"
#include "src/screens/common/vx_activity_log.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/screens/common/vx_sport_type_chooser_cell.h"
#include "src/session/vx_gps_module.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_session_pause.h"
#include "src/shell/vx_shell_notifications.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/user/vx_user_module.h"
#include "src/voice/vx_music_player_module.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;

namespace {

bool sessionRuns() {
  auto module = VXSessionModule::sharedModule();
  // Without a session module this counts as no session.
  return module && module->sessionIsActive();
}

// The drawer slides only outside a session.
void allowDrawerSlidingUnlessSession(bool allowed) {
  VXActivityServices::setDrawerSlidingEnabled(!sessionRuns() && allowed);
}

// The Activity section's navigation controller: its bars keep the app's light status bar, except
// while the page shows the map full screen, when the map decides.
class VXMainPageNavigationController : public platform::ui::NavigationController {
 public:
  using NavigationController::NavigationController;
  platform::ui::ViewController* childViewControllerForStatusBarStyle() const override {
    auto page = std::dynamic_pointer_cast<VXMainPageViewController>(topViewController());
    // The page in turn names the main screen as its child for the style, so the question travels
    // from here to the map's controller.
    if (page && page->mapFullscreenMode())
      return page.get();
    return NavigationController::childViewControllerForStatusBarStyle();
  }
};

}  // namespace

void VXMainPageViewController::registerStoryboard() {
  VXSessionSetupViewController::registerStoryboard();
  auto& registry = platform::ui::NibRegistry::shared();
  // Registering happens when the library loads and again before the page is created; the second
  // time ends here.
  if (registry.hasStoryboard(kMainScreenStoryboardName))
    return;
  platform::ui::StoryboardDescription description;
  description.initialScene = "MainNavigation";
  // The scenes are only factories, and no controller is built until one is instantiated. The
  // initial scene wraps the page in its navigation controller, the other gives the bare page.
  description.scenes["MainNavigation"] = [] {
    return std::static_pointer_cast<platform::ui::ViewController>(
        std::make_shared<VXMainPageNavigationController>(
            std::make_shared<VXMainPageViewController>()));
  };
  description.scenes["VXMainPageViewController"] = [] {
    return std::static_pointer_cast<platform::ui::ViewController>(
        std::make_shared<VXMainPageViewController>());
  };
  registry.registerStoryboard(kMainScreenStoryboardName, description);
}

std::shared_ptr<platform::ui::NavigationController>
VXMainPageViewController::createMainPageNavigationController() {
  registerStoryboard();
  auto storyboard = platform::ui::Storyboard::storyboardWithName(kMainScreenStoryboardName);
  return storyboard ? std::dynamic_pointer_cast<platform::ui::NavigationController>(
                          storyboard->instantiateInitialViewController())
                    : nullptr;
}

VXMainPageViewController::VXMainPageViewController() = default;

VXMainPageViewController::~VXMainPageViewController() {
  // Observers go first so that no notification reaches a half-destroyed page; then the delayed
  // showSessionSetup, registered under this pointer, is cancelled.
  observers_.clear();
  platform::RunLoop::main().cancelPerforms(this);
}

const std::shared_ptr<VXMainViewController>& VXMainPageViewController::mainViewController() {
  // Made on first use and not in the constructor, because sharedAs needs the page to be owned by a
  // shared pointer already. The back reference is set before the child is added.
  if (!mainViewController_) {
    mainViewController_ = VXMainViewController::create();
    mainViewController_->setPageViewController(sharedAs<VXMainPageViewController>());
    addChildViewController(mainViewController_);
    mainViewController_->didMoveToParentViewController(this);
  }
  return mainViewController_;
}

std::shared_ptr<platform::ui::ViewController>
VXMainPageViewController::sessionSetupViewController() {
  // The flag records the attempt, not its success: if the storyboard or the scene is missing, the
  // lookup is not repeated and the page goes on with a null setup page. Code that must not trigger
  // the lookup reads the member instead.
  if (!sessionSetupLookedUp_) {
    sessionSetupLookedUp_ = true;
    if (auto storyboard = platform::ui::Storyboard::storyboardWithName("SessionSetupStoryboard")) {
      sessionSetupViewController_ =
          storyboard->instantiateViewControllerWithIdentifier("VXSessionSetupViewController");
      if (sessionSetupViewController_) {
        if (auto setup = std::dynamic_pointer_cast<VXSessionSetupViewController>(
                sessionSetupViewController_))
          setup->setPageViewController(sharedAs<VXMainPageViewController>());
        addChildViewController(sessionSetupViewController_);
        sessionSetupViewController_->didMoveToParentViewController(this);
      }
    } else {
      VXActivityLogInfo("session setup page: not available");
    }
  }
  return sessionSetupViewController_;
}

const std::shared_ptr<VXMainPageBar>& VXMainPageViewController::bar() {
  if (!bar_)
    bar_ = std::make_shared<VXMainPageBar>(sharedAs<VXMainPageViewController>());
  return bar_;
}

const std::shared_ptr<VXMainPagePowerSong>& VXMainPageViewController::powerSong() {
  if (!powerSong_)
    powerSong_ = std::make_shared<VXMainPagePowerSong>(sharedAs<VXMainPageViewController>());
  return powerSong_;
}

const std::shared_ptr<VXMainPageCountdown>& VXMainPageViewController::countdown() {
  if (!countdown_) {
    std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
    // Runs once the overlay has faded in and the session has been told to start, so the button
    // shows the new state. The page owns the countdown, hence the weak capture.
    countdown_ = std::make_shared<VXMainPageCountdown>(weak, [weak] {
      if (auto self = weak.lock())
        self->startButtonViewController_->updateButtonState();
    });
  }
  return countdown_;
}

const std::shared_ptr<VXMainPagePrompts>& VXMainPageViewController::prompts() {
  if (!prompts_)
    prompts_ = std::make_shared<VXMainPagePrompts>(sharedAs<VXMainPageViewController>());
  return prompts_;
}

void VXMainPageViewController::hideHintBubbles() {
  // Reads the members, not the accessors, so that hiding bubbles does not create a page that was
  // never shown. The page's own prompts are hidden in either case.
  if (sessionSetupVisible_) {
    if (auto setup =
            std::dynamic_pointer_cast<VXSessionSetupViewController>(sessionSetupViewController_))
      setup->hideHintBubbles();
  } else if (mainViewController_) {
    mainViewController_->prompts()->hideHintBubbles();
  }
  prompts()->hideHintBubbles();
}

void VXMainPageViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // Ours go into the group before the main screen adds its own when its view loads.
  prompts()->setupRulez();
  sessionSetupVisible_ = false;
  // The pager has no scroll view yet, so this only sets the flag;
  // setupScrollViewWithStatusBarFrameChanged() applies it to scrolling below.
  setSessionSetupAccessible(true);
  shouldStartSessionAfterScrolling = false;
  shouldAskForNotifcationPermission = true;
  setupUI();
  view()->setBackgroundColor(activityColor(activitySheet()->bgColorMain(), Color::whiteColor()));
  // The scroll view must exist before the pages are laid out in it, and the main screen is made
  // during that layout, before the start button takes it as its delegate.
  pager_.install(view());
  bar()->setupBarButtonItems();
  setupScrollViewWithStatusBarFrameChanged(false);
  setupStartButtonViewController();
  registerNotifications();
}

void VXMainPageViewController::setupScrollViewWithStatusBarFrameChanged(bool changed) {
  auto setup = sessionSetupViewController();
  // `changed` becomes the pager's fullHeight: false leaves 64 points for the bars, true gives each
  // page the host's whole height.
  pager_.layoutPages(setup ? setup->view() : nullptr, mainViewController()->view(), changed);
  // On the first pass the delegate is set after the layout, so the jump to the main page does not
  // arrive as a scroll.
  pager_.scrollView()->setDelegate(std::static_pointer_cast<platform::ui::ScrollViewDelegate>(
      sharedAs<VXMainPageViewController>()));
  // Without a setup page there is nowhere to scroll to, whatever the flag says.
  pager_.scrollView()->setScrollEnabled(sessionSetupAccessible_ && setup);
}

void VXMainPageViewController::setupStartButtonViewController() {
  if (startButtonViewController_)
    return;
  auto button = VXStartButtonViewController::initWithDefaultText(activityLocalized("Start"));
  button->delegate = mainViewController();
  button->longPressStartEnabled = false;
  button->useOwnStartProcess = true;
  button->mainPageViewController = sharedAs<VXMainPageViewController>();
  startButtonViewController_ = button;
  addChildViewController(button);
  // Docked in the navigation controller's view, outside the scroll view, so the button stays put
  // while the pages move beneath it.
  startDock_.dock(button->view(), navigationController() ? navigationController()->view() : view());
  button->didMoveToParentViewController(this);
}

void VXMainPageViewController::setStartButtonVisible(bool visible, bool animated) {
  startDock_.setVisible(visible, animated);
}

void VXMainPageViewController::registerNotifications() {
  // Assigning a new set replaces the earlier one, and the handlers get the page as `self` without
  // holding it.
  observers_ = VXWeakObservers<VXMainPageViewController>(sharedAs<VXMainPageViewController>());
  observers_.on(kNotifySessionDidStart, [](auto& self, auto&) {
    self.prompts()->stopSessionSetupCling();
    self.prompts()->cancelSessionSetupIndicatorAnimation();
    // Locks the setup page for the session; the countdown overlay is let go and the scroll is
    // brought back in line with the visible page.
    self.setSessionSetupAccessible(false);
    self.countdown()->reset();
    self.checkScrollViewPositionAnimated(true);
    self.updateNavigationBar();
  });
  observers_.on(kNotifySessionDidPause, [](auto& self, const platform::Notification& n) {
    auto pause = notifications::userObject(n).asObjectOf<VXSessionPause>();
    // A notification without a pause object is treated as a pause by the user.
    self.bar()->startPauseAnimationForTrigger(pause ? pause->pauseTrigger()
                                                    : VXSessionPauseTriggerUser);
  });
  // Both resume notifications share this handler; locking the setup page again and stopping a
  // stopped pulse leave the page in the same state if both arrive.
  auto resumed = [](VXMainPageViewController& self, const platform::Notification&) {
    self.setSessionSetupAccessible(false);
    self.bar()->stopPauseAnimation();
    self.updateNavigationBar();
  };
  observers_.on(kNotifySessionDidResume, resumed);
  observers_.on(kNotifySessionDidResumeOld, resumed);
  auto ended = [](VXMainPageViewController& self, const platform::Notification&) {
    self.setSessionSetupAccessible(true);
    self.updateNavigationBar();
    self.bar()->stopPauseAnimation();
    if (auto music = VXMusicPlayerModule::sharedModule())
      music->cancelPowersong();
    // Set directly and not through allowDrawerSlidingUnlessSession(), so the drawer is freed even
    // if the module still reports an active session while it announces the end.
    VXActivityServices::setDrawerSlidingEnabled(true);
  };
  observers_.on(kNotifySessionDidStop, ended);
  observers_.on(kNotifySessionDidReset, ended);
  observers_.on(kNotifyVXUserModuleUserChanged,
                [](auto& self, auto&) { self.bar()->setupRightBarButtonItems(); });
  observers_.on(kNotifyVXUserModuleUserDataDidChange,
                [](auto& self, auto&) { self.bar()->setupRightBarButtonItems(); });
  observers_.on(kNotifyVXDrawerBeginsSliding, [](auto& self, auto&) { self.hideHintBubbles(); });
}

void VXMainPageViewController::startButtonTapped() {
  prompts()->cancelSessionSetupIndicatorAnimation();
  hideHintBubbles();
  // A tap counts for nothing while the setup page is on its way, while a session runs or while the
  // main screen is being configured; hints are cleared all the same.
  if (willShowSessionSetup || sessionRuns() || configureMainscreenMode_)
    return;
  const char* source = kStartSessionSourceTypeMainView;
  if (sessionSetupVisible_) {
    // From the setup page the session does not start here: the flag passed on makes
    // scrollViewDidEndScrollingAnimation() start it once the main page is reached.
    dismissSessionSetup(true);
    source = kStartSessionSourceTypeSessionSetup;
  } else if (checkIfBackgroundAppRefreshEnabled()) {
    startButtonViewController_->startSession();
  }
  // Posted for both routes, so from the setup page it goes out before the scroll has ended and the
  // session has begun.
  notifications::postNotificationName(kNotifyUserStartedSessionWithSource,
                                      platform::Value(std::string(source)));
}

bool VXMainPageViewController::checkIfBackgroundAppRefreshEnabled() {
  // Background refresh may only be denied on systems before version 8; this is a later one.
  return true;
}

void VXMainPageViewController::showCountdownViewController() {
  if (countdown()->overlay())
    return;
  // With its targets gone, the session setup button no longer reacts while the countdown is up.
  if (auto& button = bar()->sessionSetupButton())
    button->removeAllTargets();
  auto host = navigationController() ? navigationController()->view() : view();
  // The start button is docked in this same host view, which is what lets the countdown raise it
  // above the overlay.
  countdown()->show(host, startButtonViewController_->view().get());
}

void VXMainPageViewController::updateStartButton() {
  startButtonViewController_->updateButtonState();
}

void VXMainPageViewController::forceSessionStop() {
  startButtonViewController_->forceSessionStop();
}

void VXMainPageViewController::dismissSessionSetupIfVisible() {
  // Passing false means the scroll back ends without starting a session.
  if (sessionSetupVisible_)
    dismissSessionSetup(false);
}

void VXMainPageViewController::setConfigureMainscreenMode(bool mode) {
  configureMainscreenMode_ = mode;
  // Leaving the mode during a session does not unlock the setup page or the drawer; both calls
  // check for a running session themselves.
  setSessionSetupAccessible(!mode);
  startButtonViewController_->setConfigureMainscreenMode(mode);
  allowDrawerSlidingUnlessSession(!mode);
}

void VXMainPageViewController::setMapFullscreenMode(bool mode) {
  // More than a shortcut: the pager adds or takes 64 points of content height on each call, so
  // entering twice would take 1152 to 1216 and then to 1280.
  if (mode == mapFullscreenMode_)
    return;
  // Set before anything moves, because the scroll callbacks and the status bar query read it.
  // While it is true, scrollViewDidScroll() leaves the bar alone.
  mapFullscreenMode_ = mode;
  setSessionSetupAccessible(!mode);
  allowDrawerSlidingUnlessSession(!mode);
  auto nav = navigationController();
  if (nav)
    nav->setNavigationBarHidden(mode, mode);
  // The scroll view's insets follow the bar now, so the pager's moves are final.
  view()->layoutIfNeeded();
  pager_.enlargeMain(mode, mainViewController_ ? mainViewController_->view().get() : nullptr,
                     platform::ui::Application::shared().statusBarFrame().size.height);
  // The moves above fade the session setup button as a scroll would, and no scroll ends to bring
  // it back: the bar is rebuilt at full strength.
  if (!mode)
    updateNavigationBar();
  hideHintBubbles();
  // Makes the system ask again whose status bar style counts, now that the answer has changed.
  setNeedsStatusBarAppearanceUpdate();
}

platform::ui::ViewController* VXMainPageViewController::childViewControllerForStatusBarStyle()
    const {
  // Null lets the page's own style stand; the main screen decides only while the map is full
  // screen.
  return mapFullscreenMode_ ? mainViewController_.get() : nullptr;
}

void VXMainPageViewController::setSessionSetupAccessible(bool accessible) {
  // During a session a request to unlock keeps the present value. Say the start set it to false
  // and the user then closes the full-screen map: true comes in, is replaced by false, and the
  // setup page stays locked. Requests to lock always go through.
  if (accessible && sessionRuns())
    accessible = sessionSetupAccessible_;
  sessionSetupAccessible_ = accessible;
  if (auto& scroll = pager_.scrollView())
    scroll->setScrollEnabled(accessible && sessionSetupViewController_ != nullptr);
}

void VXMainPageViewController::setSessionSetupVisible(bool visible) {
  // A scroll that ends on the page it began on stops here, so the pages get no appearance calls
  // without a real change.
  if (visible == sessionSetupVisible_)
    return;
  sessionSetupVisible_ = visible;
  auto setup = sessionSetupViewController_;
  std::shared_ptr<platform::ui::ViewController> before =
      visible ? std::static_pointer_cast<platform::ui::ViewController>(mainViewController())
              : setup;
  std::shared_ptr<platform::ui::ViewController> after =
      visible ? setup
              : std::static_pointer_cast<platform::ui::ViewController>(mainViewController());
  // The leaving page gets its complete begin and end pair before the arriving one does. Either
  // check may meet null when the setup page could not be made.
  if (before) {
    before->beginAppearanceTransition(false, true);
    before->endAppearanceTransition();
  }
  if (after) {
    after->beginAppearanceTransition(true, true);
    after->endAppearanceTransition();
  }
  mainViewController()->sessionSetupVisibleChanged(visible);
}

void VXMainPageViewController::checkScrollViewPositionAnimated(bool animated) {
  // Not in full-screen map mode, where half the content height is no longer the main page's top:
  // with content 1216 the pager would scroll to 608, while the page begins at 576.
  if (!mapFullscreenMode_)
    pager_.scrollToPage(sessionSetupVisible_, animated);
}

void VXMainPageViewController::showSessionSetup() {
  prompts()->cancelSessionSetupIndicatorAnimation();
  auto setup = sessionSetupViewController();
  if (!setup)
    return;
  // Announced as the scroll starts, so the setup page can prepare before it comes into view;
  // sessionSetupVisible_ changes only when the scroll has ended.
  setup->beginAppearanceTransition(true, true);
  pager_.scrollView()->setContentOffset({0, 0}, true);
}

void VXMainPageViewController::dismissSessionSetup(bool startAfterScrolling) {
  if (auto setup = sessionSetupViewController_)
    setup->beginAppearanceTransition(false, true);
  // Written on each dismissal, so a plain one also clears a start left waiting from before.
  shouldStartSessionAfterScrolling = startAfterScrolling;
  auto& scroll = *pager_.scrollView();
  // Both pages are as high as the scroll view, so its height is also the main page's top, for
  // example 576 of 1152.
  scroll.setContentOffset({0, scroll.frame().size.height}, true);
}

void VXMainPageViewController::showSessionSetupWithTransitionType(std::uint64_t type) {
  // Other transition types leave the page as it is.
  if (type != 2)
    return;
  mainViewController()->setInTransition(true);
  // Blocks the start button during the delay and the scroll; scrollViewDidEndScrollingAnimation()
  // lifts it. If the setup page already shows, the flag is left alone.
  if (!sessionSetupVisible_)
    willShowSessionSetup = true;
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  platform::RunLoop::main().performAfterDelay(this, "showSessionSetup", 0.6, [weak] {
    if (auto self = weak.lock())
      self->showSessionSetup();
  });
}

void VXMainPageViewController::scrollViewWillBeginDragging(platform::ui::ScrollView&) {
  prompts()->cancelSessionSetupIndicatorAnimation();
  hideHintBubbles();
  // Only the main screen is told here; the page's own sessionSetupVisible_ keeps its value until
  // the scroll has settled.
  mainViewController()->sessionSetupVisibleChanged(false);
}

void VXMainPageViewController::scrollViewDidScroll(platform::ui::ScrollView&) {
  // The fade follows the user's finger. A scroll begun with the bar's button switches it off, and
  // the bar is rebuilt when that scroll ends.
  if (!navBarFadeEnabled || mapFullscreenMode_)
    return;
  if (auto p = pager_.setupFraction())
    bar()->fadeSessionSetupButton(*p);
}

void VXMainPageViewController::scrollViewDidEndDecelerating(platform::ui::ScrollView& s) {
  const double c = s.contentSize().height;
  // The end of a swipe. A quarter of the content is half a page: with content 1152 the limit is
  // 288, midway between the setup page at 0 and the main page at 576.
  setSessionSetupVisible(s.contentOffset().y < 0.25 * c);
  // Opening the page with the bar's button sets swipeNotValid, which holds back the event that
  // tells the rules the user knows the swipe.
  if (sessionSetupVisible_ && !swipeNotValid)
    VXRuleEngine::defaultEngine()->reportEvent(kSessionSetupSwipeEvent);
  if (sessionSetupVisible_)
    prompts()->stopSessionSetupCling();
  updateNavigationBar();
  startButtonViewController_->updateButtonState();
}

void VXMainPageViewController::scrollViewDidEndScrollingAnimation(platform::ui::ScrollView& s) {
  // The end of a scroll started by code, so the start button may react again.
  willShowSessionSetup = false;
  // Short of the main page's top, not of half the content: the full-screen map's move makes the
  // content taller, and ends on the main page.
  const double mainTop = mainViewController_ && mainViewController_->isViewLoaded()
                             ? mainViewController_->view()->frame().minY()
                             : 0.5 * s.contentSize().height;
  // With the map full screen, the offset 576 equals the main top and counts as the main page; half
  // of the 1216 high content, 608, would have made it the setup page.
  setSessionSetupVisible(s.contentOffset().y < mainTop);
  // Completes a start tapped on the setup page. The flag is cleared whatever the check says, so a
  // later scroll does not start another session.
  if (shouldStartSessionAfterScrolling) {
    if (checkIfBackgroundAppRefreshEnabled())
      startButtonViewController_->startSession();
    shouldStartSessionAfterScrolling = false;
  } else {
    startButtonViewController_->updateButtonState();
  }
  // Undoes the switch made for the button's scroll, so the next swipe fades the button again.
  navBarFadeEnabled = true;
  updateNavigationBar();
}

void VXMainPageViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto gps = VXGPSModule::sharedModule())
    gps->enableGPS();
  // Brings the scroll back to the page the state names before that page is told it will appear.
  checkScrollViewPositionAnimated(animated);
  startButtonViewController_->updateButtonState();
  startDock_.layout();
  auto shown = sessionSetupVisible_
                   ? sessionSetupViewController_
                   : std::static_pointer_cast<platform::ui::ViewController>(mainViewController());
  // Only begins the appearance of the visible child; viewDidAppear() ends it, so the two must pick
  // the same page.
  if (shown)
    shown->beginAppearanceTransition(true, animated);
}

void VXMainPageViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  initialyLoaded_ = true;
  if (shouldAskForNotifcationPermission) {
    // Push and user notifications need no registration on this desktop; the default local
    // notifications start with the first launch elsewhere.
    shouldAskForNotifcationPermission = false;
  }
  if (sessionSetupVisible_) {
    if (sessionSetupViewController_)
      sessionSetupViewController_->endAppearanceTransition();
  } else if (mainViewController()->inTransition()) {
    // The flag set for the switch to the setup page kept viewDidDisappear() from ending the main
    // screen's transition; it is cleared before the transition ends here.
    mainViewController()->setInTransition(false);
    mainViewController()->endAppearanceTransition();
  } else {
    mainViewController()->endAppearanceTransition();
  }
  // The start button had no begin call in viewWillAppear(), so it gets the whole pair here.
  startButtonViewController_->beginAppearanceTransition(true, animated);
  startButtonViewController_->endAppearanceTransition();
  setupDisableIdleTimer();
  if (!sessionSetupVisible_)
    prompts()->showSessionSetupIndicator();
}

void VXMainPageViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  hideHintBubbles();
  // A running session still needs positions while another screen covers the page, so GPS goes off
  // only outside one.
  if (!sessionRuns())
    if (auto gps = VXGPSModule::sharedModule())
      gps->disableGPS();
  // The setup page gets no begin call here; viewDidDisappear() sends it both halves together.
  if (!sessionSetupVisible_)
    mainViewController()->beginAppearanceTransition(false, animated);
}

void VXMainPageViewController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  checkScrollViewPositionAnimated(animated);
  if (sessionSetupVisible_) {
    if (sessionSetupViewController_) {
      sessionSetupViewController_->beginAppearanceTransition(false, animated);
      sessionSetupViewController_->endAppearanceTransition();
    }
  } else if (!mainViewController()->inTransition()) {
    mainViewController()->endAppearanceTransition();
  }
}

void VXMainPageViewController::setupDisableIdleTimer() {
  idleTimerKeeper_.start();
}

// The bar.

void VXMainPageViewController::updateNavigationBar() {
  bar()->setupBarButtonItems();
}

void VXMainPageViewController::setupUI() {
  navBarFadeEnabled = true;
  bar()->showTitle();
}

void VXMainPageViewController::sessionSetupBarButtonItemTapped() {
  hideHintBubbles();
  if (sessionRuns())
    return;
  // Set before the scroll starts, so that none of its steps fade the button; the end of the scroll
  // animation switches the fade on again.
  navBarFadeEnabled = false;
  if (sessionSetupVisible_) {
    dismissSessionSetup(false);
  } else {
    // Marks the scroll as caused by a tap, not by a swipe the rules should count.
    swipeNotValid = true;
    showSessionSetup();
  }
}

bool VXMainPageViewController::accessibilityPerformEscape() {
  // False tells the accessibility system that the gesture was not handled here, so it can be
  // offered further up.
  if (!sessionSetupVisible_ || sessionRuns())
    return false;
  sessionSetupBarButtonItemTapped();
  return true;
}

// The camera button: a photo for the running session.

void VXMainPageViewController::leftBarButtonItemTapped() {
  hideHintBubbles();
  // The same button opens the drawer outside a session and the camera during one; without a shell
  // the tap is only logged.
  if (!sessionRuns()) {
    if (auto shell = VXActivityServices::shell())
      shell->setDrawerOpen(true, true);
    else
      VXActivityLogInfo("drawer: not available");
    return;
  }
  // The page is the presenter, so the picker's answer arrives at the page and is passed on to
  // camera_ by the two methods below.
  camera_.takePhoto(sharedAs<VXMainPageViewController>());
}

void VXMainPageViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    platform::imagepicker::ImagePickerController& picker,
    const platform::Value& info) {
  camera_.imagePickerControllerDidFinishPickingMediaWithInfo(picker, info);
}

void VXMainPageViewController::imagePickerControllerDidCancel(
    platform::imagepicker::ImagePickerController& picker) {
  camera_.imagePickerControllerDidCancel(picker);
}

namespace {

// The storyboard and nibs are known as soon as the library is loaded, so the root controller
// finds the Activity page by its storyboard's name.
const bool kActivityScreensRegistered = [] {
  // Runs as part of initialising the constant; the returned value only gives the initialiser
  // something to store.
  VXMainPageViewController::registerStoryboard();
  VXMainViewController::registerNib();
  VXStartButtonViewController::registerNib();
  VXSessionCountdownViewController::registerNib();
  return true;
}();

}  // namespace
