// The graph page's chart: its series, the segment picked and the finger held on it.

#include "src/screens/analysis/vx_session_detail_graph_view_controller.h"

#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "src/metrics/splits/vx_split_calculator.h"

using platform::ui::IndexPath;

// Filtering is asked for only with at least two splits; no model yet, or a single split, leaves it
// off. The chart view must exist, as its total width is passed along.
void VXSessionDetailGraphViewController::updateChartSeries() {
  const bool filter = splitCalculatorModel_ && splitCalculatorModel_->splitItems.size() > 1;
  chartSource_.update(session_, splitBase_, filter, views_.chart->totalWidth());
}

void VXSessionDetailGraphViewController::updateChart() {
  if (views_.chart)
    views_.chart->updateChart();
}

// The chart's segment index is used as the row number. With 5 rows, 0 to 4 are accepted; -1 or 5
// leaves the selection as it was.
void VXSessionDetailGraphViewController::selectedSegmentAtIndex(int index) {
  if (index < 0 || index >= views_.splitTableView->numberOfRowsInSection(0))
    return;
  views_.splitTableView->selectRowAtIndexPath(IndexPath::forRow(index, 0), true,
                                              platform::ui::TableViewScrollPosition::Middle);
}

// An empty value is passed on too, so the chart source also hears when there is no current value.
void VXSessionDetailGraphViewController::currentValueForSeries(VXChartSeries& series,
                                                               std::optional<double> value) {
  chartSource_.setCurrentValue(static_cast<int>(series.contentType()), value);
}

void VXSessionDetailGraphViewController::tapIndicatorMovedToContentOffsetXWithState(
    float x,
    float contentOffsetX,
    int state) {
  // Without a navigation controller the value box is given a null bar.
  auto nav = navigationController();
  valueBox_.fingerAt(x, contentOffsetX, state, splitBase_,
                     nav ? nav->navigationBar().get() : nullptr);
}
