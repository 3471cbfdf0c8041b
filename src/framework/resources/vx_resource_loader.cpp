/*
 * Runs a list of loading operations for one resource and calls back those who asked for it.
 * start() sends _start() to the delegate's working queue; subclasses add operations there, and
 * _requestResourceWithLoader() enqueues the first one available. The finished block of that
 * operation calls _finish(), which delivers the completion blocks on the callback queue and takes
 * the loader out of its pool. mutex_ guards the shared state and is released before calls to
 * delegates, queues and completion blocks, since these may call back into the loader.
 */
#include "src/framework/resources/vx_resource_loader.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/app_home.h"
#include "src/framework/encoding/md5.h"
#include "src/framework/resources/vx_resource_loader_pool.h"

// The atomic counter gives simultaneous callers different tokens; the first is 1.
VXResourceRequesterToken VXNewResourceRequesterToken() {
  static std::atomic<VXResourceRequesterToken> next{1};
  return next.fetch_add(1);
}

VXResourceLoader::VXResourceLoader() : VXResourceLoader(std::string()) {}

VXResourceLoader::VXResourceLoader(std::string identifier)
    : identifier_(std::move(identifier)), queue_(std::make_shared<platform::OperationQueue>()) {}

VXResourceLoader::~VXResourceLoader() = default;

std::shared_ptr<VXResourceLoader> VXResourceLoader::self() {
  return sharedAs<VXResourceLoader>();
}

// A second block under the same token replaces the first. Adding a block does not start the
// loader.
void VXResourceLoader::addCompletionBlock(CompletionBlock block,
                                          VXResourceRequesterToken requester) {
  std::lock_guard lock(mutex_);
  completionBlocks_[requester] = std::move(block);
}

void VXResourceLoader::start() {
  {
    std::lock_guard lock(mutex_);
    // Cleared even while a run is under way, so that the end of that run still calls requesters
    // who joined after a cancel.
    canceled_ = false;
    if (executing_)
      return;
    // Set under the same lock as the test, so two simultaneous calls queue one run.
    executing_ = true;
  }
  auto delegate = queueingDelegate();
  auto queue = delegate->workingQueueForResourceLoader(*this);
  // The captured pointer keeps the loader alive until the queue has run _start().
  queue->async([loader = self()] { loader->_start(); });
}

// Subclasses add their operations before calling this; an empty list ends the run at once.
void VXResourceLoader::_start() {
  std::shared_ptr<VXResourceLoadingOperation> first;
  {
    std::lock_guard lock(mutex_);
    if (!loadingOperations_.empty())
      first = loadingOperations_.front();
  }
  if (!first) {
    _finish();
    return;
  }
  _requestResourceWithLoader(std::move(first));
}

void VXResourceLoader::_addLoadingOperation(
    const std::shared_ptr<VXResourceLoadingOperation>& operation) {
  std::lock_guard lock(mutex_);
  // The priority is copied here, so a later setPriority() does not reach this operation.
  operation->setQueuePriority(priority_);
  // The block keeps the loader until its operation has ended.
  operation->setFinishedBlock([loader = self()] { loader->_finish(); });
  loadingOperations_.push_back(operation);
}

// Does nothing when the current operation has been released, because currentOperation_ does not
// keep it alive.
void VXResourceLoader::_resume() {
  auto current = currentOperation();
  if (current)
    _requestResourceWithLoader(std::move(current));
}

std::shared_ptr<VXResourceLoadingOperation>
VXResourceLoader::_loadingOperationAfterLoadingOperation(
    const std::shared_ptr<VXResourceLoadingOperation>& operation) const {
  std::lock_guard lock(mutex_);
  // The increment inside the test steps to the next entry: in a list of three, the second gives
  // the third and the third gives null. An operation that a cancel took out of the list gives null
  // too.
  auto it = std::find(loadingOperations_.begin(), loadingOperations_.end(), operation);
  if (it == loadingOperations_.end() || ++it == loadingOperations_.end())
    return nullptr;
  return *it;
}

