#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/imagepicker/image_picker_controller.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"
#include "src/framework/common/vx_idle_timer_keeper.h"
#include "src/framework/common/vx_weak_observers.h"
#include "src/screens/activity/vx_main_page_camera.h"
#include "src/screens/activity/vx_main_page_pager.h"
#include "src/screens/activity/vx_main_page_prompts.h"
#include "src/screens/activity/vx_start_button_dock.h"

class VXMainViewController;
class VXStartButtonViewController;
class VXMainPageCountdown;
class VXMainPageBar;
class VXMainPagePowerSong;

// The storyboard whose initial scene is the Activity section's navigation controller.
inline constexpr const char* kMainScreenStoryboardName = "MainScreen";

// The Activity section's root page: the session setup page above the main screen (laid out by
// its pager), the start control docked at the bottom over both, and the countdown overlay during
// a countdown. It routes a start, follows the session, forwards the appearance calls to the page
// shown and keeps the screen from locking; the bar, the power song, the camera and the first-use
// prompts are its collaborators.
class VXMainPageViewController : public platform::ui::ViewController,
                                 public platform::ui::ScrollViewDelegate,
                                 public platform::ui::AlertViewDelegate,
                                 public platform::imagepicker::ImagePickerControllerDelegate {
 public:
  static void registerStoryboard();
  static std::shared_ptr<platform::ui::NavigationController> createMainPageNavigationController();

  VXMainPageViewController();
  ~VXMainPageViewController() override;
  std::string className() const override { return "VXMainPageViewController"; }
  bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  // The enlarged map's look reaches the status bar through the main screen.
  platform::ui::ViewController* childViewControllerForStatusBarStyle() const override;

  const std::shared_ptr<VXMainViewController>& mainViewController();
  // The upper page; nullptr until the session setup screens are registered.
  std::shared_ptr<platform::ui::ViewController> sessionSetupViewController();
  const std::shared_ptr<VXStartButtonViewController>& startButtonViewController() const {
    return startButtonViewController_;
  }
  // The countdown overlay, made on first use.
  const std::shared_ptr<VXMainPageCountdown>& countdown();

  void showSessionSetupWithTransitionType(std::uint64_t type);
  void setInitialyLoaded(bool loaded) { initialyLoaded_ = loaded; }
  void startButtonTapped();
  void showCountdownViewController();
  void setStartButtonVisible(bool visible, bool animated);
  const VXStartButtonDock& startDock() const { return startDock_; }
  void updateStartButton();
  void forceSessionStop();
  void dismissSessionSetupIfVisible();
  void setConfigureMainscreenMode(bool mode);
  bool configureMainscreenMode() const { return configureMainscreenMode_; }
  void setMapFullscreenMode(bool mode);
  bool mapFullscreenMode() const { return mapFullscreenMode_; }
  void setSessionSetupAccessible(bool accessible);
  bool sessionSetupAccessible() const { return sessionSetupAccessible_; }
  bool sessionSetupVisible() const { return sessionSetupVisible_; }
  void setSessionSetupVisible(bool visible);
  bool isDrawerEnabled() const { return true; }
  void checkScrollViewPositionAnimated(bool animated);
  void showSessionSetup();
  void dismissSessionSetup(bool startAfterScrolling);

  // Scrolling.
  void scrollViewWillBeginDragging(platform::ui::ScrollView& s) override;
  void scrollViewDidScroll(platform::ui::ScrollView& s) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& s) override;
  void scrollViewDidEndScrollingAnimation(platform::ui::ScrollView& s) override;

  // The bar.
  // The bar, made on first use.
  const std::shared_ptr<VXMainPageBar>& bar();
  void setupUI();
  void updateNavigationBar();
  void leftBarButtonItemTapped();
  void sessionSetupBarButtonItemTapped();
  // Escape on the session setup goes back up to the main page, as the bar's arrow does.
  bool accessibilityPerformEscape() override;
  // The power-song button and its ring during a session, made on first use.
  const std::shared_ptr<VXMainPagePowerSong>& powerSong();
  // The camera's answer, passed on to it.
  void imagePickerControllerDidFinishPickingMediaWithInfo(
      platform::imagepicker::ImagePickerController& picker,
      const platform::Value& info) override;
  void imagePickerControllerDidCancel(
      platform::imagepicker::ImagePickerController& picker) override;
  const VXMainPageCamera& camera() const { return camera_; }

  // First-use prompts, made on first use; hiding the bubbles reaches the page shown too.
  const std::shared_ptr<VXMainPagePrompts>& prompts();
  void hideHintBubbles();

  const VXMainPagePager& pager() const { return pager_; }
  bool navBarFadeEnabled = true;
  bool shouldStartSessionAfterScrolling = false;
  bool willShowSessionSetup = false;
  bool swipeNotValid = false;
  bool shouldAskForNotifcationPermission = true;

 private:
  void setupScrollViewWithStatusBarFrameChanged(bool changed);
  void setupStartButtonViewController();
  void registerNotifications();
  void setupDisableIdleTimer();
  bool checkIfBackgroundAppRefreshEnabled();

  std::shared_ptr<VXMainPagePrompts> prompts_;
  std::shared_ptr<VXMainPageBar> bar_;

  bool sessionSetupVisible_ = false;
  bool sessionSetupAccessible_ = true;
  bool configureMainscreenMode_ = false;
  bool mapFullscreenMode_ = false;
  bool initialyLoaded_ = false;
  std::shared_ptr<VXMainViewController> mainViewController_;
  std::shared_ptr<platform::ui::ViewController> sessionSetupViewController_;
  bool sessionSetupLookedUp_ = false;
  std::shared_ptr<VXStartButtonViewController> startButtonViewController_;
  VXStartButtonDock startDock_;
  VXMainPagePager pager_;
  std::shared_ptr<VXMainPageCountdown> countdown_;
  VXIdleTimerKeeper idleTimerKeeper_;
  VXWeakObservers<VXMainPageViewController> observers_;
  std::shared_ptr<VXMainPagePowerSong> powerSong_;
  VXMainPageCamera camera_;
};
