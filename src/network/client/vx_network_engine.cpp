#include "src/network/client/vx_network_engine.h"

#include <utility>
#include <vector>

#include "platform/foundation/cookie_storage.h"
#include "src/network/client/requests/vx_server_request_get_user_info.h"
#include "src/network/client/requests/vx_server_request_settings.h"

namespace {
std::mutex& defaultEngineMutex() {
  static std::mutex mutex;
  return mutex;
}
}  // namespace

std::shared_ptr<VXNetworkEngine> VXNetworkEngine::defaultEngine() {
  std::lock_guard lock(defaultEngineMutex());
  auto engine = sharedModule();
  if (!engine) {
    engine = std::make_shared<VXNetworkEngine>();
    vxSharedSlot().store(engine);
  }
  return engine;
}

void VXNetworkEngine::setSharedEngine(const std::shared_ptr<VXNetworkEngine>& engine) {
  std::lock_guard lock(defaultEngineMutex());
  if (auto current = sharedModule(); current && current != engine)
    current->cancelAllRequests();
  vxSharedSlot().store(engine);
}

VXNetworkEngine::VXNetworkEngine() : queue_(makeQueue(false)) {
  handleCookies_ = platform::HTTPCookieStorage::shared().cookieAcceptPolicy() ==
                   platform::HTTPCookieAcceptPolicy::Never;
}

VXNetworkEngine::~VXNetworkEngine() = default;

void VXNetworkEngine::shutdownModule() {
  cancelAllRequests();
}

std::shared_ptr<platform::OperationQueue> VXNetworkEngine::makeQueue(bool suspended) const {
  auto queue = std::make_shared<platform::OperationQueue>();
  queue->setMaxConcurrentOperationCount(1);
  queue->setName("VXNetworkEngine");
  if (suspended)
    queue->setSuspended(true);
  return queue;
}

// --- properties ----------------------------------------------------------------

#define VX_ENGINE_PROPERTY(Type, getter, setter, member) \
  Type VXNetworkEngine::getter() const {                 \
    std::lock_guard lock(mutex_);                        \
    return member;                                       \
  }                                                      \
  void VXNetworkEngine::setter(Type value) {             \
    std::lock_guard lock(mutex_);                        \
    member = std::move(value);                           \
  }

VX_ENGINE_PROPERTY(std::optional<std::string>, serverDomain, setServerDomain, serverDomain_)
VX_ENGINE_PROPERTY(std::optional<std::string>, appKey, setAppKey, appKey_)
VX_ENGINE_PROPERTY(std::optional<std::string>, appSecret, setAppSecret, appSecret_)
VX_ENGINE_PROPERTY(std::optional<std::string>, appVersion, setAppVersion, appVersion_)
VX_ENGINE_PROPERTY(std::optional<std::string>, appUid, setAppUid, appUid_)
VX_ENGINE_PROPERTY(std::uint64_t, appFeatureSet, setAppFeatureSet, appFeatureSet_)
VX_ENGINE_PROPERTY(std::shared_ptr<VXNetworkUser>, user, setUser, user_)
VX_ENGINE_PROPERTY(VXServerOperation::UserLoadedBlock,
                   userDataLoadedAfterReloginBlock,
                   setUserDataLoadedAfterReloginBlock,
                   userDataLoadedAfterReloginBlock_)
VX_ENGINE_PROPERTY(VXServerOperation::AuthenticationFailedBlock,
                   userAuthenticationFailedBlock,
                   setUserAuthenticationFailedBlock,
                   userAuthenticationFailedBlock_)

#undef VX_ENGINE_PROPERTY

std::optional<VXNetworkUser> VXNetworkEngine::userSnapshot() const {
  std::lock_guard lock(mutex_);
  if (!user_)
    return std::nullopt;
  return *user_;
}

void VXNetworkEngine::updateUser(const std::function<void(VXNetworkUser&)>& change) {
  std::lock_guard lock(mutex_);
  if (user_)
    change(*user_);
}

platform::DispatchQueuePtr VXNetworkEngine::callback_queue() const {
  std::lock_guard lock(mutex_);
  return callbackQueue_ ? callbackQueue_ : platform::DispatchQueue::main();
}