// Skips unavailable operations and enqueues at most one, whose finished block carries on from
// there. When none is left, the run ends here.
void VXResourceLoader::_requestResourceWithLoader(
    std::shared_ptr<VXResourceLoadingOperation> operation) {
  while (operation) {
    if (operation->isResourceAvailable()) {
      {
        std::lock_guard lock(mutex_);
        // A cancel emptied the list meanwhile: nothing is left to run.
        if (canceled_ || std::find(loadingOperations_.begin(), loadingOperations_.end(),
                                   operation) == loadingOperations_.end())
          break;
        // Set before the operation is enqueued: it may end at once on another thread, and
        // _finish() uses this to tell whose blocks to keep.
        currentOperation_ = operation;
      }
      auto delegate = queueingDelegate();
      // Concurrent operations are first offered to the delegate's separate method; if it returns
      // false, they take the ordinary queue.
      auto concurrent = std::dynamic_pointer_cast<VXConcurrentResourceLoadingOperation>(operation);
      if (!concurrent ||
          !delegate->resourceLoaderEnqueueConcurrentLoadingOperation(*this, concurrent))
        delegate->resourceLoaderEnqueueLoadingOperation(*this, operation);
      return;
    }
    operation = _loadingOperationAfterLoadingOperation(operation);
  }
  _finish();
}

// Reached when an operation ends and also when none was available. Clearing executing_ lets
// start() begin a new run even before the callbacks below have been delivered.
void VXResourceLoader::_finish() {
  std::vector<std::shared_ptr<VXResourceLoadingOperation>> operations;
  {
    std::lock_guard lock(mutex_);
    operations.swap(loadingOperations_);
    executing_ = false;
  }
  // The operations after the one that ended never run; their finished blocks hold
  // this loader, and a subclass that keeps them would never be freed.
  _dropBlocksOfOperationsNotRunning(operations);
  auto queue = queueingDelegate()->callbackQueueForResourceLoader(*this);
  queue->async([loader = self()] {
    // Taken and cleared at once: a requester that joins from now on restarts the loader.
    std::map<VXResourceRequesterToken, CompletionBlock> blocks;
    bool canceled;
    {
      std::lock_guard lock(loader->mutex_);
      canceled = loader->canceled_;
      blocks.swap(loader->completionBlocks_);
    }
    // After a cancel the blocks are destroyed without being called. Otherwise they run in token
    // order and without the lock, so a block may add another or call start().
    if (!canceled) {
      for (auto& [token, block] : blocks)
        block(*loader);
    }
    auto pool = loader->pool();
    // A block may have restarted the loader; in that case it stays in the pool.
    if (pool && !loader->isExecuting())
      pool->removeResourceLoader(loader);
  });
}

// An idle loader is just marked. For a running one, executing_ stays set until _finish() runs.
void VXResourceLoader::cancel() {
  {
    std::lock_guard lock(mutex_);
    canceled_ = true;
    if (!executing_)
      return;
  }
  _cancelAllOperations();
}

void VXResourceLoader::_cancelAllOperations() {
  std::vector<std::shared_ptr<VXResourceLoadingOperation>> operations;
  {
    std::lock_guard lock(mutex_);
    // Emptying the list first stops a walk in _requestResourceWithLoader() that has not enqueued
    // yet. The operations are then cancelled outside the lock.
    operations.swap(loadingOperations_);
    completionBlocks_.clear();
  }
  for (const auto& operation : operations)
    operation->cancel();
  // Only the queued operation still ends (its finished block finishes the loader).
  _dropBlocksOfOperationsNotRunning(operations);
}

// The current operation keeps its blocks, because its finished block is what ends the run.
void VXResourceLoader::_dropBlocksOfOperationsNotRunning(
    const std::vector<std::shared_ptr<VXResourceLoadingOperation>>& operations) {
  auto current = currentOperation();
  for (const auto& operation : operations) {
    if (operation != current)
      operation->dropBlocks();
  }
}

// The load goes on while another requester remains: with two tokens, the first call removes a
// block and the second cancels.
void VXResourceLoader::cancelForObject(VXResourceRequesterToken requester) {
  bool empty;
  {
    std::lock_guard lock(mutex_);
    completionBlocks_.erase(requester);
    empty = completionBlocks_.empty();
  }
  if (empty)
    cancel();
}

