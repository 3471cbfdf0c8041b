#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/value.h"
#include "platform/graphics/font.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/pickers/vx_multi_value_picker_view.h"

// What the voice coach says and when: on/off, volume, voice, a sample, the distance and time
// intervals (inline pickers), the values and events spoken, and music pausing. Every change is
// written to the settings at once.
class VXSettingsVoiceFeedbackViewController : public VXKestravonBaseViewController,
                                              public platform::ui::TableViewDataSource,
                                              public platform::ui::TableViewDelegate,
                                              public VXMultiValuePickerViewDelegate,
                                              public platform::ui::PickerViewDataSource {
 public:
  static constexpr const char* kSceneName = "VXSettingsVoiceFeedbackViewController";
  static constexpr double kPickerRowHeight = 162;
  static constexpr int kDistanceTag = 4;
  static constexpr int kTimeTag = 5;
  std::string className() const override { return "VXSettingsVoiceFeedbackViewController"; }
  ~VXSettingsVoiceFeedbackViewController() override;

  // Rows.
  std::shared_ptr<VXSettingsCell> generalEnableCell;
  std::shared_ptr<VXSettingsCell> generalVolumeCell;
  std::shared_ptr<VXSettingsCell> generalLanguageCell;
  std::shared_ptr<VXSettingsCell> generalPlayVoiceCell;
  std::shared_ptr<VXSettingsCell> intervalDistanceCell;
  std::shared_ptr<VXSettingsCell> intervalTimeCell;
  std::shared_ptr<VXSettingsCell> intervalSoundCell;
  std::shared_ptr<VXSettingsCell> sayDistanceCell;
  std::shared_ptr<VXSettingsCell> sayDurationCell;
  std::shared_ptr<VXSettingsCell> sayPaceCell;
  std::shared_ptr<VXSettingsCell> saySpeedCell;
  std::shared_ptr<VXSettingsCell> sayCurHeartRateCell;
  std::shared_ptr<VXSettingsCell> sayCaloriesCell;
  std::shared_ptr<VXSettingsCell> otherHeartRateZoneCell;
  std::shared_ptr<VXSettingsCell> otherWorkoutCell;
  std::shared_ptr<VXSettingsCell> otherSummaryCell;
  std::shared_ptr<VXSettingsCell> otherSystemEventsCell;
  std::shared_ptr<VXSettingsCell> otherShortFeedbackCell;
  std::shared_ptr<VXSettingsCell> pauseMusicCell;

  VXSettingsSections tableCells;
  std::optional<platform::ui::IndexPath> pickerIndexPath;
  int showPickerTag = -1;
  // Entry 0 is the text "-" (off), the others numbers.
  std::vector<platform::Value> distancePickerData;
  std::vector<platform::Value> timePickerData;
  int selectedDistancePickerRow = 0;
  int selectedTimePickerRow = 0;

  void viewDidLoad() override;

  static int rowForValue(float value, const std::vector<platform::Value>& pickerArray);
  bool hasInlinePicker() const { return pickerIndexPath.has_value(); }
  bool hasPickerAtIndexPath(const platform::ui::IndexPath& indexPath) const;
  void insertPickerInSection(int section, int index);
  void removePickerFromSection(int section, int index);
  // The sample sentence of a row; posted on the next turn of the main queue.
  std::string samplePhraseForCell(const VXSettingsCell& cell) const;
  void playSoundForCell(const std::shared_ptr<VXSettingsCell>& cell);
  void switchValueChanged(const platform::ui::View& control);
  void saveSwitchChanges();
  void currentVoiceChanged(const platform::Notification& notification);
  void back();

  // Table.
  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<std::string> tableViewTitleForHeaderInSection(platform::ui::TableView&,
                                                              int section) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView& t,
                                                                      int section) override {
    // Titled sections take the table's own title header.
    if (section == 2 || section == 3)
      return nullptr;
    return VXKestravonBaseViewController::tableViewViewForHeaderInSection(t, section);
  }
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;

  // Pickers.
  int numberOfComponentsInPickerView(platform::ui::PickerView&) override { return 1; }
  int pickerViewNumberOfRowsInComponent(platform::ui::PickerView& picker, int component) override;
  std::optional<std::string> pickerViewTitleForRow(platform::ui::PickerView& picker,
                                                   int row,
                                                   int component) override;
  double pickerViewWidthForComponent(platform::ui::PickerView& picker, int component) override;
  void pickerViewDidSelectRow(platform::ui::PickerView& picker, int row, int component) override;

 private:
  void initialize();
  void initializeUI();
  void styleUI();
  void localizeUI();
  void togglePickerForRow(const platform::ui::IndexPath& indexPath, int identifier);
  void scrollPickerIntoViewIfNeeded();
  const std::vector<platform::Value>* pickerDataForTag(int tag) const;
  std::string unitName() const;
  std::string pickerTitle(int tag, int row) const;

  std::optional<platform::graphics::Font> pickerFont_;
  platform::ObserverToken voiceObserver_;
};

// The voice-coach screen and the voice language screen with their segues and cells.
void VXRegisterSettingsVoiceScreens();
