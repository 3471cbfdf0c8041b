// The graph page's splits: asked for the chosen base and size, and shown when they come.

#include "src/screens/analysis/vx_session_detail_graph_view_controller.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/indicators.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/splits/vx_session_series.h"
#include "src/metrics/splits/vx_split_calculations.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/screens/analysis/vx_graph_split_source.h"
#include "src/screens/analysis/vx_session_detail_graph_parts.h"
#include "src/sharing/core/vx_share_handler.h"

using platform::Value;

void VXSessionDetailGraphViewController::requestSplits(std::function<void(bool latest)> then) {
  // The length is measured in what the base divides: the session's duration for time splits, its
  // distance otherwise.
  const float length = splitBase_ == VXSplitBaseDuration ? static_cast<float>(session_->duration())
                                                         : session_->distance();
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  splits_->request(
      splitBase_, splitSize_, tracesLoaded_, length,
      [weak, then = std::move(then)](const VXGraphSplitSource::Result& result, bool latest) {
        // If the page is gone, `then` is not called at all. Otherwise it runs for outdated answers
        // too, with `latest` false, and only the latest answer is stored, before `then` runs, so
        // it can read the new model.
        auto page = weak.lock();
        if (!page)
          return;
        if (latest)
          page->applySplitResult(result);
        if (then)
          then(latest);
      });
}

// Model, slowest pace and icon flag are replaced together, so that rows and bands never mix values
// from two answers. The bands are told last, once all are in place.
void VXSessionDetailGraphViewController::applySplitResult(
    const VXGraphSplitSource::Result& result) {
  splitCalculatorModel_ = result.model;
  slowestPace_ = result.slowestPace;
  hideSlowestFastestSplitIcons_ = result.hideIcons;
  updateBands();
}

// The bands receive a copy of these settings as a bundle, so this has to be called after each
// change of model, base, size or icon flag.
void VXSessionDetailGraphViewController::updateBands() {
  bands_->setSplits({splitCalculatorModel_, splitBase_, splitSize_, hideSlowestFastestSplitIcons_});
}

void VXSessionDetailGraphViewController::drawChartOnce() {
  chartAlreadyDrawn_ = true;
  // The series are brought up to date before the chart is asked to show them.
  updateChartSeries();
  updateChart();
  views_.splitTableView->reloadData();
}

void VXSessionDetailGraphViewController::updateWithNewSplits() {
  if (!fullPage_)
    return;
  // Only the latest answer stops the indicator. If three sizes are picked quickly, the answers to
  // the first two return early and it keeps turning until the third is there.
  activityIndicator_->startAnimating();
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  requestSplits([weak](bool latest) {
    auto page = weak.lock();
    if (!page || !latest)
      return;
    page->activityIndicator_->stopAnimating();
    // A split update may overtake the first drawing; it draws the chart all the same.
    page->chartAlreadyDrawn_ = page->chartAlreadyDrawn_ || page->viewAlreadyAppeared_;
    page->updateChartSeries();
    page->updateChart();
    page->views_.splitTableView->reloadData();
    // Other splits are another list, read from its first split: the old scroll position may lie
    // past the new list's end.
    page->views_.splitTableView->setContentOffset(
        {0, -page->views_.splitTableView->contentInset().top});
    // Comes last because it scrolls to the selected row, which needs the reloaded table and would
    // otherwise be undone by the reset to the top.
    page->closeSettings();
  });
}

void VXSessionDetailGraphViewController::splitBaseValueChanged() {
  // Segment 0 is distance; any other index counts as duration. The base is set first because the
  // texts, the default size and the segment index below depend on it.
  splitBase_ = views_.splitBaseSegmentedControl->selectedSegmentIndex() != 0 ? VXSplitBaseDuration
                                                                             : VXSplitBaseDistance;
  VXSettings::settings()->set(settings::splitBase, Value(static_cast<std::int32_t>(splitBase_)));
  localizeUI();
  // A size chosen for one base has no meaning in the other, so the new base starts from its own
  // default, and the size control is then moved to match.
  splitSize_ = VXSplitChoice::defaultSplitSize(splitBase_);
  updateBands();
  views_.splitSizeSegmentedControl->setSelectedSegmentIndex(
      static_cast<int>(VXSplitChoice::segmentedControlIndexForSplitSize(splitSize_, splitBase_)));
  updateWithNewSplits();
  // Sent once the request has been made, not when it is answered, so a listener cannot count on
  // the new splits being there. It is also sent when the page is not full and no splits were
  // requested.
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailGraphChangedSplitBase);
}

void VXSessionDetailGraphViewController::splitSizeValueChanged() {
  // The same segment stands for different sizes in the two bases, so the index is read together
  // with the current base.
  splitSize_ = VXSplitChoice::splitSizeForIndex(
      views_.splitSizeSegmentedControl->selectedSegmentIndex(), splitBase_);
  // Tells the bands the new size without waiting for the answer; they are updated again when its
  // result is applied.
  updateBands();
  updateWithNewSplits();
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailGraphChangedSplitSize);
}

// Appearance ---------------------------------------------------------------------------------
