// The voice-coach screen: its table shape, inline interval pickers, the 14 switches written at
// once, the sample sentences and the current voice's name.

#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "platform/media/volume_view.h"
#include "src/session/vx_session_settings.h"
#include "src/workouts/vx_workout_constants.h"
#include "tests/src/screens/settings/voice_settings_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using Coach = VXSettingsVoiceFeedbackViewController;
using platform::ui::IndexPath;

// Adds helpers that find rows through the page's row model rather than by fixed numbers, because
// an open picker moves the rows below it. The sample sentences asked for by the page are collected
// in phrases, and the tests read them there.
class VoiceCoachSettingsTest : public VoiceSettingsTest {
 protected:
  std::shared_ptr<Coach> showCoach() {
    return showScene<Coach>(kVXSettingsStoryboardName, Coach::kSceneName);
  }
  // Gives the row count of each section. A full page reads 3, 1, 3, 6, 5, 1; an open picker makes
  // the third number 4, and with the coach off only a single 1 is left.
  std::vector<int> shape(Coach& screen) {
    auto& table = *screen.tableView();
    std::vector<int> rows;
    for (int s = 0; s < table.numberOfSections(); ++s)
      rows.push_back(table.numberOfRowsInSection(s));
    return rows;
  }
  void flip(Coach& screen, const std::shared_ptr<VXSettingsCell>& model) {
    // The row is looked up at the time of the flip: the interval sound switch, for example, is row
    // 2 of its section with the picker closed and row 3 with it open.
    auto index = rowOf(screen, model);
    ASSERT_TRUE(index);
    auto cell = cellAt<VXLabelSwitchCell>(*screen.tableView(), index->section, index->row);
    ASSERT_TRUE(cell);
    auto toggle = cell->enabledSwitch.lock();
    toggle->setOn(!toggle->isOn(), false);
    // The switch is set in code, so its value change is sent by hand; this is what makes the page
    // store the switches.
    toggle->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
    settle();
  }
  static std::optional<IndexPath> rowOf(Coach& screen, const std::shared_ptr<VXSettingsCell>& m) {
    return screen.rows.indexPathOf(m);
  }
  // Reads section 2 only. The row is the one currently in the table, so an open picker above it
  // has to be counted.
  std::string valueText(Coach& screen, int row) {
    auto cell = cellAt<VXLabelValueCell>(*screen.tableView(), 2, row);
    return cell && cell->valueLabel.lock() ? cell->valueLabel.lock()->text() : "";
  }
};

TEST_F(VoiceCoachSettingsTest, TheRootListsRowOpensTheScreenWithItsSixSections) {
  auto root = showRootList();
  ASSERT_TRUE(root);
  // The coach's row is found by comparing cell models by identity, so rows can be added to or
  // moved in the root list without changing this test.
  auto index = [&]() -> std::optional<IndexPath> {
    for (int s = 0; s < static_cast<int>(root->tableCells.size()); ++s)
      for (int r = 0; r < static_cast<int>(root->tableCells[s].size()); ++r)
        if (root->tableCells[s][r] == root->voiceFeedbackCell)
          return IndexPath::forRow(r, s);
    return std::nullopt;
  }();
  ASSERT_TRUE(index);
  tapRow(*root->tableView(), index->section, index->row);
  auto screen = std::dynamic_pointer_cast<Coach>(navigation->topViewController());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->title(), "Voice Coach");
  EXPECT_EQ(shape(*screen), (std::vector<int>{3, 1, 3, 6, 5, 1}));
  auto& table = *screen->tableView();
  // One pair of header height and title for each section, in table order; sections without a title
  // still have a height of their own.
  const std::vector<std::pair<double, std::string>> headers = {
      {15, ""}, {1, ""}, {25, "Receive Coaching per"}, {25, "Say on Selected Interval"},
      {15, ""}, {15, ""}};
  for (int s = 0; s < 6; ++s) {
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(table, s), headers[s].first);
    EXPECT_EQ(screen->tableViewTitleForHeaderInSection(table, s), headers[s].second);
  }
  // The volume row is the system volume slider without its route button.
  auto volume = cellAt<VXVolumeSliderCell>(table, 0, 1);
  ASSERT_TRUE(volume);
  ASSERT_TRUE(volume->volumeView.lock());
  EXPECT_FALSE(volume->volumeView.lock()->showsRouteButton());
  // The language row names the current voice.
  EXPECT_EQ(screen->rows.generalLanguageCell->valueText, voice(0)->name());
}

