/*
 * Checks the activity statistics from the period bounds up to the rows, their archive form, the
 * announcement of new values and the widget's source. Tests store sessions and choose the calendar
 * first, then ask for a period. The result has a fixed order that they index into: six named
 * values, then a nameless row with the number of activities. In a row's comparison 1 means more
 * than in the previous period, 2 less and 0 equal.
 */
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "platform/foundation/keyed_archive.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/screens/history/vx_statistics_helper.h"
#include "src/screens/sessiondetail/vx_after_session_view_controller.h"
#include "tests/src/screens/history/history_fixture.h"

namespace kv::test {
namespace {

using Statistics = HistoryTest;

// The time zone is fixed to UTC to match the utc() times in the cases, which leaves the locale to
// decide the first day of the week.
platform::Calendar calendarOf(const char* locale) {
  return platform::Calendar(platform::Locale(locale), *platform::TimeZone::named("UTC"));
}

TEST_F(Statistics, PeriodBoundsInTheUsersCalendar) {
  struct Case {
    const char* name;
    const char* locale;
    // 0 is the week, 1 the month and 2 the year; 3 and the unknown 17 cover everything, with both
    // bounds 0.
    unsigned period;
    std::int64_t now;
    std::int64_t start;
    std::int64_t previous;
  };
  const Case cases[] = {
      {"Monday first, on a Monday", "de_DE", 0, utc(2015, 3, 16, 10), utc(2015, 3, 16, 0),
       utc(2015, 3, 9, 0)},
      {"Monday first, on a Sunday", "de_DE", 0, utc(2015, 3, 22, 23, 59), utc(2015, 3, 16, 0),
       utc(2015, 3, 9, 0)},
      {"Sunday first, on a Sunday", "en_US", 0, utc(2015, 3, 22, 8), utc(2015, 3, 22, 0),
       utc(2015, 3, 15, 0)},
      {"Sunday first, on a Monday", "en_US", 0, utc(2015, 3, 16, 8), utc(2015, 3, 15, 0),
       utc(2015, 3, 8, 0)},
      {"first of the month", "en_US", 1, utc(2015, 3, 1, 8), utc(2015, 3, 1, 0),
       utc(2015, 2, 1, 0)},
      {"January", "de_DE", 1, utc(2015, 1, 15), utc(2015, 1, 1, 0), utc(2014, 12, 1, 0)},
      {"31 December", "en_US", 2, utc(2015, 12, 31, 20), utc(2015, 1, 1, 0), utc(2014, 1, 1, 0)},
      {"all", "en_US", 3, utc(2015, 12, 31, 20), 0, 0},
      {"unknown counts as all", "en_US", 17, utc(2015, 12, 31, 20), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The added 400 ms must vanish from the returned now, since every case gives whole seconds.
    auto bounds = VXStatisticsHelper::boundsForPeriod(
        c.period, platform::Date::fromMillis(c.now + 400), calendarOf(c.locale));
    EXPECT_EQ(bounds.start, c.start);
    EXPECT_EQ(bounds.previousStart, c.previous);
    EXPECT_EQ(bounds.now, c.now) << "the fraction of the second is dropped";
  }
}

// The virtual clock stands at 14 November 2023, 22:13:20 UTC.
TEST_F(Statistics, MonthRowsCountWhatTheListShows) {
  const std::int64_t monthStart = utc(2023, 11, 1, 0);
  // Starts exactly on the bound and has to count for November, so the start of a period belongs to
  // it.
  auto atStart = session(monthStart, 3600000, 5000.7f);
  auto previous = session(utc(2023, 10, 15), 7200000, 5000.2f);
  auto deleted = session(utc(2023, 11, 5), 3600000, 99999);
  deleted->markAsDeleted();
  ASSERT_TRUE(deleted->save());
  // Whole seconds, like the helper's own now. A session starting at that very moment falls
  // outside, so the end of the period does not belong to it.
  const std::int64_t now =
      static_cast<std::int64_t>(std::floor(platform::Date::now().timeIntervalSince1970())) * 1000;
  session(now, 60000, 10);  // starts in the current second: not yet counted
  // Elevation is compared in whole metres, so 100.7 and 100.2 both become 100 and count as equal,
  // while the distances keep their fractions and differ.
  atStart->locationInfo()->setElevationGain(100.7f);
  previous->locationInfo()->setElevationGain(100.2f);
  ASSERT_TRUE(atStart->save());
  ASSERT_TRUE(previous->save());
  useCalendar("en_US");
  auto rows = VXStatisticsHelper::sharedInstance()->calculateStatisticsForPeriod(1);
  ASSERT_EQ(rows.size(), 7u);
  const std::vector<std::string> names = {"Distance",       "Duration", "Elevation Gain",
                                          "Elevation Loss", "Calories", "Cheers"};
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(rows[i]->name.value_or(""), names[i]);
  // The count row is told from the others by having neither name nor icon.
  EXPECT_FALSE(rows[6]->name);
  EXPECT_FALSE(rows[6]->iconName);
  EXPECT_EQ(rows[6]->oldValue.value_or(""), "1");
  EXPECT_EQ(rows[6]->currentValue.value_or(""), "1") << "the deleted session is left out";
  EXPECT_EQ(rows[0]->statisticComparison, 1) << "5000.2 m to 5000.7 m is more";
  EXPECT_EQ(rows[2]->statisticComparison, 0) << "100 m to 100 m is equal, as shown";
  // One hour now against two hours in October is less.
  EXPECT_EQ(rows[1]->statisticComparison, 2);
  EXPECT_EQ(rows[1]->currentValue.value_or(""), "01:00:00");
  EXPECT_EQ(rows[3]->statisticComparison, 0);
}

TEST_F(Statistics, AllComparesWithNothingAndLongDurationsUseTheDayForm) {
  // 2000000000 ms is 2000000 s: 23 days take 1987200 s, and the 12800 s left are 3 h 33 min and 20
  // s that are not shown.
  session(utc(2023, 1, 1), 2000000000, 1000);
  session(utc(2022, 1, 1), -5000, std::nanf(""));  // damaged values add nothing broken
  useCalendar("en_US");
  auto rows = VXStatisticsHelper::sharedInstance()->calculateStatisticsForPeriod(3);
  ASSERT_EQ(rows.size(), 7u);
  // Everything falls into the current side, so the old side reads as an empty sum.
  EXPECT_EQ(rows[1]->oldValue.value_or(""), "00:00:00");
  EXPECT_EQ(rows[1]->currentValue.value_or(""), "23d 03h 33m");
  EXPECT_EQ(rows[1]->statisticComparison, 1);
  EXPECT_EQ(rows[5]->statisticComparison, 0) << "no cheers either side";
  // The damaged session adds no duration or distance but still counts as an activity.
  EXPECT_EQ(rows[6]->currentValue.value_or(""), "2");
  EXPECT_EQ(rows[0]->currentValue.value_or(""), "1.0 km");
}

TEST_F(Statistics, RowsSurviveTheWidgetArchiveAndDamageReadsAsEmpty) {
  // Registered before the rows are archived and read back, so the archive can make objects of this
  // class again.
  VXStatisticItem::registerArchiveClass();
  auto full = std::make_shared<VXStatisticItem>();
  full->name = "Distance";
  full->iconName = "ic_values_distance";
  full->oldValue = "1.0 km";
  full->currentValue = "2.5 km";
  full->statisticComparison = 1;
  // Name and icon are left unset, as in the count row. They must come back unset and not as empty
  // strings.
  auto bare = std::make_shared<VXStatisticItem>();
  bare->oldValue = "3";
  bare->currentValue = "4";
  bare->statisticComparison = 2;
  platform::Value items = platform::Array{platform::Value(full), platform::Value(bare)};
  auto data = platform::KeyedArchiver::archivedDataWithRootObject(items);
  ASSERT_TRUE(data);
  auto back = platform::KeyedUnarchiver::unarchiveObjectWithData(*data);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->asArray().size(), 2u);
  auto a = (*back)[0].asObjectOf<VXStatisticItem>();
  auto b = (*back)[1].asObjectOf<VXStatisticItem>();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->name, full->name);
  EXPECT_EQ(a->iconName, full->iconName);
  EXPECT_EQ(a->oldValue, full->oldValue);
  EXPECT_EQ(a->currentValue, full->currentValue);
  EXPECT_EQ(a->statisticComparison, 1);
  EXPECT_FALSE(b->name);
  EXPECT_FALSE(b->iconName);
  EXPECT_EQ(b->currentValue.value_or(""), "4");
  EXPECT_EQ(b->statisticComparison, 2);

