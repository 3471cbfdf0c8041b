#include "src/screens/activity/vx_main_page_view_controller.h"

#include <cmath>

#include "platform/graphics/image.h"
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
#include "src/screens/activity/vx_main_view_controller.h"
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

constexpr double kStartButtonHeight = 50.0;
constexpr double kNavigationBarsHeight = 64.0;
// The paused bar's pulse: a colour step this often, first this long after the pause label shows.
constexpr double kPausePulseSeconds = 1.2;
constexpr double kPausePulseFirstStepSeconds = 0.2;

// The Activity section's navigation controller: its bars keep the app's light status bar, except
// while the page shows the map full screen, when the map decides.
class VXMainPageNavigationController : public platform::ui::NavigationController {
 public:
  using NavigationController::NavigationController;
  platform::ui::ViewController* childViewControllerForStatusBarStyle() const override {
    auto page = std::dynamic_pointer_cast<VXMainPageViewController>(topViewController());
    if (page && page->mapFullscreenMode())
      return page.get();
    return NavigationController::childViewControllerForStatusBarStyle();
  }
};

}  // namespace

void VXMainPageViewController::registerStoryboard() {
  VXSessionSetupViewController::registerStoryboard();
  auto& registry = platform::ui::NibRegistry::shared();
  if (registry.hasStoryboard(kMainScreenStoryboardName))
    return;
  platform::ui::StoryboardDescription description;
  description.initialScene = "MainNavigation";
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
  observers_.clear();
  if (disableIdleTimer_)
    disableIdleTimer_->invalidate();
  if (pauseTimer_)
    pauseTimer_->invalidate();
  if (powersongTimer_)
    powersongTimer_->invalidate();
  platform::RunLoop::main().cancelPerforms(this);
}

const std::shared_ptr<VXMainViewController>& VXMainPageViewController::mainViewController() {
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

void VXMainPageViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // Ours go into the group before the main screen adds its own when its view loads.
  setupRulez();
  sessionSetupIndicatorView = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 24, 24));
  sessionSetupIndicatorView->setImage(imageNamed(
      "ic_arrow_down", activityColor(activitySheet()->colorBlack()).withAlphaComponent(0.3)));
  sessionSetupVisible_ = false;
  setSessionSetupAccessible(true);
  shouldStartSessionAfterScrolling = false;
  shouldAskForNotifcationPermission = true;
  navigationBarTitleImageView = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 120, 24));
  navigationBarTitleImageView->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  // Our logo is a white letter on its own square: tinted wholly white it would be a blank tile.
  navigationBarTitleImageView->setImage(platform::graphics::Image::imageNamed("ic_kestravon"));
  setupUI();
  view()->setBackgroundColor(activityColor(activitySheet()->bgColorMain(), Color::whiteColor()));
  scrollView = std::make_shared<platform::ui::ScrollView>(view()->bounds());
  view()->addSubview(scrollView);
  setupBarButtonItems();
  setupScrollViewWithStatusBarFrameChanged(false);
  setupStartButtonViewController();
  registerNotifications();
}

void VXMainPageViewController::setupScrollViewWithStatusBarFrameChanged(bool changed) {
  const double w = view()->bounds().size.width;
  const double h = view()->bounds().size.height;
  // Under the 64 points of status and navigation bars at first.
  const double s = changed ? h : h - kNavigationBarsHeight;
  scrollView->setFrame(Rect(0, scrollViewTopConstraint, w, s));
  auto setup = sessionSetupViewController();
  auto& main = mainViewController();
  if (setup)
    setup->view()->setFrame(Rect(0, 0, w, s));
  main->view()->setFrame(Rect(0, s, w, s));
  scrollView->setContentSize({w, 2 * s});
  scrollView->setContentOffset({0, s});
  scrollView->setShowsVerticalScrollIndicator(false);
  scrollView->setShowsHorizontalScrollIndicator(false);
  scrollView->setPagingEnabled(true);
  scrollView->setBounces(true);
  scrollView->setAlwaysBounceVertical(true);
  scrollView->setAlwaysBounceHorizontal(false);
  if (setup && !setup->view()->superview())
    scrollView->addSubview(setup->view());
  if (!main->view()->superview())
    scrollView->addSubview(main->view());
  scrollView->setDelegate(std::static_pointer_cast<platform::ui::ScrollViewDelegate>(
      sharedAs<VXMainPageViewController>()));
  scrollView->setScrollEnabled(sessionSetupAccessible_ && setup);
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
  auto host = navigationController() ? navigationController()->view() : view();
  host->addSubview(button->view());
  button->didMoveToParentViewController(this);
  layoutStartButton();
}