TEST_F(VoiceCoachSettingsTest, WithTheCoachOffOnlyItsSwitchShowsAndAnOpenPickerStaysOpen) {
  auto screen = showCoach();
  ASSERT_TRUE(screen);
  // The picker is opened before the coach is switched off, to show that hiding the sections does
  // not discard it.
  tapRow(*screen->tableView(), 2, 0);
  ASSERT_TRUE(screen->rows.pickerIndexPath());
  flip(*screen, screen->rows.generalEnableCell);
  EXPECT_EQ(shape(*screen), (std::vector<int>{1}));
  EXPECT_FALSE(VXSettings::settings()->get(settings::vfbEnabled));
  flip(*screen, screen->rows.generalEnableCell);
  // The interval section comes back with four rows, its three own rows and the picker, which is
  // still at row 1 below the distance row.
  EXPECT_EQ(shape(*screen), (std::vector<int>{3, 1, 4, 6, 5, 1}));
  EXPECT_EQ(screen->rows.pickerIndexPath(), IndexPath::forRow(1, 2));
  // Neither the enable switch nor pause music plays a sample.
  flip(*screen, screen->rows.pauseMusicCell);
  EXPECT_TRUE(phrases.empty());
}

TEST_F(VoiceCoachSettingsTest, IntervalRowsOpenCloseAndMoveTheOnePicker) {
  auto screen = showCoach();
  ASSERT_TRUE(screen);
  auto& table = *screen->tableView();
  struct Step {
    // The row to tap is counted in the table as it stands before the step. With the distance
    // picker at row 1, Time is at row 2; closing that picker moves Time up to row 1, and the new
    // picker opens below it at row 2.
    int tapRow;
    std::optional<int> pickerRow;
    int tag;
  };
  // Distance opens under it, again closes, Time while Distance is open moves it under Time,
  // Distance while Time is open moves it back.
  for (const auto& step :
       std::vector<Step>{{0, 1, 4}, {0, std::nullopt, -1}, {0, 1, 4}, {2, 2, 5}, {0, 1, 4}}) {
    tapRow(table, 2, step.tapRow);
    EXPECT_EQ(screen->rows.pickerIndexPath()
                  ? std::optional<int>(screen->rows.pickerIndexPath()->row)
                  : std::nullopt,
              step.pickerRow)
        << step.tapRow;
    // The tag tells which interval the picker edits, 4 for distance and 5 for time; without a
    // picker it is -1.
    EXPECT_EQ(screen->rows.pickerTag(), step.tag);
    EXPECT_EQ(table.numberOfRowsInSection(2), step.pickerRow ? 4 : 3);
    // The tapped row lets go of its highlight, also when the picker closing above moved it.
    EXPECT_FALSE(table.indexPathForSelectedRow()) << step.tapRow;
    if (step.pickerRow) {
      EXPECT_EQ(
          screen->tableViewHeightForRowAtIndexPath(table, IndexPath::forRow(*step.pickerRow, 2)),
          162);
      auto cell = cellAt<VXPickerCell>(table, 2, *step.pickerRow);
      ASSERT_TRUE(cell);
      // The view has to carry the same tag as the row model, since the page tells the two wheels
      // apart by it.
      EXPECT_EQ(cell->pickerView.lock()->tag(), step.tag);
      EXPECT_EQ(cell->pickerView.lock()->rightLabelText(), step.tag == 4 ? "km" : "min");
    }
  }
}

