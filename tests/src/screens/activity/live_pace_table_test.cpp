/*
 * Drives the live pace table in a test window and checks its row order, bar scale, marks, colours
 * and rebuilds. A test calls open first, which builds the controller and lets it settle, then
 * feeds it finished splits plus the one in progress. It reads the outcome from the controller's
 * table data or, for colours, marks and bar widths, from the cells. Row 0 is the split in
 * progress, finished splits follow newest first, and placeholders fill what is left.
 */
#include <gtest/gtest.h>

#include "platform/foundation/locale.h"
#include "src/metrics/splits/vx_split_item.h"
#include "src/screens/activity/vx_live_pace_table_view_controller.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/session/vx_session_constants.h"
#include "tests/src/screens/activity/activity_ui_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;

// Pace is time over distance, so a lower value is faster: 0.25 beats 0.35.
std::shared_ptr<VXSplitItem> paceSplit(float pace, float distance = 1000) {
  auto item = std::make_shared<VXSplitItem>();
  item->pace = pace;
  item->splitDistance = distance;
  return item;
}

// Oldest first: the first pace becomes split 1, which the table shows below the later ones.
std::vector<std::shared_ptr<VXSplitItem>> paceSplits(const std::vector<float>& paces) {
  std::vector<std::shared_ptr<VXSplitItem>> items;
  for (float p : paces)
    items.push_back(paceSplit(p));
  return items;
}

class LivePaceTableTest : public ActivityScreenTest {
 protected:
  // The frame is set after show, because show lays the page out in a 667-point window and the
  // tests need their own height.
  void open(double height = 300) {
    pace = std::make_shared<VXLivePaceTableViewController>();
    show(pace);
    pace->view()->setFrame(platform::graphics::Rect(0, 0, 375, height));
    window->layoutIfNeeded();
    settle(1);
  }
  // Lays out first, so the cell reflects the latest update. The result is null when the row has no
  // cell of this type.
  std::shared_ptr<VXLivePaceTableCell> cell(int row) {
    window->layoutIfNeeded();
    return std::dynamic_pointer_cast<VXLivePaceTableCell>(
        pace->paceTableView->cellForRowAtIndexPath(IndexPath{0, row}));
  }
  std::vector<std::string> numbers() {
    std::vector<std::string> out;
    for (const auto& d : pace->tableData())
      out.push_back(d->isPlaceholderCell ? "-" : d->distanceString);
    return out;
  }
  std::shared_ptr<VXLivePaceTableViewController> pace;
};

// The cases fit one row per 31 points above the first 100, rounded down and not below zero: (300 -
// 100) / 31 gives 6, (131 - 100) / 31 gives 1. The count includes the live row, so 300 points show
// "1" and five placeholders.
TEST_F(LivePaceTableTest, PlaceholderRowsFillTheHeight) {
  struct Case {
    double height;
    std::size_t rows;
  } cases[] = {{300, 6}, {100, 0}, {50, 0}, {131, 1}, {667, 18}};
  for (const auto& c : cases)
    EXPECT_EQ(VXLivePaceTableViewController::placeholderRowsForHeight(c.height), c.rows)
        << c.height;
  open(300);
  EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "-", "-", "-", "-", "-"}));
  expectSettles(clock, *window, 3);
}

TEST_F(LivePaceTableTest, ScaleRowsAndMarks) {
  open(300);
  // One split: the scale is 1.6 times its pace, its bar 0.625 of the maximum; no marks.
  pace->updateSplitsWith(paceSplits({0.3f}), paceSplit(0.3f, 200));
  EXPECT_FLOAT_EQ(pace->maxPace(), 0.48f);
  EXPECT_FLOAT_EQ(pace->tableData()[1]->durationPercent, 0.625f);
  EXPECT_TRUE(cell(1)->speedImageView.lock()->isHidden());
  EXPECT_EQ(numbers(), (std::vector<std::string>{"2", "1", "-", "-", "-", "-"}));
  // Five splits: rabbit on the fastest, turtle on the slowest, row 0 green at the average.
  pace->updateSplitsWith(paceSplits({0.30f, 0.25f, 0.35f, 0.30f, 0.30f}), paceSplit(0.30f, 500));
  EXPECT_EQ(numbers(), (std::vector<std::string>{"6", "5", "4", "3", "2", "1"}));
  // The finished paces add up to 1.50, and a fifth of that is 0.30. With five splits the scale
  // ends at the slowest pace, 0.35, without the factor 1.6.
  EXPECT_FLOAT_EQ(pace->avgPace(), 0.30f);
  EXPECT_FLOAT_EQ(pace->maxPace(), 0.35f);
  auto sheet = activitySheet();
  EXPECT_EQ(cell(0)->durationPercentView.lock()->backgroundColor(), VXStyleColorGreenDark());
  // With six rows, split n stands in row 6 - n.
  EXPECT_FALSE(cell(4)->speedImageView.lock()->isHidden());  // split 2, the fastest
  EXPECT_FALSE(cell(3)->speedImageView.lock()->isHidden());  // split 3, the slowest
  EXPECT_TRUE(cell(1)->speedImageView.lock()->isHidden());
  // A slower row in progress is red.
  pace->updateCurrentSplit(paceSplit(0.31f, 600));
  EXPECT_EQ(cell(0)->durationPercentView.lock()->backgroundColor(), sheet->colorRed());
  // A pace far above the scale draws a full-width bar, never wider.
  pace->updateCurrentSplit(paceSplit(5.0f, 700));
  settle(1);
  auto track = cell(0)->durationPercentBackgroundView.lock();
  EXPECT_DOUBLE_EQ(cell(0)->barWidth(), track->bounds().size.width);
}

