/*
 * Declares a settings screen that is its own table data source and delegate. viewDidLoad builds
 * three cell models and groups them in tableCells; the table methods read from there, and
 * segmentValueChanged writes a choice back and calls saveSegmentedControlChanges.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/segmented_control.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// Distance, weight and temperature units: each change is written to the current user (and
// uploaded) and then to the settings.
class VXSettingsUnitsSelectionViewController : public VXKestravonBaseViewController,
                                               public platform::ui::TableViewDataSource,
                                               public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXSettingsUnitsSelectionViewController";
  std::string className() const override { return "VXSettingsUnitsSelectionViewController"; }

  // Null until viewDidLoad has run. saveSegmentedControlChanges dereferences all three, so it must
  // not be called earlier.
  std::shared_ptr<VXSettingsCell> unitDistanceCell, unitWeightCell, unitTemperatureCell;
  VXSettingsSections tableCells;

  void viewDidLoad() override;

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView& t,
                                                                      int section) override {
    // The qualified call takes the base controller's version; an unqualified one would call this
    // override again without end.
    return VXKestravonBaseViewController::tableViewViewForHeaderInSection(t, section);
  }

  void segmentValueChanged(platform::ui::SegmentedControl& control);
  // Saves all three units together, even when just one has changed.
  void saveSegmentedControlChanges();

 private:
  void initialize();
  void initializeUI();
  void localizeUI();
  void styleUI();
};
