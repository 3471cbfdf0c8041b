/*
 * Maps identifiers to loaders so that requests for one identifier share a loader, and supplies the
 * queues those loaders run on. A request looks in the map, has the factory build a loader on a
 * miss and registers it, then adds the requester's block and starts the loader, which turns to the
 * pool as its delegate for queues. One mutex guards the map; it is released before a factory runs
 * or a loader is started or cancelled.
 */
#include "src/framework/resources/vx_resource_loader_pool.h"

VXResourceLoaderPool::VXResourceLoaderPool()
    : concurrentOperationsQueue_(std::make_shared<platform::OperationQueue>()),
      operationsQueue_(std::make_shared<platform::OperationQueue>()),
      callbackQueue_(platform::DispatchQueue::main()),
      workingQueue_(platform::DispatchQueue::global()) {}

VXResourceLoaderPool::~VXResourceLoaderPool() = default;

void VXResourceLoaderPool::addResourceLoader(const std::shared_ptr<VXResourceLoader>& loader) {
  if (!loader)
    return;
  // sharedAs() needs the pool to be owned by a shared_ptr already, so this can't be called from
  // the pool's constructor.
  loader->setPool(sharedAs<VXResourceLoaderPool>());
  std::lock_guard lock(mutex_);
  loaderDictionary_[loader->identifier()] = loader;
}

void VXResourceLoaderPool::removeResourceLoader(const std::shared_ptr<VXResourceLoader>& loader) {
  if (!loader)
    return;
  loader->setPool({});
  std::lock_guard lock(mutex_);
  auto it = loaderDictionary_.find(loader->identifier());
  // A newer loader under the same identifier stays registered.
  if (it != loaderDictionary_.end() && it->second == loader)
    loaderDictionary_.erase(it);
}

std::shared_ptr<VXResourceLoader> VXResourceLoaderPool::resourceLoaderForIdentifier(
    const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  auto it = loaderDictionary_.find(identifier);
  return it == loaderDictionary_.end() ? nullptr : it->second;
}

void VXResourceLoaderPool::cancelAllLoader() {
  std::vector<std::shared_ptr<VXResourceLoader>> loaders;
  {
    // The loaders are copied out and cancelled after the lock is released. A loader leaving
    // through removeResourceLoader() needs the same non-recursive mutex, and an erase during the
    // loop would invalidate the map iterator.
    std::lock_guard lock(mutex_);
    for (const auto& [identifier, loader] : loaderDictionary_)
      loaders.push_back(loader);
  }
  for (const auto& loader : loaders)
    loader->cancel();
}

size_t VXResourceLoaderPool::loaderCount() const {
  std::lock_guard lock(mutex_);
  return loaderDictionary_.size();
}

std::shared_ptr<VXResourceLoader> VXResourceLoaderPool::requestResource(
    const std::string& identifier,
    const LoaderFactory& factory,
    VXResourceRequesterToken requester,
    VXResourceLoader::CompletionBlock block) {
  std::shared_ptr<VXResourceLoader> loader;
  {
    std::lock_guard lock(mutex_);
    auto it = loaderDictionary_.find(identifier);
    if (it != loaderDictionary_.end())
      loader = it->second;
  }
  if (!loader) {
    // The new loader is registered under its own identifier(), so the factory must build it with
    // the identifier asked for; otherwise later requests won't find it.
    loader = factory();
    if (!loader)
      return nullptr;
    // The delegate is set before registration, so another thread that finds the loader in the map
    // finds it with its queues settled.
    loader->setQueueingDelegate(sharedAs<VXResourceLoaderPool>());
    addResourceLoader(loader);
  }
  loader->addCompletionBlock(std::move(block), requester);
  loader->start();
  return loader;
}

platform::DispatchQueuePtr VXResourceLoaderPool::workingQueueForResourceLoader(VXResourceLoader&) {
  return workingQueue_;
}

platform::DispatchQueuePtr VXResourceLoaderPool::callbackQueueForResourceLoader(VXResourceLoader&) {
  return callbackQueue_;
}

void VXResourceLoaderPool::resourceLoaderEnqueueLoadingOperation(
    VXResourceLoader&,
    const std::shared_ptr<VXResourceLoadingOperation>& operation) {
  operationsQueue_->addOperation(operation);
}

bool VXResourceLoaderPool::resourceLoaderEnqueueConcurrentLoadingOperation(
    VXResourceLoader&,
    const std::shared_ptr<VXConcurrentResourceLoadingOperation>& operation) {
  concurrentOperationsQueue_->addOperation(operation);
  return true;
}
