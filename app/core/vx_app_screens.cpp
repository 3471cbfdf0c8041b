#include "app/core/vx_app_screens.h"

#include <memory>

#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/analysis/vx_analysis_pages.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/history/vx_history_view_controller.h"
#include "src/screens/sessiondetail/vx_after_session_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_additional_info_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_data_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_manual_view_controller.h"
#include "src/screens/settings/vx_settings_heart_rate_view_controller.h"
#include "src/screens/settings/vx_settings_storyboards.h"
#include "src/screens/training/vx_workout_storyboards.h"
#include "src/sharing/newsfeed/vx_newsfeed_main_view_controller.h"
#include "src/sharing/screens/vx_share_view_controller.h"
#include "src/shell/vx_master_view_controller.h"
#include "src/shell/vx_shell_screens.h"
#include "src/stories/screens/vx_story_run_list_view_controller.h"

void VXRegisterAppScreens() {
  // "MainScreen": the Activity section's page, which opens the drawer through the shell.
  VXMainPageViewController::registerStoryboard();
  // The drawer's Story Running: the story list, a story's pages and the intro tour.
  registerStoryRunStoryboard();
  // The screen after a session's Finish.
  static const std::shared_ptr<VXAfterSessionScreenFactory> afterSession =
      VXRegisterAfterSessionScreen();
  // The map and values page of a finished session's detail.
  VXRegisterSessionDetailDataPage();
  // The pictures tab of a recorded session.
  VXRegisterSessionDetailAdditionalInfoPage();
  // The single page of a session entered by hand.
  VXRegisterSessionDetailManualPage();
  // The splits and graphs and the heart-rate tabs.
  VXRegisterSessionAnalysisPages();
  VXRegisterWorkoutScreens();
  // The share handler's screen for every share.
  VXRegisterShareScreen();
  // The drawer's newsfeed; its "Log In Now" opens the login section.
  VXShellScreens::registerNewsfeed(
      [](std::weak_ptr<VXNewsfeedViewControllerDelegate> delegate, bool needsLogin) {
        return VXMakeNewsfeedScreen(std::move(delegate), needsLogin, [] {
          if (auto master = VXMasterViewController::sharedInstance())
            master->openAppSection(0, true);  // the login section
        });
      });
  // History and statistics, opened from the drawer.
  VXRegisterHistoryScreens();
  // The settings area behind the drawer: "VXSettingsStoryboard" and the product page's storyboard.
  VXRegisterSettingsScreens();
  VXRegisterSettingsScreens2();
}
