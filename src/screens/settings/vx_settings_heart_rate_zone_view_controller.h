#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"
#include "src/database/objects/vx_database_user.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/pickers/vx_base_picker_view.h"

class VXHairlineView;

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
  static constexpr int kZoneCount = 5;
  static constexpr double kHeaderHeight = 120;
  static constexpr double kInlineHeight = 60;
  std::string className() const override { return "VXSettingsHeartRateZoneViewController"; }

  // Working values; the user is written when the screen disappears.
  VXHeartRateZones customHeartRateZones;
  std::optional<std::int32_t> customMaxHeartRate;
  std::optional<std::int32_t> customRestHeartRate;
  std::map<int, std::string> heartRateZones;
  bool inlinePickerVisible = false;
  bool restMaxPickerVisible = false;
  std::optional<platform::ui::IndexPath> inlinePickerIndexPath;
  std::int64_t actMinValue = 0;
  std::int64_t actMaxValue = 0;
  // The table's offset below the header (0, 18 while a zone is described, negative while the
  // rest/max picker is open).
  double tableViewTopConstraint = 0;

  std::shared_ptr<platform::ui::View> heartRatesView;
  std::shared_ptr<platform::ui::View> heartRatesInlineView;
  std::shared_ptr<platform::ui::View> heartRateZoneInfoView;
  std::shared_ptr<platform::ui::Label> heartRateZoneLabel;
  std::shared_ptr<platform::ui::Label> heartRateZoneDescriptionLabel;
  std::shared_ptr<platform::ui::ImageView> restImageView;
  std::shared_ptr<platform::ui::ImageView> maxImageView;
  std::shared_ptr<platform::ui::Label> restLabel;
  std::shared_ptr<platform::ui::Label> maxLabel;
  std::shared_ptr<platform::ui::Label> restValueLabel;
  std::shared_ptr<platform::ui::Label> maxValueLabel;
  std::shared_ptr<platform::ui::Label> restHeartRateUnitLabel;
  std::shared_ptr<platform::ui::Label> maxHeartRateUnitLabel;
  std::shared_ptr<VXHairlineView> hairlineView;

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

  // Working values.
  void loadHeartRateZonesForCurrentUser();
  void recalculateZones();
  void updateOverViewValues();
  void reloadZoneCells();
  void removeActiveInlinePicker();
  void showHeartRateZoneInfo(int zone);
  void resetHeartRateZoneInfo();

  // Per zone (0 "Red Line" at the top to 4 "Easy").
  static platform::graphics::Color colorForHeartRateZone(int zone);
  static std::string descriptionForHeartRateZone(int zone);
  std::int32_t bpmValueForHeartRateZone(int zone) const;
  std::string bpmStringForHeartRateZone(int zone) const;
  void updateHeartRateValue(std::int32_t value, int zone);
  // Lower bound, then the exclusive upper bound of the border's picker.
  std::array<std::int64_t, 2> minMaxValuesForHeartRateZone(int zone) const;

  // Section arithmetic.
  int zoneForSection(int section) const;
  int sectionForHeartRateZone(int zone) const;
  bool isRestMaxPickerSection(int section) const;
  bool isRegularInlinePicker(int section) const;
  bool isLastSection(int section) const;
  int numberOfSections() const { return inlinePickerVisible ? 7 : 6; }
  // The rest/max picker's extra height: half of what the header shows besides its value row.
  static double restMaxOffset();

  // Table.
  int numberOfSectionsInTableView(platform::ui::TableView&) override { return numberOfSections(); }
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
