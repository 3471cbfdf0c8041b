/*
 * Fills one table cell per split, reusing a dequeued cell where the table has one and creating it
 * otherwise. The column choice selects the cell class, the split base selects what the first
 * column shows, and the slowest and average pace of the whole set scale the bar in each row. The
 * presenter keeps only formatters and marks; the splits come in with each call. setFormatters must
 * come first, and the splits must carry a model, since both are used unchecked.
 */
#include "src/screens/analysis/vx_graph_split_row_presenter.h"

#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/screens/analysis/vx_pace_table_views.h"
#include "src/screens/analysis/vx_session_detail_graph_parts.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::Value;
using platform::graphics::Color;
using platform::ui::IndexPath;

void VXGraphSplitRowPresenter::setMarks(std::shared_ptr<const platform::graphics::Image> fastest,
                                        std::shared_ptr<const platform::graphics::Image> slowest) {
  fastest_ = std::move(fastest);
  slowest_ = std::move(slowest);
}

std::shared_ptr<platform::ui::TableViewCell> VXGraphSplitRowPresenter::cellForRow(
    platform::ui::TableView& table,
    const IndexPath& path,
    bool fourColumns,
    const Splits& splits) const {
  const bool four = fourColumns;
  // Each layout has its own identifier, so a cell queued for four columns is not handed out for
  // five.
  const char* identifier =
      four ? VXPaceTableFourValuesCell::kNibName : VXPaceTableFiveValuesCell::kNibName;
  // The five-value cell derives from the four-value one, so a single pointer type serves both and
  // the shared columns are filled by the same code below.
  auto cell = std::dynamic_pointer_cast<VXPaceTableFourValuesCell>(
      table.dequeueReusableCellWithIdentifier(identifier));
  if (!cell)
    cell = four ? std::make_shared<VXPaceTableFourValuesCell>(
                      platform::ui::TableViewCellStyle::Default, identifier)
                : std::make_shared<VXPaceTableFiveValuesCell>(
                      platform::ui::TableViewCellStyle::Default, identifier);
  const auto& items = splits.model->splitItems;
  // at() throws for a row beyond the splits, so the table's row count must match this model.
  const auto& item = *items.at(static_cast<size_t>(path.row));
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color tint = graphColor(sheet->tintColor(), Color::blueColor());
  // Empty for a four-column cell, which skips the heart rate column.
  if (auto five = std::dynamic_pointer_cast<VXPaceTableFiveValuesCell>(cell);
      five && five->fifthColumnLabel) {
    setStyleSheetFont(*five->fifthColumnLabel, sheet->fontH2());
    // A split without heart rate reads "-" followed by the unit.
    five->fifthColumnLabel->setText(
        (item.hasHeartRate() ? std::to_string(item.heartRate) : std::string("-")) + " " +
        graphText("bpm"));
  }
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  cell->setSelectionColor(tint.withAlphaComponent(0.05));
  cell->setSeparatorColor(sheet->tableCellSeparatorColor());
  for (const auto& label : {cell->firstColumnLabel, cell->secondColumnLabel, cell->thirdColumnLabel,
                            cell->fourthColumnLabel})
    setStyleSheetFont(*label, sheet->fontH2());
  if (splits.base == VXSplitBaseDuration) {
    cell->firstColumnLabel->setText(graphFormatted(
        *formatters_.duration, Value(static_cast<std::int32_t>(item.overallDuration / 1000))));
  } else {
    cell->firstColumnLabel->setText(
        graphFormatted(*formatters_.distance, Value(item.overallDistance)));
    cell->firstColumnLabel->setTextColor(graphColor(sheet->fontColorGrey()));
  }
  cell->secondColumnLabel->setText(graphFormatted(*formatters_.pace, Value(item.pace)));
  cell->secondColumnVisualizationView->setBackgroundColor(tint.withAlphaComponent(0.2));
  if (!splits.hideMarks) {
    std::shared_ptr<const platform::graphics::Image> mark;
    // The fastest mark wins if a split carries both flags.
    if (item.isFastestSplit)
      mark = fastest_;
    else if (item.isSlowestSplit)
      mark = slowest_;
    if (mark) {
      cell->secondCellImageView->setImage(mark);
      cell->secondCellImageView->setHidden(false);
    }
  }
  // The slowest split fills the bar. With a slowest pace of 0.5, a split at 0.4 gets 0.8. Without
  // a positive slowest pace the bar is empty, and the check prevents a division by zero.
  cell->updateVisualizationViewWithPercentage(
      splits.slowestPace > 0 ? item.pace / splits.slowestPace : 0.0);
  // Uses the same scale as the bar, so the two can be compared: an average of 0.45 against 0.5
  // gives 0.9. Without a scale it falls back to the middle.
  cell->updateAvgPaceViewWithPercentage(splits.slowestPace > 0 ? splits.avgPace / splits.slowestPace
                                                               : 0.5);
  cell->thirdColumnLabel->setText(
      graphFormatted(*formatters_.elevation, Value(item.elevationGain)));
  cell->fourthColumnLabel->setText(
      graphFormatted(*formatters_.elevation, Value(item.elevationLoss)));
  // Hides the line under the last row: with 4 splits that is row 3. It is set both ways, so a
  // reused cell gets its line back.
  cell->bottomSeparatorView->setHidden(path.row + 1 == static_cast<int>(items.size()));
  cell->setNeedsLayout();
  return cell;
}