// The rows alone: one picker opens right below its interval row, moves the rows after it down
// and leaves again; while the coach is off only its switch shows.
TEST_F(VoiceCoachSettingsTest, RowsOpenOnePickerBelowItsIntervalRowAndCloseIt) {
  VXSettingsVoiceRows rows;
  rows.load();
  // Closing without an open picker does nothing and returns an empty result.
  EXPECT_FALSE(rows.closePicker());
  const auto timeRow = rows.indexPathOf(rows.intervalTimeCell);
  ASSERT_EQ(timeRow, IndexPath::forRow(1, 2));
  const auto at = rows.openPickerBelow(*timeRow, VXSettingsVoiceIntervals::kTimeTag);
  // The returned path is the picker's own, one row below the row it was given: Time at row 1 puts
  // it at row 2, and the sound row moves from 2 to 3.
  EXPECT_EQ(at, IndexPath::forRow(2, 2));
  EXPECT_TRUE(rows.hasPickerAt(at));
  EXPECT_EQ(rows.pickerTag(), VXSettingsVoiceIntervals::kTimeTag);
  EXPECT_EQ(rows.rowAt(at)->type, VXSettingsVoiceRows::kPickerType);
  EXPECT_EQ(rows.indexPathOf(rows.intervalSoundCell), IndexPath::forRow(3, 2));
  EXPECT_EQ(rows.sections()[2].size(), 4u);
  // Closing returns the path the picker had, which a table needs to remove the right row; after
  // that the sound row is back at 2.
  EXPECT_EQ(rows.closePicker(), at);
  EXPECT_FALSE(rows.pickerIndexPath());
  EXPECT_EQ(rows.pickerTag(), -1);
  EXPECT_EQ(rows.indexPathOf(rows.intervalSoundCell), IndexPath::forRow(2, 2));
  // Below the last row of a section it is appended.
  const auto last =
      rows.openPickerBelow(IndexPath::forRow(5, 3), VXSettingsVoiceIntervals::kTimeTag);
  EXPECT_EQ(rows.rowAt(last)->type, VXSettingsVoiceRows::kPickerType);
  rows.closePicker();
  // The counts are worked out from the enable cell's switch when asked, so changing the model is
  // enough and no reload is needed.
  rows.generalEnableCell->switchOn = true;
  EXPECT_EQ(rows.shownSectionCount(), 6);
  EXPECT_EQ(rows.shownRowCount(3), 6);
  rows.generalEnableCell->switchOn = false;
  EXPECT_EQ(rows.shownSectionCount(), 1);
  EXPECT_EQ(rows.shownRowCount(0), 1);
}