void VXMainPageViewController::layoutStartButton() {
  if (!startButtonViewController_)
    return;
  auto host = navigationController() ? navigationController()->view() : view();
  const Rect b = host->bounds();
  const Rect frame(0, b.size.height - kStartButtonHeight - bottomConstraint, b.size.width,
                   kStartButtonHeight);
  if (startButtonViewController_->view()->frame() != frame)
    startButtonViewController_->view()->setFrame(frame);
}

void VXMainPageViewController::setStartButtonVisible(bool visible, bool animated) {
  const double constant = visible ? 0 : -kStartButtonHeight;
  if (bottomConstraint == constant)
    return;
  bottomConstraint = constant;
  if (animated) {
    std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
    View::animateWithDuration(0.35, [weak] {
      if (auto self = weak.lock())
        self->layoutStartButton();
    });
  } else {
    layoutStartButton();
  }
}

void VXMainPageViewController::registerNotifications() {
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  auto& center = platform::NotificationCenter::defaultCenter();
  auto on = [&](const char* name,
                std::function<void(VXMainPageViewController&, const platform::Notification&)> f) {
    observers_.push_back(
        center.addObserver(name, nullptr, [weak, f](const platform::Notification& n) {
          if (auto self = weak.lock())
            f(*self, n);
        }));
  };
  on(kNotifySessionDidStart, [](auto& self, auto&) {
    self.stopSessionSetupCling();
    self.cancelSessionSetupIndicatorAnimation();
    self.setSessionSetupAccessible(false);
    self.countdownViewController_.reset();
    self.checkScrollViewPositionAnimated(true);
    self.updateNavigationBar();
  });
  on(kNotifySessionDidPause, [](auto& self, const platform::Notification& n) {
    auto pause = notifications::userObject(n).asObjectOf<VXSessionPause>();
    self.startPauseAnimationForTrigger(pause ? pause->pauseTrigger() : VXSessionPauseTriggerUser);
  });
  auto resumed = [](VXMainPageViewController& self, const platform::Notification&) {
    self.setSessionSetupAccessible(false);
    self.stopPauseAnimation();
    self.updateNavigationBar();
  };
  on(kNotifySessionDidResume, resumed);
  on(kNotifySessionDidResumeOld, resumed);
  auto ended = [](VXMainPageViewController& self, const platform::Notification&) {
    self.setSessionSetupAccessible(true);
    self.updateNavigationBar();
    self.stopPauseAnimation();
    if (auto music = VXMusicPlayerModule::sharedModule())
      music->cancelPowersong();
    VXActivityServices::setDrawerSlidingEnabled(true);
  };
  on(kNotifySessionDidStop, ended);
  on(kNotifySessionDidReset, ended);
  on(kNotifyVXUserModuleUserChanged, [](auto& self, auto&) { self.setupRightBarButtonItems(); });
  on(kNotifyVXUserModuleUserDataDidChange,
     [](auto& self, auto&) { self.setupRightBarButtonItems(); });
  on(kNotifyVXDrawerBeginsSliding, [](auto& self, auto&) { self.hideHintBubbles(); });
}

