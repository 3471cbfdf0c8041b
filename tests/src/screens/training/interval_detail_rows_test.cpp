/*
 * Checks the rows of the interval detail table: the picker row that opens under the warm-up and
 * cool-down rows, the height of the bars row, and the extra description section. The form owns the
 * cells and VXIntervalDetailRows, as data source and delegate, decides which of them the table
 * shows.
 */
#include <gtest/gtest.h>

#include <memory>

#include "src/screens/training/vx_interval_detail_rows.h"
#include "src/screens/training/vx_workout_storyboards.h"
#include "tests/src/screens/training/training_fixture.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;
using DetailForm = VXIntervalDetailForm;

// The rows on a bare table of their own, without the editor screen.
class IntervalDetailRowsTest : public TrainingScreenTest {
 protected:
  void SetUp() override {
    TrainingScreenTest::SetUp();
    VXRegisterWorkoutScreens();
    form.load(nullptr, {});
    table = std::make_shared<platform::ui::TableView>(platform::graphics::Rect(0, 0, 375, 667),
                                                      platform::ui::TableViewStyle::Grouped);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->reloadData();
  }

  // Must stay declared before rows, which is constructed from it; members are initialised in the
  // order of their declaration.
  DetailForm form;
  std::shared_ptr<VXIntervalDetailRows> rows = std::make_shared<VXIntervalDetailRows>(form);
  std::shared_ptr<platform::ui::TableView> table;
};

TEST_F(IntervalDetailRowsTest, EdgeTapsOpenSwitchAndCloseThePickerRow) {
  // The steps build on each other, as the open edge carries over. A tap on the other edge switches
  // the picker without closing it, so the count stays at 4, and a tap on the open edge closes it,
  // back to 3.
  struct Step {
    DetailForm::Edge tapped;
    DetailForm::Edge open;
    int rowsInFirstSection;
  } steps[] = {
      {DetailForm::kWarmUp, DetailForm::kWarmUp, 4},
      {DetailForm::kCoolDown, DetailForm::kCoolDown, 4},
      {DetailForm::kCoolDown, DetailForm::kNoEdge, 3},
      {DetailForm::kCoolDown, DetailForm::kCoolDown, 4},
      {DetailForm::kCoolDown, DetailForm::kNoEdge, 3},
  };
  int n = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(n++);
    rows->toggleEdge(*table, step.tapped);
    EXPECT_EQ(rows->openEdge(), step.open);
    EXPECT_EQ(table->numberOfRowsInSection(0), step.rowsInFirstSection);
    // The picker is row 3 for both edges and exists only while one is open.
    if (step.open != DetailForm::kNoEdge) {
      EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(3, 0)), form.pickerCell);
    }
  }
}

TEST_F(IntervalDetailRowsTest, EditingGrowsTheBarsRowAndADefaultWorkoutAddsItsDescription) {
  // The bars row is section 1, row 0 in both modes, so the same path serves before and after the
  // reload.
  const auto bars = IndexPath::forRow(0, 1);
  EXPECT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(table->rectForRowAtIndexPath(bars).size.height, DetailForm::kIntervalsCellHeight);
  rows->setEditing(true);
  rows->setShowsDescription(true);
  table->reloadData();
  EXPECT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(table->rectForRowAtIndexPath(bars).size.height,
            DetailForm::kIntervalsCellEditingHeight);
  EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(0, 2)), form.descriptionCell);
  // A tapped row does not stay selected.
  table->selectRowAtIndexPath(bars, false, platform::ui::TableViewScrollPosition::None);
  // Called directly on the delegate, which has to clear the selection made in the line before.
  rows->tableViewDidSelectRowAtIndexPath(*table, bars);
  EXPECT_FALSE(table->indexPathForSelectedRow());
}

}  // namespace
}  // namespace kv::test
