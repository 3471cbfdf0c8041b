/*
 * Drives the live session values from a saved layout to what the user sees. A property list in the
 * documents directory names one value per position, the controller loads it when it is created and
 * fills the visible panel, and posted notifications carry the same value objects on to a widget
 * that writes them to a shared defaults file. Tests therefore write a layout before calling
 * make(), and a second make() acts as a restart over whatever is on disk. Session changes are set
 * on the module's session and then announced by a notification, because setting them alone is not
 * what the tests rely on. The widget tests build on the same fixture, but must also wait for its
 * file writes before reading.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include <fstream>
#include "platform/foundation/app_home.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/user_defaults_suite.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/activity/vx_activity_notifications.h"
#include "src/screens/activity/vx_available_session_stats_view.h"
#include "src/screens/activity/vx_session_stats_controller.h"
#include "src/screens/activity/vx_visible_session_stats_view.h"
#include "src/screens/activity/vx_widget_handler.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/src/screens/activity/activity_fixture.h"
#include "tests/support/app_appearance.h"
#include "tests/support/bundled_fonts.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
using platform::Value;

// Takes the screen's place as the controller's host and counts the callbacks instead of acting on
// them, so a controller can be built without the Activity screen.
struct RecordingStatsHost : VXSessionStatsHost {
  int toggles = 0;
  int dismissals = 0;
  void toggleSessionStatsSettings() override { ++toggles; }
  void dismissMapFromFullscreen() override { ++dismissals; }
};

// Starts each test in metric units with no saved layout. The controller and its views are not
// built in SetUp(), which leaves a test free to prepare the layout file first.
class LiveValuesTest : public ActivityTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(kv::test::useBundledFonts()); }
  void SetUp() override {
    ActivityTest::SetUp();
    kv::test::useAppAppearance();
    // Expected texts such as "Distance (km)" depend on this, and one test switches to miles
    // without switching back.
    VXSettings::settings()->set(settings::isMetric, true);
    std::error_code ec;
    // With no file left over, the next make() behaves as a first start. A missing file is no error
    // to remove(), and the error_code overload keeps other file system failures from throwing out
    // of SetUp().
    fs::remove(layoutPath(), ec);
  }
  void TearDown() override {
    // The controller goes before the two views it was created with, and all three go before the
    // base fixture and the app appearance are taken down.
    controller.reset();
    visible.reset();
    picker.reset();
    ActivityTest::TearDown();
    kv::test::dropAppAppearance();
  }
  static fs::path layoutPath() {
    return fs::path(platform::documentsDirectory()) / kVisibleSessionStatsPlist;
  }
  // Has to run before make(), since the controller reads the file while it is being created. A
  // failed ASSERT_TRUE in here leaves only this helper: the calling test records the failure and
  // runs on.
  static void writeLayout(const Value& positions) {
    fs::create_directories(platform::documentsDirectory());
    Value file = platform::Dictionary{};
    file.set("visibleSessionStats", positions);
    ASSERT_TRUE(
        platform::PropertyListSerialization::writePropertyListToFile(file, layoutPath().string()));
  }
  // Builds the position dictionary in the form it has on disk, with positions as text keys because
  // property list dictionaries are keyed by strings. The same helper gives the layouts to write
  // and the ones to compare with savedPositions().
  static Value positions(std::initializer_list<std::pair<const char*, const char*>> entries) {
    Value out = platform::Dictionary{};
    for (const auto& [key, name] : entries)
      out.set(key, Value(std::string(name)));
    return out;
  }
  // May be called repeatedly in one test to act as a restart. The new controller is created before
  // the assignment releases the old one, so both exist for a moment.
  void make() {
    visible = VXVisibleSessionStatsView::loadFromNib();
    picker = VXAvailableSessionStatsView::loadFromNib();
    controller = VXSessionStatsController::create(host, visible, picker);
  }
  // Gives "" both for a position that is absent and for one that holds a null value. A test that
  // must tell these apart asks visibleSessionStats().count() instead.
  std::string nameAt(std::int64_t position) const {
    auto it = controller->visibleSessionStats().find(position);
    return it == controller->visibleSessionStats().end() || !it->second ? "" : it->second->name();
  }
  // Reads the file afresh instead of asking the controller, so it shows what was really saved. An
  // unreadable or missing file gives a default Value.
  Value savedPositions() const {
    auto read =
        platform::PropertyListSerialization::propertyListWithContentsOfFile(layoutPath().string());
    return read ? (*read)["visibleSessionStats"] : Value();
  }

  std::shared_ptr<RecordingStatsHost> host = std::make_shared<RecordingStatsHost>();
  std::shared_ptr<VXVisibleSessionStatsView> visible;
  std::shared_ptr<VXAvailableSessionStatsView> picker;
  std::shared_ptr<VXSessionStatsController> controller;
};

TEST_F(LiveValuesTest, FirstStartCopiesTheDefaultLayoutThenReadsTheCopy) {
  make();
  // SetUp() removed the file, so its presence here means that creating the controller put it
  // there.
  ASSERT_TRUE(fs::exists(layoutPath()));
  EXPECT_EQ(nameAt(0), "duration");
  EXPECT_EQ(nameAt(1), "distance");
  EXPECT_EQ(nameAt(2), "pace");
  EXPECT_EQ(nameAt(3), "calories");
  // Two positions are written on purpose: the default layout has "pace" at 2, so an empty position
  // 2 after the restart shows that the file was used and not topped up from the defaults.
  writeLayout(positions({{"0", "calories"}, {"1", "duration"}}));
  make();
  EXPECT_EQ(nameAt(0), "calories");
  EXPECT_EQ(nameAt(1), "duration");
  EXPECT_EQ(controller->visibleSessionStats().count(2), 0u);
}

// At a start the panel gets its values before it is laid out; once it has its width the
// sub-values' titles carry their units, without a change of units to bring them.
TEST_F(LiveValuesTest, SubValueTitlesCarryTheirUnitsFromTheFirstLayout) {
  make();
  visible->setFrame(platform::graphics::Rect(0, 0, 375, 300));
  visible->layoutIfNeeded();
  EXPECT_EQ(visible->subValueLeftDescLabel->text(), "Distance (km)");
  EXPECT_EQ(visible->subValueMiddleDescLabel->text(), "Pace (min/km)");
}

TEST_F(LiveValuesTest, EveryPositionTheSaverWroteIsLoadedAgain) {
  // The saver leaves out an empty position: the position after the gap must not be lost.
  writeLayout(positions({{"0", "duration"}, {"1", "distance"}, {"3", "calories"}}));
  make();
  EXPECT_EQ(nameAt(0), "duration");
  EXPECT_EQ(nameAt(1), "distance");
  EXPECT_EQ(nameAt(2), "");
  EXPECT_EQ(nameAt(3), "calories");
  EXPECT_EQ(visible->sessionStatAtPosition(3)->name(), "calories");
  controller->saveSessionStats();
  // Comparing the whole dictionary also shows that the gap was not written back as an entry for
  // "2".
  EXPECT_EQ(savedPositions(), positions({{"0", "duration"}, {"1", "distance"}, {"3", "calories"}}));

  // More than four positions stay in memory and in the file.
  writeLayout(positions({{"0", "duration"}, {"5", "pace"}}));
  make();
  EXPECT_EQ(nameAt(5), "pace");
  // The panel has one main value and three sub values, positions 0 to 3. Position 5 is thus known
  // to the controller while the panel has nothing to return for it.
  EXPECT_FALSE(visible->sessionStatAtPosition(5));
  controller->saveSessionStats();
  EXPECT_EQ(savedPositions(), positions({{"0", "duration"}, {"5", "pace"}}));
}

TEST_F(LiveValuesTest, BadLayoutsGiveEmptyPositions) {
  // Each case writes its own kind of bad file through a function, because some of them cannot be
  // expressed by writeLayout(). The expected list holds the positions that survive.
  struct Case {
    const char* what;
    std::function<void()> write;
    std::vector<std::pair<std::int64_t, std::string>> expected;
  } cases[] = {
      {"damaged file",
       [] { std::ofstream(layoutPath()) << "<plist><dict><key>visibleSessionStats"; },
       {}},
      {"not a dictionary",
       [] {
         // The file itself is a valid property list here; only the type under the key is wrong, a
         // string where a dictionary belongs.
         Value file = platform::Dictionary{};
         file.set("visibleSessionStats", Value(std::string("duration")));
         ASSERT_TRUE(platform::PropertyListSerialization::writePropertyListToFile(
             file, layoutPath().string()));
       },
       {}},
      {"non-numeric keys and unknown names",
       [] {
         // Just "0" survives: "x" is no number, "-1" lies before the first position, and
         // "warpSpeed" is not in the catalogue. One bad entry does not discard its neighbours.
         writeLayout(
             positions({{"0", "duration"}, {"x", "distance"}, {"-1", "pace"}, {"1", "warpSpeed"}}));
       },
       {{0, "duration"}}},
      {"mistyped names",
       [] {
         // The number 7 where a name belongs empties position 0, while "distance" at position 1
         // still loads.
         Value p = platform::Dictionary{};
         p.set("0", Value(7));
         p.set("1", Value(std::string("distance")));
         writeLayout(p);
       },
       {{1, "distance"}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The damaged-file case writes through a plain ofstream, which does not create missing
    // directories and would silently write nothing.
    fs::create_directories(platform::documentsDirectory());
    c.write();
    make();
    std::vector<std::pair<std::int64_t, std::string>> got;
    for (const auto& [position, stat] : controller->visibleSessionStats())
      got.emplace_back(position, stat->name());
    EXPECT_EQ(got, c.expected);
    // An empty position draws empty texts.
    if (!controller->visibleSessionStats().count(2)) {
      // Position 2 is the middle sub value, and no expected list above fills it, so its labels
      // must be cleared rather than keep a placeholder from the nib.
      EXPECT_EQ(visible->subValueMiddleLabel->text(), "");
      EXPECT_EQ(visible->subValueMiddleDescLabel->text(), "");
    }
  }
}

TEST_F(LiveValuesTest, CatalogueEntriesGetTitlesFormattersAndIcons) {
  // The expected shortTitle has two empty forms: nullopt where the title is known but has no short
  // form, as for "Duration", and "" where the title itself is unknown or not a string. In both of
  // the latter cases the title is "" as well.
  struct Case {
    Value properties;
    std::string title;
    std::optional<std::string> shortTitle;
    bool formatter;
    bool zone;
  } cases[] = {
      {Value(platform::Dictionary{{"title", Value("Ascending")},
                                  {"formatter", Value("VXElevationFormatter")},
                                  {"formatterStyle", Value(0)},
                                  {"iconname", Value("ic_values_elevation_asc")}}),
       "Elevation Gain", "Elev. Gain", true, false},
      {Value(platform::Dictionary{{"title", Value("Duration")},
                                  {"formatter", Value("VXDurationFormatter")},
                                  {"heartRateZoneVisible", Value(true)}}),
       "Duration", std::nullopt, true, true},
      {Value(platform::Dictionary{{"title", Value("Warp")}, {"formatter", Value("NSObject")}}), "",
       "", false, false},
      {Value(platform::Dictionary{
           {"title", Value(3)}, {"formatter", Value(4)}, {"heartRateZoneVisible", Value("yes")}}),
       "", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.properties.debugDescription());
    auto stat = VXSessionStat::createWithName("x", c.properties);
    // The title in the properties is a key and not the text shown: "Ascending" comes out as
    // "Elevation Gain".
    EXPECT_EQ(stat->title, c.title);
    EXPECT_EQ(stat->shortTitle, c.shortTitle);
    // A class name that is not a formatter, such as "NSObject", or a value that is not a string
    // leaves the formatter null instead of failing.
    EXPECT_EQ(stat->formatter != nullptr, c.formatter);
    // Only a real boolean counts, so the string "yes" leaves the zone off.
    EXPECT_EQ(stat->heartRateZoneVisible, c.zone);
    EXPECT_FALSE(stat->shortFormatter);
  }
  // The short formatter comes with the style: the duration entry in the table names the same
  // formatter class without a style and gets none, while style 1 here brings one.
  auto duration = VXSessionStat::createWithName(
      "duration", Value(platform::Dictionary{{"title", Value("Duration")},
                                             {"formatter", Value("VXDurationFormatter")},
                                             {"formatterStyle", Value(1)}}));
  EXPECT_TRUE(duration->shortFormatter);
}

TEST_F(LiveValuesTest, RefreshFormatsTheSessionAndPostsTheVisibleValues) {
  make();
  std::vector<Value> posts;
  // The observer fills the local vector by reference. The token is declared after the vector, so
  // it is destroyed first when the test ends.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyMainViewSessionStatsUpdated, nullptr,
      [&](const platform::Notification& n) { posts.push_back(notifications::userObject(n)); });
  handler->forceStartSession();
  runMain();
  auto session = module->currentSession();
  ASSERT_TRUE(session);
  // The duration is in milliseconds and is cut, not rounded: 59999 gives 59 seconds, "00:00:59",
  // although it is one millisecond short of a minute.
  session->setDuration(59999);
  session->setDistance(1234.5f);
  session->setCalories(87);
  // Starting the session may already have posted values, and the count below must cover this
  // refresh alone.
  posts.clear();
  notifications::postNotificationName(kNotifySessionDurationUpdate, Value(59999));
  // Nothing runs the main queue between the post and this check, so the refresh and its own
  // notification happen within the posting call.
  ASSERT_EQ(posts.size(), 1u);
  // The payload is keyed by position as text and holds the value objects themselves, not their
  // texts.
  auto main = posts[0]["0"].asObjectOf<VXSessionStat>();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->name(), "duration");
  EXPECT_EQ(main->value, "00:00:59");
  EXPECT_EQ(main->shortValue, "00:59");
  EXPECT_EQ(visible->mainValueLabel->text(), "00:00:59");
  auto distance = posts[0]["1"].asObjectOf<VXSessionStat>();
  EXPECT_EQ(distance->unit, "km");
  EXPECT_EQ(visible->subValueLeftLabel->text(), *distance->value);
  EXPECT_EQ(visible->subValueRightLabel->text(), "87");

  // Switching units changes the distance at once; the duration keeps its text.
  VXSettings::settings()->set(settings::isMetric, false);
  // This object came from the earlier post, yet it shows the new unit: the payload shares the
  // controller's objects, so an observer that keeps one sees it change later.
  EXPECT_EQ(distance->unit, "mi");
  EXPECT_EQ(main->value, "00:00:59");
}

TEST_F(LiveValuesTest, SwapAndReplacementSaveTheLayout) {
  make();
  // Exchanges the main value with the one at position 2 of the default layout, so "pace" and
  // "duration" trade places and neither is lost.
  controller->mainValueSwitchedToIndex(2);
  EXPECT_EQ(nameAt(0), "pace");
  EXPECT_EQ(nameAt(2), "duration");
  EXPECT_EQ(savedPositions()["0"].stringValue(), "pace");

  // Placing by a name the catalogue lacks changes, saves and posts nothing.
  int switched = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyMainViewSessionStatsSwitched, nullptr, [&](const auto&) { ++switched; });
  // With the file gone, its absence after the call shows that nothing was saved, which comparing
  // contents could not.
  fs::remove(layoutPath());
  controller->replaceSessionStatAtPosition(3, "warpSpeed");
  EXPECT_FALSE(fs::exists(layoutPath()));
  EXPECT_EQ(switched, 0);
  controller->replaceSessionStatAtPosition(3, "heartrate");
  EXPECT_EQ(nameAt(3), "heartrate");
  EXPECT_EQ(switched, 1);
  EXPECT_EQ(savedPositions()["3"].stringValue(), "heartrate");
  EXPECT_EQ(controller->positionForSessionStat("heartrate"), 3u);
  // Position 0 is a real place, the main value, so a value that is not on the panel is reported by
  // a constant of its own.
  EXPECT_EQ(controller->positionForSessionStat("altitude"), VXSessionStatsController::kNotVisible);
}

TEST_F(LiveValuesTest, ClockTimerRunsOnlyWhileTheClockIsVisible) {
  make();
  // The default layout has no "time" value, so asking for the timer starts none. Placing "time"
  // below starts it without a second request.
  controller->startTimerForTimeUpdatesWhileInactive();
  EXPECT_FALSE(controller->hasTimeUpdateTimer());
  controller->replaceSessionStatAtPosition(1, "time");
  EXPECT_TRUE(controller->hasTimeUpdateTimer());
  // The exact text is not pinned down; what matters is that the clock is filled in at once, before
  // a tick, and carries no AM or PM.
  const std::string shown = visible->subValueLeftLabel->text();
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(shown.find("AM"), std::string::npos);
  EXPECT_EQ(shown.find("PM"), std::string::npos);
  // The clock replaced: the next tick stops the timer.
  controller->replaceSessionStatAtPosition(1, "distance");
  clock.advance(1.0);
  runMain();
  EXPECT_FALSE(controller->hasTimeUpdateTimer());
}

TEST_F(LiveValuesTest, HeartRateZoneColours) {
  // Six limits bound five zones. Up to the fifth limit a value equal to a limit belongs to the
  // zone below: 120 still has the colour of 101, and 100 lies under the first zone. The last zone
  // excludes its upper limit, so 199 is red and 200 is grey again.
  auto zones = VXHeartRateZones{100, 120, 140, 160, 180, 200};
  user->setHeartRateZones(zones);
  // The colour lookup is given only the text, so the limits have to reach it through the stored
  // user.
  ASSERT_TRUE(user->save());
  auto sheet = VXStyleSheet::globalStyleSheet();
  struct Case {
    const char* text;
    std::optional<platform::graphics::Color> color;
  } cases[] = {
      {"0", sheet->colorGreyLight()},
      {"100", sheet->colorGreyLight()},
      {"101", sheet->colorBlueLight()},
      {"120", sheet->colorBlueLight()},
      {"135", sheet->colorGreen()},
      {"150", sheet->colorGreenLight()},
      {"175", sheet->colorOrange()},
      {"199", sheet->colorRed()},
      {"200", sheet->colorGreyLight()},
      {"--", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Text that is no number has no colour at all, unlike "0", which is a number outside the zones
    // and gets grey.
    EXPECT_EQ(VXVisibleSessionStatsView::colorForHeartRateZone(c.text), c.color);
  }
}

TEST_F(LiveValuesTest, PickerSizes) {
  // Item sizes are the available space divided by the grid and cut to whole points: 320 / 3 gives
  // 106, 320 / 3.5 gives 91, and 130 / 2 gives 65. Six entries fill two rows of three; with 14 the
  // columns become 3.5, so the last one is cut in half.
  struct Case {
    double width, height;
    size_t entries;
    bool tall;
    long rows;
    double columns;
    double itemWidth, itemHeight;
  } cases[] = {
      {320, 180, 6, true, 2, 3, 106, 90},
      {320, 180, 14, true, 2, 3.5, 91, 90},
      {320, 130, 14, false, 2, 3.5, 91, 65},
      // Too small for half a row or half a column: still one of each, never a zero size.
      {40, 20, 14, true, 1, 1, 40, 20},
      {1, 1, 1, true, 1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " " << c.entries);
    auto grid = VXAvailableSessionStatsView::gridSizeFor(c.width, c.height, c.entries, c.tall);
    EXPECT_EQ(grid.rows, c.rows);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.itemSize, platform::graphics::Size(c.itemWidth, c.itemHeight));
  }
}

// One session this month; the rows are plain values here.
struct MonthStatistics : VXWidgetStatisticsSource {
  int calls = 0;
  bool onMain = false;
  std::vector<std::shared_ptr<platform::Object>> calculateStatisticsForPeriod(int period) override {
    ++calls;
    // One flag checks two things: the call came on the main thread, and it asked for period 1.
    onMain = platform::isMainThread() && period == 1;
    return {std::make_shared<platform::Object>()};
  }
  std::string currentValueOfStatisticItem(const platform::Object&) override { return "1"; }
};

class WidgetTest : public LiveValuesTest {
 protected:
  void TearDown() override {
    // The widget must be gone before the base class takes down the controller, the module and the
    // rest that it listens to.
    widget.reset();
    LiveValuesTest::TearDown();
  }
  // Opens the suite anew for each key, after waitForWrites(), since the widget's writes may still
  // be under way when the test gets here.
  std::string read(const char* key) {
    widget->waitForWrites();
    platform::UserDefaultsSuite suite(VXWidgetHandler::suitePath());
    return suite.objectForKey(key).stringValue();
  }
  // The file's inode: each write puts a new file in place.
  ino_t fileIdentity() {
    widget->waitForWrites();
    // Zeroed so that a failed stat() returns 0 and not garbage. The check below is an EXPECT
    // because ASSERT macros cannot be used in a function that returns a value.
    struct stat st {};
    EXPECT_EQ(::stat(VXWidgetHandler::suitePath().c_str(), &st), 0);
    return st.st_ino;
  }
  std::shared_ptr<VXWidgetHandler> widget;
};

TEST_F(WidgetTest, LiveValuesStateAndSummary) {
  widget = std::make_shared<VXWidgetHandler>();
  widget->init();
  // No session and no controller exist yet: values start as "-" and descriptions as empty text, so
  // the widget has something to draw from init() on.
  EXPECT_EQ(read(kSharedKestravonUserDefaultsActivityLiveMainValueKey), "-");
  EXPECT_EQ(read(kSharedKestravonUserDefaultsActivityLiveLeftValueKey), "-");
  EXPECT_EQ(read(kSharedKestravonUserDefaultsActivityLiveRightDescriptionKey), "");
  EXPECT_EQ(read(kSharedKestravonUserDefaultsSummarySubtitleKey), "0 Activities");
  {
    widget->waitForWrites();
    platform::UserDefaultsSuite suite(VXWidgetHandler::suitePath());
    EXPECT_TRUE(suite.boolForKey(kSharedKestravonUserDefaultsSummaryChangedKey));
  }

  make();
  // Puts the duration at position 1 as well as 0, so one session value shows both forms: 61000 ms
  // is "00:01:01" as the main value and "01:01" as a sub value.
  controller->replaceSessionStatAtPosition(1, "duration");
  handler->forceStartSession();
  runMain();
  module->currentSession()->setDuration(61000);
  notifications::postNotificationName(kNotifySessionDurationUpdate, Value(61000));
  runMain();
  // The main value uses the long text, a sub value the short one.
  EXPECT_EQ(read(kSharedKestravonUserDefaultsActivityLiveMainValueKey), "00:01:01");
  EXPECT_EQ(read(kSharedKestravonUserDefaultsActivityLiveLeftValueKey), "01:01");
  EXPECT_EQ(read(kSharedKestravonUserDefaultsActivityLiveMainDescriptionKey), "Duration");
  EXPECT_EQ(read(kSharedKestravonUserDefaultsActivityLiveMiddleUnitKey), "min/km");
  // The screen's refresh with the same values leaves the file as it is; a new value writes it.
  const auto written = fileIdentity();
  notifications::postNotificationName(kNotifySessionDurationUpdate, Value(61000));
  runMain();
  EXPECT_EQ(read(kSharedKestravonUserDefaultsActivityLiveMainValueKey), "00:01:01");
  // The text alone could not tell a skipped write from one with equal content; the inode can.
  EXPECT_EQ(fileIdentity(), written);
  module->currentSession()->setDuration(62000);
  notifications::postNotificationName(kNotifySessionDurationUpdate, Value(62000));
  runMain();
  EXPECT_EQ(read(kSharedKestravonUserDefaultsActivityLiveMainValueKey), "00:01:02");
  EXPECT_NE(fileIdentity(), written);
  {
    widget->waitForWrites();
    platform::UserDefaultsSuite suite(VXWidgetHandler::suitePath());
    // The state is 1 while a session runs and returns to 0 once it is deleted, as checked at the
    // end.
    EXPECT_EQ(suite.integerForKey(kSharedKestravonUserDefaultsActivityStateKey), 1);
  }

  // A wrongly typed payload is ignored position by position.
  Value junk = platform::Dictionary{};
  // A string stands where a value object belongs. The main value then falls back to "-" and does
  // not keep the last good "00:01:02".
  junk.set("0", Value(std::string("fast")));
  notifications::postNotificationName(kNotifyMainViewSessionStatsUpdated, junk);
  runMain();
  EXPECT_EQ(read(kSharedKestravonUserDefaultsActivityLiveMainValueKey), "-");

  // New statistics posted from a worker: the summary is computed on the main queue.
  auto source = std::make_shared<MonthStatistics>();
  widget->setStatisticsSource(source);
  std::thread poster(
      [] { notifications::postNotificationName(kNotifyStatisticsHelperNewValuesAvailable); });
  poster.join();
  // The worker has finished posting, yet the source has not been asked: the work is merely queued
  // until runMain() lets the main queue go on.
  EXPECT_EQ(source->calls, 0);
  runMain();
  EXPECT_EQ(source->calls, 1);
  EXPECT_TRUE(source->onMain);
  EXPECT_EQ(read(kSharedKestravonUserDefaultsSummarySubtitleKey), "1 Activity");
  widget->setStatisticsSource({});

  module->deleteSession();
  runMain();
  EXPECT_EQ(read(kSharedKestravonUserDefaultsActivityLiveMainValueKey), "-");
  widget->waitForWrites();
  platform::UserDefaultsSuite suite(VXWidgetHandler::suitePath());
  EXPECT_EQ(suite.integerForKey(kSharedKestravonUserDefaultsActivityStateKey), 0);
  // Refreshes of the screen's values after the reset (and its clock at rest) leave "-".
  notifications::postNotificationName(kNotifySessionDurationUpdate, Value(0));
  // With no session left, a refresh must not replace the "-" by a formatted zero duration.
  controller->updateSessionStats();
  runMain();
  EXPECT_EQ(read(kSharedKestravonUserDefaultsActivityLiveMainValueKey), "-");
}

}  // namespace
}  // namespace kv::test