void VXMainPageViewController::startButtonTapped() {
  cancelSessionSetupIndicatorAnimation();
  hideHintBubbles();
  auto module = VXSessionModule::sharedModule();
  if (willShowSessionSetup || (module && module->sessionIsActive()) || configureMainscreenMode_)
    return;
  const char* source = kStartSessionSourceTypeMainView;
  if (sessionSetupVisible_) {
    dismissSessionSetup(true);
    source = kStartSessionSourceTypeSessionSetup;
  } else if (checkIfBackgroundAppRefreshEnabled()) {
    startButtonViewController_->startSession();
  }
  notifications::postNotificationName(kNotifyUserStartedSessionWithSource,
                                      platform::Value(std::string(source)));
}

bool VXMainPageViewController::checkIfBackgroundAppRefreshEnabled() {
  // Background refresh may only be denied on systems before version 8; this is a later one.
  return true;
}

void VXMainPageViewController::showCountdownViewController() {
  if (countdownViewController_)
    return;
  if (sessionSetupButton_)
    sessionSetupButton_->removeAllTargets();
  auto handler = VXSessionStartHandler::sharedInstance();
  auto overlay = VXSessionCountdownViewController::initWithCountdownDuration(
      handler->startParameters()->countdownDuration());
  countdownViewController_ = overlay;
  overlay->view()->setAlpha(0);
  overlay->setTapHintShown(false);
  auto window = view()->window();
  if (window)
    overlay->backgroundImageView->setImage(
        window->snapshotImage(platform::ui::Screen::mainScreen().scale()));
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  overlay->view()->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
      [weak](platform::ui::GestureRecognizer&) {
        if (auto self = weak.lock())
          self->countdownAbortTapped();
      }));
  auto host = navigationController() ? navigationController()->view() : view();
  addChildViewController(overlay);
  overlay->view()->setFrame(host->bounds());
  overlay->view()->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                       platform::ui::kAutoresizingFlexibleHeight);
  host->addSubview(overlay->view());
  overlay->didMoveToParentViewController(this);
  host->bringSubviewToFront(startButtonViewController_->view().get());
  std::shared_ptr<View> overlayView = overlay->view();
  View::animateWithDuration(
      0.8, [overlayView] { overlayView->setAlpha(1); },
      [weak](bool) {
        auto self = weak.lock();
        if (!self)
          return;
        VXSessionStartHandler::sharedInstance()->startSession();
        self->startButtonViewController_->updateButtonState();
        if (self->countdownViewController_)
          self->countdownViewController_->setTapHintShown(true);
      });
}

void VXMainPageViewController::countdownAbortTapped() {
  if (auto module = VXSessionModule::sharedModule())
    module->cancelCountdownState();
  if (countdownViewController_)
    countdownViewController_->abortCountdown();
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  platform::RunLoop::main().performAfterDelay(this, "resetCountdown", 0.4, [weak] {
    if (auto self = weak.lock())
      self->resetCountdownViewController();
  });
  VXSessionStartHandler::sharedInstance()->forceStartSession();
}

void VXMainPageViewController::resetCountdownViewController() {
  countdownViewController_.reset();
}

void VXMainPageViewController::updateStartButton() {
  startButtonViewController_->updateButtonState();
}

void VXMainPageViewController::forceSessionStop() {
  startButtonViewController_->forceSessionStop();
}

void VXMainPageViewController::dismissSessionSetupIfVisible() {
  if (sessionSetupVisible_)
    dismissSessionSetup(false);
}

void VXMainPageViewController::setConfigureMainscreenMode(bool mode) {
  configureMainscreenMode_ = mode;
  setSessionSetupAccessible(!mode);
  startButtonViewController_->setConfigureMainscreenMode(mode);
  auto module = VXSessionModule::sharedModule();
  VXActivityServices::setDrawerSlidingEnabled(module && module->sessionIsActive() ? false : !mode);
}

