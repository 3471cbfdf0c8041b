/*
 * Computes the graph page's splits away from the main thread. Each request queues a block on one
 * serial queue; the block works on the shared worker and posts its result to the main queue, where
 * the caller's callback runs. Within the worker, the session is looked up once, the calculator is
 * built on first use, and one reference model per base answers the sizes asked for. The worker has
 * no lock, so setSession has to come before the first request.
 */
#include "src/screens/analysis/vx_graph_split_source.h"

#include "platform/foundation/dispatch_queue.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/metrics/splits/vx_session_series.h"
#include "src/metrics/splits/vx_split_calculations.h"
#include "src/metrics/splits/vx_split_calculator.h"

// The split computations of one page, on its serial queue only: the session read in a context
// of that queue's thread, the calculator and one reference model per base.
struct VXGraphSplitWorker {
  std::string sessionObjectId;
  bool metric = true;
  bool fetched = false;
  std::shared_ptr<VXDatabaseSession> session;
  std::shared_ptr<VXSplitCalculator> calculator;
  std::shared_ptr<VXSplitCalculatorModel> referenceDistance;
  std::shared_ptr<VXSplitCalculatorModel> referenceDuration;
};

namespace {

std::shared_ptr<VXSplitCalculator> makeGraphSplitCalculator(unsigned base, bool metric) {
  std::shared_ptr<VXSplitCalculator> calculator;
  // The type chosen here is what graphShownSplits later compares with the requested base to decide
  // whether the calculator must be switched over.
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
    // Set before the lookup, so a failed one is not repeated: later requests find no session and
    // return no splits.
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
    // The reference is taken at the base's default size, not at the requested one. An empty result
    // is not kept, and the null check below then ends the request without splits.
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
  // The requested size matters only in the value passed here: a distance reference built at size 1
  // also serves a request for size 5, by summing its items.
  return reference->modelWithSummedSplitItemsForSplitValue(
      VXSplitChoice::splitValueForSize(size, base, worker.metric));
}

}  // namespace

VXGraphSplitSource::VXGraphSplitSource()
    : queue_(platform::DispatchQueue::createSerial("com.kestravon.splits.graph")),
      worker_(std::make_shared<VXGraphSplitWorker>()) {}

VXGraphSplitSource::~VXGraphSplitSource() {
  // The computations read the store on the queue's thread: what they read is released there,
  // after the last one. Never wait for it here: a computation may itself be waiting for the
  // main thread (the store's main context), and the pending block keeps the queue alive.
  auto worker = worker_;
  queue_->async([worker] {
    worker->calculator.reset();
    worker->referenceDistance.reset();
    worker->referenceDuration.reset();
    worker->session.reset();
  });
}

// This does not clear fetched, so an id set after the session was looked up would not be loaded.
void VXGraphSplitSource::setSession(const std::string& objectId, bool metric) {
  worker_->sessionObjectId = objectId;
  worker_->metric = metric;
}

bool VXGraphSplitSource::metric() const {
  return worker_->metric;
}

void VXGraphSplitSource::request(unsigned base,
                                 unsigned size,
                                 bool computeSplits,
                                 float length,
                                 std::function<void(const Result&, bool)> done) {
  const std::uint64_t request = ++latest_;
  // Counts requests until their main-queue callback, outdated ones included, so isCalculating
  // stays true until the last has reported.
  ++pending_;
  const float splitValue = VXSplitChoice::splitValueForSize(size, base, worker_->metric);
  auto worker = worker_;
  // Weak, so a running computation does not keep the source alive; if the source is gone on
  // delivery, done is not called.
  std::weak_ptr<VXGraphSplitSource> weak = sharedAs<VXGraphSplitSource>();
  queue_->async([worker, base, size, computeSplits, length, splitValue, request, weak,
                 done = std::move(done)]() mutable {
    Result result;
    if (computeSplits)
      result.model = graphShownSplits(*worker, base, size);
    if (result.model && result.model->slowestSplitItem)
      result.slowestPace = result.model->slowestSplitItem->pace;
    // Counted from the length and the split value, not from the model, so it is also set for a
    // result without splits.
    result.hideIcons = VXNumberOfSplitSegments(length, splitValue) < 3;
    platform::DispatchQueue::main()->async(
        [weak, request, result = std::move(result), done = std::move(done)] {
          auto source = weak.lock();
          if (!source)
            return;
          --source->pending_;
          // Compared on delivery: if request 2 is made while 1 is computing, 1 arrives with
          // latest_ at 2 and done is told false.
          const bool latest = request == source->latest_;
          if (done)
            done(result, latest);
        });
  });
}
