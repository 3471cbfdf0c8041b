/*
 * Implements the sources a loader can try: a URL, a file, a memory cache and a plain wait. A
 * source may fetch its result already in isResourceAvailable(), and main() then has little or
 * nothing left to do; otherwise main() fetches it. Results and errors sit behind a mutex because
 * the thread that runs the operation and the one that reads them can differ. When an operation
 * ends, the base class picks the blocks to run from its cancelled state.
 */
#include "src/framework/resources/vx_resource_loading_operation.h"

#include <chrono>
#include <thread>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/http_client.h"

platform::Error resourceLoadingErrorWithCode(std::int64_t code) {
  platform::Error error;
  error.domain = kVXResourceLoadingErrorDomain;
  error.code = code;
  return error;
}

VXResourceLoadingOperation::VXResourceLoadingOperation() {
  // The operation runs its own completion, so it is alive while this runs.
  setCompletionBlock([this] { runEndBlocks(); });
}

void VXResourceLoadingOperation::setCompletionBlockIfNotCanceled(Block block) {
  std::lock_guard lock(blocksMutex_);
  completionBlockIfNotCanceled_ = std::move(block);
}

void VXResourceLoadingOperation::setCanceledBlock(Block block) {
  std::lock_guard lock(blocksMutex_);
  canceledBlock_ = std::move(block);
}

void VXResourceLoadingOperation::setFinishedBlock(Block block) {
  std::lock_guard lock(blocksMutex_);
  finishedBlock_ = std::move(block);
}

void VXResourceLoadingOperation::dropBlocks() {
  // The blocks move into locals so that captured objects are destroyed after the unlock; a
  // destructor that came back to this operation would otherwise lock blocksMutex_ twice. The
  // members are then set to null because a moved-from std::function has no specified state.
  Block ending, canceled, finished;
  {
    std::lock_guard lock(blocksMutex_);
    ending = std::move(completionBlockIfNotCanceled_);
    canceled = std::move(canceledBlock_);
    finished = std::move(finishedBlock_);
    completionBlockIfNotCanceled_ = nullptr;
    canceledBlock_ = nullptr;
    finishedBlock_ = nullptr;
  }
  // What the blocks captured is released here, outside the lock.
}

void VXResourceLoadingOperation::runEndBlocks() {
  Block ending, finished;
  {
    std::lock_guard lock(blocksMutex_);
    // The cancelled state is read once, so exactly one of the two blocks is chosen; a cancel that
    // arrives later doesn't change the choice. The block not chosen is released without running.
    ending = isCancelled() ? std::move(canceledBlock_) : std::move(completionBlockIfNotCanceled_);
    finished = std::move(finishedBlock_);
    canceledBlock_ = nullptr;
    completionBlockIfNotCanceled_ = nullptr;
  }
  // Both blocks run without the lock, so they may call the setters or dropBlocks() on this
  // operation.
  if (ending)
    ending();
  if (finished)
    finished();
}

VXURLLoadingOperation::VXURLLoadingOperation(platform::URL url) : url_(std::move(url)) {}

std::optional<platform::Error> VXURLLoadingOperation::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}
void VXURLLoadingOperation::setError(std::optional<platform::Error> error) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error);
}
std::optional<platform::Data> VXURLLoadingOperation::loadedData() const {
  std::lock_guard lock(mutex_);
  return loadedData_;
}
void VXURLLoadingOperation::setLoadedData(std::optional<platform::Data> data) {
  std::lock_guard lock(mutex_);
  loadedData_ = std::move(data);
}

