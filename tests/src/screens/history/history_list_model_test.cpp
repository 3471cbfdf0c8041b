/*
 * Builds a list model from plain start times and ids and checks how it groups them, finds a
 * session and keeps its sections right when rows go. A test sets the entries first and then
 * recalculates the sections for a filter, because counts, titles and index paths are read from
 * that result. The calendar comes from a provider set on the model class, so the fixture pins it
 * to US English and UTC before a test and clears it afterwards.
 */
#include "src/screens/history/vx_history_list_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"

namespace kv::test {
namespace {

// Noon UTC of a day, in Unix milliseconds.
std::int64_t listModelNoon(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  const sys_days date = std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day};
  return duration_cast<milliseconds>(date.time_since_epoch() + hours{12}).count();
}

class HistoryListModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locale decides where a week starts: with en_US it starts on Sunday, so 28 December 2014,
    // a Sunday, opens a week and the 27th belongs to the one before.
    VXHistoryListModel::setCalendarProviderForTesting([] {
      return platform::Calendar(platform::Locale("en_US"), *platform::TimeZone::named("UTC"));
    });
  }
  void TearDown() override { VXHistoryListModel::setCalendarProviderForTesting(nullptr); }

  // Entries newest first; a global id of 0 is a session the server has not seen yet.
  static std::vector<VXHistoryListModel::Entry> entries(
      const std::vector<std::pair<std::int64_t, std::int64_t>>& startsAndIds) {
    // The order is taken over as given and nothing is sorted here, so a test must list its starts
    // newest first. The session pointer stays null.
    std::vector<VXHistoryListModel::Entry> list;
    for (const auto& [start, id] : startsAndIds)
      list.push_back({nullptr, start, id});
    return list;
  }
};

// The model cuts sections alone, with no store and no screen.
TEST_F(HistoryListModelTest, SectionsFollowTheFilter) {
  struct Case {
    const char* name;
    std::int64_t filter;
    std::vector<std::int64_t> starts;
    std::vector<size_t> sizes;
    std::vector<std::string> titles;
  } cases[] = {
      // 2 January 2015 and 28 December 2014 share the US week 1 of 2015.
      {"week over new year",
       kHistoryFilterWeek,
       {listModelNoon(2015, 1, 2), listModelNoon(2014, 12, 28), listModelNoon(2014, 12, 27)},
       {2, 1},
       {"Week 01 2015", "Week 52 2014"}},
      {"month",
       kHistoryFilterMonth,
       {listModelNoon(2015, 3, 31), listModelNoon(2015, 3, 1), listModelNoon(2015, 2, 28)},
       {2, 1},
       {"March 2015", "February 2015"}},
      {"same month a year apart",
       kHistoryFilterMonth,
       {listModelNoon(2015, 3, 20), listModelNoon(2014, 3, 20)},
       {1, 1},
       {"March 2015", "March 2014"}},
      {"year",
       kHistoryFilterYear,
       {listModelNoon(2015, 1, 1), listModelNoon(2014, 12, 31), listModelNoon(2014, 1, 1)},
       {1, 2},
       {"2015", "2014"}},
      {"all",
       kHistoryFilterAll,
       {listModelNoon(2015, 1, 1), listModelNoon(1999, 1, 1)},
       {2},
       {"All"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VXHistoryListModel model;
    std::vector<std::pair<std::int64_t, std::int64_t>> list;
    for (auto start : c.starts)
      list.push_back({start, 0});
    model.setEntries(entries(list));
    model.recalculateSections(c.filter);
    // A wrong count must stop the case here, since the loop below indexes the model's sections by
    // the expected sizes.
    ASSERT_EQ(model.sectionCount(), static_cast<long>(c.sizes.size()));
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      EXPECT_EQ(model.sections()[i].size(), c.sizes[i]);
      EXPECT_EQ(model.headerDateStringForSection(static_cast<long>(i)).value_or("-"), c.titles[i]);
    }
    EXPECT_FALSE(model.headerDateStringForSection(model.sectionCount()));
  }
}

TEST_F(HistoryListModelTest, FindsASessionByServerIdOrElseByStart) {
  VXHistoryListModel model;
  const std::int64_t march = listModelNoon(2015, 3, 20), february = listModelNoon(2015, 2, 20);
  // The unsent session shares its start with a sent one: only the unsent one matches by start.
  model.setEntries(entries({{march, 7}, {february, 9}, {february, 0}}));
  model.recalculateSections(kHistoryFilterMonth);
  // The id decides when it is not 0: the start of 0 passed with it matches no entry, yet the
  // session in February's first row is found.
  const auto byId = model.indexPathOfSession(9, 0);
  ASSERT_TRUE(byId);
  EXPECT_EQ(byId->section, 1);
  EXPECT_EQ(byId->row, 0);
  // Row 0 has the same start but carries id 9, so the search by start passes over it and ends at
  // row 1.
  const auto byStart = model.indexPathOfSession(0, february);
  ASSERT_TRUE(byStart);
  EXPECT_EQ(byStart->section, 1);
  EXPECT_EQ(byStart->row, 1);
  // Id 8 is unknown, and the March start does not help although an entry has it: a search by id
  // does not fall back to the start.
  EXPECT_FALSE(model.indexPathOfSession(8, march));
}

TEST_F(HistoryListModelTest, RemovingRowsKeepsSectionsAndTitlesInStep) {
  VXHistoryListModel model;
  model.setEntries(entries({{listModelNoon(2015, 3, 20), 1},
                            {listModelNoon(2015, 2, 20), 2},
                            {listModelNoon(2015, 2, 10), 3}}));
  model.recalculateSections(kHistoryFilterMonth);
  // forRow takes the row first and the section second, so this removes 20 February and leaves the
  // 10th alone in its section.
  model.removeRowAt(platform::ui::IndexPath::forRow(0, 1));
  ASSERT_EQ(model.sectionCount(), 2);
  EXPECT_EQ(model.sections()[1].size(), 1u);
  EXPECT_EQ(model.headerSessionsStringForSection(1).value_or(""), "1 Activity");
  // The last row takes its section, and the next section's title moves up with it.
  model.removeRowAt(platform::ui::IndexPath::forRow(0, 0));
  ASSERT_EQ(model.sectionCount(), 1);
  EXPECT_EQ(model.headerDateStringForSection(0).value_or(""), "February 2015");
  // A row past the end changes nothing.
  model.removeRowAt(platform::ui::IndexPath::forRow(3, 0));
  model.removeRowAt(platform::ui::IndexPath::forRow(0, 4));
  EXPECT_EQ(model.sectionCount(), 1);
  EXPECT_FALSE(model.contains(platform::ui::IndexPath::forRow(1, 0)));
}

}  // namespace
}  // namespace kv::test
