#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/lists/index_path.h"
#include "src/screens/settings/vx_settings_common.h"

// The tracker screen's rows as stored in the settings: the connection switch, the live values
// the tracker shows in the user's order, and two display options. The heart-rate row stays in
// the order while hidden (no heart-rate sensor), so the rows shown skip it.
class VXSettingsTarvoRows {
 public:
  // Identifiers of the ten rows.
  enum Row : int {
    kGeneral = 0,
    kDuration = 1,
    kDistance = 2,
    kCurrentPace = 3,
    kAveragePace = 4,
    kAverageSpeed = 5,
    kHeartRate = 6,
    kCalories = 7,
    kSummary = 8,
    kDisplayAlwaysOn = 9,
  };
  static constexpr int kFieldSection = 1;

  // Builds the rows with their titles and icons; switches and order from the settings.
  void load();
  const VXSettingsSections& sections() const { return sections_; }
  const std::shared_ptr<VXSettingsCell>& general() const { return general_; }

  bool heartRateShown() const { return heartRateShown_; }
  void setHeartRateShown(bool shown) { heartRateShown_ = shown; }
  // Where the heart-rate row stands among the fields; -1 before load.
  int heartRateIndex() const;
  int shownRowCount(int section) const;
  // The row model behind a shown row; nullptr outside the sections.
  std::shared_ptr<VXSettingsCell> shownRow(const platform::ui::IndexPath& shown) const;
  // The array row behind a shown row: past the hidden heart-rate row, one further.
  platform::ui::IndexPath adjusted(const platform::ui::IndexPath& shown) const;
  // Where a field dragged to the proposed place lands: always among the shown fields.
  platform::ui::IndexPath moveTarget(const platform::ui::IndexPath& proposed) const;
  // Moves a field between two shown places and stores the new order; whether it moved.
  bool move(const platform::ui::IndexPath& from, const platform::ui::IndexPath& to);

  // Stores the fields' positions, then the switches of every row but the connection switch.
  void saveOrder() const;
  void saveSwitches() const;

  // The field order: the position setting of a row (0 for rows without one), and the insertion
  // that keeps the array sorted (a later row goes before equal positions).
  static std::uint64_t settingsIndexOfCell(const VXSettingsCell& cell);
  static void sortCellIntoArray(const std::shared_ptr<VXSettingsCell>& cell,
                                std::vector<std::shared_ptr<VXSettingsCell>>& array);

 private:
  std::vector<std::shared_ptr<VXSettingsCell>> rows_;  // by identifier
  std::shared_ptr<VXSettingsCell> general_;
  VXSettingsSections sections_;
  bool heartRateShown_ = false;
};
