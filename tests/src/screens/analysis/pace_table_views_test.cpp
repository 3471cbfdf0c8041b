/*
 * Exercises the views of the pace table: cells loaded from nibs, a header and a value box that are
 * filled by loadContents, and a dashed line rendered to a bitmap. The fixture installs the app's
 * appearance and registers the nibs before a test asks for a cell, and the cell comes back already
 * laid out, so its column widths can be read at once. Bars and the average line are given as
 * fractions, and the tests follow a fraction to the frame or constraint it ends in, measured
 * against the second column's container.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/graphics/image_context.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/screens/analysis/vx_pace_table_views.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "tests/src/screens/sessiondetail/sessiondetail_fixture.h"
#include "tests/support/app_appearance.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace kv::test {
namespace {

class PaceTableViewsTest : public SessionDetailTest {
 protected:
  void SetUp() override {
    SessionDetailTest::SetUp();
    kv::test::useAppAppearance();
    VXRegisterPaceTableNibs();
  }
  void TearDown() override {
    kv::test::dropAppAppearance();
    SessionDetailTest::TearDown();
  }
  // A function that returns a value cannot use ASSERT, so a failed load is recorded here and null
  // comes back; callers assert on the result before they touch it.
  template <typename Cell>
  std::shared_ptr<Cell> row(const char* nib) {
    auto cell = cellFromNib<Cell>(nib, Rect(0, 0, 375, 44));
    EXPECT_NE(cell, nullptr);
    if (cell)
      cell->layoutIfNeeded();
    return cell;
  }
};

TEST_F(PaceTableViewsTest, BarIsCappedAtTheFullWidth) {
  auto cell = row<VXPaceTableFourValuesCell>(VXPaceTableFourValuesCell::kNibName);
  ASSERT_NE(cell, nullptr);
  // Taken from the laid-out container instead of a fixed number, so the test follows the nib's
  // column width; a full bar fills 83 percent of it.
  const double full = 0.83 * cell->secondColumnContainerView->bounds().width();
  EXPECT_DOUBLE_EQ(cell->visualizationColumnWidth(), full);
  EXPECT_EQ(cell->visualizationColumnX(), 70);
  cell->updateVisualizationViewWithPercentage(1.4);
  EXPECT_EQ(cell->visualizationPercentage(), 1);
  EXPECT_DOUBLE_EQ(cell->secondColumnVisualizationView->frame().width(), full);
  EXPECT_FALSE(cell->secondColumnVisualizationView->isHidden());
  // No lower bound: a negative fraction is kept as given.
  cell->updateVisualizationViewWithPercentage(-0.2);
  EXPECT_EQ(cell->visualizationPercentage(), -0.2);
}

TEST_F(PaceTableViewsTest, AverageLineCentresOnItsFraction) {
  auto cell = row<VXPaceTableFiveValuesCell>(VXPaceTableFiveValuesCell::kNibName);
  ASSERT_NE(cell, nullptr);
  // A second column 100 points wide: full bar 83, half of it 41.5, minus half the 1-point line.
  cell->setFrame(Rect(0, 0, 100 + 62 + 62 * 3 + 4, 44));
  // The new frame has to reach the container before the fraction is applied, since the line's
  // offset is computed from the container's width: 0.5 * 83 - 0.5 = 41.
  cell->layoutIfNeeded();
  ASSERT_DOUBLE_EQ(cell->secondColumnContainerView->bounds().width(), 100);
  cell->updateAvgPaceViewWithPercentage(0.5);
  EXPECT_DOUBLE_EQ(cell->avgPaceLeadingSpaceConstraint->constant(), 41);
  EXPECT_DOUBLE_EQ(cell->avgPaceIndicatorView->frame().minX(), 41);
  EXPECT_EQ(cell->avgPaceIndicatorView->lineWidth(), 1);
}

TEST_F(PaceTableViewsTest, ReusedRowHidesItsMarksUntilItsNextLayout) {
  auto cell = row<VXPaceTableFourValuesCell>(VXPaceTableFourValuesCell::kNibName);
  ASSERT_NE(cell, nullptr);
  cell->updateVisualizationViewWithPercentage(0.6);
  cell->updateAvgPaceViewWithPercentage(0.3);
  cell->bottomSeparatorView->setHidden(false);
  cell->secondCellImageView->setImage(platform::graphics::Image::imageNamed("ic_rabbit"));
  cell->secondCellImageView->setHidden(false);
  // Reuse hides the marks and drops the image but leaves both fractions stored, so a reused row
  // that gets no new fractions shows the previous 0.6 and 0.3 again after its next layout.
  cell->prepareForReuse();
  EXPECT_TRUE(cell->bottomSeparatorView->isHidden());
  EXPECT_TRUE(cell->secondColumnVisualizationView->isHidden());
  EXPECT_TRUE(cell->secondCellImageView->isHidden());
  EXPECT_EQ(cell->secondCellImageView->image(), nullptr);
  // Without this flag layoutIfNeeded could find nothing to do, and the marks would stay hidden.
  cell->setNeedsLayout();
  cell->layoutIfNeeded();
  EXPECT_FALSE(cell->secondColumnVisualizationView->isHidden());
  EXPECT_FALSE(cell->avgPaceIndicatorView->isHidden());
  EXPECT_EQ(cell->visualizationPercentage(), 0.6);
  EXPECT_EQ(cell->avgLinePercentage(), 0.3);
}

TEST_F(PaceTableViewsTest, SelectionColours) {
  auto cell = row<VXPaceTableFourValuesCell>(VXPaceTableFourValuesCell::kNibName);
  ASSERT_NE(cell, nullptr);
  // No selection colour has been set yet, so this reads the light gray default.
  cell->setSelected(true, false);
  EXPECT_EQ(cell->backgroundColor(), Color::lightGrayColor());
  cell->setSelectionColor(Color::redColor());
  // Selecting again applies the new colour; the test does not rely on setSelectionColor repainting
  // a row that is already selected.
  cell->setSelected(true, false);
  EXPECT_EQ(cell->backgroundColor(), Color::redColor());
  cell->setSelected(false, false);
  EXPECT_EQ(cell->backgroundColor(), VXStyleSheet::globalStyleSheet()->cardBgColor());
}

TEST_F(PaceTableViewsTest, FourColumnModeCollapsesTheFifthColumnOnce) {
  auto header = std::make_shared<VXPaceTableHeaderView>(Rect(0, 0, 375, 40));
  header->loadContents();
  ASSERT_NE(header->contentView, nullptr);
  EXPECT_TRUE(header->topSeparatorView->disableOriginAdjustment());
  header->layoutIfNeeded();
  // The image view's superview is the column itself. Its width is read before the switch to show
  // that the later 0 comes from the mode and not from the nib.
  const double fifth = header->fifthColumnImageView->superview()->frame().width();
  EXPECT_GT(fifth, 0);
  header->setFourColumnsModeEnabled(true);
  const double first = header->firstColumnImageView->superview()->frame().width();
  EXPECT_EQ(first, 70);
  EXPECT_EQ(header->fifthColumnImageView->superview()->frame().width(), 0);
  // A second call must change nothing: if the freed width were handed out again, the first column
  // would grow past 70.
  header->setFourColumnsModeEnabled(true);
  EXPECT_EQ(header->firstColumnImageView->superview()->frame().width(), first);
  // Turning it off only records the flag.
  header->setFourColumnsModeEnabled(false);
  EXPECT_FALSE(header->fourColumnsModeEnabled());
  EXPECT_EQ(header->fifthColumnWidthConstraint->constant(), 0);
}

TEST_F(PaceTableViewsTest, DashedLineDrawsFourOnSixOff) {
  auto line = std::make_shared<VXPaceTableDashedLine>(Color::redColor(), 2);
  line->setFrame(Rect(0, 0, 4, 40));
  auto image = platform::ui::snapshotLayer(*line->layer(), 2)->bitmap();
  // At scale 2 the dash covers y 0..4 (square caps add half the width above and below).
  EXPECT_GT(platform::graphics::alphaOf(image.pixel(0, 4)), 0);
  // Rows are pixels, two to a point, and the pattern repeats after 10 points: row 14 is point 7,
  // inside the gap, and row 22 is point 11, inside the second dash.
  EXPECT_EQ(platform::graphics::alphaOf(image.pixel(0, 2 * 7)), 0);
  EXPECT_GT(platform::graphics::alphaOf(image.pixel(0, 2 * 11)), 0);
}

TEST_F(PaceTableViewsTest, ValueBoxColoursReachItsParts) {
  auto box = std::make_shared<VXThreeValueView>(Rect(0, 0, 375, 109));
  box->loadContents();
  ASSERT_NE(box->contentView, nullptr);
  box->setBackgroundColor(Color::redColor());
  EXPECT_EQ(box->backgroundColor(), Color::redColor());
  EXPECT_EQ(box->contentView->backgroundColor(), Color::redColor());
  box->setValueLabelTextColor(Color::blueColor());
  box->setValueInfoLabelTextColor(Color::greenColor());
  // The third value label and the second info label are sampled, so a setter that reached just the
  // first column would fail.
  EXPECT_EQ(box->thirdValueLabel->textColor(), Color::blueColor());
  EXPECT_EQ(box->secondValueInfoLabel->textColor(), Color::greenColor());
  box->setColumnSeparatorColor(Color::blackColor());
  EXPECT_EQ(box->firstColumnSeparatorView->hairlineColor(), Color::blackColor());
}

}  // namespace
}  // namespace kv::test