void VXNetworkEngine::setCallback_queue(platform::DispatchQueuePtr queue) {
  std::lock_guard lock(mutex_);
  callbackQueue_ = std::move(queue);
}

// --- queueing ------------------------------------------------------------------

void VXNetworkEngine::addOperation(const VXServerOperationPtr& request) {
  addOperation(request, nullptr);
}

void VXNetworkEngine::addOperation(const VXServerOperationPtr& request,
                                   platform::DispatchQueuePtr callbackQueue) {
  if (!request)
    return;
  request->setEngine(sharedAs<VXNetworkEngine>());
  request->setCallbackQueue(callbackQueue ? std::move(callbackQueue) : callback_queue());
  request->setUserAuthenticationFailedBlock(userAuthenticationFailedBlock());
  request->setUserDataLoadedAfterReloginBlock(userDataLoadedAfterReloginBlock());
  std::lock_guard lock(mutex_);
  queue_->addOperation(request);
}

// --- cancellation --------------------------------------------------------------

void VXNetworkEngine::cancelAllRequests() {
  cancelAllRequestsAfterFailure(nullptr, nullptr);
}

void VXNetworkEngine::cancelAllRequestsAfterFailure(
    const VXServerOperation* cause,
    const std::function<std::shared_ptr<VXNErrorResponse>(VXServerOperation&)>& errorFor) {
  std::vector<platform::OperationPtr> operations;
  {
    // Swapping under the lock that addOperation takes loses no request queued
    // meanwhile: it lands either on the old queue (and is cancelled) or the new.
    std::lock_guard lock(mutex_);
    operations = queue_->operations();
    queue_ = makeQueue(queue_->isSuspended());
  }
  struct Pending {
    ErrorBlock block;
    platform::DispatchQueuePtr queue;
    std::shared_ptr<VXNErrorResponse> response;
  };
  std::vector<Pending> pending;
  for (const auto& op : operations) {
    auto request = std::dynamic_pointer_cast<VXServerOperation>(op);
    if (request && request.get() != cause && errorFor && !request->isCancelled()) {
      if (auto block = request->errorBlock())
        pending.push_back({std::move(block), request->callbackQueue(), errorFor(*request)});
    }
    if (request && request.get() == cause) {
      // The failing request has scheduled its own callback; keep it alive.
      request->cancel();
      continue;
    }
    if (request)
      request->clearCallbacks();
    op->cancel();
  }
  for (auto& p : pending)
    p.queue->async([p] { p.block(p.response); });
}

void VXNetworkEngine::cancelAllRequestsMatching(
    const std::function<bool(const VXServerOperation&)>& matches) {
  std::lock_guard kindLock(cancelKindMutex_);
  std::vector<platform::OperationPtr> operations;
  {
    std::lock_guard lock(mutex_);
    operations = queue_->operations();
  }
  for (const auto& op : operations) {
    auto request = std::dynamic_pointer_cast<VXServerOperation>(op);
    if (!request || !matches(*request))
      continue;
    request->clearCallbacks();
    request->cancel();
  }
}

void VXNetworkEngine::suspendNetworkRequests() {
  std::lock_guard lock(mutex_);
  queue_->setSuspended(true);
}

void VXNetworkEngine::resumeNetworkRequests() {
  std::lock_guard lock(mutex_);
  queue_->setSuspended(false);
}

bool VXNetworkEngine::isSuspended() const {
  std::lock_guard lock(mutex_);
  return queue_->isSuspended();
}

size_t VXNetworkEngine::operationCount() const {
  std::lock_guard lock(mutex_);
  return queue_->operationCount();
}

// --- call methods --------------------------------------------------------------

void VXNetworkEngine::requestServerSettings(Success<VXNSettingsSuccessResponse> success,
                                            ErrorBlock error) {
  queueRequest<VXNSettingsSuccessResponse>(std::make_shared<VXServerRequestSettings>(),
                                           std::move(success), std::move(error));
}

void VXNetworkEngine::loadUserWithGlobalId(std::int64_t globalId,
                                           Success<VXNLoadUserSuccessResponse> success,
                                           ErrorBlock error) {
  queueRequest<VXNLoadUserSuccessResponse>(std::make_shared<VXServerRequestGetUserInfo>(globalId),
                                           std::move(success), std::move(error));
}
