#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "src/framework/settings/vx_settings.h"
#include "src/maps/controller/vx_map_view_controller.h"
#include "src/screens/activity/vx_session_stats_controller.h"
#include "src/screens/activity/vx_start_button_view_controller.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"

class VXMainPageViewController;
class VXVisibleSessionStatsView;
class VXAvailableSessionStatsView;
class VXStoryRunFinishedAlertHandler;
class VXTrainingPlanWorkoutFinishedAlertHandler;
class VXMapViewController;
class VXStoryRun;
class VXDatabaseRoute;
class VXUMapTraceModel;
class VXBlurView;
class VXMainViewPrompts;

// The keys of the tab area's pages.
inline constexpr const char* kMainTabMusic = "musicTab";
inline constexpr const char* kMainTabMap = "mapTab";
inline constexpr const char* kMainTabPace = "paceTab";
inline constexpr const char* kMainTabGoals = "goalsTab";
inline constexpr const char* kMainTabQuickSettings = "quickSettingsTab";
inline constexpr const char* kMainTabStoryRunning = "storyRunningTab";

inline constexpr const char* kMainViewControllerScreenName = "main";

// The Activity screen's main page: the status strip (GPS, heart rate, live tracking,
// tracker), the four live values with their picker, and the tab area below. It follows the
// session, answers a smart watch's start and stop, and after a stop hands the finished session
// to the after-session screen.
class VXMainViewController : public VXKestravonBaseViewController,
                             public VXStartButtonViewControllerDelegate,
                             public VXSessionStatsHost,
                             public VXSlidingTabViewControllerDelegate,
                             public VXMapViewControllerDelegate {
 public:
  static constexpr const char* kNibName = "VXMainViewController";
  static void registerNib();
  static std::shared_ptr<VXMainViewController> create();
  // The values' height: a third of a screen of at least 568 points, else 140.
  static double visibleValuesHeightForScreenHeight(double height);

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

  // The tab area below the values: six pages made once, the strip following the session and
  // the next session's choices.
  void setupSlidingTabView();
  void updateSlidingTab();
  void switchToDefaultSlidingTab();
  std::shared_ptr<VXSlidingTab> updatedGoalsSlidingTab();
  void updateSlidingTabForStoryRunning(const std::shared_ptr<VXStoryRun>& story);
  void replaceStoryRunTabWithMusic();
  void notifySessionStartParameterChanged();
  // Replaces the route drawn on the map; a trace that arrives after the route changed again
  // is dropped.
  void showRouteTrace(const std::shared_ptr<VXDatabaseRoute>& route);
  // The running session's path and route on the map, at its start and when it resumes.
  void showCurrentSessionOnMap();
  void resetStoryRunPage();
  void slidingTabViewControllerDidMoveToSlidingTab(VXSlidingTabViewController&,
                                                   VXSlidingTab& tab) override;
  // The keys of the strip's tabs, left to right, and the current one.
  std::vector<std::string> slidingTabKeys() const;
  std::string selectedSlidingTabKey() const;
  std::shared_ptr<VXSlidingTabViewController> slidingTabViewController;
  std::map<std::string, std::shared_ptr<VXSlidingTab>> slidingTabs;
  std::shared_ptr<VXMapViewController> mapViewController;
  bool storyRunTabActive = false;
  std::shared_ptr<VXUMapTraceModel> routeTraceModel;
  // The name of the goals tab's icon.
  std::string goalsTabIconName;

  // The small map in its tab grows to fill the page under compact values, and shrinks back.
  void enableEnlargeMapView(bool enable);
  void handleMapViewEnlargeTap();
  void mapViewControllerDismissedFullScreen(VXMapViewController& controller) override;
  void mapDismissedFullScreen();
  void startMapFullscreenAnimation(bool shrink);
  bool showsMaximizedMap = false;
  std::shared_ptr<VXBlurView> mapBlurView;
  std::shared_ptr<platform::ui::ImageView> mapCloseImageView;
  std::shared_ptr<platform::ui::View> mapHairlineView;
  double slidingTabTopConstraint = 0;

  // First-use hints, made on first use.
  const std::shared_ptr<VXMainViewPrompts>& prompts();

  std::shared_ptr<platform::ui::Button> enlargeMapViewButton;

  std::weak_ptr<VXMainPageViewController> pageViewController;
  // Outlets.
  std::shared_ptr<VXVisibleSessionStatsView> visibleSessionStatsView;
  std::shared_ptr<VXAvailableSessionStatsView> availableSessionStatsView;
  std::shared_ptr<platform::ui::View> slidingTabContainerView, statusBarView;
  std::shared_ptr<platform::ui::Button> heartRateStatusButton;
  std::shared_ptr<platform::ui::Label> gpsStatusLabel;
  std::shared_ptr<platform::ui::ImageView> liveTrackingStatusImageView, tarvoStatusImageView;
  // The layout values of the nib's constraints.
  double visibleValuesViewHeightConstraint = 140;
  double statusBarHeightConstraint = 30;
  double topHeadlineViewConstraint = 0;
  double bottomAvailableSessionStatsCollectionViewConstraint = 0;

 private:
  void setupSessionStats();
  void registerNotifications();
  void animateHeadline(bool closing);
  void animateAvailableSessionStatsContent(bool opening);
  void layoutPage();

  std::shared_ptr<VXSessionStatsController> statsController_;
  std::shared_ptr<VXStoryRunFinishedAlertHandler> storyRunFinishedHandler_;
  std::shared_ptr<VXTrainingPlanWorkoutFinishedAlertHandler> trainingPlanWorkoutFinishedHandler_;
  std::vector<platform::ObserverToken> observers_;
  std::vector<VXSettingsObserverToken> settingsObservers_;
  void setupMapFullscreenViews();
  void layoutMapFullscreenViews();
  double normalStatusBarHeight_ = 30;

  std::shared_ptr<VXMainViewPrompts> prompts_;
  std::shared_ptr<platform::ui::AlertView> storyRunDamagedAlert_;
  // Counts route changes; a trace load answers only the change that asked for it.
  std::uint64_t routeTraceGeneration_ = 0;
};
