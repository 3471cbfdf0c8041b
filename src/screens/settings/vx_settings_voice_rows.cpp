/*
 * Builds the voice-coach rows, fills their switches from the settings store and answers the
 * table's questions about sections, rows and positions. load must run before saveSwitches and
 * samplePhrase, which use the row pointers without checking them. After that the rows hold the
 * working state: a toggled switch counts at once for what is shown and for the samples, but
 * reaches the store only through saveSwitches. An open picker is a real entry in sections_, so
 * openPickerBelow and closePicker change sections_, picker_ and pickerTag_ together, and rows
 * below the picker move by one.
 */
#include "src/screens/settings/vx_settings_voice_rows.h"

#include <algorithm>

#include "src/framework/settings/vx_settings.h"
#include "src/screens/settings/vx_settings_voice_intervals.h"
#include "src/session/vx_session_settings.h"
#include "src/voice/vx_voice_settings.h"

using platform::ui::IndexPath;

namespace {

// Many rows share identifier 0, so an identifier cannot single out a row. indexPathOf and
// samplePhrase compare pointers instead.
std::shared_ptr<VXSettingsCell> voiceRow(unsigned long type, int identifier) {
  auto cell = VXSettingsCell::initWithType(type);
  cell->identifier = identifier;
  return cell;
}

}  // namespace

// Reads the setting on each call, but load copies the result into titles, so a change of unit
// shows there only after another load.
std::string VXSettingsVoiceRows::unitName() {
  return VXSettingsLocalized(VXSettings::settings()->get(settings::isMetric) ? "km" : "mi");
}

void VXSettingsVoiceRows::load() {
  generalEnableCell = voiceRow(3, 0);
  generalVolumeCell = voiceRow(7, 1);
  generalLanguageCell = voiceRow(1, kLanguage);
  generalPlayVoiceCell = voiceRow(0, kPlayVoice);
  // The two interval tags, 4 and 5, fill the gap between kPlayVoice (3) and kIntervalSound (6).
  // Keep them distinct from the other nonzero identifiers here.
  intervalDistanceCell = voiceRow(1, VXSettingsVoiceIntervals::kDistanceTag);
  intervalTimeCell = voiceRow(1, VXSettingsVoiceIntervals::kTimeTag);
  intervalSoundCell = voiceRow(3, kIntervalSound);
  sayDistanceCell = voiceRow(3, 0);
  sayDurationCell = voiceRow(3, 0);
  sayPaceCell = voiceRow(3, 0);
  saySpeedCell = voiceRow(3, 0);
  sayCurHeartRateCell = voiceRow(3, 0);
  sayCaloriesCell = voiceRow(3, 0);
  otherHeartRateZoneCell = voiceRow(3, 0);
  otherWorkoutCell = voiceRow(3, 0);
  otherSummaryCell = voiceRow(3, 0);
  otherSystemEventsCell = voiceRow(3, 0);
  otherShortFeedbackCell = voiceRow(3, 0);
  pauseMusicCell = voiceRow(3, 0);
  // The sections share their cells with the named members, so a switch changed through a member is
  // the one the table shows. Assigning the whole list also drops a picker row left from before,
  // which is why the picker's position and tag are cleared right after it.
  sections_ = {{generalEnableCell, generalVolumeCell, generalLanguageCell},
               {generalPlayVoiceCell},
               {intervalDistanceCell, intervalTimeCell, intervalSoundCell},
               {sayDistanceCell, sayDurationCell, sayPaceCell, saySpeedCell, sayCurHeartRateCell,
                sayCaloriesCell},
               {otherHeartRateZoneCell, otherWorkoutCell, otherSummaryCell, otherSystemEventsCell,
                otherShortFeedbackCell},
               {pauseMusicCell}};
  picker_.reset();
  pickerTag_ = -1;

  auto store = VXSettings::settings();
  // Only switch states are read from here on. The volume, the language and the two intervals get a
  // title below but no value from the store.
  generalEnableCell->switchOn = store->get(settings::vfbEnabled);
  intervalSoundCell->switchOn = store->get(settings::vfbPlayBeepOnDistanceInterval);
  sayDistanceCell->switchOn = store->get(settings::vfbSayDistance);
  sayDurationCell->switchOn = store->get(settings::vfbSayTime);
  sayPaceCell->switchOn = store->get(settings::vfbSayPace);
  saySpeedCell->switchOn = store->get(settings::vfbSaySpeed);
  sayCurHeartRateCell->switchOn = store->get(settings::vfbSayHeartrate);
  sayCaloriesCell->switchOn = store->get(settings::vfbSayKCal);
  otherWorkoutCell->switchOn = store->get(settings::vfbSayWorkout);
  otherHeartRateZoneCell->switchOn = store->get(settings::vfbSayHeartrateZoneEvents);
  otherSummaryCell->switchOn = store->get(settings::vfbSessionSummaryEnabled);
  otherSystemEventsCell->switchOn = store->get(settings::vfbSaySystemEvents);
  otherShortFeedbackCell->switchOn = store->get(settings::vfbShortFeedbackEnabled);
  pauseMusicCell->switchOn = store->get(settings::vfbPauseMusic);
  generalLanguageCell->showDisclosureIcon = true;

  const std::string unit = unitName();
  generalEnableCell->title = VXSettingsLocalized("Enable Voice Coach");
  generalVolumeCell->title = VXSettingsLocalized("Volume");
  generalLanguageCell->title = VXSettingsLocalized("Language");
  generalPlayVoiceCell->title = VXSettingsLocalized("Play Voice Coach");
  intervalDistanceCell->title = VXSettingsLocalized("Distance");
  intervalTimeCell->title = VXSettingsLocalized("Time");
  // The text is translated before the unit goes in, so a translation can put %@ where its grammar
  // needs it. With untranslated text and metric units this gives "Sound at km".
  intervalSoundCell->title = VXSettingsFormat(VXSettingsLocalized("Sound at %@"), {unit});
  sayDistanceCell->title = VXSettingsLocalized("Distance");
  sayDurationCell->title = VXSettingsLocalized("Duration");
  sayPaceCell->title = VXSettingsFormat(VXSettingsLocalized("Pace of last %@"), {unit});
  saySpeedCell->title = VXSettingsFormat(VXSettingsLocalized("Speed of last %@"), {unit});
  sayCurHeartRateCell->title = VXSettingsLocalized("Current Heart Rate");
  sayCaloriesCell->title = VXSettingsLocalized("Calories");
  otherHeartRateZoneCell->title = VXSettingsLocalized("Heart Rate Zone");
  otherWorkoutCell->title = VXSettingsLocalized("Selected Workout");
  otherSummaryCell->title = VXSettingsLocalized("Activity Summary");
  otherSystemEventsCell->title = VXSettingsLocalized("System Events");
  otherShortFeedbackCell->title = VXSettingsLocalized("Short Feedback");
  pauseMusicCell->title = VXSettingsLocalized("Pause Music");
}