// The intervals alone: a wheel row stores its value and names it as the interval row shows it;
// rows and tags outside the wheels change nothing.
TEST_F(VoiceCoachSettingsTest, IntervalChoicesStoreTheirValueAndNameIt) {
  // A case without a text is one that must be refused. Its stored value is then the 3 written
  // before each case, unchanged.
  const struct {
    int tag;
    int row;
    float stored;
    std::optional<std::string> text;
  } cases[] = {
      {VXSettingsVoiceIntervals::kDistanceTag, 0, -1, "OFF"},
      {VXSettingsVoiceIntervals::kDistanceTag, 1, 0.5f, "0.5 km"},
      {VXSettingsVoiceIntervals::kDistanceTag, 11, 10, "10 km"},
      {VXSettingsVoiceIntervals::kDistanceTag, 12, 3, std::nullopt},
      {VXSettingsVoiceIntervals::kTimeTag, 0, -1, "OFF"},
      {VXSettingsVoiceIntervals::kTimeTag, 15, 60, "60 min"},
      {VXSettingsVoiceIntervals::kTimeTag, -1, 3, std::nullopt},
      {7, 1, 3, std::nullopt},
  };
  for (const auto& c : cases) {
    // Tag 7 belongs to neither wheel and falls to the distance key here, which is enough to see
    // that nothing was stored there.
    const auto key = c.tag == VXSettingsVoiceIntervals::kTimeTag
                         ? settings::vfbTimeBetweenFeedback
                         : settings::vfbDistanceBetweenFeedback;
    VXSettings::settings()->set(key, 3.0f);
    VXSettingsVoiceIntervals intervals;
    intervals.load();
    // 3 km is the wheel's fifth row, 3 minutes its fourth.
    const int before = c.tag == VXSettingsVoiceIntervals::kTimeTag ? 3 : 4;
    // Checked before the choice, so the comparison after it shows a real move of the selection, or
    // none for a refused row.
    EXPECT_EQ(intervals.selectedRow(c.tag), before) << c.tag << "/" << c.row;
    EXPECT_EQ(intervals.choose(c.tag, c.row), c.text) << c.tag << "/" << c.row;
    EXPECT_EQ(VXSettings::settings()->get(key), c.stored) << c.tag << "/" << c.row;
    EXPECT_EQ(intervals.selectedRow(c.tag), c.text ? c.row : before);
    if (c.text) {
      // storedText is static and reads the settings, so it must name the new value without help
      // from the object that stored it.
      EXPECT_EQ(VXSettingsVoiceIntervals::storedText(c.tag), *c.text);
    }
  }
  VXSettingsVoiceIntervals intervals;
  // The distance wheel has the off entry and eleven distances, rows 0 to 11. That makes row 12,
  // used above, the first one out of range.
  EXPECT_EQ(intervals.rowCount(VXSettingsVoiceIntervals::kDistanceTag), 12);
  EXPECT_EQ(intervals.title(VXSettingsVoiceIntervals::kDistanceTag, 1), "0.5");
  // Time titles end with a blank, distance titles do not.
  EXPECT_EQ(intervals.title(VXSettingsVoiceIntervals::kTimeTag, 11), "15 ");
  EXPECT_EQ(intervals.title(7, 1), "");
}

