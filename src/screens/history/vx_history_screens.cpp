/*
 * Makes the history and statistics screens known to the shell, together with the cell nibs and the
 * archive class, in one call.
 */
#include "src/screens/history/vx_history_statistics.h"
#include "src/screens/history/vx_history_view_controller.h"
#include "src/screens/history/vx_statistics_helper.h"
#include "src/screens/history/vx_statistics_view_controller.h"
#include "src/shell/vx_shell_screens.h"

void VXRegisterHistoryScreens() {
  VXRegisterHistoryCellNibs();
  VXStatisticItem::registerArchiveClass();
  // The shell gets a factory, not a controller: every call of it builds a new one, returned as the
  // base type.
  VXShellScreens::registerScreen(VXShellScreens::kHistory, [] {
    return std::static_pointer_cast<platform::ui::ViewController>(
        std::make_shared<VXHistoryViewController>());
  });
  VXShellScreens::registerScreen(VXShellScreens::kStatistics, [] {
    return std::static_pointer_cast<platform::ui::ViewController>(
        std::make_shared<VXStatisticsViewController>());
  });
}
