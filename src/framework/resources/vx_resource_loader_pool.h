#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/object.h"
#include "platform/foundation/operation_queue.h"
#include "src/framework/resources/vx_resource_loader.h"

// Registers running loaders by identifier, so a second request for the same
// resource joins the loader at work, and owns the queues the operations run
// on. Create it with std::make_shared. The registry is locked: loaders leave
// it from the callback queue while requesters use it.
class VXResourceLoaderPool : public platform::Object, public VXResourceLoaderQueueingDelegate {
 public:
  using LoaderFactory = std::function<std::shared_ptr<VXResourceLoader>()>;

  VXResourceLoaderPool();
  ~VXResourceLoaderPool() override;

  // Registers the loader under its identifier (replacing another) and makes
  // this pool its pool; the queueing delegate stays as it is.
  void addResourceLoader(const std::shared_ptr<VXResourceLoader>& loader);
  // Unregisters the loader (only if it is the one registered under its identifier).
  void removeResourceLoader(const std::shared_ptr<VXResourceLoader>& loader);
  std::shared_ptr<VXResourceLoader> resourceLoaderForIdentifier(
      const std::string& identifier) const;
  void cancelAllLoader();
  size_t loaderCount() const;

  // The usual request: the registered loader for the identifier, or a new one
  // from the factory with the pool as its queueing delegate; adds the block
  // for the requester and starts the loader.
  std::shared_ptr<VXResourceLoader> requestResource(const std::string& identifier,
                                                    const LoaderFactory& factory,
                                                    VXResourceRequesterToken requester,
                                                    VXResourceLoader::CompletionBlock block);

  const std::shared_ptr<platform::OperationQueue>& concurrentOperationsQueue() const {
    return concurrentOperationsQueue_;
  }
  const std::shared_ptr<platform::OperationQueue>& operationsQueue() const {
    return operationsQueue_;
  }
  const platform::DispatchQueuePtr& callbackQueue() const { return callbackQueue_; }
  void setCallbackQueue(platform::DispatchQueuePtr queue) { callbackQueue_ = std::move(queue); }
  const platform::DispatchQueuePtr& workingQueue() const { return workingQueue_; }
  void setWorkingQueue(platform::DispatchQueuePtr queue) { workingQueue_ = std::move(queue); }

  platform::DispatchQueuePtr workingQueueForResourceLoader(VXResourceLoader& loader) override;
  platform::DispatchQueuePtr callbackQueueForResourceLoader(VXResourceLoader& loader) override;
  void resourceLoaderEnqueueLoadingOperation(
      VXResourceLoader& loader,
      const std::shared_ptr<VXResourceLoadingOperation>& operation) override;
  bool resourceLoaderEnqueueConcurrentLoadingOperation(
      VXResourceLoader& loader,
      const std::shared_ptr<VXConcurrentResourceLoadingOperation>& operation) override;

 private:
  std::shared_ptr<platform::OperationQueue> concurrentOperationsQueue_;
  std::shared_ptr<platform::OperationQueue> operationsQueue_;
  platform::DispatchQueuePtr callbackQueue_;
  platform::DispatchQueuePtr workingQueue_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<VXResourceLoader>, std::less<>> loaderDictionary_;
};
