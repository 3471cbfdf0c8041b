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

// Before the first splits arrive there is no model, and the table is simply empty.
int VXSessionDetailGraphViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                       int) {
  return splitCalculatorModel_ ? static_cast<int>(splitCalculatorModel_->splitItems.size()) : 0;
}

std::optional<double> VXSessionDetailGraphViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath&) {
  // 44 stands in when the style sheet gives no row height.
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(44);
}

std::shared_ptr<platform::ui::TableViewCell>
VXSessionDetailGraphViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                                   const IndexPath& path) {
  // The header's flag picks the row layout, so columns and header icons match. The splits are
  // gathered anew for each row, which gives it the values current at that moment.
  return splitRows_.cellForRow(table, path, views_.tableHeaderView->fourColumnsModeEnabled(),
                               shownSplits());
}

// Bundles what a row needs besides its index. The model, slowest pace and icon flag come from the
// same split result; the average pace is 0 when the session has no speed info.
VXGraphSplitRowPresenter::Splits VXSessionDetailGraphViewController::shownSplits() const {
  auto speedInfo = session_->speedInfo();
  return {splitCalculatorModel_, splitBase_, slowestPace_, speedInfo ? speedInfo->avgPace() : 0.0f,
          hideSlowestFastestSplitIcons_};
}

void VXSessionDetailGraphViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView&,
                                                                          const IndexPath& path) {
  // Row number and segment index are the same, the reverse of selectedSegmentAtIndex. Reordering
  // the rows alone would make table and chart point at different splits.
  views_.chart->selectSegmentAtIndex(path.row);
}

// Reports the first scroll only. Offset changes before the page has appeared do not count, nor do
// those outside the full page, and they leave the flag free for a later scroll.
void VXSessionDetailGraphViewController::scrollViewDidScroll(platform::ui::ScrollView&) {
  if (scrolledSplits_ || !fullPage_ || !viewAlreadyAppeared_)
    return;
  scrolledSplits_ = true;
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailGraphScolledSplits);
}

void VXSessionDetailGraphViewController::didDragTableViewHeaderView(
    platform::ui::PanGestureRecognizer& recognizer) {
  // The callback runs after an animation, when the page may be gone, so it must not keep the page
  // alive.
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  layout_->drag(recognizer, *view(), [weak](unsigned state) {
    auto page = weak.lock();
    if (!page)
      return;
    // Only the normal state brings the selected row back into view, but a move to any other state
    // is remembered in the settings as well.
    if (state == VXPaceTableStateNormal)
      page->views_.splitTableView->scrollToNearestSelectedRowAtScrollPosition(
          platform::ui::TableViewScrollPosition::Middle, true);
    VXSettings::settings()->set(settings::sessionDetailPaceTableAlreadyMoved, true);
  });
}

// When nothing has to move, the callback runs before this returns, so the rows must be loaded
// beforehand; updateWithNewSplits therefore reloads the table first. The animation's result is
// ignored, and the scroll follows either way.
void VXSessionDetailGraphViewController::closeSettings() {
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  layout_->close([weak](bool) {
    if (auto page = weak.lock())
      page->views_.splitTableView->scrollToNearestSelectedRowAtScrollPosition(
          platform::ui::TableViewScrollPosition::Middle, true);
  });
}