TEST_F(VoiceCoachSettingsTest, PickerRowsStoreTheirValuesAndLabelTheRow) {
  VXSettings::settings()->set(settings::vfbDistanceBetweenFeedback, 1.0f);
  VXSettings::settings()->set(settings::vfbTimeBetweenFeedback, -1.0f);
  auto screen = showCoach();
  ASSERT_TRUE(screen);
  auto& table = *screen->tableView();
  EXPECT_EQ(valueText(*screen, 0), "1 km");
  EXPECT_EQ(valueText(*screen, 1), "OFF");
  // The cases go through the distance wheel first and the time wheel after it, so the picker
  // changes its place once, in the middle of the loop.
  struct Choice {
    int intervalRow;  // 0 distance, 1 time
    int pickerRow;
    float stored;
    std::string text;
  };
  for (const auto& c : std::vector<Choice>{{0, 0, -1, "OFF"},
                                           {0, 1, 0.5f, "0.5 km"},
                                           {0, 11, 10, "10 km"},
                                           {1, 0, -1, "OFF"},
                                           {1, 11, 15, "15 min"},
                                           {1, 15, 60, "60 min"}}) {
    const int tag = c.intervalRow == 0 ? VXSettingsVoiceIntervals::kDistanceTag
                                       : VXSettingsVoiceIntervals::kTimeTag;
    // The interval row is tapped only if its wheel is not open yet, since a second tap on the same
    // row would close it. Its position is looked up because Time sits one row lower while the
    // distance picker is open.
    if (screen->rows.pickerTag() != tag) {
      auto at = rowOf(*screen, c.intervalRow == 0 ? screen->rows.intervalDistanceCell
                                                  : screen->rows.intervalTimeCell);
      tapRow(table, at->section, at->row);
    }
    ASSERT_TRUE(screen->rows.pickerIndexPath());
    auto cell = cellAt<VXPickerCell>(table, 2, screen->rows.pickerIndexPath()->row);
    ASSERT_TRUE(cell);
    auto picker = cell->pickerView.lock();
    picker->selectRow(c.pickerRow, 0, false);
    // Moving the wheel in code is followed by a direct call of the page's selection method, which
    // stores the value and renames the interval row.
    screen->pickerViewDidSelectRow(*picker, c.pickerRow, 0);
    settle();
    const auto key = c.intervalRow == 0 ? settings::vfbDistanceBetweenFeedback
                                        : settings::vfbTimeBetweenFeedback;
    EXPECT_EQ(VXSettings::settings()->get(key), c.stored);
    // The picker is always right below the interval row it edits, so the label to read is one row
    // above it.
    EXPECT_EQ(valueText(*screen, screen->rows.pickerIndexPath()->row - 1), c.text);
  }
  // Titles and widths of the wheels.
  auto cell = cellAt<VXPickerCell>(table, 2, 2);
  auto& picker = *cell->pickerView.lock();
  EXPECT_EQ(screen->pickerViewNumberOfRowsInComponent(picker, 0), 16);
  // The off entry reads "-" on the wheel, while the interval row calls the same choice "OFF".
  EXPECT_EQ(screen->pickerViewTitleForRow(picker, 0, 0), "-");
  EXPECT_EQ(screen->pickerViewTitleForRow(picker, 1, 0), "1 ");
  EXPECT_EQ(screen->pickerViewTitleForRow(picker, 15, 0), "60 ");
  EXPECT_GE(screen->pickerViewWidthForComponent(picker, 0), 50);
  // With an unknown tag the page offers no rows and empty titles, so a picker it cannot place
  // shows nothing instead of another wheel's values.
  picker.setTag(7);
  EXPECT_EQ(screen->pickerViewNumberOfRowsInComponent(picker, 0), 0);
  EXPECT_EQ(screen->pickerViewTitleForRow(picker, 0, 0), "");
}

TEST_F(VoiceCoachSettingsTest, StoredIntervalsPreselectTheirRowsAndUnknownOnesTheDash) {
  // The dash takes index 0, so the numbers start at row 1: 2.0 is row 3 and 10.0 is row 4. Values
  // must match an entry exactly; 0.25 and 12 are not rounded to a neighbour but fall back to the
  // dash, as -1 and 0 do.
  std::vector<platform::Value> choices = {platform::Value("-")};
  for (double d : {0.5, 1.0, 2.0, 10.0})
    choices.emplace_back(d);
  for (const auto& [value, row] : std::vector<std::pair<float, int>>{
           {-1, 0}, {0, 0}, {0.5f, 1}, {2, 3}, {10, 4}, {12, 0}, {0.25f, 0}})
    EXPECT_EQ(VXSettingsVoiceIntervals::rowForValue(value, choices), row) << value;
  // A stored 12 minutes shows "12 min" and opens the wheel at "-"; a stored 0 shows off.
  VXSettings::settings()->set(settings::vfbTimeBetweenFeedback, 12.0f);
  VXSettings::settings()->set(settings::vfbDistanceBetweenFeedback, 0.0f);
  auto shown = showCoach();
  ASSERT_TRUE(shown);
  // The row's text comes from the stored number and not from the wheel, which is why it can show
  // 12 minutes although the wheel has no such entry.
  EXPECT_EQ(valueText(*shown, 1), "12 min");
  EXPECT_EQ(valueText(*shown, 0), "OFF");
  EXPECT_EQ(shown->intervals.selectedRow(VXSettingsVoiceIntervals::kTimeTag), 0);
  EXPECT_EQ(shown->intervals.selectedRow(VXSettingsVoiceIntervals::kDistanceTag), 0);
}

