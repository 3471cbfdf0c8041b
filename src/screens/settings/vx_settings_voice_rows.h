#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/lists/index_path.h"
#include "src/screens/settings/vx_settings_common.h"

// The voice-coach screen's sections and rows: the coach's switch, volume and voice; the sample;
// the intervals with at most one inline picker below one of them; what is said; other events;
// music. The switches come from the settings and go back to them all at once.
class VXSettingsVoiceRows {
 public:
  // Identifiers of the rows that act on a tap.
  static constexpr int kLanguage = 2;
  static constexpr int kPlayVoice = 3;
  static constexpr int kIntervalSound = 6;
  // The row type of the inline picker.
  static constexpr unsigned long kPickerType = 8;

  // Builds the rows with their titles; switches from the settings.
  void load();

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

  const VXSettingsSections& sections() const { return sections_; }
  // While the coach is off only its switch shows.
  int shownSectionCount() const;
  int shownRowCount(int section) const;
  std::shared_ptr<VXSettingsCell> rowAt(const platform::ui::IndexPath& indexPath) const;
  std::optional<platform::ui::IndexPath> indexPathOf(
      const std::shared_ptr<VXSettingsCell>& row) const;

  // The inline picker: where it is and which interval it sets (-1 while none is open; the
  // interval rows' identifiers are the intervals' tags).
  std::optional<platform::ui::IndexPath> pickerIndexPath() const { return picker_; }
  int pickerTag() const { return pickerTag_; }
  bool hasPickerAt(const platform::ui::IndexPath& indexPath) const { return picker_ == indexPath; }
  // Closes the open picker; where it was.
  std::optional<platform::ui::IndexPath> closePicker();
  // Opens the interval's picker right below its row; where it now is.
  platform::ui::IndexPath openPickerBelow(const platform::ui::IndexPath& row, int tag);

  // Writes the fourteen switches in one save.
  void saveSwitches() const;
  // The sample sentence of a row, in the units and the feedback length set.
  std::string samplePhrase(const VXSettingsCell& row) const;
  // "km" or "mi", as set.
  static std::string unitName();

 private:
  VXSettingsSections sections_;
  std::optional<platform::ui::IndexPath> picker_;
  int pickerTag_ = -1;
};
