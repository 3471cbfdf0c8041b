#include "src/screens/analysis/vx_session_detail_graph_views.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/controls/label.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/lists/table_view.h"
#include "src/charts/vx_chart.h"
#include "src/screens/analysis/vx_pace_table_views.h"
#include "src/screens/analysis/vx_session_detail_graph_layout.h"
#include "tests/src/screens/analysis/analysis_fixture.h"

using platform::graphics::Rect;

namespace kv::test {
namespace {

// The graph page's views made alone, with the app's style sheet and texts but no page around.
class GraphViewsTest : public AnalysisPageTest {
 protected:
  void SetUp() override {
    AnalysisPageTest::SetUp();
    VXRegisterPaceTableNibs();
  }
  static Rect inPage(const platform::ui::View& view, const platform::ui::View& page) {
    return view.superview()->convertRectToView(view.frame(), &page);
  }

  VXSessionDetailGraphViews views;
  std::shared_ptr<VXSessionDetailGraphLayout> layout =
      std::make_shared<VXSessionDetailGraphLayout>();
};

// Below the 44 high tab bar: the value box, the chart card, the split choice under the card,
// and the table with its header at the bottom, as tall as its normal state asks.
TEST_F(GraphViewsTest, TheViewsSitInTheirPlaces) {
  auto page = views.make(*layout);
  ASSERT_EQ(page, views.page);
  layout->setTabBarHeight(44);
  layout->setTableState(VXPaceTableStateNormal);
  page->layoutIfNeeded();
  EXPECT_EQ(inPage(*views.threeValuesView, *page), Rect(0, 44 + 10, 375, 109));
  EXPECT_EQ(inPage(*views.chartContainerView, *page), Rect(0, 44 + 127, 375, 200));
  EXPECT_EQ(inPage(*views.chart, *page), Rect(0, 44 + 127 + 1, 375, 198));
  EXPECT_EQ(inPage(*views.splitBaseLabel, *page), Rect(16, 44 + 127 + 200 + 8 + 12, 343, 20));
  const double normal = 667 - 44 - 127 - 200 - 8;
  EXPECT_EQ(inPage(*views.tableViewContainer, *page), Rect(0, 667 - normal, 375, normal));
  EXPECT_EQ(inPage(*views.tableHeaderView, *page), Rect(0, 667 - normal, 375, 40));
  EXPECT_EQ(inPage(*views.splitTableView, *page), Rect(0, 667 - normal + 40, 375, normal - 40));
  EXPECT_EQ(views.splitSizeSegmentedControl->numberOfSegments(), 5u);
}

// The table made ready: both row layouts registered and every header column with its icon.
TEST_F(GraphViewsTest, TheTableKnowsBothRowLayouts) {
  views.make(*layout);
  views.setUpTable(nullptr, nullptr);
  for (const char* name :
       {VXPaceTableFourValuesCell::kNibName, VXPaceTableFiveValuesCell::kNibName})
    EXPECT_NE(views.splitTableView->dequeueReusableCellWithIdentifier(name), nullptr) << name;
  auto& header = *views.tableHeaderView;
  for (const auto& icon :
       {header.firstColumnImageView, header.secondColumnImageView, header.thirdColumnImageView,
        header.fourthColumnImageView, header.fifthColumnImageView})
    EXPECT_NE(icon->image(), nullptr);
}

// The split choice and the table's first column name the base's unit.
TEST_F(GraphViewsTest, TheSplitChoiceNamesTheBasesUnit) {
  views.make(*layout);
  struct Case {
    unsigned base;
    bool metric;
    const char* sizeLabel;
    const char* largestSize;
    const char* firstColumn;
  };
  for (const auto& c : {Case{VXSplitBaseDistance, true, "Split Size (km)", "20", "km"},
                        Case{VXSplitBaseDistance, false, "Split Size (mi)", "20", "mi"},
                        Case{VXSplitBaseDuration, true, "Split Size (min)", "60", ""}}) {
    SCOPED_TRACE(c.sizeLabel);
    views.localizeSplitChoice(c.base, c.metric);
    views.localizeTableHeader(c.base == VXSplitBaseDistance, c.metric);
    EXPECT_EQ(views.splitBaseLabel->text(), "Split Base");
    EXPECT_EQ(views.splitSizeLabel->text(), c.sizeLabel);
    EXPECT_EQ(views.splitBaseSegmentedControl->titleForSegmentAtIndex(1), "Duration");
    EXPECT_EQ(views.splitSizeSegmentedControl->titleForSegmentAtIndex(4), c.largestSize);
    EXPECT_EQ(views.tableHeaderView->firstColumnLabel->text(), c.firstColumn);
    // Splits by time show a clock in place of the unit.
    EXPECT_EQ(views.tableHeaderView->firstColumnImageView->isHidden(),
              c.base == VXSplitBaseDistance);
  }
}

TEST_F(GraphViewsTest, ASessionWithoutChartGetsTheMessageAcrossThePage) {
  auto page = views.makeNoDataPage({320, 500});
  EXPECT_EQ(page->frame(), Rect(0, 0, 320, 500));
  ASSERT_NE(views.noDataLabel, nullptr);
  EXPECT_EQ(views.noDataLabel->superview(), page.get());
  EXPECT_EQ(views.noDataLabel->text(), "No graph data available for this activity");
  const auto frame = views.noDataLabel->frame();
  EXPECT_EQ(frame.minY(), 170);
  EXPECT_EQ(frame.minX() + frame.maxX(), 320) << "centred across the page";
  EXPECT_EQ(views.noDataLabel->numberOfLines(), 0);
}

}  // namespace
}  // namespace kv::test
