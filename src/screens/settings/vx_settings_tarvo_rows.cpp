/*
 * Keeps the tracker's setting rows: a general switch, the reorderable value fields and two closing
 * switches. load() builds the cells from the settings, and the same shared cells sit in rows_ by
 * identifier and in sections_ by display order, so saveSwitches() sees a switch changed through
 * either. Shown positions leave out a hidden heart rate row; adjusted() turns them into stored
 * ones before a row is read or moved. A successful move saves the new order at once.
 */
#include "src/screens/settings/vx_settings_tarvo_rows.h"

#include <algorithm>

#include "src/framework/settings/vx_settings.h"
#include "src/tracker/modules/vx_tarvo_module_settings.h"

using platform::ui::IndexPath;

namespace {

// Only the reorderable fields have a stored position; other identifiers give null, which callers
// must check.
const VXSettingsKey<std::uint64_t>* tarvoPositionKey(int identifier) {
  switch (identifier) {
    case VXSettingsTarvoRows::kDuration:
      return &settings::tarvoViewerDurationIndex;
    case VXSettingsTarvoRows::kDistance:
      return &settings::tarvoViewerDistanceIndex;
    case VXSettingsTarvoRows::kCurrentPace:
      return &settings::tarvoViewerCurrentPaceIndex;
    case VXSettingsTarvoRows::kAveragePace:
      return &settings::tarvoViewerAveragePaceIndex;
    case VXSettingsTarvoRows::kAverageSpeed:
      return &settings::tarvoViewerAverageSpeedIndex;
    case VXSettingsTarvoRows::kHeartRate:
      return &settings::tarvoViewerHeartRateIndex;
    case VXSettingsTarvoRows::kCalories:
      return &settings::tarvoViewerCaloriesIndex;
    default:
      return nullptr;
  }
}

// load() and saveSwitches() dereference the result unchecked, so each identifier from kGeneral to
// kDisplayAlwaysOn needs a case here.
const VXSettingsKey<bool>* tarvoSwitchKey(int identifier) {
  switch (identifier) {
    case VXSettingsTarvoRows::kGeneral:
      return &settings::shouldConnectToTarvo;
    case VXSettingsTarvoRows::kDuration:
      return &settings::tarvoViewerDurationEnabled;
    case VXSettingsTarvoRows::kDistance:
      return &settings::tarvoViewerDistanceEnabled;
    case VXSettingsTarvoRows::kCurrentPace:
      return &settings::tarvoViewerCurrentPaceEnabled;
    case VXSettingsTarvoRows::kAveragePace:
      return &settings::tarvoViewerAveragePaceEnabled;
    case VXSettingsTarvoRows::kAverageSpeed:
      return &settings::tarvoViewerAverageSpeedEnabled;
    case VXSettingsTarvoRows::kHeartRate:
      return &settings::tarvoViewerHeartRateEnabled;
    case VXSettingsTarvoRows::kCalories:
      return &settings::tarvoViewerCaloriesEnabled;
    case VXSettingsTarvoRows::kSummary:
      return &settings::tarvoViewerSessionSummaryEnabled;
    case VXSettingsTarvoRows::kDisplayAlwaysOn:
      return &settings::tarvoViewerDisplayAlwaysOn;
    default:
      return nullptr;
  }
}

struct TarvoRowLook {
  const char* title;
  const char* imageName;  // fields only
};

// Looked up by identifier, as rows_ is, so the entries must stand in the order of the identifiers,
// starting at 0.
const TarvoRowLook kTarvoRowLooks[] = {
    {"Kestravon Tarvo enabled", nullptr},   {"Duration", "ic_values_duration"},
    {"Distance", "ic_values_distance"},     {"Current Pace", "ic_values_pace"},
    {"Average Pace", "ic_values_pace_avg"}, {"Average Speed", "ic_values_speed_avg"},
    {"Heart Rate", "ic_values_heartrate"},  {"Calories", "ic_values_calories"},
    {"Activity Summary", nullptr},          {"Tarvo display ON during activity", nullptr},
};

}  // namespace

void VXSettingsTarvoRows::load() {
  auto store = VXSettings::settings();
  rows_.clear();
  for (int identifier = kGeneral; identifier <= kDisplayAlwaysOn; ++identifier) {
    auto cell = VXSettingsCell::initWithType(3);
    cell->identifier = identifier;
    cell->switchEnabled = true;
    cell->switchOn = store->get(*tarvoSwitchKey(identifier));
    const auto& look = kTarvoRowLooks[identifier];
    if (look.imageName)
      cell->imageName = look.imageName;
    cell->title = identifier == kDisplayAlwaysOn
                      ? VXSettingsLocalized(look.title,
                                            "Tarvo display ON during activity (Note: translation "
                                            "should not be much longer than the english version, "
                                            "maximal 2-3 more characters)")
                      : VXSettingsLocalized(look.title);
    rows_.push_back(cell);
  }
  general_ = rows_[kGeneral];
  std::vector<std::shared_ptr<VXSettingsCell>> fields;
  for (int identifier = kDuration; identifier <= kCalories; ++identifier)
    sortCellIntoArray(rows_[static_cast<size_t>(identifier)], fields);
  // The fields must stay at index kFieldSection, which the counting, moving and saving code relies
  // on.
  sections_ = {{general_}, fields, {rows_[kSummary], rows_[kDisplayAlwaysOn]}};
}