void VXMainPageViewController::setMapFullscreenMode(bool mode) {
  if (mode == mapFullscreenMode_)
    return;
  mapFullscreenMode_ = mode;
  setSessionSetupAccessible(!mode);
  auto module = VXSessionModule::sharedModule();
  VXActivityServices::setDrawerSlidingEnabled(module && module->sessionIsActive() ? false : !mode);
  auto nav = navigationController();
  if (nav && !mode)
    nav->setNavigationBarHidden(false, false);
  scrollViewTopConstraint = mode ? -20 : 0;
  if (nav && mode)
    nav->setNavigationBarHidden(true, true);
  // The scroll view's insets follow the bar now, so the offset below is final.
  view()->layoutIfNeeded();
  if (scrollView && mainViewController_) {
    // The main page stays where it was in the content; the scroll view's top follows the status
    // bar's bottom edge (the bar gone, 20 points down the page) plus the constant, so the enlarged
    // map runs up under the status bar and down to the window's bottom.
    const double w = view()->bounds().size.width;
    const double s = mainViewController_->view()->frame().minY();
    const double guide =
        mode ? platform::ui::Application::shared().statusBarFrame().size.height : 0;
    const double top = guide + scrollViewTopConstraint;
    const double h = mode ? view()->bounds().size.height - top : s;
    scrollView->setFrame(Rect(0, top, w, h));
    mainViewController_->view()->setFrame(Rect(0, s, w, h));
    auto size = scrollView->contentSize();
    size.height += mode ? kNavigationBarsHeight : -kNavigationBarsHeight;
    scrollView->setContentSize(size);
    scrollView->setContentOffset({0, s}, mode);
  }
  // The moves above fade the session setup button as a scroll would, and no scroll ends to bring
  // it back: the bar is rebuilt at full strength.
  if (!mode)
    updateNavigationBar();
  hideHintBubbles();
  setNeedsStatusBarAppearanceUpdate();
}

platform::ui::ViewController* VXMainPageViewController::childViewControllerForStatusBarStyle()
    const {
  return mapFullscreenMode_ ? mainViewController_.get() : nullptr;
}

void VXMainPageViewController::setSessionSetupAccessible(bool accessible) {
  auto module = VXSessionModule::sharedModule();
  if (accessible && module && module->sessionIsActive())
    accessible = sessionSetupAccessible_;
  sessionSetupAccessible_ = accessible;
  if (scrollView)
    scrollView->setScrollEnabled(accessible && sessionSetupViewController_ != nullptr);
}

void VXMainPageViewController::setSessionSetupVisible(bool visible) {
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
  if (mapFullscreenMode_ || !scrollView)
    return;
  const double c = scrollView->contentSize().height;
  const double y = sessionSetupVisible_ ? 0 : c / 2;
  if (scrollView->contentOffset().y != y)
    scrollView->setContentOffset({0, y}, animated);
}

void VXMainPageViewController::showSessionSetup() {
  cancelSessionSetupIndicatorAnimation();
  auto setup = sessionSetupViewController();
  if (!setup)
    return;
  setup->beginAppearanceTransition(true, true);
  scrollView->setContentOffset({0, 0}, true);
}

void VXMainPageViewController::dismissSessionSetup(bool startAfterScrolling) {
  if (auto setup = sessionSetupViewController_)
    setup->beginAppearanceTransition(false, true);
  shouldStartSessionAfterScrolling = startAfterScrolling;
  scrollView->setContentOffset({0, scrollView->frame().size.height}, true);
}

void VXMainPageViewController::showSessionSetupWithTransitionType(std::uint64_t type) {
  if (type != 2)
    return;
  mainViewController()->setInTransition(true);
  if (!sessionSetupVisible_)
    willShowSessionSetup = true;
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  platform::RunLoop::main().performAfterDelay(this, "showSessionSetup", 0.6, [weak] {
    if (auto self = weak.lock())
      self->showSessionSetup();
  });
}

void VXMainPageViewController::scrollViewWillBeginDragging(platform::ui::ScrollView&) {
  cancelSessionSetupIndicatorAnimation();
  hideHintBubbles();
  mainViewController()->sessionSetupVisibleChanged(false);
}

void VXMainPageViewController::scrollViewDidScroll(platform::ui::ScrollView& s) {
  if (!navBarFadeEnabled || mapFullscreenMode_)
    return;
  const double c = s.contentSize().height;
  if (c <= 0)
    return;
  fadeSessionSetupButton((s.contentOffset().y - c / 2) / (c / 2));
}

