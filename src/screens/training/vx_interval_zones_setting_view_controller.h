/*
 * Declares a table screen that acts as its own data source, delegate and picker delegate, so taps,
 * picker changes and redraws meet in one object. The state they share is whether a picker is open
 * and at which section; both values feed the section count and the mapping from sections to zones,
 * so they have to change together, followed by a reload. The speeds themselves are not held here
 * but read from the settings.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/ui/lists/table_view.h"
#include "src/uikit/cells/vx_settings_cell.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/pickers/vx_base_picker_view.h"

class VXPaceFormatter;
class VXSpeedFormatter;

// Where the speeds between too slow, slow, steady, fast and too fast lie, as pace or speed.
class VXIntervalZonesSettingViewController : public VXKestravonBaseViewController,
                                             public platform::ui::TableViewDataSource,
                                             public platform::ui::TableViewDelegate,
                                             public VXBasePickerViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXIntervalZonesSettingViewController";
  static constexpr double kPickerRowHeight = 170;
  // Serves both as the height of the last footer and, negated, as the bottom inset while no picker
  // is open.
  static constexpr double kSwitchFooterHeight = 70;

  ~VXIntervalZonesSettingViewController() override;
  std::string className() const override { return "VXIntervalZonesSettingViewController"; }
  void viewDidLoad() override;

  bool isPickerVisible() const { return isPickerVisible_; }
  // Does not touch pickerIndex or reload the table; tableViewDidSelectRowAtIndexPath does both
  // around this call.
  void setIsPickerVisible(bool visible);
  int pickerIndex() const { return pickerIndex_; }
  std::string labelTextForIntervalZone(int zone);
  // Builds a new view on each call; the first one built also fixes the label size for those that
  // follow.
  std::shared_ptr<platform::ui::View> footerViewForIntervalZone(int zone);
  void resetIntervalZones();
  void onIntensityTargetBaseChanged(int selectedIndex);
  void switchValueChanged(bool on);
  platform::graphics::Size valueLabelSize() const { return valueLabelSize_; }

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  // One row per section, so that each zone has a section footer of its own to carry its bound
  // label.
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int) override { return 1; }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, int) override {
    return 0;
  }
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForFooterInSection(platform::ui::TableView&,
                                                                      int section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath&) override {
    return false;
  }
  void pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                       double value,
                                       int component) override;

  // Null until viewDidLoad, which fills its switch from the settings.
  std::shared_ptr<VXSettingsCell> voiceCoachSettingCell;

 private:
  // The zone row of a table section (1 too fast … 5 too slow), 0 for others and the picker.
  int zoneOfSection(int section) const;

  bool isPickerVisible_ = false;
  // The section of the open picker, which is its zone plus one and so 2 to 5; 0 after the picker
  // is closed.
  int pickerIndex_ = 0;
  // Created in viewDidLoad; until then speed labels are empty.
  std::shared_ptr<VXSpeedFormatter> speedFormatter_;
  std::shared_ptr<VXPaceFormatter> paceFormatter_;
  // Shared by the bound labels; zero until the first one is measured.
  platform::graphics::Size valueLabelSize_{0, 0};
};
