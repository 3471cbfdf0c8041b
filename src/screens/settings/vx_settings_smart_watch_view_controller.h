/*
 * Declares a settings screen that is its own table data source and delegate. Switch flips come in
 * through one pair of methods and changes of the stored settings through another, and both end in
 * a reload of the table.
 */
#pragma once

#include <memory>
#include <string>

#include "src/screens/settings/vx_settings_common.h"
#include "src/screens/settings/vx_settings_smart_watch_cell.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXSettings;

// Switches the CASIO watch display and the Pebble sports app on and off; a row explains the
// CASIO watch's buttons.
class VXSettingsSmartWatchViewController : public VXKestravonBaseViewController,
                                           public platform::ui::TableViewDataSource,
                                           public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXSettingsSmartWatchViewController";
  // Performed when the how-to row is tapped; it must match the segue's name in the settings
  // storyboard.
  static constexpr const char* kOpenCasioSegue = "kVXSettingsOpenCasioSettingsSegueIdentifier";
  // Taken from the cell, so the row stays as tall as the layout the cell's builder computes.
  static constexpr double kDescriptionRowHeight = VXSettingsSmartWatchCell::kHeight;
  std::string className() const override { return "VXSettingsSmartWatchViewController"; }

  ~VXSettingsSmartWatchViewController() override;

  // The three row models are null until viewDidLoad creates them, and the table code uses them
  // without a check.
  std::shared_ptr<VXSettingsCell> casioSwitchCell;
  std::shared_ptr<VXSettingsCell> casioHowToCell;
  std::shared_ptr<VXSettingsCell> pebbleSwitchCell;

  void viewDidLoad() override;

  // Called for a flip by the user; these write the setting and then reload.
  void casioSettingSwitchValueChanged(bool on);
  void pebbleSettingSwitchValueChanged(bool on);
  // Called by the settings store after a change; these must not write the setting back, or each
  // change would set off another.
  void wahooDisplayEnabledSettingChanged(bool);
  void pebbleSupportEnabledSettingChanged(bool);

  int numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView& t,
                                                                      int section) override {
    // The delegate interface is inherited separately from the base controller, so this override
    // routes the table's call to the base's header view.
    return VXKestravonBaseViewController::tableViewViewForHeaderInSection(t, section);
  }
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;

 private:
  void initializeUI();
  void styleUI();
  void localizeUI();
  // Can be called off the main thread; the reload itself is moved there.
  void reloadTable();
};