void VXMainPageViewController::scrollViewDidEndDecelerating(platform::ui::ScrollView& s) {
  const double c = s.contentSize().height;
  setSessionSetupVisible(s.contentOffset().y < 0.25 * c);
  if (sessionSetupVisible_ && !swipeNotValid)
    VXRuleEngine::defaultEngine()->reportEvent(kSessionSetupSwipeEvent);
  if (sessionSetupVisible_)
    stopSessionSetupCling();
  updateNavigationBar();
  startButtonViewController_->updateButtonState();
}

void VXMainPageViewController::scrollViewDidEndScrollingAnimation(platform::ui::ScrollView& s) {
  willShowSessionSetup = false;
  // Short of the main page's top, not of half the content: the full-screen map's move makes the
  // content taller, and ends on the main page.
  const double mainTop = mainViewController_ && mainViewController_->isViewLoaded()
                             ? mainViewController_->view()->frame().minY()
                             : 0.5 * s.contentSize().height;
  setSessionSetupVisible(s.contentOffset().y < mainTop);
  if (shouldStartSessionAfterScrolling) {
    if (checkIfBackgroundAppRefreshEnabled())
      startButtonViewController_->startSession();
    shouldStartSessionAfterScrolling = false;
  } else {
    startButtonViewController_->updateButtonState();
  }
  navBarFadeEnabled = true;
  updateNavigationBar();
}

void VXMainPageViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto gps = VXGPSModule::sharedModule())
    gps->enableGPS();
  checkScrollViewPositionAnimated(animated);
  startButtonViewController_->updateButtonState();
  layoutStartButton();
  auto shown = sessionSetupVisible_
                   ? sessionSetupViewController_
                   : std::static_pointer_cast<platform::ui::ViewController>(mainViewController());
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
    mainViewController()->setInTransition(false);
    mainViewController()->endAppearanceTransition();
  } else {
    mainViewController()->endAppearanceTransition();
  }
  startButtonViewController_->beginAppearanceTransition(true, animated);
  startButtonViewController_->endAppearanceTransition();
  setupDisableIdleTimer();
  if (!sessionSetupVisible_)
    showSessionSetupIndicator();
}

void VXMainPageViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  hideHintBubbles();
  auto module = VXSessionModule::sharedModule();
  if (!module || !module->sessionIsActive())
    if (auto gps = VXGPSModule::sharedModule())
      gps->disableGPS();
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
  if (disableIdleTimer_)
    disableIdleTimer_->invalidate();
  disableIdleTimer_ = platform::RunLoop::main().scheduleTimer(45.0, true, [](platform::Timer&) {
    auto& app = platform::ui::Application::shared();
    app.setIdleTimerDisabled(false);
    app.setIdleTimerDisabled(true);
  });
}

// The bar.

platform::ui::NavigationBar* VXMainPageViewController::navigationBar() const {
  auto* nav = navigationController();
  return nav ? nav->navigationBar().get() : nullptr;
}

void VXMainPageViewController::refreshBar() {
  if (auto* bar = navigationBar()) {
    bar->setNeedsLayout();
    bar->setNeedsDisplay();
  }
}

std::shared_ptr<const platform::graphics::Image> VXMainPageViewController::barIcon(
    const std::string& name) const {
  auto sheet = activitySheet();
  auto image = imageNamed(name, activityColor(sheet->colorWhite()));
  const auto size = sheet->navBarIconSize().value_or(platform::graphics::Size(21, 21));
  return image ? resizedImageWithSize(*image, size) : nullptr;
}

std::shared_ptr<const platform::graphics::Image> VXMainPageViewController::sportTypeIcon() const {
  auto sheet = activitySheet();
  auto image = activitySportTypeImage(VXSettings::settings()->get(settings::currentSportType),
                                      activityColor(sheet->colorWhite()));
  const auto size = sheet->navBarIconSize().value_or(platform::graphics::Size(21, 21));
  return image ? resizedImageWithSize(*image, size) : nullptr;
}