// Each path sets both the data and the error, so nothing from an earlier run is left behind. An
// empty body leaves loadedData present but empty, together with an error, so callers should test
// error() and not just whether there is data. Test the optional itself, not its code: the no-data
// code is 0.
void VXURLLoadingOperation::main() {
  if (url_.isFileURL()) {
    auto data = platform::dataWithContentsOfURL(url_);
    if (!data) {
      setLoadedData(std::nullopt);
      setError(data.error());
      return;
    }
    setLoadedData(*data);
    setError(data->empty()
                 ? std::optional(resourceLoadingErrorWithCode(VXResourceLoadingErrorNoData))
                 : std::nullopt);
    return;
  }
  auto loaded = platform::sendSynchronousRequest(platform::URLRequest(url_));
  if (!loaded) {
    setLoadedData(std::nullopt);
    setError(loaded.error());
    return;
  }
  // An error page is not the resource.
  int status = loaded->response.statusCode;
  // A 404 gives no data and an error with code 404. A 204 without a body passes this check and
  // ends with the no-data error below.
  if (status < 200 || status >= 300) {
    setLoadedData(std::nullopt);
    setError(resourceLoadingErrorWithCode(status));
    return;
  }
  // Emptiness is tested before the data is moved out on the next statement; after the move the
  // test would say nothing reliable.
  setError(loaded->data.empty()
               ? std::optional(resourceLoadingErrorWithCode(VXResourceLoadingErrorNoData))
               : std::nullopt);
  setLoadedData(std::move(loaded->data));
}

// A missing, unreadable or empty file, or a directory, counts as unavailable and sets no error, so
// a loader can pass on to its next source. The whole file is read on the calling thread.
bool VXFileURLLoadingOperation::isResourceAvailable() {
  if (!url().isFileURL())
    return false;
  std::string path = url().path();
  bool isDirectory = false;
  if (!platform::FileManager::defaultManager().fileExistsAtPath(path, &isDirectory) || isDirectory)
    return false;
  auto data = platform::readFile(path);
  if (!data || data->empty())
    return false;
  setLoadedData(std::move(*data));
  return true;
}

VXCacheLoadingOperation::VXCacheLoadingOperation(std::shared_ptr<VXResourceCache> cache,
                                                 std::string key)
    : cache_(std::move(cache)), key_(std::move(key)) {}

bool VXCacheLoadingOperation::isResourceAvailable() {
  // A null cache counts as a miss, here and in main().
  auto object = cache_ ? cache_->objectForKey(key_) : std::nullopt;
  if (!object)
    return false;
  // Kept: a cache with a count limit may drop the entry before the operation runs.
  setCachedObject(std::move(*object));
  return true;
}

platform::Value VXCacheLoadingOperation::cachedObject() const {
  std::lock_guard lock(mutex_);
  return cachedObject_;
}

void VXCacheLoadingOperation::setCachedObject(platform::Value object) {
  std::lock_guard lock(mutex_);
  cachedObject_ = std::move(object);
}

void VXCacheLoadingOperation::main() {
  // An object kept by isResourceAvailable() is used as it is. The cache is read here only when
  // that check was not made or found nothing, and a second miss leaves a null value.
  if (!cachedObject().isNull())
    return;
  auto object = cache_ ? cache_->objectForKey(key_) : std::nullopt;
  setCachedObject(object ? std::move(*object) : platform::Value());
}

namespace {
// The float 0.1f widens to about 0.1000000015, slightly more than 0.1, which matters when
// stepsForTimeout() divides by it.
constexpr double kTimeoutStep = static_cast<double>(0.1f);

std::mutex& sleepMutex() {
  static std::mutex mutex;
  return mutex;
}
std::function<void(double)>& sleepHook() {
  static std::function<void(double)> hook;
  return hook;
}
}  // namespace

// The quotient is cut down to whole steps: 0.25 gives about 2.49 and so 2 steps, while 1.0 gives
// about 9.9999999 and so 9. A timeout of 0.1 falls just below one step and gives 0, as do negative
// values and NaN.
int VXTimeoutOperation::stepsForTimeout(double timeout) {
  double steps = timeout / kTimeoutStep;
  return steps >= 1.0 ? static_cast<int>(steps) : 0;
}

void VXTimeoutOperation::setSleepForTesting(std::function<void(double)> sleep) {
  std::lock_guard lock(sleepMutex());
  sleepHook() = std::move(sleep);
}

void VXTimeoutOperation::main() {
  std::function<void(double)> sleep;
  {
    std::lock_guard lock(sleepMutex());
    // The hook is copied so that the mutex isn't held through the wait. A hook set in the meantime
    // affects only operations that start later.
    sleep = sleepHook();
  }
  for (int i = stepsForTimeout(timeout_); i > 0; --i) {
    if (sleep)
      sleep(kTimeoutStep);
    else
      std::this_thread::sleep_for(std::chrono::duration<double>(kTimeoutStep));
  }
}
