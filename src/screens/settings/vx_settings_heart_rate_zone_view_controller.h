#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"
#include "src/screens/settings/vx_heart_rate_zone_header.h"
#include "src/screens/settings/vx_heart_rate_zone_model.h"
#include "src/screens/settings/vx_heart_rate_zone_sections.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/pickers/vx_base_picker_view.h"

// Resting and maximum heart rate and the five zone borders of the current user. The values are
// edited in the screen and written to the user only when it is left, and only while the borders
// ascend.
class VXSettingsHeartRateZoneViewController : public VXKestravonBaseViewController,
                                              public platform::ui::TableViewDataSource,
                                              public platform::ui::TableViewDelegate,
                                              public VXHeartRatePickerViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXSettingsHeartRateZoneViewController";
  static constexpr const char* kNormalCellIdentifier = "kNormalCellIdentifier";
  std::string className() const override { return "VXSettingsHeartRateZoneViewController"; }

  // Working values; the user is written when the screen disappears.
  VXHeartRateZoneModel zoneModel;
  VXHeartRateZoneSections sections;
  std::unique_ptr<VXHeartRateZoneHeader> header;  // made with the view
  // The range of the border picker last filled.
  std::int64_t actMinValue = 0;
  std::int64_t actMaxValue = 0;
  // The table's offset below the header (0, 18 while a zone is described, negative while the
  // rest/max picker is open).
  double tableViewTopConstraint = 0;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;
  // The title as the bar shows it: its own text, or a smaller label where the text would crowd
  // the bar's buttons (German "Herzfrequenzzonen" beside "Zurücksetzen").
  void fitTitleIntoBar();
  const std::shared_ptr<platform::ui::Label>& fittedTitleLabel() const { return titleLabel_; }
  void viewWillDisappear(bool animated) override;
  void back();

  // Actions.
  void resetHeartRateZones();
  void toggleRestMaxHeartRatePicker();

  void loadHeartRateZonesForCurrentUser();
  void updateOverViewValues();
  void reloadZoneCells();
  void removeActiveInlinePicker();
  void showHeartRateZoneInfo(int zone);
  void resetHeartRateZoneInfo();
  // Per zone (0 "Red Line" at the top to 4 "Easy").
  static platform::graphics::Color colorForHeartRateZone(int zone);

  // Table.
  int numberOfSectionsInTableView(platform::ui::TableView&) override { return sections.count(); }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int) override { return 1; }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, int) override {
    return 0.0;
  }
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView&,
                                                                      int) override {
    return nullptr;
  }
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForFooterInSection(platform::ui::TableView&,
                                                                      int section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;

  void pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                       double value,
                                       int component) override;

 private:
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<platform::ui::View> footerViewForHeartRateZone(int zone);
  void layoutTable();
  void setTableTop(double top, bool animated);
};