TEST_F(VoiceCoachSettingsTest, ASwitchWritesAllFourteenKeysInOneSaveAndReloads) {
  auto store = VXSettings::settings();
  std::vector<std::string> heard;
  std::vector<VXSettingsObserverToken> tokens;
  // The list serves twice: it sets up the switches, and its order is the order in which the
  // observers are expected to fire.
  const std::vector<std::pair<std::string, const VXSettingsKey<bool>*>> keys = {
      {"vfbEnabled", &settings::vfbEnabled},
      {"vfbPlayBeepOnDistanceInterval", &settings::vfbPlayBeepOnDistanceInterval},
      {"vfbSayDistance", &settings::vfbSayDistance},
      {"vfbSayTime", &settings::vfbSayTime},
      {"vfbSayPace", &settings::vfbSayPace},
      {"vfbSaySpeed", &settings::vfbSaySpeed},
      {"vfbSayHeartrate", &settings::vfbSayHeartrate},
      {"vfbSayKCal", &settings::vfbSayKCal},
      {"vfbSayWorkout", &settings::vfbSayWorkout},
      {"vfbSayHeartrateZoneEvents", &settings::vfbSayHeartrateZoneEvents},
      {"vfbSessionSummaryEnabled", &settings::vfbSessionSummaryEnabled},
      {"vfbSaySystemEvents", &settings::vfbSaySystemEvents},
      {"vfbShortFeedbackEnabled", &settings::vfbShortFeedbackEnabled},
      {"vfbPauseMusic", &settings::vfbPauseMusic}};
  for (const auto& [name, key] : keys)
    store->set(*key, false);
  // The coach itself has to be on, otherwise the page would show only its enable switch and there
  // would be no calories row to flip.
  store->set(settings::vfbEnabled, true);
  auto screen = showCoach();
  ASSERT_TRUE(screen);
  // Observers are added after the page has opened, so heard holds only what the flip causes. The
  // name is copied with name = name because a lambda in C++17 cannot capture a structured binding
  // directly.
  for (const auto& [name, key] : keys)
    tokens.push_back(store->addObserverForSetting(
        *key, std::function<void()>([&heard, name = name] { heard.push_back(name); })));
  flip(*screen, screen->rows.sayCaloriesCell);
  std::vector<std::string> names;
  for (const auto& [name, key] : keys)
    names.push_back(name);
  // Each key is reported exactly once and in list order, although only the calories value differs
  // from before.
  EXPECT_EQ(heard, names);
  // Automatic saving must be on again after the write; if it stayed off, later changes to any
  // setting would no longer be saved by themselves.
  EXPECT_TRUE(store->autosaveSettings());
  EXPECT_TRUE(store->get(settings::vfbSayKCal));
  EXPECT_TRUE(store->get(settings::vfbEnabled));
  EXPECT_FALSE(store->get(settings::vfbSayPace));
  // The sample of a switch turned on; nothing for one turned off.
  EXPECT_EQ(phrases, (std::vector<std::string>{"1540 kCal burned"}));
  flip(*screen, screen->rows.sayCaloriesCell);
  EXPECT_FALSE(store->get(settings::vfbSayKCal));
  EXPECT_EQ(phrases.size(), 1u);
  // The interval sound's sample is the word "beep" instead of a spoken sentence, and it goes the
  // same way as the others.
  flip(*screen, screen->rows.intervalSoundCell);
  EXPECT_EQ(phrases.back(), "beep");
  EXPECT_TRUE(store->get(settings::vfbPlayBeepOnDistanceInterval));
}

