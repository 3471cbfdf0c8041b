/*
 * Checks the cells that the split row presenter hands out, by their class, label texts, fastest
 * mark and separator. The presenter first gets its formatters and two mark images, the table gets
 * its nibs under the identifiers of both cell classes, and only then are rows asked for. The model
 * and the display choices travel in a Splits value passed with each request, so one presenter
 * serves the marked and the unmarked pass.
 */
#include "src/screens/analysis/vx_graph_split_row_presenter.h"

#include <gtest/gtest.h>

#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/metrics/splits/vx_split_calculator_model.h"
#include "src/metrics/splits/vx_split_item.h"
#include "src/screens/analysis/vx_analysis_rules.h"
#include "src/screens/analysis/vx_pace_table_views.h"
#include "tests/src/screens/analysis/analysis_fixture.h"

namespace kv::test {
namespace {

using GraphSplitRows = AnalysisPageTest;

// The split table's rows alone, from a model made by hand: no page, no session, no traces.
TEST_F(GraphSplitRows, ShowEachSplitAndMarkTheFastestOnlyWhereThereAreEnough) {
  auto model = std::make_shared<VXSplitCalculatorModel>(VXSplitTypeDistance, 1000.0f);
  for (int i = 0; i < 3; ++i) {
    auto item = std::make_shared<VXSplitItem>();
    item->overallDistance = 1000.0f * static_cast<float>(i + 1);
    // Pace is time per distance, so the smaller 0.25 is the fastest; the flag below is set by hand
    // and has to agree with it.
    item->pace = i == 1 ? 0.25f : 0.3f;
    item->isFastestSplit = i == 1;
    item->heartRate = 150 + i;
    model->splitItems.push_back(item);
  }
  auto distance = std::make_shared<VXDistanceFormatter>(1, true);
  distance->setShowInLargeUnitOnly(true);
  VXGraphSplitRowPresenter rows;
  rows.setFormatters({std::make_shared<VXDurationFormatter>(0, true), distance,
                      std::make_shared<VXPaceFormatter>(0, true),
                      std::make_shared<VXElevationFormatter>(0, true, true)});
  auto rabbit = platform::graphics::Image::imageNamed("ic_rabbit");
  rows.setMarks(rabbit, platform::graphics::Image::imageNamed("ic_turtle"));
  auto table = std::make_shared<platform::ui::TableView>(platform::graphics::Rect(0, 0, 375, 300));
  VXRegisterPaceTableNibs();
  for (const char* nib : {VXPaceTableFourValuesCell::kNibName, VXPaceTableFiveValuesCell::kNibName})
    table->registerNibForCellReuseIdentifier(nib, nib);
  for (const bool hideMarks : {false, true}) {
    SCOPED_TRACE(hideMarks ? "marks hidden" : "marks shown");
    const VXGraphSplitRowPresenter::Splits splits{model, VXSplitBaseDistance, 0.3f, 0.28f,
                                                  hideMarks};
    auto fastest = std::dynamic_pointer_cast<VXPaceTableFiveValuesCell>(
        rows.cellForRow(*table, platform::ui::IndexPath::forRow(1, 0), false, splits));
    ASSERT_TRUE(fastest);
    // Row 1 is the second item: 1000 * (1 + 1) = 2000 m reads 2.0, and 150 + 1 gives 151 bpm.
    EXPECT_EQ(fastest->firstColumnLabel->text(), "2.0");
    EXPECT_EQ(fastest->fifthColumnLabel->text(), "151 bpm");
    // The item stays flagged as fastest in both passes, so hideMarks alone decides whether the
    // image shows.
    EXPECT_EQ(!fastest->secondCellImageView->isHidden(), !hideMarks);
    EXPECT_FALSE(fastest->bottomSeparatorView->isHidden());
  }
  auto last = rows.cellForRow(*table, platform::ui::IndexPath::forRow(2, 0), true,
                              {model, VXSplitBaseDistance, 0.3f, 0.28f, true});
  auto four = std::dynamic_pointer_cast<VXPaceTableFourValuesCell>(last);
  ASSERT_TRUE(four);
  // The cast above would also succeed for a five-value cell if that class derived from the
  // four-value one, so this rules it out.
  EXPECT_FALSE(std::dynamic_pointer_cast<VXPaceTableFiveValuesCell>(last));
  EXPECT_TRUE(four->bottomSeparatorView->isHidden()) << "the last row draws no separator";
}

}  // namespace
}  // namespace kv::test
