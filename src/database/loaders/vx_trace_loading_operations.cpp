/*
 * Each operation here tries one source of a trace: the cache, a file or the server. For the cache
 * and the file, isResourceAvailable() does the actual fetching and keeps what it found in the
 * operation, so main() has little or nothing left to fetch. The download instead ends when a
 * callback stores the answer and calls finish(). Results are stored and read under the operation's
 * mutex.
 */
#include "src/database/loaders/vx_trace_loading_operations.h"

#include "src/network/objects/sync_results.h"

std::shared_ptr<VXNSuccessResponse> VXNetworkEngineLoadingOperation::successResponse() const {
  std::lock_guard lock(mutex_);
  return successResponse_;
}
void VXNetworkEngineLoadingOperation::setSuccessResponse(
    std::shared_ptr<VXNSuccessResponse> response) {
  std::lock_guard lock(mutex_);
  successResponse_ = std::move(response);
}
std::shared_ptr<VXNErrorResponse> VXNetworkEngineLoadingOperation::errorResponse() const {
  std::lock_guard lock(mutex_);
  return errorResponse_;
}
void VXNetworkEngineLoadingOperation::setErrorResponse(std::shared_ptr<VXNErrorResponse> response) {
  std::lock_guard lock(mutex_);
  errorResponse_ = std::move(response);
}

void VXTraceNetworkLoadingOperation::main() {
  auto engine = networkEngine();
  if (!engine || isCancelled()) {
    // Ending here leaves both responses null, so a reader must allow for neither being set.
    finish();
    return;
  }
  // The callbacks keep the operation until the answer came; the engine calls exactly one.
  auto self = sharedAs<VXTraceNetworkLoadingOperation>();
  engine->loadSessionWithGlobalId(
      static_cast<std::uint64_t>(globalSessionId_), sessionLoadOptions_,
      [self](const std::shared_ptr<VXNLoadSessionSuccessResponse>& response) {
        // The answer is stored before finish(), so whoever reacts to the end finds it in place.
        self->setSuccessResponse(response);
        self->finish();
      },
      [self](const std::shared_ptr<VXNErrorResponse>& response) {
        self->setErrorResponse(response);
        self->finish();
      });
}

VXTraceFileLoadingOperation::VXTraceFileLoadingOperation(const std::string& filePath,
                                                         std::int32_t expectedTraceCount,
                                                         TraceFactory traceClass)
    : VXFileURLLoadingOperation(platform::URL::fileURL(filePath)),
      expectedTraceCount_(expectedTraceCount),
      traceClass_(std::move(traceClass)) {}

void VXTraceFileLoadingOperation::setDamagedFileCheck(
    VXTraceKind kind,
    std::function<void(const platform::Error&)> damaged) {
  checkedKind_ = kind;
  damaged_ = std::move(damaged);
}

bool VXTraceFileLoadingOperation::isResourceAvailable() {
  if (!VXFileURLLoadingOperation::isResourceAvailable())
    return false;
  if (!checkedKind_)
    return true;
  // Missing bytes are checked as empty data.
  auto data = loadedData();
  auto count =
      VXFTraceConverter::recordCountOfTrace(data ? *data : platform::Data(), *checkedKind_);
  if (count)
    return true;
  // The rejected bytes are dropped before the block is told and before false is returned.
  setLoadedData(std::nullopt);
  if (damaged_)
    damaged_(count.error());
  return false;
}

std::shared_ptr<VXDatabaseTrace> VXTraceFileLoadingOperation::loadedTrace() const {
  std::lock_guard lock(mutex_);
  return loadedTrace_;
}

void VXTraceFileLoadingOperation::main() {
  auto trace = traceClass_ ? traceClass_(url().path(), expectedTraceCount_) : nullptr;
  // The availability check read the file already; the holder keeps those bytes.
  if (trace) {
    if (auto data = loadedData())
      trace->setTraceData(std::move(*data));
  }
  // The lock is taken only now, so the factory and setTraceData() run outside it.
  std::lock_guard lock(mutex_);
  loadedTrace_ = std::move(trace);
}

bool VXTraceCacheLoadingOperation::isResourceAvailable() {
  // A missing entry and a stored null pointer both count as a miss.
  auto cached = cache_.objectForKey(key_);
  if (!cached || !*cached)
    return false;
  std::lock_guard lock(mutex_);
  // Holding the object here keeps it alive even if the cache lets it go later.
  cachedObject_ = *cached;
  return true;
}

std::shared_ptr<VXDatabaseTrace> VXTraceCacheLoadingOperation::cachedObject() const {
  std::lock_guard lock(mutex_);
  return cachedObject_;
}
