#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "src/framework/common/vx_weak_observers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/activity/vx_main_view_layout.h"
#include "src/screens/activity/vx_main_view_map.h"
#include "src/screens/activity/vx_main_view_tabs.h"
#include "src/screens/activity/vx_session_stats_controller.h"
#include "src/screens/activity/vx_start_button_view_controller.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXMainPageViewController;
class VXVisibleSessionStatsView;
class VXAvailableSessionStatsView;
class VXStoryRunFinishedAlertHandler;
class VXTrainingPlanWorkoutFinishedAlertHandler;
class VXStoryRun;
class VXMainViewPrompts;

inline constexpr const char* kMainViewControllerScreenName = "main";

// The Activity screen's main page: the status strip (GPS, heart rate, live tracking,
// tracker), the four live values with their picker, and the tab area below. It follows the
// session, answers a smart watch's start and stop, and after a stop hands the finished session
// to the after-session screen.
class VXMainViewController : public VXKestravonBaseViewController,
                             public VXStartButtonViewControllerDelegate,
                             public VXSessionStatsHost {
 public:
  static constexpr const char* kNibName = "VXMainViewController";
  static void registerNib();
  static std::shared_ptr<VXMainViewController> create();

  VXMainViewController();
  ~VXMainViewController() override;
  std::string className() const override { return "VXMainViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  // While the map fills the page, the map decides the status bar's look.
  platform::ui::ViewController* childViewControllerForStatusBarStyle() const override;

  void setPageViewController(const std::shared_ptr<VXMainPageViewController>& page) {
    pageViewController = page;
  }
  void sessionSetupVisibleChanged(bool visible);
  bool isDrawerEnabled() const { return true; }

  // VXStartButtonViewControllerDelegate.
  void startButtonTapped() override;
  void startButtonViewControllerTappedDone() override;
  // VXSessionStatsHost.
  void toggleSessionStatsSettings() override;
  void dismissMapFromFullscreen() override;
  // Escape brings a full-screen map back to its place on the page.
  bool accessibilityPerformEscape() override;

  void updateGPSStatusLabelWithGPSAccuracy(std::uint64_t accuracy);
  void updateHeartrateStatus();
  void updateStatusBar();
  void updateTarvoStatus();
  void autoPauseSettingChanged();
  void notifySmartWatchControlEvent();
  void notifySmartWatchControlEventStop();
  void notifySessionDidStop();
  // The story's audio was found damaged mid-run (story: none when unknown): says so, with what
  // to do; one alert at a time.
  void showStoryRunAudioDamagedAlert(const std::shared_ptr<VXStoryRun>& story);
  const std::shared_ptr<platform::ui::AlertView>& storyRunDamagedAlert() const {
    return storyRunDamagedAlert_;
  }
  void showAfterSessionScreenWithSessionId(const std::string& objectId);
  const std::shared_ptr<VXSessionStatsController>& statsController() const {
    return statsController_;
  }

  // The tab area below the values, the map among its pages, and the layout values they move.
  const std::shared_ptr<VXMainViewTabs>& tabs() const { return tabs_; }
  const std::shared_ptr<VXMainViewMap>& map() const { return map_; }
  const std::shared_ptr<VXMainViewLayout>& pageLayout() const { return layout_; }
  void notifySessionStartParameterChanged();

  // First-use hints, made on first use.
  const std::shared_ptr<VXMainViewPrompts>& prompts();

  std::weak_ptr<VXMainPageViewController> pageViewController;
  // Outlets.
  std::shared_ptr<VXVisibleSessionStatsView> visibleSessionStatsView;
  std::shared_ptr<VXAvailableSessionStatsView> availableSessionStatsView;
  std::shared_ptr<platform::ui::View> slidingTabContainerView, statusBarView;
  std::shared_ptr<platform::ui::Button> heartRateStatusButton;
  std::shared_ptr<platform::ui::Label> gpsStatusLabel;
  std::shared_ptr<platform::ui::ImageView> liveTrackingStatusImageView, tarvoStatusImageView;

 private:
  void setupSessionStats();
  void registerNotifications();
  void animateHeadline(bool closing);
  void animateAvailableSessionStatsContent(bool opening);
  void layoutPage();

  std::shared_ptr<VXSessionStatsController> statsController_;
  std::shared_ptr<VXStoryRunFinishedAlertHandler> storyRunFinishedHandler_;
  std::shared_ptr<VXTrainingPlanWorkoutFinishedAlertHandler> trainingPlanWorkoutFinishedHandler_;
  VXWeakObservers<VXMainViewController> observers_;
  std::vector<VXSettingsObserverToken> settingsObservers_;
  std::shared_ptr<VXMainViewLayout> layout_;
  std::shared_ptr<VXMainViewMap> map_;
  std::shared_ptr<VXMainViewTabs> tabs_;

  std::shared_ptr<VXMainViewPrompts> prompts_;
  std::shared_ptr<platform::ui::AlertView> storyRunDamagedAlert_;
};
