// The graph page's splits: computed on the page's queue for the chosen base and size.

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
#include "src/screens/analysis/vx_session_detail_graph_parts.h"
#include "src/sharing/core/vx_share_handler.h"

using platform::Value;

namespace {

std::shared_ptr<VXSplitCalculator> makeGraphSplitCalculator(unsigned base, bool metric) {
  std::shared_ptr<VXSplitCalculator> calculator;
  if (base == VXSplitBaseDuration)
    calculator = std::make_shared<VXSplitCalculator>(
        VXSplitChoice::splitValueForSize(5, VXSplitBaseDuration, metric), VXSplitTypeDuration);
  else
    calculator = std::make_shared<VXSplitCalculator>(
        VXSplitChoice::splitValueForSize(1, VXSplitBaseDistance, metric), VXSplitTypeDistance);
  calculator->addCalculations({VXSplitCalculationClass::of<VXSpeedAndPaceSplitCalculation>(),
                               VXSplitCalculationClass::of<VXElevationSplitCalculation>(),
                               VXSplitCalculationClass::of<VXHeartRateSplitCalculation>()});
  return calculator;
}

// The shown splits of a base and size, from that base's reference (computed once per base).
std::shared_ptr<VXSplitCalculatorModel> graphShownSplits(VXGraphSplitWorker& worker,
                                                         unsigned base,
                                                         unsigned size) {
  if (!worker.fetched) {
    worker.fetched = true;
    auto context = VXDatabaseSession::createNewContext();
    if (context)
      if (auto found = VXDatabaseSession::findByObjectId(worker.sessionObjectId, context);
          found && *found)
        worker.session = *found;
  }
  if (!worker.session)
    return nullptr;
  if (!worker.calculator) {
    worker.calculator = makeGraphSplitCalculator(base, worker.metric);
    if (VXLocationSeriesOfSession(worker.session).empty())
      return nullptr;
    worker.calculator->calculateSplitsForSession(worker.session);
    const auto& model = worker.calculator->model();
    if (!model || model->splitItems.empty())
      return nullptr;
    (base == VXSplitBaseDuration ? worker.referenceDuration : worker.referenceDistance) = model;
  }
  auto& calculator = *worker.calculator;
  const unsigned type = base == VXSplitBaseDuration ? VXSplitTypeDuration : VXSplitTypeDistance;
  auto& reference =
      base == VXSplitBaseDuration ? worker.referenceDuration : worker.referenceDistance;
  if (calculator.splitType() != type) {
    if (!reference) {
      calculator.recalculateSplitsForSplitValue(
          VXSplitChoice::splitValueForSize(VXSplitChoice::defaultSplitSize(base), base,
                                           worker.metric),
          type);
      if (calculator.model() && !calculator.model()->splitItems.empty())
        reference = calculator.model();
    }
    calculator.recalculateSplitsForSplitValue(
        VXSplitChoice::splitValueForSize(size, base, worker.metric), type);
  }
  if (!reference)
    return nullptr;
  return reference->modelWithSummedSplitItemsForSplitValue(
      VXSplitChoice::splitValueForSize(size, base, worker.metric));
}

}  // namespace

struct VXSessionDetailGraphViewController::SplitResult {
  std::shared_ptr<VXSplitCalculatorModel> model;
  float slowestPace = 0;
  bool hideIcons = true;
};

void VXSessionDetailGraphViewController::requestSplits(std::function<void(bool latest)> then) {
  const std::uint64_t request = ++latestSplitRequest_;
  ++pendingSplitRequests_;
  const unsigned base = splitBase_;
  const unsigned size = splitSize_;
  const bool computeSplits = tracesLoaded_;
  const float length =
      base == VXSplitBaseDuration ? static_cast<float>(session_->duration()) : session_->distance();
  const float splitValue = VXSplitChoice::splitValueForSize(size, base, splitWorker_->metric);
  auto worker = splitWorker_;
  std::weak_ptr<VXSessionDetailGraphViewController> weak =
      sharedAs<VXSessionDetailGraphViewController>();
  splitQueue_->async([worker, base, size, computeSplits, length, splitValue, request, weak,
                      then = std::move(then)]() mutable {
    SplitResult result;
    if (computeSplits)
      result.model = graphShownSplits(*worker, base, size);
    if (result.model && result.model->slowestSplitItem)
      result.slowestPace = result.model->slowestSplitItem->pace;
    result.hideIcons = VXNumberOfSplitSegments(length, splitValue) < 3;
    platform::DispatchQueue::main()->async(
        [weak, request, result = std::move(result), then = std::move(then)] {
          auto page = weak.lock();
          if (!page)
            return;
          --page->pendingSplitRequests_;
          const bool latest = request == page->latestSplitRequest_;
          if (latest)
            page->applySplitResult(result);
          if (then)
            then(latest);
        });
  });
}

void VXSessionDetailGraphViewController::applySplitResult(const SplitResult& result) {
  splitCalculatorModel_ = result.model;
  slowestPace_ = result.slowestPace;
  hideSlowestFastestSplitIcons_ = result.hideIcons;
}

void VXSessionDetailGraphViewController::drawChartOnce() {
  chartAlreadyDrawn_ = true;
  updateChartSeries();
  updateChart();
  splitTableView->reloadData();
}

void VXSessionDetailGraphViewController::updateWithNewSplits() {
  if (!fullPage_)
    return;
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
    page->splitTableView->reloadData();
    // Other splits are another list, read from its first split: the old scroll position may lie
    // past the new list's end.
    page->splitTableView->setContentOffset({0, -page->splitTableView->contentInset().top});
    page->closeSettings();
  });
}

void VXSessionDetailGraphViewController::splitBaseValueChanged() {
  splitBase_ = splitBaseSegmentedControl->selectedSegmentIndex() != 0 ? VXSplitBaseDuration
                                                                      : VXSplitBaseDistance;
  VXSettings::settings()->set(settings::splitBase, Value(static_cast<std::int32_t>(splitBase_)));
  localizeSettings();
  localizePaceTableHeaderView();
  splitSize_ = VXSplitChoice::defaultSplitSize(splitBase_);
  splitSizeSegmentedControl->setSelectedSegmentIndex(
      static_cast<int>(VXSplitChoice::segmentedControlIndexForSplitSize(splitSize_, splitBase_)));
  updateWithNewSplits();
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailGraphChangedSplitBase);
}

void VXSessionDetailGraphViewController::splitSizeValueChanged() {
  splitSize_ = VXSplitChoice::splitSizeForIndex(splitSizeSegmentedControl->selectedSegmentIndex(),
                                                splitBase_);
  updateWithNewSplits();
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailGraphChangedSplitSize);
}

// Appearance ---------------------------------------------------------------------------------