platform::Operation::Priority VXResourceLoader::priority() const {
  std::lock_guard lock(mutex_);
  return priority_;
}
// Affects operations added from now on; those already listed keep their priority.
void VXResourceLoader::setPriority(platform::Operation::Priority priority) {
  std::lock_guard lock(mutex_);
  priority_ = priority;
}
std::optional<platform::Error> VXResourceLoader::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}
void VXResourceLoader::setError(std::optional<platform::Error> error) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error);
}
bool VXResourceLoader::isExecuting() const {
  std::lock_guard lock(mutex_);
  return executing_;
}
bool VXResourceLoader::isCanceled() const {
  std::lock_guard lock(mutex_);
  return canceled_;
}
std::shared_ptr<VXResourceLoaderPool> VXResourceLoader::pool() const {
  std::lock_guard lock(mutex_);
  return pool_.lock();
}
void VXResourceLoader::setPool(std::weak_ptr<VXResourceLoaderPool> pool) {
  std::lock_guard lock(mutex_);
  pool_ = std::move(pool);
}
// Falls back to the loader itself, so callers use the result without a null check.
std::shared_ptr<VXResourceLoaderQueueingDelegate> VXResourceLoader::queueingDelegate() {
  std::shared_ptr<VXResourceLoaderQueueingDelegate> delegate;
  {
    std::lock_guard lock(mutex_);
    if (!delegateIsSelf_)
      delegate = queueingDelegate_.lock();
  }
  // A delegate that went away leaves the loader to its own queues.
  return delegate ? delegate : std::static_pointer_cast<VXResourceLoaderQueueingDelegate>(self());
}
void VXResourceLoader::setQueueingDelegate(
    std::weak_ptr<VXResourceLoaderQueueingDelegate> delegate) {
  std::lock_guard lock(mutex_);
  queueingDelegate_ = std::move(delegate);
  delegateIsSelf_ = false;
}
std::shared_ptr<VXResourceLoadingOperation> VXResourceLoader::currentOperation() const {
  std::lock_guard lock(mutex_);
  return currentOperation_.lock();
}
size_t VXResourceLoader::completionBlockCount() const {
  std::lock_guard lock(mutex_);
  return completionBlocks_.size();
}

// These four methods are the defaults for a loader that is its own delegate: loading starts on the
// global queue and completion blocks run on the main one.
platform::DispatchQueuePtr VXResourceLoader::workingQueueForResourceLoader(VXResourceLoader&) {
  return platform::DispatchQueue::global();
}
platform::DispatchQueuePtr VXResourceLoader::callbackQueueForResourceLoader(VXResourceLoader&) {
  return platform::DispatchQueue::main();
}
void VXResourceLoader::resourceLoaderEnqueueLoadingOperation(
    VXResourceLoader&,
    const std::shared_ptr<VXResourceLoadingOperation>& operation) {
  queue_->addOperation(operation);
}
// Returning true says the operation was taken, so the caller does not enqueue it a second time.
bool VXResourceLoader::resourceLoaderEnqueueConcurrentLoadingOperation(
    VXResourceLoader&,
    const std::shared_ptr<VXConcurrentResourceLoadingOperation>& operation) {
  platform::OperationQueue::mainQueue()->addOperation(operation);
  return true;
}

namespace {
// Six decimals are kept: 1.5 gives 1.500000, and timeouts that differ only beyond the sixth
// decimal can share an identifier.
std::string timeoutIdentifier(double timeout) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", timeout);
  return text;
}
}  // namespace

VXTimeoutLoader::VXTimeoutLoader(double timeout)
    : VXResourceLoader(timeoutIdentifier(timeout)), timeout_(timeout) {}

// The operation has to be in the list before the base looks for the first one.
void VXTimeoutLoader::_start() {
  _addLoadingOperation(std::make_shared<VXTimeoutOperation>(timeout_));
  VXResourceLoader::_start();
}

// Hashes the whole URL text, so the same URL leads to the same file on each run, while a changed
// query leads to another.
std::string VXResourceCachePathForURL(const std::string& url) {
  return platform::cachesDirectory() + "/" + MD5Hash(url);
}
