#include "src/screens/training/vx_interval_screens.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/coredata/predicate.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/text.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/screens/training/vx_interval_detail_cells.h"
#include "src/screens/training/vx_interval_detail_view_controller.h"
#include "src/screens/training/vx_interval_item_view_controller.h"
#include "src/screens/training/vx_interval_overview_view_controller.h"
#include "src/screens/training/vx_interval_zones_setting_view_controller.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/screens/training/vx_training_notifications.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_distance_pace_pickers.h"
#include "src/uikit/pickers/vx_picker_cells.h"
#include "src/uikit/pickers/vx_rate_pickers.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_helper.h"

namespace {

constexpr const char* kDetailNavigationScene = "VXIntervalDetailNavigationController";

}  // namespace

void VXRegisterIntervalScreens() {
  VXRegisterIntervalCellNibs();
  auto& registry = platform::ui::NibRegistry::shared();
  if (registry.hasStoryboard(kVXIntervalStoryboardName))
    return;
  using platform::ui::SegueKind;
  platform::ui::StoryboardDescription board;
  board.initialScene = VXIntervalOverviewViewController::kSceneName;
  board.scenes[VXIntervalOverviewViewController::kSceneName] = [] {
    return std::make_shared<VXIntervalOverviewViewController>();
  };
  board.scenes[VXIntervalDetailViewController::kSceneName] = [] {
    return std::make_shared<VXIntervalDetailViewController>();
  };
  board.scenes[kDetailNavigationScene] = [] {
    return std::make_shared<platform::ui::NavigationController>(
        std::make_shared<VXIntervalDetailViewController>());
  };
  board.scenes[VXIntervalItemViewController::kSceneName] = [] {
    return std::make_shared<VXIntervalItemViewController>();
  };
  board.scenes[VXIntervalZonesSettingViewController::kSceneName] = [] {
    return std::make_shared<VXIntervalZonesSettingViewController>();
  };
  board.segues.push_back({"OpenIntervalDetail", VXIntervalOverviewViewController::kSceneName,
                          VXIntervalDetailViewController::kSceneName, SegueKind::Show});
  board.segues.push_back({"OpenNewIntervalDetailInEditingMode",
                          VXIntervalOverviewViewController::kSceneName, kDetailNavigationScene,
                          SegueKind::Present});
  board.segues.push_back({"OpenIntervalZoneSetting", VXIntervalOverviewViewController::kSceneName,
                          VXIntervalZonesSettingViewController::kSceneName, SegueKind::Show});
  registry.registerStoryboard(kVXIntervalStoryboardName, std::move(board));
}