// Goes by the row's switch, not the stored setting, so the table can grow or shrink before
// anything is saved. Before load there is no switch row and the answer is 1; with the coach on it
// is 6.
int VXSettingsVoiceRows::shownSectionCount() const {
  return generalEnableCell && generalEnableCell->switchOn ? static_cast<int>(sections_.size()) : 1;
}

// While the coach is off the section number is ignored, which fits the single section shown then.
// With the coach on, an open picker counts as a row: the interval section goes from three entries
// to four.
int VXSettingsVoiceRows::shownRowCount(int section) const {
  if (!generalEnableCell || !generalEnableCell->switchOn)
    return 1;
  return VXSettingsRowCount(sections_, section);
}

// Looks in the full sections_, even when the coach is off and most sections are not shown.
std::shared_ptr<VXSettingsCell> VXSettingsVoiceRows::rowAt(const IndexPath& indexPath) const {
  return VXSettingsRowAt(sections_, indexPath);
}

// Finds the row by identity and gives its position at this moment, so look it up again after a
// picker opens or closes. With a picker below the distance row, the time row is at row 2 of
// section 2 instead of row 1.
std::optional<IndexPath> VXSettingsVoiceRows::indexPathOf(
    const std::shared_ptr<VXSettingsCell>& row) const {
  for (size_t s = 0; s < sections_.size(); ++s)
    for (size_t r = 0; r < sections_[s].size(); ++r)
      if (sections_[s][r] == row)
        return IndexPath::forRow(static_cast<int>(r), static_cast<int>(s));
  return std::nullopt;
}

// Takes the picker's row out of sections_ and forgets it. The position is copied first because the
// caller needs it after the reset, for instance to delete the same row from the table. With no
// picker open nothing changes and the result is empty.
std::optional<IndexPath> VXSettingsVoiceRows::closePicker() {
  const auto open = picker_;
  if (open && open->section >= 0 && open->section < static_cast<int>(sections_.size())) {
    auto& rows = sections_[static_cast<size_t>(open->section)];
    if (open->row >= 0 && open->row < static_cast<int>(rows.size()))
      rows.erase(rows.begin() + open->row);
  }
  picker_.reset();
  pickerTag_ = -1;
  return open;
}

// Does not close a picker that is already open, so call closePicker first and then work out the
// row's position afresh. Example: with a picker at row 1 below the distance row, the time row sits
// at row 2; closing moves it to row 1, and its own picker then opens at row 2.
IndexPath VXSettingsVoiceRows::openPickerBelow(const IndexPath& row, int tag) {
  const IndexPath at = IndexPath::forRow(row.row + 1, row.section);
  if (at.section >= 0 && at.section < static_cast<int>(sections_.size())) {
    auto& rows = sections_[static_cast<size_t>(at.section)];
    // The negative case is cut off before the cast, since a negative int would become a huge
    // size_t. An index equal to rows.size() is allowed and appends the picker at the end.
    const auto index = std::min(static_cast<size_t>(std::max(at.row, 0)), rows.size());
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(index),
                VXSettingsCell::initWithType(kPickerType));
  }
  picker_ = at;
  pickerTag_ = tag;
  return at;
}

