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
  return splitRows_.cellForRow(table, path, tableHeaderView->fourColumnsModeEnabled(),
                               shownSplits());
}

VXGraphSplitRowPresenter::Splits VXSessionDetailGraphViewController::shownSplits() const {
  auto speedInfo = session_->speedInfo();
  return {splitCalculatorModel_, splitBase_, slowestPace_, speedInfo ? speedInfo->avgPace() : 0.0f,
          hideSlowestFastestSplitIcons_};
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
      drag_.begin(tableViewContainerHeightConstraint->constant());
      break;
    case State::Changed:
      tableViewContainerHeightConstraint->setConstant(
          drag_.heightDuring(recognizer.translationInView(view().get()).y));
      view()->layoutIfNeeded();
      break;
    case State::Ended: {
      const auto move = drag_.end(tableGeometry(), tableViewContainerHeightConstraint->constant());
      const unsigned old = move.from;
      const unsigned state = move.to;
      setPaceTableState(state);
      if (const char* name = move.notification())
        platform::NotificationCenter::defaultCenter().post(name);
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