  // Only when this variable names a directory is the archive also written there, as rows.archive;
  // otherwise the test leaves no file behind.
  if (const char* seeds = std::getenv("KV_WRITE_FUZZ_SEEDS")) {
    std::ofstream(std::string(seeds) + "/rows.archive", std::ios::binary)
        .write(reinterpret_cast<const char*>(data->data()),
               static_cast<std::streamsize>(data->size()));
  }
  // Damaged archives give an error or empty fields, never a crash.
  platform::Data cut(data->begin(), data->begin() + static_cast<long>(data->size() / 2));
  // Half an archive may give nothing or a partial list; both are accepted, and each element is
  // only touched.
  auto damaged = platform::KeyedUnarchiver::unarchiveObjectWithData(cut);
  if (damaged)
    for (const auto& v : damaged->asArray())
      (void)v.asObjectOf<VXStatisticItem>();
  // Three bytes are too few for an archive, so here no object at all is expected.
  EXPECT_FALSE(platform::KeyedUnarchiver::unarchiveObjectWithData(platform::Data{1, 2, 3}));
}

TEST_F(Statistics, FinishedSyncAndDoneAnnounceNewValues) {
  // Fetched before the posts, because this instance turns both a finished sync and the Done tap
  // into the announcement.
  auto helper = VXStatisticsHelper::sharedInstance();
  int posts = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyStatisticsHelperNewValuesAvailable, nullptr,
      [&](const platform::Notification&) { ++posts; });
  helper->syncModuleDidFinishSync(*sync);
  platform::NotificationCenter::defaultCenter().post(
      kNotifyVXAfterSessionViewControllerDoneButtonTapped);
  // One announcement for each of the two causes.
  EXPECT_EQ(posts, 2);
}

TEST_F(Statistics, WidgetSourceGivesTheMonthRows) {
  session(utc(2023, 11, 3), 3600000, 8000);
  useCalendar("en_US");
  VXStatisticsWidgetSource source;
  auto rows = source.calculateStatisticsForPeriod(1);
  ASSERT_EQ(rows.size(), 7u);
  // The last row's current value is the number of activities, here the single one in November.
  EXPECT_EQ(source.currentValueOfStatisticItem(*rows[6]), "1");
}

}  // namespace
}  // namespace kv::test