void VXMainPageViewController::setupUI() {
  navBarFadeEnabled = true;
  navigationItem()->titleView = navigationBarTitleImageView;
  refreshBar();
}

void VXMainPageViewController::setupBarButtonItems() {
  auto module = VXSessionModule::sharedModule();
  const bool active = module && module->sessionIsActive();
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  leftBarButtonItem_ = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain, [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->leftBarButtonItemTapped();
      });
  leftBarButtonItem_->image = barIcon(active ? "ic_camera" : "ic_drawer");
  leftBarButtonItem_->accessibilityLabel = VXAccessibilityText(active ? "Camera" : "Menu");
  navigationItem()->setLeftBarButtonItem(leftBarButtonItem_);
  setupRightBarButtonItems();
}

void VXMainPageViewController::setupRightBarButtonItems() {
  navigationItem()->rightBarButtonItems.clear();
  auto module = VXSessionModule::sharedModule();
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  if (module && module->sessionIsActive()) {
    setupPowersongBarButtonItem();
    if (powersongBarButtonItem)
      navigationItem()->rightBarButtonItems = {powersongBarButtonItem};
    refreshBar();
    return;
  }
  auto image = sessionSetupVisible_ ? barIcon("ic_arrow_up") : sportTypeIcon();
  if (!sessionSetupButton_) {
    const auto size = image ? image->size() : platform::graphics::Size(21, 21);
    sessionSetupButton_ =
        std::make_shared<platform::ui::Button>(Rect(0, 0, size.width, size.height));
    sessionSetupBarButtonItem = platform::ui::BarButtonItem::withCustomView(sessionSetupButton_);
    sessionSetupButton_->setAccessibilityLabel(VXAccessibilityText("Session Setup"));
  }
  sessionSetupButton_->setImage(image, platform::ui::kControlStateNormal);
  sessionSetupButton_->removeAllTargets();
  sessionSetupButton_->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->sessionSetupBarButtonItemTapped();
      },
      platform::ui::kControlEventTouchUpInside);
  // Back to full strength on the rebuild at the end of a scroll.
  sessionSetupButton_->setAlpha(1);
  navigationItem()->rightBarButtonItems = {sessionSetupBarButtonItem};
  refreshBar();
}

void VXMainPageViewController::fadeSessionSetupButton(double p) {
  if (!sessionSetupButton_)
    return;
  if (!sessionSetupVisible_ && p < 0)
    sessionSetupButton_->setImage(barIcon("ic_arrow_up"), platform::ui::kControlStateNormal);
  else if (sessionSetupVisible_ && p > 0)
    sessionSetupButton_->setImage(sportTypeIcon(), platform::ui::kControlStateNormal);
  sessionSetupButton_->setAlpha(std::fabs(static_cast<float>(p)));
}

void VXMainPageViewController::sessionSetupBarButtonItemTapped() {
  hideHintBubbles();
  auto module = VXSessionModule::sharedModule();
  if (module && module->sessionIsActive())
    return;
  navBarFadeEnabled = false;
  if (sessionSetupVisible_) {
    dismissSessionSetup(false);
  } else {
    swipeNotValid = true;
    showSessionSetup();
  }
}

bool VXMainPageViewController::accessibilityPerformEscape() {
  auto module = VXSessionModule::sharedModule();
  if (!sessionSetupVisible_ || (module && module->sessionIsActive()))
    return false;
  sessionSetupBarButtonItemTapped();
  return true;
}