TEST_F(VoiceCoachSettingsTest, SampleSentencesFollowUnitsAndShortFeedback) {
  // The row model makes the sentences by itself, so no page is opened and nothing is posted here.
  VXSettingsVoiceRows s;
  s.load();
  struct Row {
    std::shared_ptr<VXSettingsCell> cell;
    // Imperial units change only the unit words and not the numbers: 20 kilometers becomes 20
    // miles, and 8.5 kph becomes 8.5 mph.
    std::string longMetric, shortMetric, longImperial;
  };
  const std::vector<Row> rows = {
      {s.intervalSoundCell, "beep", "beep", "beep"},
      {s.sayDistanceCell, "distance 20 kilometers", "20 kilometers", "distance 20 miles"},
      {s.sayDurationCell, "duration 5 minutes 20 seconds", "5 minutes 20 seconds",
       "duration 5 minutes 20 seconds"},
      {s.sayPaceCell, "pace 3 minutes 25 seconds", "3 minutes 25 seconds",
       "pace 3 minutes 25 seconds"},
      {s.saySpeedCell, "speed 8.5 kph", "8.5 kph", "speed 8.5 mph"},
      {s.sayCurHeartRateCell, "heartrate 143", "heartrate 143", "heartrate 143"},
      {s.sayCaloriesCell, "1540 kCal burned", "1540 kCal", "1540 kCal burned"},
      {s.otherWorkoutCell, "workoutSuccessful", "workoutSuccessful", "workoutSuccessful"},
      {s.otherHeartRateZoneCell, "heartrateZone 3", "zone 3", "heartrateZone 3"},
      {s.otherSummaryCell, "sumSummary sumAvgSpeed 8.5 kph sumAvgHeartrate 145",
       "sumSummary 8.5 kph", "sumSummary sumAvgSpeed 8.5 mph sumAvgHeartrate 145"},
      {s.otherSystemEventsCell, "lowBattery", "lowBattery", "lowBattery"},
      {s.otherShortFeedbackCell, "distance 2 kilometers duration 5 minutes 20 seconds",
       "2 kilometers 5 minutes 20 seconds", "distance 2 miles duration 5 minutes 20 seconds"}};
  for (const auto& row : rows) {
    // The short feedback switch is set before each sentence, since it changes the wording of the
    // other rows and is itself one of the rows tested.
    s.otherShortFeedbackCell->switchOn = false;
    VXSettings::settings()->set(settings::isMetric, true);
    EXPECT_EQ(s.samplePhrase(*row.cell), row.longMetric);
    s.otherShortFeedbackCell->switchOn = true;
    EXPECT_EQ(s.samplePhrase(*row.cell), row.shortMetric);
    s.otherShortFeedbackCell->switchOn = false;
    VXSettings::settings()->set(settings::isMetric, false);
    EXPECT_EQ(s.samplePhrase(*row.cell), row.longImperial);
  }
  // The play row joins the parts of the rows that are on.
  VXSettings::settings()->set(settings::isMetric, true);
  for (auto* cell : {&s.intervalSoundCell, &s.sayDistanceCell, &s.sayDurationCell, &s.sayPaceCell,
                     &s.saySpeedCell, &s.sayCurHeartRateCell, &s.sayCaloriesCell})
    (*cell)->switchOn = false;
  // With all the joined rows off the result is an empty text, without stray blanks from the
  // skipped parts.
  EXPECT_EQ(s.samplePhrase(*s.generalPlayVoiceCell), "");
  s.intervalSoundCell->switchOn = true;
  s.saySpeedCell->switchOn = true;
  s.sayCaloriesCell->switchOn = true;
  EXPECT_EQ(s.samplePhrase(*s.generalPlayVoiceCell), "beep speed 8.5 kph 1540 kCal burned");
  s.otherShortFeedbackCell->switchOn = true;
  s.sayDistanceCell->switchOn = true;
  // The parts follow the order of the rows and not the order of switching on: distance was turned
  // on last but comes second. Short feedback drops "distance", "speed" and "burned".
  EXPECT_EQ(s.samplePhrase(*s.generalPlayVoiceCell), "beep 20 kilometers 8.5 kph 1540 kCal");
}

