/*
 * Joins a settings table and its inline pickers to two helper objects. rows decides which rows
 * exist, including the one for an open picker, and intervals holds the picker choices and writes
 * the chosen one. The screen is data source and delegate for both the table and the picker, and
 * the picker's tag carries the choice of list from one to the other. Table changes therefore start
 * in rows, and the table is updated afterwards.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/font.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/screens/settings/vx_settings_voice_intervals.h"
#include "src/screens/settings/vx_settings_voice_rows.h"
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
  // Used both as the row's height and in the estimate of whether an opened picker fits on the
  // screen, so the two can't disagree.
  static constexpr double kPickerRowHeight = 162;
  std::string className() const override { return "VXSettingsVoiceFeedbackViewController"; }
  ~VXSettingsVoiceFeedbackViewController() override;

  // Holds the row models and the position of the open picker. Cells are filled from these models,
  // so a change has to reach the model first and the visible cell second.
  VXSettingsVoiceRows rows;
  // Looked up by tag. The tags are also the identifiers of the two interval rows, so another row
  // must not use the same number, or a tap on it would open a picker.
  VXSettingsVoiceIntervals intervals;

  void viewDidLoad() override;

  // The row's sample sentence, posted on the next turn of the main queue.
  void playSoundForCell(const std::shared_ptr<VXSettingsCell>& cell);
  // Finds the row from the control's place in the table and does nothing if that row has no model.
  void switchValueChanged(const platform::ui::View& control);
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
  // indexPath is the tapped row as it was before any picker closes; the method corrects it itself.
  void togglePickerForRow(const platform::ui::IndexPath& indexPath, int identifier);
  // Requires an open picker.
  void scrollPickerIntoViewIfNeeded();
  void showCurrentVoiceName();

  // Empty until the first picker width is requested.
  std::optional<platform::graphics::Font> pickerFont_;
  // Keeps the registration for voice changes made at load time.
  platform::ObserverToken voiceObserver_;
};

// The voice-coach screen and the voice language screen with their segues and cells.
void VXRegisterSettingsVoiceScreens();