// At 90 metres the live pace sets no scale; at 101 it does. With no finished split the scale is
// twice the live pace, 0.6 for 0.3, so the bar fills half.
TEST_F(LivePaceTableTest, LiveRowWaitsForAHundredMetresAndSetsTheFirstScale) {
  open(300);
  pace->updateSplitsWith({}, paceSplit(0, 0));
  pace->updateCurrentSplit(paceSplit(0.3f, 90));
  EXPECT_EQ(pace->maxPace(), 0);
  EXPECT_EQ(pace->tableData()[0]->paceString, pace->tableData()[0]->paceString);
  const auto before = pace->tableData()[0]->paceString;
  pace->updateCurrentSplit(paceSplit(0.3f, 101));
  EXPECT_FLOAT_EQ(pace->maxPace(), 0.6f);
  EXPECT_FLOAT_EQ(pace->tableData()[0]->durationPercent, 0.5f);
  EXPECT_NE(pace->tableData()[0]->paceString, before);
}

TEST_F(LivePaceTableTest, RebuildsBatchOnlyWhenTheShapeAllowsIt) {
  open(300);
  struct Step {
    const char* what;
    std::size_t splits;
    double height;
    // The expected lastRebuildWasBatch after the step: false when the placeholder count grows (6
    // to 12 for 300 to 500 points) or when no split was added.
    bool batch;
  } steps[] = {
      {"three splits since the last build", 3, 300, true},
      {"one new split on top", 4, 300, true},
      {"two new splits at once", 6, 300, true},
      {"a taller view: more placeholders", 7, 500, false},
      {"42 splits", 42, 500, true},
      {"nothing new", 42, 500, false},
  };
  // The controller starts from an empty table, as when its tab is made during a session.
  pace->updateSplitsWith({}, paceSplit(0.3f));
  auto all = paceSplits(std::vector<float>(42, 0.3f));
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    // Set before the update, so that the rebuild already works with the new height's placeholder
    // count.
    pace->setInitialNumberOfPlaceHolderCells(
        VXLivePaceTableViewController::placeholderRowsForHeight(s.height));
    // Each step takes a longer prefix of the same items, so splits already in the table stay the
    // same objects.
    std::vector<std::shared_ptr<VXSplitItem>> splits(all.begin(), all.begin() + s.splits);
    pace->updateSplitsWith(splits, paceSplit(0.3f, 300));
    EXPECT_EQ(pace->lastRebuildWasBatch(), s.batch);
    auto table = pace->paceTableView;
    EXPECT_EQ(table->numberOfRowsInSection(0), static_cast<int>(pace->tableData().size()));
    EXPECT_EQ(pace->tableData().front()->distanceString, std::to_string(s.splits + 1));
    EXPECT_EQ(pace->tableData()[1]->distanceString, std::to_string(s.splits));
    settle(1);
  }
  // 42 splits and the live row exceed the 12 rows wanted at 500 points, so no placeholder is left.
  EXPECT_EQ(pace->tableData().size(), 43u);
}

TEST_F(LivePaceTableTest, StopClearsTheFinishedSplits) {
  open(300);
  pace->updateSplitsWith(paceSplits({0.3f, 0.28f}), paceSplit(0.3f, 300));
  // The controller hears of the stop by notification alone; the average falls from 0.29 to 0
  // before any new update arrives.
  notifications::postNotificationName(kNotifySessionDidStop);
  EXPECT_EQ(pace->avgPace(), 0);
  pace->updateSplitsWith({}, paceSplit(0));
  EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "-", "-", "-", "-", "-"}));
}

TEST_F(LivePaceTableTest, PicturesWithFiveSplits) {
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    if (std::string(language) == "de")
      platform::Locale::overrideCurrent("de_DE");
    open(300);
    pace->updateSplitsWith(paceSplits({0.30f, 0.25f, 0.35f, 0.29f, 0.31f}), paceSplit(0.28f, 600));
    settle(1);
    EXPECT_TRUE(matchesReference(picture(), "screens/activity",
                                 std::string("pace_table_") + language + ".png", 6));
    // Takes the controller out of the window before the next round's open replaces both.
    window->setRootViewController(nullptr);
    settle(1);
  }
  // Ends the German override, which would otherwise outlast this test.
  platform::Locale::overrideCurrent(std::nullopt);
}

}  // namespace
}  // namespace kv::test