TEST_F(VoiceCoachSettingsTest, TheSampleIsPostedOnTheNextTurnOfTheMainQueue) {
  auto screen = showCoach();
  ASSERT_TRUE(screen);
  for (auto* cell :
       {&screen->rows.intervalSoundCell, &screen->rows.sayDistanceCell,
        &screen->rows.sayDurationCell, &screen->rows.sayPaceCell, &screen->rows.saySpeedCell,
        &screen->rows.sayCurHeartRateCell, &screen->rows.sayCaloriesCell})
    (*cell)->switchOn = false;
  // The selection method is called directly so that the main queue gets no turn before the check
  // that nothing has been posted yet.
  screen->tableViewDidSelectRowAtIndexPath(*screen->tableView(), IndexPath::forRow(0, 1));
  EXPECT_TRUE(phrases.empty());
  platform::RunLoop::main().runUntilIdle();
  // With all the say rows off, one empty sentence is still posted; the page does not hold it back.
  EXPECT_EQ(phrases, (std::vector<std::string>{""}));
  // A tap on a say row plays its sample whatever its switch.
  tapRow(*screen->tableView(), 3, 5);
  EXPECT_EQ(phrases.back(), "1540 kCal burned");
}

TEST_F(VoiceCoachSettingsTest, AChosenVoiceShowsOnTheLanguageRow) {
  auto screen = showCoach();
  ASSERT_TRUE(screen);
  // Row 2 of the first section is the language row; tapping it pushes the list of voices onto the
  // same navigation controller.
  tapRow(*screen->tableView(), 0, 2);
  auto language = std::dynamic_pointer_cast<VXSettingsVoiceFeedbackLanguageViewController>(
      navigation->topViewController());
  ASSERT_TRUE(language);
  // Lena, the second installed voice.
  tapRow(*language->tableView(), 0, 1);
  EXPECT_EQ(VXSettings::settings()->get(settings::vfbVoiceId), 1);
  // One choice must lead to exactly one voice change.
  EXPECT_EQ(voiceChanges, 1);
  navigation->popViewControllerAnimated(false);
  settle();
  // The coach page stayed below the voice list all the time, so its row has to be refreshed on
  // return. The model and the visible label are checked separately, because the model could change
  // without the cell being redrawn.
  EXPECT_EQ(screen->rows.generalLanguageCell->valueText, voice(1)->name());
  auto cell = cellAt<VXLabelValueCell>(*screen->tableView(), 0, 2);
  EXPECT_EQ(cell->valueLabel.lock()->text(), voice(1)->name());
}

// The page has to come to rest twice, first as it opens and then with a picker shown, as each
// state could keep a timer or an animation running.
TEST_F(VoiceCoachSettingsTest, TheShownScreenLetsTheLoopGoIdle) {
  auto screen = showCoach();
  ASSERT_TRUE(screen);
  expectSettles(clock, *window, 4);
  tapRow(*screen->tableView(), 2, 0);
  expectSettles(clock, *window, 4);
}

TEST_F(VoiceCoachSettingsTest, PicturesInEnglishAndGerman) {
  VXSettings::settings()->set(settings::vfbDistanceBetweenFeedback, 1.0f);
  VXSettings::settings()->set(settings::vfbTimeBetweenFeedback, 5.0f);
  // English comes first because the switch to German is not undone within the loop. The voice
  // module is made again after the switch and before the page opens, so the page works with the
  // German one.
  for (bool german : {false, true}) {
    if (german) {
      useGerman();
      remakeVoiceModule();
    }
    const std::string suffix = german ? "de" : "en";
    auto screen = showCoach();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(
        matchesReference(picture(), kSettingsPictures, "voice_coach_" + suffix + ".png", 6));
    // Time is row 1 while no picker is open, so its picker appears at row 2; the scroll then
    // brings that row to the top for the second picture.
    tapRow(*screen->tableView(), 2, 1);
    screen->tableView()->scrollToRowAtIndexPath(IndexPath::forRow(2, 2),
                                                platform::ui::TableViewScrollPosition::Top, false);
    settle();
    EXPECT_TRUE(
        matchesReference(picture(), kSettingsPictures, "voice_coach_picker_" + suffix + ".png", 6));
  }
}

}  // namespace
}  // namespace kv::test
