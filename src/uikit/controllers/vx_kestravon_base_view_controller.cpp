/*
 * Gives screens their shared set-up on load, their reporting on appearance and a table styled from
 * the style sheet. The header method relies on the class that styleTableView registers, so a table
 * has to be styled before its headers are dequeued.
 */
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/uikit/controllers/vx_rule_engine_reporting.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

void VXKestravonBaseViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  setBlankBackItem();
  setAutomaticallyAdjustsScrollViewInsets(false);
  setNeedsStatusBarAppearanceUpdate();
  if (auto* nav = navigationController())
    nav->navigationBar()->setTranslucent(false);
}

void VXKestravonBaseViewController::viewDidAppear(bool animated) {
  VXViewController::viewDidAppear(animated);
  if (auto name = screenName()) {
    VXAnalyticsTracking::trackScreenView(*name);
    // A first appearance outside a transition reaches both analytics and the rule engine; a second
    // one reaches analytics alone.
    if (!inTransition() && !hasAlreadyAppeared_)
      if (auto engine = VXRuleEngineReporting::current())
        engine->reportScreen(*name);
  }
  // Set last, because the check above must still see the value from before this appearance.
  hasAlreadyAppeared_ = true;
}

void VXKestravonBaseViewController::styleTableView() {
  auto table = tableView();
  if (!table)
    return;
  auto sheet = VXStyleSheet::globalStyleSheet();
  table->registerClassForHeaderFooterViewReuseIdentifier<VXTableViewHeaderFooterView>(
      kVXTableViewHeaderFooterViewReuseIdentifier);
  table->setBackgroundColor(sheet->bgColorMain());
  if (auto c = sheet->tableCellSeparatorColor())
    table->setSeparatorColor(*c);
  // Only the left edge is inset, by 12 when the sheet names no padding.
  table->setSeparatorInset(platform::graphics::EdgeInsets{0, sheet->minimumPadding().value_or(12), 0, 0});
  table->setRowHeight(sheet->tableCellHeight().value_or(44));
}

std::shared_ptr<platform::ui::View> VXKestravonBaseViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView& table,
    long section) {
  return table.dequeueReusableHeaderFooterViewWithIdentifier(
      kVXTableViewHeaderFooterViewReuseIdentifier);
}
