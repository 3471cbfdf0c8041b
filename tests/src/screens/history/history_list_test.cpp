/*
 * Puts sessions into the store, opens the history screen on them and reads back what it shows:
 * sections, titles, rows, the filter segment and the sums. Sessions and settings go in before
 * showHistory, so that the screen opens on them; a later change is followed by settle, waitForSums
 * or both before the next check. Two tests do without the screen and call the row icon naming and
 * the segment view directly.
 */
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/screens/history/vx_history_filter_bar.h"
#include "src/screens/history/vx_history_statistics.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "tests/src/screens/history/history_fixture.h"

namespace kv::test {
namespace {

using HistoryList = HistoryTest;

struct GroupingCase {
  const char* name;
  HistoryLanguage language;
  // The raw stored value: 4 groups by week, 3 by month, 2 by year and 1 puts everything together.
  // Another number is allowed, to stand for a damaged setting.
  std::int64_t filter;
  std::vector<std::int64_t> starts;  // newest first
  std::vector<size_t> sectionSizes;
  std::vector<std::string> titles;
};

TEST_F(HistoryList, SectionsByFilterAndLocale) {
  const GroupingCase cases[] = {
      // 30 December 2014 and 2 January 2015 share ISO week 1 of 2015; in the US, week 1 of
      // 2015 starts on 28 December 2014 too.
      {"new-year week de",
       HistoryLanguage::German,
       4,
       {utc(2015, 1, 2), utc(2014, 12, 30), utc(2014, 1, 8)},
       {2, 1},
       {"KW 01 2015", "KW 02 2014"}},
      {"new-year week en",
       HistoryLanguage::English,
       4,
       {utc(2015, 1, 2), utc(2014, 12, 30), utc(2014, 1, 8)},
       {2, 1},
       {"Week 01 2015", "Week 02 2014"}},
      {"months a year apart",
       HistoryLanguage::English,
       3,
       {utc(2015, 3, 20), utc(2015, 3, 2), utc(2014, 3, 10)},
       {2, 1},
       {"March 2015", "March 2014"}},
      {"years",
       HistoryLanguage::German,
       2,
       {utc(2015, 3, 20), utc(2014, 3, 10), utc(2014, 1, 1)},
       {1, 2},
       {"2015", "2014"}},
      {"all", HistoryLanguage::English, 1, {utc(2015, 3, 20), utc(2010, 3, 10)}, {2}, {"All"}},
      // A damaged setting reads as month, as the segment shows.
      {"unknown filter",
       HistoryLanguage::English,
       9,
       {utc(2015, 3, 20), utc(2015, 2, 10)},
       {1, 1},
       {"March 2015", "February 2015"}},
      // Broken values break no section: a start at 0, a negative duration, no distance.
      {"odd values",
       HistoryLanguage::English,
       3,
       {utc(2015, 3, 20), 0},
       {1, 1},
       {"March 2015", "January 1970"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one store, so what the case before left has to go, or its sessions would be
    // counted in this one's sections.
    auto stored = VXDatabaseSession::findAll();
    ASSERT_TRUE(stored);
    for (const auto& s : *stored)
      ASSERT_TRUE(s->deleteObject());
    useLanguage(c.language);
    VXSettings::settings()->set(settings::currentHistoryViewFilterType, c.filter);
    // A start of 0 marks the broken session: it gets a duration of minus 5 seconds and a distance
    // that is not a number. The others last 30 minutes over 5 km.
    for (auto start : c.starts)
      session(start, start == 0 ? -5000 : 1800000, start == 0 ? std::nanf("") : 5000.0f);
    auto screen = showHistory();
    const auto& sections = screen->historyListSections();
    ASSERT_EQ(sections.size(), c.sectionSizes.size());
    for (size_t i = 0; i < sections.size(); ++i) {
      EXPECT_EQ(sections[i].size(), c.sectionSizes[i]);
      EXPECT_EQ(screen->listModel().headerDateStringForSection(static_cast<long>(i)).value_or("-"),
                c.titles[i]);
    }
    EXPECT_EQ(screen->filterBar().view()->selectedIndex(),
              VXHistoryListModel::indexForHistoryFilterType(c.filter));
    // Footers announce the section below; the last section has none.
    auto& table = *screen->historyList();
    // Nothing follows the last section, so its footer takes no height; the first one takes 35
    // points when another section comes after it.
    EXPECT_EQ(*screen->tableSource().tableViewHeightForFooterInSection(
                  table, static_cast<int>(sections.size()) - 1),
              0);
    if (sections.size() > 1) {
      EXPECT_EQ(*screen->tableSource().tableViewHeightForFooterInSection(table, 0), 35);
      auto footer = std::dynamic_pointer_cast<VXHistoryFooterView>(
          screen->tableSource().tableViewViewForFooterInSection(table, 0));
      ASSERT_TRUE(footer);
      EXPECT_EQ(footer->dateTimeLabel->text(), c.titles[1]);
    }
    closeWindow();
  }
}

TEST_F(HistoryList, CountTextsAndFilterIndexes) {
  session(utc(2015, 3, 20));
  session(utc(2015, 2, 20));
  session(utc(2015, 2, 10));
  session(utc(2015, 2, 1));
  auto screen = showHistory();
  EXPECT_EQ(screen->listModel().headerSessionsStringForSection(0).value_or(""), "1 Activity");
  EXPECT_EQ(screen->listModel().headerSessionsStringForSection(1).value_or(""), "3 Activities");
  // Two months make two sections, so index 2 is one past the end and -1 lies before the start;
  // both yield no text.
  EXPECT_FALSE(screen->listModel().headerSessionsStringForSection(2));
  EXPECT_FALSE(screen->listModel().headerDateStringForSection(-1));
  EXPECT_EQ(screen->currentSectionDateLabel()->text(), "March 2015");
  // Segment indexes run against the filter values: 1 is week (4), 2 month (3), 3 year (2) and 4
  // all (1). Indexes 0 and 5 lie outside and read as month.
  for (long index : {0L, 1L, 2L, 3L, 4L, 5L})
    EXPECT_EQ(VXHistoryListModel::historyFilterTypeForIndex(index),
              index >= 1 && index <= 4 ? 5 - index : 3);
  EXPECT_EQ(VXHistoryListModel::indexForHistoryFilterType(7), 2);
}

TEST_F(HistoryList, EmptyHistoryShowsThePlaceholderAndDisablesTheFilter) {
  auto screen = showHistory();
  EXPECT_TRUE(screen->historyListSections().empty());
  ASSERT_TRUE(screen->emptyTableViewController());
  EXPECT_FALSE(screen->noSessionContainerView()->isHidden());
  EXPECT_FALSE(screen->calendarButton()->enabled);
  EXPECT_EQ(screen->currentSectionDateLabel()->text(), "");
  EXPECT_EQ(screen->emptyTableViewController()->titleText().value_or(""), "Make it happen");
}

TEST_F(HistoryList, ChoosingAFilterRegroupsScrollsUpAndHidesTheSegment) {
  for (int month = 1; month <= 6; ++month)
    session(utc(2015, month, 3));
  auto screen = showHistory();
  // No filter is set in this test, so the six sections show that grouping by month is in force at
  // the start.
  ASSERT_EQ(screen->historyListSections().size(), 6u);
  screen->filterToolBar();
  settle();
  EXPECT_FALSE(screen->filterBar().view()->isHidden());
  EXPECT_EQ(screen->filterBar().bottomConstant(), -44);
  // Section 3 will not exist once the year holds the six sessions in one section; the index must
  // come back as 0.
  screen->setCurrentSection(3);
  // Tag 3 is the segment index for year, which is stored as filter value 2. The tap goes through
  // the button, so the way from the segment to the setting is tested too.
  auto year = screen->filterBar().view()->buttonWithTag(3);
  ASSERT_TRUE(year);
  year->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  settle();
  waitForSums();
  EXPECT_EQ(VXSettings::settings()->get(settings::currentHistoryViewFilterType), 2);
  EXPECT_EQ(screen->historyListSections().size(), 1u);
  EXPECT_EQ(screen->currentSection(), 0);
  EXPECT_TRUE(screen->filterBar().view()->isHidden());
  EXPECT_EQ(screen->filterBar().bottomConstant(), 0);
}

// Scrolling makes the section under the header labels current; a reload that leaves fewer
// sections never leaves the index past the end.
TEST_F(HistoryList, TrackingAndReloadToFewerSections) {
  // Filled newest first: 27 to 24 March take indexes 0 to 3, then February, then January. The
  // deletion further down relies on this order.
  std::vector<std::shared_ptr<VXDatabaseSession>> stored;
  for (int month = 3; month >= 1; --month)
    for (int day = 1; day <= 4; ++day)
      stored.push_back(session(utc(2015, month, 28 - day)));
  auto screen = showHistory();
  auto& table = *screen->historyList();
  ASSERT_EQ(screen->historyListSections().size(), 3u);
  // Section 0 spans 4 rows and a footer: 363 points; the label's point sits at 144.
  const double labelY = 131 + 13;
  const auto first = table.rectForSection(0);
  // The label's point in the list is the offset plus labelY. This puts it 25.25 points above the
  // end of section 0, just inside the last 26.25, where the next section already takes over.
  table.setContentOffset({0, first.maxY() - 26.25 - labelY + 1});
  settle();
  EXPECT_EQ(screen->currentSection(), 1);
  table.setContentOffset({0, table.rectForSection(2).minY() - labelY + 1});
  settle();
  EXPECT_EQ(screen->currentSection(), 2);
  EXPECT_EQ(screen->currentSectionDateLabel()->text(), "January 2015");
  // More than 35 points above the current section's top: the section before.
  table.setContentOffset({0, table.rectForSection(2).minY() - 35 - labelY - 1});
  settle();
  EXPECT_EQ(screen->currentSection(), 1);
  // Goes back to the last section so that the reload meets a current index of 2 with one section
  // left.
  table.setContentOffset({0, table.rectForSection(2).minY() - labelY + 1});
  settle();
  ASSERT_EQ(screen->currentSection(), 2);
  // Another device removed two months.
  for (size_t i = 4; i < stored.size(); ++i)
    ASSERT_TRUE(stored[i]->deleteObject());
  screen->reloadSessions();
  waitForSums();
  EXPECT_EQ(screen->historyListSections().size(), 1u);
  EXPECT_EQ(screen->currentSection(), 0);
  EXPECT_EQ(screen->currentSectionDateLabel()->text(), "March 2015");
  EXPECT_EQ(screen->currentSectionSessionsLabel()->text(), "4 Activities");
}

TEST_F(HistoryList, RowsShowValuesAndIconsFromTheRight) {
  // One millisecond short of an hour: the duration is cut to 00:59:59, not rounded up to 01:00:00.
  auto run = session(utc(2015, 3, 20, 7), 3599999, 12350.0f);
  auto yoga = session(utc(2015, 3, 19, 7), 1800000, 0, 23);  // no distance
  yoga->setCalories(1234);
  yoga->setManuallyEntered(true);
  ASSERT_TRUE(yoga->save());
  yoga->additionInfo()->setWeather(2);
  ASSERT_TRUE(yoga->save());
  auto screen = showHistory();
  auto& table = *screen->historyList();
  auto cell = std::dynamic_pointer_cast<VXHistoryTableViewCell>(
      table.cellForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->durationValueLabel.lock()->text(), "00:59:59");
  EXPECT_EQ(cell->distanceValueLabel.lock()->text(), "12.35");
  EXPECT_EQ(cell->distanceDescriptionLabel.lock()->text(), "Distance (km)");
  EXPECT_TRUE(cell->iconsViewDataSource().empty());
  auto second = std::dynamic_pointer_cast<VXHistoryTableViewCell>(
      table.cellForRowAtIndexPath(platform::ui::IndexPath::forRow(1, 0)));
  ASSERT_TRUE(second);
  // Calories in place of distance depend on the sport type, not on the distance being 0. If type
  // 23 stopped being such a type, the test would stop here instead of failing on the texts.
  ASSERT_TRUE(VXSportTypesHelper::isDistanceIrrelevantSportType(23));
  EXPECT_EQ(second->distanceValueLabel.lock()->text(), "1,234");
  EXPECT_EQ(second->distanceDescriptionLabel.lock()->text(), "Calories");
  ASSERT_EQ(second->iconsViewDataSource().size(), 2u);
  auto strip = second->iconContainerView.lock();
  ASSERT_EQ(strip->subviews().size(), 2u);
  const double width = strip->bounds().width();
  // Icons fill the strip from the right in steps of 20 points: in a strip 100 wide the first
  // starts at 85 and the second at 65.
  EXPECT_EQ(strip->subviews()[0]->frame().minX(), width - 15);
  EXPECT_EQ(strip->subviews()[1]->frame().minX(), width - 35);
}

TEST_F(HistoryList, RowIconNamesInStripOrder) {
  struct Case {
    std::int64_t weather;
    bool photos, manual;
    std::int64_t workout;
    bool plan, route;
    std::vector<std::string> names;
  };
  // A weather of 0 and a workout of -1 give no icon. Workout 100 depends on the plan flag: with a
  // plan it shows the training plan icon, without one the interval icon. The second case has five
  // icons at once and so fixes their order.
  const Case cases[] = {
      {0, false, false, -1, false, false, {}},
      {3,
       true,
       true,
       0,
       false,
       true,
       {"ic_weather_3_multi", "ic_camera", "ic_pencil", "ic_workout_goal", "ic_routes"}},
      {0, false, false, 100, true, false, {"ic_workout_training_plan"}},
      {0, false, false, 100, false, false, {"ic_workout_interval_training"}},
      {0, false, false, 3, false, false, {"ic_values_pace"}},
      {0, false, false, 200, false, false, {"ic_muscle"}},
      {0, false, false, 1, false, false, {"ic_workout_goal"}},
      {0, false, false, 4, false, false, {"ic_workout_goal"}},
  };
  for (const auto& c : cases) {
    VXHistoryCellDataModel model;
    model.weather = c.weather;
    model.hasGeoImages = c.photos;
    model.manuallyEntered = c.manual;
    model.workoutType = c.workout;
    model.hasTrainingPlanWorkout = c.plan;
    model.hasRoute = c.route;
    EXPECT_EQ(VXHistoryRowIconNames(model), c.names);
  }
  EXPECT_EQ(VXHistoryCellDataModel::initWithDatabaseSession(nullptr), nullptr);
}

TEST_F(HistoryList, SegmentReportsEveryTapAndRecoloursOnlyTheSelectedButton) {
  struct Recorder : VXHistorySegmentViewDelegate {
    std::vector<int> indexes;
    void historySegmentViewSelectIndex(VXHistorySegmentView&, int index) override {
      indexes.push_back(index);
    }
  };
  auto segment = std::make_shared<VXHistorySegmentView>(platform::graphics::Rect(0, 0, 375, 44));
  segment->initializeUI();
  EXPECT_EQ(segment->selectedIndex(), 1);
  EXPECT_EQ(segment->buttonWithTag(1)->backgroundColor(), platform::graphics::Color::blackColor());
  auto recorder = std::make_shared<Recorder>();
  segment->setDelegate(recorder);
  // Button 1 is selected from the start, and tapping it is still reported, so a delegate must cope
  // with a choice that changes nothing.
  segment->buttonWithTag(1)->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  segment->buttonWithTag(3)->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(recorder->indexes, (std::vector<int>{1, 3}));
  // The tap on button 3 moved the selection, so the new colour goes there at once, while button 1
  // stays clear.
  segment->setSelectedColor(platform::graphics::Color::redColor());
  EXPECT_EQ(segment->buttonWithTag(3)->backgroundColor(), platform::graphics::Color::redColor());
  EXPECT_EQ(segment->buttonWithTag(1)->backgroundColor(), platform::graphics::Color::clearColor());
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// A unit change reformats the rows and the sums without a new fetch.
TEST_F(HistoryList, UnitChangeReformatsWithoutAFetch) {
  session(utc(2015, 3, 20), 1800000, 10000);
  auto screen = showHistory();
  const auto sessionsBefore = screen->sessions();
  // Asks the table for the cell on each use, since a reload may have replaced the one read before.
  auto row = [&] {
    return std::dynamic_pointer_cast<VXHistoryTableViewCell>(
        screen->historyList()->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0)));
  };
  EXPECT_EQ(row()->distanceValueLabel.lock()->text(), "10.00");
  VXSettings::settings()->set(settings::isMetric, false);
  waitForSums();
  // 10,000 m divided by 1,609.344 is 6.2137 miles: two decimals in the row, one in the sums.
  EXPECT_EQ(row()->distanceValueLabel.lock()->text(), "6.21");
  EXPECT_EQ(row()->distanceDescriptionLabel.lock()->text(), "Distance (mi)");
  EXPECT_EQ(screen->sectionStatisticsView()->infoTextForIndex(0), "Distance (mi)");
  EXPECT_EQ(screen->sectionStatisticsView()->valueTextForIndex(0), "6.2");
  ASSERT_EQ(screen->sessions().size(), sessionsBefore.size());
  EXPECT_EQ(screen->sessions().front().get(), sessionsBefore.front().get()) << "no new fetch";
}

}  // namespace
}  // namespace kv::test