void VXSettingsVoiceRows::saveSwitches() const {
  auto store = VXSettings::settings();
  // Autosave is held off so that the run of set calls does not save piece by piece. It must be
  // turned on again on every path, so add no early return before enableAutosaveSettings.
  store->disableAutosaveSettings();
  store->set(settings::vfbEnabled, generalEnableCell->switchOn);
  store->set(settings::vfbPlayBeepOnDistanceInterval, intervalSoundCell->switchOn);
  store->set(settings::vfbSayDistance, sayDistanceCell->switchOn);
  store->set(settings::vfbSayTime, sayDurationCell->switchOn);
  store->set(settings::vfbSayPace, sayPaceCell->switchOn);
  store->set(settings::vfbSaySpeed, saySpeedCell->switchOn);
  store->set(settings::vfbSayHeartrate, sayCurHeartRateCell->switchOn);
  store->set(settings::vfbSayKCal, sayCaloriesCell->switchOn);
  store->set(settings::vfbSayWorkout, otherWorkoutCell->switchOn);
  store->set(settings::vfbSayHeartrateZoneEvents, otherHeartRateZoneCell->switchOn);
  store->set(settings::vfbSessionSummaryEnabled, otherSummaryCell->switchOn);
  store->set(settings::vfbSaySystemEvents, otherSystemEventsCell->switchOn);
  store->set(settings::vfbShortFeedbackEnabled, otherShortFeedbackCell->switchOn);
  store->set(settings::vfbPauseMusic, pauseMusicCell->switchOn);
  store->enableAutosaveSettings();
  store->save();
}

// Recognises the row by its address, so pass the row object itself and not a copy. The feedback
// length comes from the short-feedback row's current switch, saved or not. Rows without a sample,
// such as volume or music, give an empty string.
std::string VXSettingsVoiceRows::samplePhrase(const VXSettingsCell& cell) const {
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  const std::string u = metric ? "kilometers" : "miles";
  const std::string s = metric ? "kph" : "mph";
  const bool shortOn = otherShortFeedbackCell->switchOn;
  // Joins the parts that are switched on, in a fixed order. Each part but the calories ends in a
  // space to separate it from the next. With only distance and calories on, metric units and short
  // feedback, the result is "20 kilometers 1540 kCal"; with everything off it is empty.
  if (&cell == generalPlayVoiceCell.get()) {
    std::string phrase;
    if (intervalSoundCell->switchOn)
      phrase += "beep ";
    if (sayDistanceCell->switchOn)
      phrase += shortOn ? "20 " + u + " " : "distance 20 " + u + " ";
    if (sayDurationCell->switchOn)
      phrase += shortOn ? "5 minutes 20 seconds " : "duration 5 minutes 20 seconds ";
    if (sayPaceCell->switchOn)
      phrase += shortOn ? "3 minutes 25 seconds " : "pace 3 minutes 25 seconds ";
    if (saySpeedCell->switchOn)
      phrase += shortOn ? "8.5 " + s + " " : "speed 8.5 " + s + " ";
    if (sayCurHeartRateCell->switchOn)
      phrase += "heartrate 143 ";
    if (sayCaloriesCell->switchOn)
      phrase += shortOn ? "1540 kCal" : "1540 kCal burned";
    return phrase;
  }
  // From here on a row gives its sample even when its own switch is off, so it can be heard before
  // it is chosen.
  if (&cell == intervalSoundCell.get())
    return "beep";
  if (&cell == sayDistanceCell.get())
    return shortOn ? "20 " + u : "distance 20 " + u;
  if (&cell == sayDurationCell.get())
    return shortOn ? "5 minutes 20 seconds" : "duration 5 minutes 20 seconds";
  if (&cell == sayPaceCell.get())
    return shortOn ? "3 minutes 25 seconds" : "pace 3 minutes 25 seconds";
  if (&cell == saySpeedCell.get())
    return shortOn ? "8.5 " + s : "speed 8.5 " + s;
  if (&cell == sayCurHeartRateCell.get())
    return "heartrate 143";
  if (&cell == sayCaloriesCell.get())
    return shortOn ? "1540 kCal" : "1540 kCal burned";
  if (&cell == otherWorkoutCell.get())
    return "workoutSuccessful";
  if (&cell == otherHeartRateZoneCell.get())
    return shortOn ? "zone 3" : "heartrateZone 3";
  if (&cell == otherSummaryCell.get())
    return shortOn ? "sumSummary 8.5 " + s
                   : "sumSummary sumAvgSpeed 8.5 " + s + " sumAvgHeartrate 145";
  if (&cell == otherSystemEventsCell.get())
    return "lowBattery";
  // This sample demonstrates the switch itself: turning it on shortens "distance 2 kilometers
  // duration 5 minutes 20 seconds" to "2 kilometers 5 minutes 20 seconds".
  if (&cell == otherShortFeedbackCell.get())
    return shortOn ? "2 " + u + " 5 minutes 20 seconds"
                   : "distance 2 " + u + " duration 5 minutes 20 seconds";
  return std::string();
}