// Gives the position among the stored fields, whether or not the row is shown; -1 before load() or
// when there is no such row.
int VXSettingsTarvoRows::heartRateIndex() const {
  if (sections_.size() <= kFieldSection)
    return -1;
  const auto& fields = sections_[kFieldSection];
  auto it = std::find_if(fields.begin(), fields.end(),
                         [](const auto& cell) { return cell->identifier == kHeartRate; });
  return it == fields.end() ? -1 : static_cast<int>(it - fields.begin());
}

int VXSettingsTarvoRows::shownRowCount(int section) const {
  const int count = VXSettingsRowCount(sections_, section);
  if (section != kFieldSection || heartRateShown_)
    return count;
  return std::max(0, count - 1);
}

std::shared_ptr<VXSettingsCell> VXSettingsTarvoRows::shownRow(const IndexPath& shown) const {
  return VXSettingsRowAt(sections_, adjusted(shown));
}

// Steps over the hidden row: with heart rate stored at 5, shown row 4 stays 4 and shown row 5
// becomes 6. Other sections pass through unchanged.
IndexPath VXSettingsTarvoRows::adjusted(const IndexPath& p) const {
  const int hidden = heartRateIndex();
  if (p.section == kFieldSection && !heartRateShown_ && hidden >= 0 && p.row >= hidden)
    return IndexPath::forRow(p.row + 1, p.section);
  return p;
}

// Keeps a dragged field in its section: a drop in an earlier section goes to row 0, one in a later
// section to the last shown row, which is 5 with seven fields and the heart rate hidden.
IndexPath VXSettingsTarvoRows::moveTarget(const IndexPath& proposed) const {
  if (proposed.section < kFieldSection)
    return IndexPath::forRow(0, kFieldSection);
  if (proposed.section > kFieldSection)
    return IndexPath::forRow(std::max(0, shownRowCount(kFieldSection) - 1), kFieldSection);
  return proposed;
}

bool VXSettingsTarvoRows::move(const IndexPath& from, const IndexPath& to) {
  const IndexPath source = adjusted(from);
  const IndexPath destination = adjusted(to);
  if (sections_.size() <= kFieldSection || source.section != kFieldSection ||
      destination.section != kFieldSection)
    return false;
  auto& fields = sections_[kFieldSection];
  const auto count = static_cast<int>(fields.size());
  if (source.row < 0 || source.row >= count || destination.row < 0 || destination.row >= count)
    return false;
  // The destination is the index after the removal: moving stored row 1 to 4 shifts rows 2 to 4 up
  // by one and inserts at 4. With the heart rate hidden at 5, shown 0 to shown 5 means stored 0 to
  // 6, the end of the six fields left.
  auto moved = fields[static_cast<size_t>(source.row)];
  fields.erase(fields.begin() + source.row);
  fields.insert(fields.begin() + destination.row, moved);
  saveOrder();
  return true;
}

void VXSettingsTarvoRows::saveOrder() const {
  if (sections_.size() <= kFieldSection)
    return;
  auto store = VXSettings::settings();
  // Autosave is off during the loop so that the new positions are saved together by the one save()
  // below.
  store->disableAutosaveSettings();
  const auto& fields = sections_[kFieldSection];
  // A hidden heart rate row is numbered too, so it keeps a place among the others for when it
  // shows again.
  for (size_t i = 0; i < fields.size(); ++i)
    if (auto key = tarvoPositionKey(fields[i]->identifier))
      store->set(*key, static_cast<std::uint64_t>(i));
  store->enableAutosaveSettings();
  store->save();
}

void VXSettingsTarvoRows::saveSwitches() const {
  auto store = VXSettings::settings();
  store->disableAutosaveSettings();
  // The general switch is left out, so a change to it is not stored by this call.
  for (const auto& cell : rows_)
    if (cell->identifier != kGeneral)
      store->set(*tarvoSwitchKey(cell->identifier), cell->switchOn);
  store->enableAutosaveSettings();
  store->save();
}

// Reads the position from the settings, not the place in sections_; a row without a position key
// counts as 0.
std::uint64_t VXSettingsTarvoRows::settingsIndexOfCell(const VXSettingsCell& cell) {
  auto key = tarvoPositionKey(cell.identifier);
  return key ? VXSettings::settings()->get(*key) : 0;
}

// Expects the array in ascending order and keeps it so: with stored positions 0, 2 and 1, the
// third cell goes between the first two. On equal positions the newly added cell goes in front.
void VXSettingsTarvoRows::sortCellIntoArray(const std::shared_ptr<VXSettingsCell>& cell,
                                            std::vector<std::shared_ptr<VXSettingsCell>>& array) {
  const std::uint64_t position = settingsIndexOfCell(*cell);
  auto at = std::find_if(array.begin(), array.end(), [&](const auto& other) {
    return settingsIndexOfCell(*other) >= position;
  });
  array.insert(at, cell);
}