void VXMainPageViewController::startPauseAnimationForTrigger(std::uint64_t trigger) {
  auto* bar = navigationBar();
  const double barHeight = bar ? bar->bounds().size.height : 44;
  pauseLabel_ = std::make_shared<platform::ui::Label>(Rect(0, 0, 70, barHeight));
  auto sheet = activitySheet();
  if (auto big = sheet->bigButton(); big && *big)
    pauseLabel_->setFont((*big)->titleLabel()->font());
  pauseLabel_->setTextColor(activityColor(sheet->fontColorWhite(), Color::whiteColor()));
  pauseLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
  pauseLabel_->setText(activityLocalized(trigger == VXSessionPauseTriggerSpeedSensor ||
                                                 trigger == VXSessionPauseTriggerAutoPause
                                             ? "Auto Pause"
                                             : "Pause"));
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  crossFadeTitleView(pauseLabel_, 0, [weak] {
    if (auto self = weak.lock())
      self->schedulePauseColorStep(kPausePulseFirstStepSeconds);
  });
}

void VXMainPageViewController::schedulePauseColorStep(double delay) {
  if (pauseTimer_)
    pauseTimer_->invalidate();
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  pauseTimer_ = platform::RunLoop::main().scheduleTimer(delay, false, [weak](platform::Timer&) {
    if (auto self = weak.lock())
      self->changeNavigationBarColor();
  });
}

void VXMainPageViewController::crossFadeTitleView(std::shared_ptr<View> next,
                                                  double delay,
                                                  std::function<void()> shown) {
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  auto title = navigationItem()->titleView;
  View::animateWithDuration(
      0.5, delay, platform::ui::kAnimationOptionAllowUserInteraction,
      [title] {
        if (title)
          title->setAlpha(0);
      },
      [weak, next, shown](bool) {
        auto self = weak.lock();
        if (!self)
          return;
        self->navigationItem()->titleView = next;
        next->setAlpha(0);
        self->refreshBar();
        View::animateWithDuration(
            0.5, [next] { next->setAlpha(1); },
            [weak, shown](bool) {
              if (weak.lock() && shown)
                shown();
            });
      });
}

// One step of the pulse: the bar takes the other blue at once and keeps it until the next step,
// a pulse later. Between steps nothing moves, so the paused page rests and draws one frame a
// step (an animated change would keep it drawing without a pause between the steps).
void VXMainPageViewController::changeNavigationBarColor() {
  if (!pauseTimer_)
    return;
  auto module = VXSessionModule::sharedModule();
  if (!module || !module->sessionIsPaused()) {
    stopPauseAnimation();
    return;
  }
  auto app = activityAppSheet();
  const Color light = activityColor(app ? app->pauseAnimationLightColor() : std::nullopt,
                                    Color::rgba(0, 82 / 255.0, 153 / 255.0));
  const Color dark = activityColor(app ? app->pauseAnimationDarkColor() : std::nullopt,
                                   Color::rgba(0, 110 / 255.0, 205 / 255.0));
  if (auto* bar = navigationBar())
    bar->setBarTintColor(navBarColorLight_ ? light : dark);
  navBarColorLight_ = !navBarColorLight_;
  schedulePauseColorStep(kPausePulseSeconds);
}

void VXMainPageViewController::stopPauseAnimation() {
  if (pauseTimer_)
    pauseTimer_->invalidate();
  pauseTimer_.reset();
  if (navigationItem()->titleView == navigationBarTitleImageView)
    return;
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  crossFadeTitleView(navigationBarTitleImageView, 0.2, [weak] {
    auto self = weak.lock();
    if (!self)
      return;
    auto* bar = self->navigationBar();
    const Color tint = activityColor(activitySheet()->tintColor());
    View::animateWithDuration(
        1.2,
        [bar, tint] {
          if (bar)
            bar->setBarTintColor(tint);
        },
        [weak](bool) {
          if (auto s = weak.lock())
            if (auto* b = s->navigationBar())
              b->layer()->removeAllAnimations();
        });
  });
}

namespace {

// The storyboard and nibs are known as soon as the library is loaded, so the root controller
// finds the Activity page by its storyboard's name.
const bool kActivityScreensRegistered = [] {
  VXMainPageViewController::registerStoryboard();
  VXMainViewController::registerNib();
  VXStartButtonViewController::registerNib();
  VXSessionCountdownViewController::registerNib();
  return true;
}();

}  // namespace
