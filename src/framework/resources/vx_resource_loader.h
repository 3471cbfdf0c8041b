#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/object.h"
#include "platform/foundation/operation_queue.h"
#include "src/framework/resources/vx_resource_loading_operation.h"

class VXResourceLoader;
class VXResourceLoaderPool;

// Identifies a requester of a loader (a screen, a cell, a module). Take one
// with VXNewResourceRequesterToken() and keep it as long as the requester
// lives: unlike an address it is never reused by another object.
using VXResourceRequesterToken = std::uint64_t;
VXResourceRequesterToken VXNewResourceRequesterToken();

// Supplies the queues a loader runs on.
class VXResourceLoaderQueueingDelegate {
 public:
  virtual ~VXResourceLoaderQueueingDelegate() = default;
  virtual platform::DispatchQueuePtr workingQueueForResourceLoader(VXResourceLoader& loader) = 0;
  virtual platform::DispatchQueuePtr callbackQueueForResourceLoader(VXResourceLoader& loader) = 0;
  virtual void resourceLoaderEnqueueLoadingOperation(
      VXResourceLoader& loader,
      const std::shared_ptr<VXResourceLoadingOperation>& operation) = 0;
  // Optional: false means "not implemented", and the operation goes to the
  // ordinary queue instead.
  virtual bool resourceLoaderEnqueueConcurrentLoadingOperation(
      VXResourceLoader& loader,
      const std::shared_ptr<VXConcurrentResourceLoadingOperation>& operation) {
    return false;
  }
};

// Loads one resource, named by its identifier, by running the first of its
// operations whose source has it. Several requesters can wait on one loader;
// their blocks run once on the callback queue when it finishes, unless it was
// cancelled. Subclasses add their operations in _start() and take the results
// in the operations' completion blocks. Safe to use from any thread.
class VXResourceLoader : public platform::Object, public VXResourceLoaderQueueingDelegate {
 public:
  using CompletionBlock = std::function<void(VXResourceLoader& loader)>;

  VXResourceLoader();
  explicit VXResourceLoader(std::string identifier);
  ~VXResourceLoader() override;

  // A second block from the same requester replaces the first. Add before start().
  void addCompletionBlock(CompletionBlock block, VXResourceRequesterToken requester);
  void start();
  // Cancels the load for every requester.
  void cancel();
  // Drops the requester's block; cancels the load when no block is left.
  void cancelForObject(VXResourceRequesterToken requester);

  platform::Operation::Priority priority() const;
  void setPriority(platform::Operation::Priority priority);
  std::optional<platform::Error> error() const;
  void setError(std::optional<platform::Error> error);
  const std::string& identifier() const { return identifier_; }
  bool isExecuting() const;
  bool isCanceled() const;
  std::shared_ptr<VXResourceLoaderPool> pool() const;
  void setPool(std::weak_ptr<VXResourceLoaderPool> pool);
  // The loader itself unless another delegate was set (held weakly).
  std::shared_ptr<VXResourceLoaderQueueingDelegate> queueingDelegate();
  void setQueueingDelegate(std::weak_ptr<VXResourceLoaderQueueingDelegate> delegate);
  std::shared_ptr<VXResourceLoadingOperation> currentOperation() const;
  size_t completionBlockCount() const;

  // The loader as its own delegate: a background working queue, the main
  // queue for callbacks, its own operation queue (the main operation queue
  // for concurrent operations).
  platform::DispatchQueuePtr workingQueueForResourceLoader(VXResourceLoader& loader) override;
  platform::DispatchQueuePtr callbackQueueForResourceLoader(VXResourceLoader& loader) override;
  void resourceLoaderEnqueueLoadingOperation(
      VXResourceLoader& loader,
      const std::shared_ptr<VXResourceLoadingOperation>& operation) override;
  bool resourceLoaderEnqueueConcurrentLoadingOperation(
      VXResourceLoader& loader,
      const std::shared_ptr<VXConcurrentResourceLoadingOperation>& operation) override;

 protected:
  // Subclasses add their operations, in the order to try them, then call the base.
  virtual void _start();
  void _addLoadingOperation(const std::shared_ptr<VXResourceLoadingOperation>& operation);
  // Goes on down the list from the current operation (its resource has gone).
  void _resume();

 private:
  void _finish();
  void _cancelAllOperations();
  void _dropBlocksOfOperationsNotRunning(
      const std::vector<std::shared_ptr<VXResourceLoadingOperation>>& operations);
  void _requestResourceWithLoader(std::shared_ptr<VXResourceLoadingOperation> operation);
  std::shared_ptr<VXResourceLoadingOperation> _loadingOperationAfterLoadingOperation(
      const std::shared_ptr<VXResourceLoadingOperation>& operation) const;
  std::shared_ptr<VXResourceLoader> self();

  const std::string identifier_;
  mutable std::mutex mutex_;
  bool executing_ = false;
  bool canceled_ = false;
  platform::Operation::Priority priority_ = platform::Operation::Priority::Normal;
  std::optional<platform::Error> error_;
  std::weak_ptr<VXResourceLoaderPool> pool_;
  bool delegateIsSelf_ = true;
  std::weak_ptr<VXResourceLoaderQueueingDelegate> queueingDelegate_;
  std::weak_ptr<VXResourceLoadingOperation> currentOperation_;
  std::vector<std::shared_ptr<VXResourceLoadingOperation>> loadingOperations_;
  std::map<VXResourceRequesterToken, CompletionBlock> completionBlocks_;
  std::shared_ptr<platform::OperationQueue> queue_;
};

// Waits the timeout, then reports; its identifier is the timeout as "%f".
class VXTimeoutLoader : public VXResourceLoader {
 public:
  explicit VXTimeoutLoader(double timeout);
  double timeout() const { return timeout_; }
  void setTimeout(double timeout) { timeout_ = timeout; }

 protected:
  void _start() override;

 private:
  double timeout_;
};

// Where a downloaded copy of url is kept: Caches/<MD5 of the URL text>.
std::string VXResourceCachePathForURL(const std::string& url);
