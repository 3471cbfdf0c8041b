#include "app/core/vx_app_screens.h"

#include <memory>

#include "app/core/vx_activity_shell_link.h"
#include "src/screens/activity/vx_activity_services.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/analysis/vx_analysis_pages.h"
#include "src/screens/history/vx_history_view_controller.h"
#include "src/screens/login/vx_login_screens_registration.h"
#include "src/screens/sessiondetail/vx_after_session_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_data_view_controller.h"
#include "src/screens/training/vx_workout_storyboards.h"
#include "src/shell/vx_app_shell_impl.h"

void VXRegisterAppScreens() {
  VXRegisterAppShell();
  VXRegisterLoginScreens();
  // "MainScreen": the Activity section's page, which opens the drawer through the shell.
  VXMainPageViewController::registerStoryboard();
  static const std::shared_ptr<VXActivityShell> activityShell = VXMakeActivityShellLink();
  VXActivityServices::setShell(activityShell);
  // The screen after a session's Finish.
  static const std::shared_ptr<VXAfterSessionScreenFactory> afterSession =
      VXRegisterAfterSessionScreen();
  // The map and values page of a finished session's detail.
  VXRegisterSessionDetailDataPage();
  // The splits and graphs and the heart-rate tabs.
  VXRegisterSessionAnalysisPages();
  VXRegisterWorkoutScreens();
  // History and statistics, opened from the drawer.
  VXRegisterHistoryScreens();
}

void VXUnregisterAppScreens() {
  VXUnregisterLoginScreens();
  VXUnregisterAppShell();
}
