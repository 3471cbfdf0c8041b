// The graph page's pace table: its rows, the selection and the header dragged open and closed.

#include "src/screens/analysis/vx_session_detail_graph_view_controller.h"

#include "platform/foundation/notification_center.h"
#include "platform/ui/animation.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/screens/analysis/vx_pace_table_views.h"
#include "src/screens/analysis/vx_session_detail_graph_parts.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::Value;
using platform::graphics::Color;
using platform::ui::IndexPath;

int VXSessionDetailGraphViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                       int) {
  return splitCalculatorModel_ ? static_cast<int>(splitCalculatorModel_->splitItems.size()) : 0;
}

std::optional<double> VXSessionDetailGraphViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath&) {
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(44);
}

std::shared_ptr<platform::ui::TableViewCell>
VXSessionDetailGraphViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                                   const IndexPath& path) {
  const bool four = tableHeaderView->fourColumnsModeEnabled();
  const char* identifier =
      four ? VXPaceTableFourValuesCell::kNibName : VXPaceTableFiveValuesCell::kNibName;
  auto cell = std::dynamic_pointer_cast<VXPaceTableFourValuesCell>(
      table.dequeueReusableCellWithIdentifier(identifier));
  if (!cell)
    cell = four ? std::make_shared<VXPaceTableFourValuesCell>(
                      platform::ui::TableViewCellStyle::Default, identifier)
                : std::make_shared<VXPaceTableFiveValuesCell>(
                      platform::ui::TableViewCellStyle::Default, identifier);
  const auto& items = splitCalculatorModel_->splitItems;
  const auto& item = *items.at(static_cast<size_t>(path.row));
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color tint = graphColor(sheet->tintColor(), Color::blueColor());
  if (auto five = std::dynamic_pointer_cast<VXPaceTableFiveValuesCell>(cell);
      five && five->fifthColumnLabel) {
    setStyleSheetFont(*five->fifthColumnLabel, sheet->fontH2());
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
  if (splitBase_ == VXSplitBaseDuration) {
    cell->firstColumnLabel->setText(graphFormatted(
        *durationFormatter_, Value(static_cast<std::int32_t>(item.overallDuration / 1000))));
  } else {
    cell->firstColumnLabel->setText(
        graphFormatted(*distanceFormatter_, Value(item.overallDistance)));
    cell->firstColumnLabel->setTextColor(graphColor(sheet->fontColorGrey()));
  }
  cell->secondColumnLabel->setText(graphFormatted(*paceFormatter_, Value(item.pace)));
  cell->secondColumnVisualizationView->setBackgroundColor(tint.withAlphaComponent(0.2));
  if (!hideSlowestFastestSplitIcons_) {
    std::shared_ptr<const platform::graphics::Image> mark;
    if (item.isFastestSplit)
      mark = fastestSplitPaceTableImage_;
    else if (item.isSlowestSplit)
      mark = slowestSplitPaceTableImage_;
    if (mark) {
      cell->secondCellImageView->setImage(mark);
      cell->secondCellImageView->setHidden(false);
    }
  }
  auto speedInfo = session_->speedInfo();
  const float avgPace = speedInfo ? speedInfo->avgPace() : 0.0f;
  cell->updateVisualizationViewWithPercentage(slowestPace_ > 0 ? item.pace / slowestPace_ : 0.0);
  cell->updateAvgPaceViewWithPercentage(slowestPace_ > 0 ? avgPace / slowestPace_ : 0.5);
  cell->thirdColumnLabel->setText(graphFormatted(*elevationFormatter_, Value(item.elevationGain)));
  cell->fourthColumnLabel->setText(graphFormatted(*elevationFormatter_, Value(item.elevationLoss)));
  cell->bottomSeparatorView->setHidden(path.row + 1 == static_cast<int>(items.size()));
  cell->setNeedsLayout();
  return cell;
}

void VXSessionDetailGraphViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView&,
                                                                          const IndexPath& path) {
  chart->selectSegmentAtIndex(path.row);
}

void VXSessionDetailGraphViewController::scrollViewDidScroll(platform::ui::ScrollView&) {
  if (scrolledSplits_ || !fullPage_ || !viewAlreadyAppeared_)
    return;
  scrolledSplits_ = true;
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailGraphScolledSplits);
}

void VXSessionDetailGraphViewController::didDragTableViewHeaderView(
    platform::ui::PanGestureRecognizer& recognizer) {
  using State = platform::ui::GestureRecognizerState;
  switch (recognizer.state()) {
    case State::Began:
      currentTableViewContainerHeight_ = tableViewContainerHeightConstraint->constant();
      break;
    case State::Changed:
      tableViewContainerHeightConstraint->setConstant(currentTableViewContainerHeight_ -
                                                      recognizer.translationInView(view().get()).y);
      view()->layoutIfNeeded();
      break;
    case State::Ended: {
      const double start = currentTableViewContainerHeight_;
      const double end = tableViewContainerHeightConstraint->constant();
      const unsigned old = currentPaceTableState_;
      const unsigned state = tableGeometry().stateAfterDrag(start, end);
      setPaceTableState(state);
      auto& center = platform::NotificationCenter::defaultCenter();
      if (state == VXPaceTableStateFullSize)
        center.post(kNotifySessionDetailGraphViewedSplitsFullsize);
      else if (state == VXPaceTableStateOptions)
        center.post(kNotifySessionDetailGraphViewedOptions);
      std::weak_ptr<VXSessionDetailGraphViewController> weak =
          sharedAs<VXSessionDetailGraphViewController>();
      animateLayout(0, {}, [weak, old, state](bool) {
        auto page = weak.lock();
        if (!page || state == old)
          return;
        if (state == VXPaceTableStateNormal)
          page->splitTableView->scrollToNearestSelectedRowAtScrollPosition(
              platform::ui::TableViewScrollPosition::Middle, true);
        if (page->isShortScreen()) {
          if (old == VXPaceTableStateOptions) {
            page->setTopConstants(kThreeValuesTop, kChartCardTop);
            page->setPaceTableState(state);
          } else if (state == VXPaceTableStateOptions) {
            page->setTopConstants(
                page->threeValuesViewTopConstraint->constant() - kShortScreenShift,
                page->chartContainerViewTopConstraint->constant() - kShortScreenShift);
          }
          page->animateLayout(0, {}, {});
        }
        VXSettings::settings()->set(settings::sessionDetailPaceTableAlreadyMoved, true);
      });
      break;
    }
    default:
      break;
  }
}

void VXSessionDetailGraphViewController::closeSettings() {
  const double height = tableViewContainerHeightConstraint->constant();
  const double boxTop = threeValuesViewTopConstraint->constant();
  const double cardTop = chartContainerViewTopConstraint->constant();
  if (isShortScreen())
    setTopConstants(kThreeValuesTop, kChartCardTop);
  setPaceTableState(VXPaceTableStateNormal);
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  auto scrollToSelection = [weak](bool) {
    if (auto page = weak.lock())
      page->splitTableView->scrollToNearestSelectedRowAtScrollPosition(
          platform::ui::TableViewScrollPosition::Middle, true);
  };
  // Already at its normal place, nothing moves: the freshly loaded rows must not fly in.
  if (height == tableViewContainerHeightConstraint->constant() &&
      boxTop == threeValuesViewTopConstraint->constant() &&
      cardTop == chartContainerViewTopConstraint->constant()) {
    scrollToSelection(true);
    return;
  }
  animateLayout(0, {}, scrollToSelection);
}
