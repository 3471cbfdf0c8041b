/*
 * Checks which past sessions are offered to race against, how they are grouped and drawn, and what
 * a tap on one does. The cases first write sessions into the store, then build the selection
 * screen, so data, settings and language have to be in place before the screen is. Results are
 * read from the screen's session and section lists, its table cells, the start handler that
 * receives the choice, and reference pictures.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/navigation_controller.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/screens/history/cells/vx_history_cells.h"
#include "src/screens/training/vx_select_a_run_view_controller.h"
#include "src/screens/training/vx_workout_storyboards.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "tests/src/screens/training/training_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;
using Select = VXSelectARunViewController;

// Noon UTC of a few days, so that every time zone keeps their dates.
constexpr std::int64_t k2023Oct31 = 1698753600000;
constexpr std::int64_t k2023Nov01 = 1698840000000;
// Seven days after 1 November: the same month but the next week, so grouping by month joins the
// two and grouping by week parts them.
constexpr std::int64_t k2023Nov08 = 1699444800000;
constexpr std::int64_t k2022Dec20 = 1671537600000;
constexpr std::int64_t kHour = 3600000;

class GhostRunSelectionTest : public TrainingScreenTest {
 protected:
  // Grouping by month is set through defaults(). SectionsFollowTheHistoryGrouping sets its own
  // value through settings(), which takes precedence there; the other cases run by month.
  void SetUp() override {
    TrainingScreenTest::SetUp();
    VXRegisterWorkoutScreens();
    // The app's built-in grouping: by month.
    VXSettings::defaults()->set(settings::currentHistoryViewFilterType, 3);
  }
  // Stores a session for `owner`, or for the fixture's user when none is given. From 1,000 m up it
  // meets the screen's conditions, so a case can spoil a single property, save again and know what
  // caused the exclusion. The end lies one hour after the start, whatever the duration.
  std::shared_ptr<VXDatabaseSession> session(
      std::int64_t start,
      float metres,
      const std::shared_ptr<VXDatabaseUser>& owner = nullptr) {
    auto s = VXDatabaseSession::createObject();
    s->setStartUnixTimestamp(start);
    s->setEndUnixTimestamp(start + kHour);
    // The result is in milliseconds: 1,000 m gives 360,000, which is 6 minutes, and 10,000 m gives
    // 3,600,000, one hour.
    s->setDuration(static_cast<std::int32_t>(metres * 360));  // 6:00 per km
    s->setDistance(metres);
    s->setSportType(1);
    (owner ? owner : user)->sessionInfo()->addSession(*s);
    EXPECT_TRUE(s->save());
    // Its track is on the server (the app loads it when the session is chosen).
    s->locationInfo()->setLocationTraceAvailableOnServer(true);
    EXPECT_TRUE(s->locationInfo()->save());
    return s;
  }
  std::shared_ptr<Select> showSelection() {
    auto screen = std::make_shared<Select>();
    showPushed(screen);
    return screen;
  }
  // Joins both header texts of each section, as in "2023 | 3 Activities". A header without a value
  // becomes "?", so a missing text fails the comparison instead of throwing.
  static std::vector<std::string> headers(Select& screen) {
    std::vector<std::string> out;
    for (size_t i = 0; i < screen.sectionList.size(); ++i)
      out.push_back(screen.headerDateStringForSection(static_cast<int>(i)).value_or("?") + " | " +
                    screen.headerSessionsStringForSection(static_cast<int>(i)).value_or("?"));
    return out;
  }
};

TEST_F(GhostRunSelectionTest, OnlyOwnRecordedSessionsOfAtLeastAKilometre) {
  auto exact = session(k2023Nov08, 1000);
  // Just 0.1 m short: the limit is tested on the exact metres, not on a distance rounded to 1.00
  // km.
  session(k2023Nov08 + kHour * 2, 999.9f);
  auto manual = session(k2023Nov01, 5000);
  // session() has already saved the object, so this mark needs a second save to reach the store.
  manual->setManuallyEntered(true);
  ASSERT_TRUE(manual->save());
  auto deleted = session(k2023Oct31, 5000);
  deleted->setDeletedUnixTimestamp(k2023Nov08);
  ASSERT_TRUE(deleted->save());
  auto other = VXDatabaseUser::createObject();
  ASSERT_TRUE(other->save());
  session(k2023Nov01, 8000, other);
  auto newest = session(k2023Nov08 + kHour * 4, 8000);

  auto screen = showSelection();
  EXPECT_EQ(screen->screenName(), "workout_ghost_run");
  EXPECT_EQ(screen->title(), "Select an Activity");
  // Of the six sessions stored, the exact kilometre and the newest one remain, and they come
  // newest first although the older was stored first.
  ASSERT_EQ(screen->sessions.size(), 2u);
  EXPECT_EQ(screen->sessions[0]->objectId(), newest->objectId());
  EXPECT_EQ(screen->sessions[1]->objectId(), exact->objectId());
  EXPECT_FALSE(screen->emptyTableViewController);
}

// A session that gives no ghost run (no duration, no track here or on the server) is not offered.
TEST_F(GhostRunSelectionTest, OnlySessionsWithATrackToRaceAgainst) {
  auto onServer = session(k2023Nov08, 5000);
  auto local = session(k2023Nov08 - kHour, 5000);
  // The helper marks a track on the server; taking that away leaves the trace written to disk
  // below as the one reason to offer this session.
  local->locationInfo()->setLocationTraceAvailableOnServer(false);
  auto point = VXDatabaseLocation::createObject();
  point->setLatitude(48.1f);
  point->setLongitude(11.5f);
  local->locationInfo()->addLocation(point);
  ASSERT_TRUE(local->locationInfo()->writeLocationTraceToDisk());
  // Guards the setup: without a counted point this session would be the same case as `noTrack`.
  ASSERT_GT(local->locationInfo()->locationTraceCount(), 0u);
  auto noTrack = session(k2023Nov08 - 2 * kHour, 5000);
  noTrack->locationInfo()->setLocationTraceAvailableOnServer(false);
  ASSERT_TRUE(noTrack->locationInfo()->save());
  // It keeps its server track, so the zero duration alone has to exclude it.
  auto noDuration = session(k2023Nov08 - 3 * kHour, 5000);
  noDuration->setDuration(0);
  ASSERT_TRUE(noDuration->save());
  auto screen = showSelection();
  std::vector<std::string> offered;
  for (const auto& s : screen->sessions)
    offered.push_back(s->objectId());
  EXPECT_EQ(offered, (std::vector<std::string>{onServer->objectId(), local->objectId()}));
}

TEST_F(GhostRunSelectionTest, NoSessionShowsTheEmptyState) {
  session(k2023Nov08, 500);
  auto screen = showSelection();
  ASSERT_TRUE(screen->emptyTableViewController);
  EXPECT_EQ(screen->emptyTableViewController->titleText(), "Make it happen");
  EXPECT_EQ(screen->tableView.lock()->numberOfSections(), 0);
}

TEST_F(GhostRunSelectionTest, SectionsFollowTheHistoryGrouping) {
  session(k2022Dec20, 3000);
  session(k2023Oct31, 5000);
  session(k2023Nov01, 5000);
  session(k2023Nov08, 10000);
  struct Case {
    // The expected weeks fit a count that starts weeks on Sunday and takes the week of 1 January
    // as the first: 20 December 2022 is then in week 52, while ISO 8601 puts it in week 51.
    std::int64_t filter;
    std::vector<std::string> headers;
  } cases[] = {
      {1, {"All | 4 Activities"}},
      {2, {"2023 | 3 Activities", "2022 | 1 Activity"}},
      {3,
       {"November 2023 | 2 Activities", "October 2023 | 1 Activity", "December 2022 | 1 Activity"}},
      // The week of 31 October spans two months: two sections with the same text.
      {4,
       {"Week 45 2023 | 1 Activity", "Week 44 2023 | 1 Activity", "Week 44 2023 | 1 Activity",
        "Week 52 2022 | 1 Activity"}},
      {7, {}},
  };
  // Each pass needs a new screen, built after the setting is changed. Loading the view is enough
  // to fill the sections, so nothing is pushed.
  for (const auto& c : cases) {
    VXSettings::settings()->set(settings::currentHistoryViewFilterType, c.filter);
    auto screen = std::make_shared<Select>();
    screen->loadViewIfNeeded();
    EXPECT_EQ(headers(*screen), c.headers) << c.filter;
    // No grouping here gives more than four sections, so 9 is out of range and has to return no
    // value.
    EXPECT_FALSE(screen->headerDateStringForSection(9).has_value());
  }
}

TEST_F(GhostRunSelectionTest, ChoosingHandsTheSessionToTheBuilderAndGoesBack) {
  auto s = session(k2023Nov08, 10000);
  auto screen = showSelection();
  auto table = screen->tableView.lock();
  auto rect =
      table->convertRectToView(table->rectForRowAtIndexPath(IndexPath::forRow(0, 0)), nullptr);
  // The row's rectangle was converted to window coordinates, which the synthesizer takes; the
  // touch lands at half the row's height.
  platform::ui::TouchSynthesizer(*window).tap({187, rect.origin.y + rect.size.height / 2});
  settle();
  // One tap must hand over exactly one session, and the setup screen must be on top again
  // afterwards.
  ASSERT_EQ(startHandler->ghostRunSessions.size(), 1u);
  EXPECT_EQ(startHandler->ghostRunSessions[0]->objectId(), s->objectId());
  EXPECT_EQ(navigation->topViewController(), setup);
}

TEST_F(GhostRunSelectionTest, RowsShowDateDurationDistanceAndPace) {
  session(k2023Nov08, 10000);
  // Ended an hour ago: only the relative date.
  session(
      static_cast<std::int64_t>(platform::Date::now().timeIntervalSince1970() * 1000) - 2 * kHour,
      5000);
  auto screen = showSelection();
  auto table = screen->tableView.lock();
  // The history's own row and band.
  auto today = std::dynamic_pointer_cast<VXHistoryTableViewCell>(
      table->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
  // Row 0 is the session that ended an hour ago, because the list runs newest first; the one of 8
  // November follows it.
  auto older = std::dynamic_pointer_cast<VXHistoryTableViewCell>(
      table->cellForRowAtIndexPath(IndexPath::forRow(1, 0)));
  EXPECT_TRUE(std::dynamic_pointer_cast<VXHistoryFooterView>(
      screen->tableViewViewForHeaderInSection(*table, 0)));
  ASSERT_TRUE(today && older);
  EXPECT_EQ(today->dateLabel.lock()->text().find(','), std::string::npos);
  // The comma tells the two forms apart: an older row has a further part after the relative or
  // plain date, a recent one has none.
  EXPECT_NE(older->dateLabel.lock()->text().find(", "), std::string::npos);
  EXPECT_EQ(older->distanceValueLabel.lock()->text(), "10.00");
  EXPECT_EQ(older->distanceDescriptionLabel.lock()->text(), "Distance (km)");
  EXPECT_EQ(older->durationValueLabel.lock()->text(), "01:00:00");
  // Two rows were built, giving two cached models but a single cached image.
  EXPECT_EQ(screen->cellDataModelCache.size(), 2u);
  EXPECT_EQ(screen->cellImagesCache.size(), 1u);
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "ghost_run_en.png", 6));
  expectSettles(clock, *window, 6);
}

// Without a session to run against, the empty state, in both languages.
TEST_F(GhostRunSelectionTest, EmptyStatePictures) {
  session(k2023Nov08, 800);
  showSelection();
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "ghost_run_empty_en.png", 6));
  // Takes the English screen off the window first, so that the second picture shows a screen built
  // wholly after the language change.
  window->setRootViewController(nullptr);
  settle();
  useGerman();
  showSelection();
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "ghost_run_empty_de.png", 6));
}

TEST_F(GhostRunSelectionTest, InGerman) {
  useGerman();
  session(k2023Nov08, 10000);
  // 21,097 m at the helper's pace is 7,594,920 ms, a little over two hours and six minutes. With
  // the next session in October, the picture covers two month sections.
  session(k2023Nov01, 21097);
  session(k2023Oct31, 5000);
  showSelection();
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "ghost_run_de.png", 6));
}

}  // namespace
}  // namespace kv::test
