/*
 * Checks the rows of the manual entry table, where a picker row opens under the value row being
 * edited and shifts those below it. The fixture's small data source asks the rows object for the
 * count and the picker cell, and tap() passes a selection on to it. Closing a picker hands its tag
 * and shown value to a callback, which the tests record; changes on the start's wheels arrive
 * through a second one. SetUp leaves the picker open under Duration, so the row numbers in the
 * tests begin from there.
 */
#include "src/screens/history/vx_manual_activity_picker_rows.h"

#include "src/screens/history/vx_manual_activity_picker_cells.h"
#include "tests/src/screens/history/history_fixture.h"

namespace kv::test {
namespace {

using Tag = VXManualActivityValues::Tag;
using platform::ui::IndexPath;

// The picker rows on a table of their own: a plain cell per value row, theirs for the picker.
class ManualActivityPickerRowsTest : public HistoryTest {
 protected:
  struct Source : platform::ui::TableViewDataSource {
    // Not owned: the fixture holds the object and sets this pointer before the table first asks
    // for rows.
    VXManualActivityPickerRows* rows = nullptr;
    VXManualActivityValues::Entry entry{1800000, 4200, 310, 1690000000000};
    int tableViewNumberOfRowsInSection(platform::ui::TableView&, int) override {
      return rows->numberOfRows();
    }
    std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::ui::TableView& table,
        const IndexPath& path) override {
      if (rows->isPickerRow(path.row))
        return rows->pickerCell(table, entry, platform::graphics::Color::whiteColor());
      return std::make_shared<platform::ui::TableViewCell>();
    }
  };
  // The picker is opened before the table loads, so the first load already counts it and no row
  // has to be inserted.
  void SetUp() override {
    HistoryTest::SetUp();
    source->rows = rows.get();
    rows->openUnder(Tag::kTagDuration);
    table->setDataSource(source);
    table->reloadData();
  }
  // A tap on a value row; what the closing picker showed is recorded.
  void tap(int row) {
    // Settling lets the table finish its row changes before a test looks at rows and cells again.
    rows->selectRow(*table, row, [this](Tag tag, double value) { kept.emplace_back(tag, value); });
    settle();
  }
  std::shared_ptr<platform::ui::TableViewCell> cell(int row) {
    return table->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
  }
  std::vector<platform::Date> starts;
  std::vector<std::pair<Tag, double>> kept;
  std::shared_ptr<VXManualActivityPickerRows> rows = std::make_shared<VXManualActivityPickerRows>(
      std::weak_ptr<VXBasePickerViewDelegate>(),
      [this](platform::Date date) { starts.push_back(date); });
  std::shared_ptr<Source> source = std::make_shared<Source>();
  std::shared_ptr<platform::ui::TableView> table =
      std::make_shared<platform::ui::TableView>(platform::graphics::Rect(0, 0, 375, 700));
};

// Row numbers count the open picker. At first they are Duration 0, picker 1, Distance 2, Calories
// 3, Start 4. After the tap on 3 the old picker row is gone, Calories has moved up to 2 and its
// picker is at 3, so Start is at 4 again.
TEST_F(ManualActivityPickerRowsTest, TheSinglePickerMovesToTheTappedRowAndKeepsWhatItShowed) {
  ASSERT_EQ(table->numberOfRowsInSection(0), 5);
  auto duration = std::dynamic_pointer_cast<VXManualActivityValuePickerCell>(cell(1));
  ASSERT_TRUE(duration && duration->picker);
  EXPECT_EQ(duration->picker->currentValue(), 1800000);
  EXPECT_EQ(rows->heightForRow(1), 162);
  EXPECT_EQ(rows->heightForRow(0), 52);
  tap(3);  // Calories, below the open picker
  EXPECT_EQ(kept, (std::vector<std::pair<Tag, double>>{{Tag::kTagDuration, 1800000}}));
  EXPECT_EQ(rows->shownPickerTag(), Tag::kTagCalories);
  ASSERT_TRUE(rows->pickerIndexPath());
  EXPECT_EQ(rows->pickerIndexPath()->row, 3);
  EXPECT_EQ(rows->tagForRow(4), Tag::kTagStart);
  tap(2);  // the edited row only closes its picker
  EXPECT_FALSE(rows->pickerIndexPath());
  EXPECT_EQ(rows->shownPickerTag(), Tag::kTagNone);
  EXPECT_EQ(table->numberOfRowsInSection(0), 4);
  EXPECT_EQ(kept.back(), (std::pair<Tag, double>{Tag::kTagCalories, 310}));
  // With all pickers closed Start is at row 3, so its picker opens at 4.
  tap(3);
  EXPECT_EQ(rows->shownPickerTag(), Tag::kTagStart);
  EXPECT_EQ(rows->pickerIndexPath()->row, 4);
  EXPECT_EQ(kept.size(), 2u) << "no picker was open";
}

// The start's wheels speak for the entry only while their row is open.
TEST_F(ManualActivityPickerRowsTest, AClosedStartPickerNoLongerSpeaks) {
  tap(4);  // Start, below the open picker
  // Start moved up to row 3 when the Duration picker closed, which puts its own picker at 4, the
  // row number that was tapped.
  auto start = std::dynamic_pointer_cast<VXManualActivityDatePickerCell>(cell(4));
  ASSERT_TRUE(start);
  // The cell holds its picker weakly. The locked pointer keeps the picker alive past the closing
  // of its row, so the last event can still be sent to it.
  auto picker = start->datePickerView.lock();
  ASSERT_TRUE(picker);
  // The entry holds milliseconds and the picker's date counts seconds.
  EXPECT_EQ(picker->date().timeIntervalSince1970(), 1690000000);
  picker->setDate(platform::Date(1680000000));
  picker->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].timeIntervalSince1970(), 1680000000);
  tap(0);  // Duration: the start picker closes
  // The value comes from the wheels, not from the entry, which still has 1690000000000.
  EXPECT_EQ(kept.back(), (std::pair<Tag, double>{Tag::kTagStart, 1680000000}));
  // An event from a picker whose row has closed must not reach the callback, so the count stays at
  // one.
  picker->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
  EXPECT_EQ(starts.size(), 1u);
}

TEST_F(ManualActivityPickerRowsTest, WithoutADistanceRowTheRowsCloseUp) {
  rows->setDistanceIrrelevant(true);
  // Moves the picker away from Duration, where SetUp had opened it. Three value rows and one
  // picker make four: Duration 0, Calories 1, picker 2, Start 3.
  rows->openUnder(Tag::kTagCalories);
  table->reloadData();
  EXPECT_EQ(table->numberOfRowsInSection(0), 4);
  EXPECT_EQ(rows->pickerIndexPath()->row, 2);
  EXPECT_EQ(rows->tagForRow(1), Tag::kTagCalories);
  EXPECT_EQ(rows->rowForTag(Tag::kTagStart), 3);
}

}  // namespace
}  // namespace kv::test
