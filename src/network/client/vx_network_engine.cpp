/*
 * Runs server requests one at a time and sees that their answers reach the caller's handlers on
 * the right queue. The call methods check input where needed, build a request and pass it to
 * queueRequest, while the two session syncs use queueSyncPage, whose success callback queues the
 * following page. addOperation gives each request its engine, callback queue and login handlers
 * before queueing it. mutex_ guards the settings, the queue pointer and the list of requests being
 * delivered. Cancelling copies the requests out under that lock and deals with them after
 * releasing it.
 */
#include "src/network/client/vx_network_engine.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/foundation/cookie_storage.h"
#include "src/network/client/requests/vx_server_request_auth.h"
#include "src/network/client/requests/vx_server_request_get_user_info.h"
#include "src/network/client/requests/vx_server_request_sessions.h"
#include "src/network/client/requests/vx_server_request_settings.h"
#include "src/network/client/requests/vx_server_request_user.h"

namespace {

// What a paged session sync keeps from its first call to its end. The engine holds
// nothing between pages: the queued request's success callback holds this.
template <typename Response>
struct SyncPaging {
  // Called once for each page that arrives. It gets null when the answer is not a Response.
  std::function<void(const std::shared_ptr<Response>&)> page;
  // Called after the last page. A failed request does not lead here; it ends the sync through
  // error alone.
  std::function<void()> finished;
  // Copied onto the request of each page, so a failure on any page ends the sync with this
  // handler.
  VXServerOperation::ErrorBlock error;
  // Must not be null. It is chosen once at the start of the sync, so a later change of the
  // engine's callback queue does not affect the remaining pages.
  platform::DispatchQueuePtr queue;
  // Weak because the engine's queue holds the request, the request holds this struct through its
  // callback, and a strong pointer back would close the circle and keep the engine alive.
  std::weak_ptr<VXNetworkEngine> engine;
  // The request of the page after result (whose page held sessionCount sessions);
  // null when the sync ends there.
  std::function<VXServerOperationPtr(const Response& result, size_t sessionCount)> nextRequest;
};

// One link of the paging chain: queue the request, hand its page to the caller, ask nextRequest
// for the following one and call this function again. That second call comes from a fresh turn of
// the queue, so the stack does not grow with the number of pages. Nothing is queued ahead, so the
// caller has handled a page before the next is asked for.
template <typename Response>
void queueSyncPage(const std::shared_ptr<SyncPaging<Response>>& sync,
                   const VXServerOperationPtr& request) {
  auto engine = sync->engine.lock();
  if (!engine) {
    // No engine to ask for the page: the sync ends with its error callback.
    if (sync->error) {
      // Posted instead of called directly, so the handler does not run inside the call that
      // started the sync. Only the handler is copied into the block; the rest of the sync may go.
      sync->queue->async([error = sync->error] {
        error(std::make_shared<VXNErrorResponse>(0, VXServerOperation::engineGoneError()));
      });
    }
    return;
  }
  // Capturing sync by value is what keeps the paging state alive between pages. Both callbacks
  // have to be in place before addOperation, which may answer or start the request at once.
  request->setSuccessBlock([sync](const std::shared_ptr<VXNSuccessResponse>& response) {
    // An answer of another type becomes null here. The page handler still gets that null, and the
    // sync then finishes because there is nothing to count on from.
    auto result = std::dynamic_pointer_cast<Response>(response);
    // A later turn of the queue, after the request's own success callback.
    sync->queue->async([sync, result]() mutable {
      // Counted before the page handler runs, because the handler shares this object and may move
      // the sessions out of it. A count taken afterwards could look like an empty last page.
      const size_t count = result ? result->sessions.size() : 0;
      if (sync->page)
        sync->page(result);
      // cancelSync is read after the page handler, so a handler that sets it stops the paging
      // right there. The finished handler is still called in that case.
      VXServerOperationPtr next;
      if (result && !result->cancelSync)
        next = sync->nextRequest(*result, count);
      // The page is applied: it goes (with its request) before the next page or the
      // finished handler, which may start a whole new pass.
      result.reset();
      if (next)
        queueSyncPage(sync, next);
      else if (sync->finished)
        sync->finished();
    });
  });
  request->setErrorBlock(sync->error);
  engine->addOperation(request, sync->queue);
}

// A static inside a function is created on first use and in a thread-safe way, so the mutex is
// ready even when another file's static initialisation asks for the engine.
std::mutex& defaultEngineMutex() {
  static std::mutex mutex;
  return mutex;
}
}  // namespace

// The look-up and the store happen under one lock. Otherwise two threads asking for the first time
// could each create an engine and queue requests on different ones.
std::shared_ptr<VXNetworkEngine> VXNetworkEngine::defaultEngine() {
  std::lock_guard lock(defaultEngineMutex());
  auto engine = sharedModule();
  if (!engine) {
    engine = std::make_shared<VXNetworkEngine>();
    vxSharedSlot().store(engine);
  }
  return engine;
}

// The engine being replaced loses its requests without any answer, since cancelAllRequests clears
// their callbacks. Setting the engine that is already in place leaves its requests alone. The
// default-engine mutex is taken before the engine's own mutex_, an order that other code needs to
// keep.
void VXNetworkEngine::setSharedEngine(const std::shared_ptr<VXNetworkEngine>& engine) {
  std::lock_guard lock(defaultEngineMutex());
  if (auto current = sharedModule(); current && current != engine)
    current->cancelAllRequests();
  vxSharedSlot().store(engine);
}

// The cookie policy is read once, here: handleCookies_ becomes true when the shared storage
// accepts no cookies, and a later change of the policy is not noticed by this constructor's
// result.
VXNetworkEngine::VXNetworkEngine() : queue_(makeQueue(false)) {
  handleCookies_ = platform::HTTPCookieStorage::shared().cookieAcceptPolicy() ==
                   platform::HTTPCookieAcceptPolicy::Never;
}

// Weak pointers to the engine have expired by the time this runs, so a sync that wants its next
// page afterwards finds no engine and reports the same engineGoneError from queueSyncPage.
VXNetworkEngine::~VXNetworkEngine() {
  // Waiting requests would never run: they are answered instead.
  std::vector<platform::OperationPtr> operations;
  {
    std::lock_guard lock(mutex_);
    operations = queue_->operations();
  }
  answerAndCancel(operations, [](VXServerOperation&) {
    return std::make_shared<VXNErrorResponse>(0, VXServerOperation::engineGoneError());
  });
}

// Drops the requests silently, unlike the destructor, which answers them. The engine stays usable,
// as cancelAllRequests leaves a new queue behind.
void VXNetworkEngine::shutdownModule() {
  cancelAllRequests();
}

// A limit of one makes requests run one after another, so a login queued first is done before the
// next request starts. The method reads no members, which is why the constructor may call it while
// queue_ itself is being initialised.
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

// Each getter returns a copy and each setter replaces the whole value, both under mutex_. Two
// calls in a row are two separate steps, so another thread may change a value in between; to
// change part of the user, use updateUser with a function.
VX_ENGINE_PROPERTY(std::optional<std::string>, serverDomain, setServerDomain, serverDomain_)
VX_ENGINE_PROPERTY(std::optional<std::string>, appKey, setAppKey, appKey_)
VX_ENGINE_PROPERTY(std::optional<std::string>, appSecret, setAppSecret, appSecret_)
VX_ENGINE_PROPERTY(std::optional<std::string>, appVersion, setAppVersion, appVersion_)
VX_ENGINE_PROPERTY(std::optional<std::string>, appUid, setAppUid, appUid_)
VX_ENGINE_PROPERTY(std::uint64_t, appFeatureSet, setAppFeatureSet, appFeatureSet_)
VX_ENGINE_PROPERTY(std::optional<VXNetworkUser>, user, setUser, user_)
VX_ENGINE_PROPERTY(VXServerOperation::UserLoadedBlock,
                   userDataLoadedAfterReloginBlock,
                   setUserDataLoadedAfterReloginBlock,
                   userDataLoadedAfterReloginBlock_)
VX_ENGINE_PROPERTY(VXServerOperation::AuthenticationFailedBlock,
                   userAuthenticationFailedBlock,
                   setUserAuthenticationFailedBlock,
                   userAuthenticationFailedBlock_)

#undef VX_ENGINE_PROPERTY

void VXNetworkEngine::updateUser(const std::function<void(VXNetworkUser&)>& change) {
  // Reading and changing the user happen under one lock, so no update from another thread is lost,
  // as it could be with user() followed by setUser(). The function is not called when there is no
  // user. It runs with mutex_ held, the lock the engine's own accessors take, so it should only
  // change the user and return.
  std::lock_guard lock(mutex_);
  if (user_)
    change(*user_);
}

platform::DispatchQueuePtr VXNetworkEngine::callback_queue() const {
  std::lock_guard lock(mutex_);
  return callbackQueue_ ? callbackQueue_ : platform::DispatchQueue::main();
}

// Null brings back the main queue. Requests already added keep the queue they were given then.
void VXNetworkEngine::setCallback_queue(platform::DispatchQueuePtr queue) {
  std::lock_guard lock(mutex_);
  callbackQueue_ = std::move(queue);
}

// --- queueing ------------------------------------------------------------------

void VXNetworkEngine::addOperation(const VXServerOperationPtr& request) {
  // Null stands for "no queue of its own": the engine's callback queue is used.
  addOperation(request, nullptr);
}

void VXNetworkEngine::addOperation(const VXServerOperationPtr& request,
                                   platform::DispatchQueuePtr callbackQueue) {
  if (!request)
    return;
  // Everything is set before the request is queued, because the queue may start it right away on
  // another thread. The request takes the handlers as they are now, so replacing one on the engine
  // later affects only requests added after that.
  request->setEngine(sharedAs<VXNetworkEngine>());
  request->setCallbackQueue(callbackQueue ? std::move(callbackQueue) : callback_queue());
  request->setUserAuthenticationFailedBlock(userAuthenticationFailedBlock());
  request->setUserDataLoadedAfterReloginBlock(userDataLoadedAfterReloginBlock());
  // Input the request cannot send is answered at once and never reaches the server.
  if (const auto& refusal = request->inputRefusal()) {
    // Runs before mutex_ is taken, so a handler called from here can use the engine. Status 0
    // shows that no HTTP answer is behind the error, as with the other errors built here.
    request->deliverError(std::make_shared<VXNErrorResponse>(0, *refusal), false);
    return;
  }
  // The lock covers the queue pointer as well as the adding: without it, a cancel could swap the
  // queue out between the two.
  std::lock_guard lock(mutex_);
  queue_->addOperation(request);
}

// --- cancellation --------------------------------------------------------------

void VXNetworkEngine::cancelAllRequests() {
  // Two groups have to be silenced: requests still on the queue, and requests whose answer is
  // already on its way to the caller. Neither gets an error; their handlers are simply not called
  // any more.
  std::vector<platform::OperationPtr> operations;
  std::vector<VXServerOperationPtr> delivering;
  {
    // Swapping under the lock that addOperation takes loses no request queued
    // meanwhile: it lands either on the old queue (and is cancelled) or the new.
    std::lock_guard lock(mutex_);
    operations = queue_->operations();
    // The new queue takes over the suspended state, so cancelling while requests are held back
    // does not let later ones through.
    queue_ = makeQueue(queue_->isSuspended());
    // Swapping empties the list in one step. When one of these requests calls endDelivery later,
    // it finds no entry, which is allowed.
    delivering.swap(delivering_);
  }
  for (const auto& request : delivering)
    request->clearCallbacks();
  for (const auto& op : operations) {
    // Callbacks go first, so that nothing set off by the cancel can still reach the caller.
    if (auto request = std::dynamic_pointer_cast<VXServerOperation>(op))
      request->clearCallbacks();
    op->cancel();
  }
}

// Used when one request's failure dooms the others: each remaining request is cancelled and gets
// its own error from errorFor. Unlike cancelAllRequests, it leaves the requests in delivering_
// alone, so an answer already on its way still arrives. The cause is compared by address only, and
// with null no request is left out.
void VXNetworkEngine::cancelAllRequestsAfterFailure(
    const VXServerOperation* cause,
    const std::function<std::shared_ptr<VXNErrorResponse>(VXServerOperation&)>& errorFor) {
  std::vector<platform::OperationPtr> operations;
  {
    std::lock_guard lock(mutex_);
    // Copy and swap share one lock, so a request added meanwhile is either among those answered or
    // waits untouched on the new queue.
    operations = queue_->operations();
    queue_ = makeQueue(queue_->isSuspended());
  }
  // The failing request answers for itself.
  std::erase_if(operations,
                [cause](const platform::OperationPtr& op) { return op.get() == cause; });
  answerAndCancel(operations, errorFor);
}

// Must be called without mutex_ held, since errorFor and the error handlers may call the engine.
// With an empty errorFor the operations are cancelled but not answered.
void VXNetworkEngine::answerAndCancel(
    const std::vector<platform::OperationPtr>& operations,
    const std::function<std::shared_ptr<VXNErrorResponse>(VXServerOperation&)>& errorFor) {
  for (const auto& op : operations) {
    // Cancelled first, so that it cannot start; a request answers only once, so one
    // that already answered for itself keeps that answer.
    op->cancel();
    // Operations of other kinds are cancelled too, but only server requests can take an error.
    auto request = std::dynamic_pointer_cast<VXServerOperation>(op);
    if (request && errorFor)
      request->deliverError(errorFor(*request), false, VXServerOperation::Delivery::Cancelled);
  }
}

// Picks out single requests and leaves the queue in place, so those that do not match keep their
// turn. Matching requests get no answer.
void VXNetworkEngine::cancelAllRequestsMatching(
    const std::function<bool(const VXServerOperation&)>& matches) {
  // Held for the whole walk, so that two such calls do not interleave. It is taken before mutex_,
  // which is released again before matches runs, so the test may read the engine's settings.
  std::lock_guard kindLock(cancelKindMutex_);
  std::vector<platform::OperationPtr> operations;
  {
    std::lock_guard lock(mutex_);
    operations = queue_->operations();
    // Requests being delivered are included, because one whose answer is under way could otherwise
    // still call back after its kind was cancelled.
    for (const auto& request : delivering_)
      operations.push_back(request);
  }
  for (const auto& op : operations) {
    auto request = std::dynamic_pointer_cast<VXServerOperation>(op);
    if (!request || !matches(*request))
      continue;
    request->clearCallbacks();
    request->cancel();
  }
}

// The list holds a strong reference, so a request stays reachable for cancelling until its
// callbacks have run. Each call needs an endDelivery afterwards, or the request stays in the list
// until the next cancelAllRequests.
void VXNetworkEngine::beginDelivery(const VXServerOperationPtr& request) {
  std::lock_guard lock(mutex_);
  delivering_.push_back(request);
}

// The pointer serves only for comparison. A missing entry is normal: cancelAllRequests may have
// emptied the list in the meantime.
void VXNetworkEngine::endDelivery(const VXServerOperation* request) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(delivering_.begin(), delivering_.end(),
                         [request](const VXServerOperationPtr& r) { return r.get() == request; });
  if (it != delivering_.end())
    delivering_.erase(it);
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

// Counts the current queue only; requests swapped out by a cancel no longer appear.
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

void VXNetworkEngine::refuseCall(ErrorBlock error,
                                 std::int64_t code,
                                 const std::string& description) {
  // Without an error handler the refusal goes unnoticed by the caller, since there is nobody to
  // tell.
  if (!error)
    return;
  platform::Error reason(VXNetworkErrorDomain, code, description);
  // The refusal comes through the callback queue like a server's answer, so the handler does not
  // run inside the refused call. The block owns both the handler and the reason, because this
  // method's own variables are gone when it runs.
  callback_queue()->async([error = std::move(error), reason = std::move(reason)] {
    error(std::make_shared<VXNErrorResponse>(0, reason));
  });
}

// --- account and user ------------------------------------------------------------

void VXNetworkEngine::registerUser(const VXNetworkUser& user,
                                   Success<VXNRegisterSuccessResponse> success,
                                   ErrorBlock error) {
  // This check also makes the dereferences below valid. It asks only whether the values are set,
  // so an empty text passes, and a missing password is sent as an empty one instead of being
  // refused.
  if (!user.email || !user.firstname || !user.lastname) {
    refuseCall(std::move(error), 0, "Registration needs an e-mail, a first name and a last name.");
    return;
  }
  auto request = std::make_shared<VXServerRequestRegisterUser>(
      *user.email, user.password.value_or(""), *user.firstname, *user.lastname, user.heightInCm,
      user.weightInKg, user.usesMetricSystem, user.weightUnit, user.genderIsMale, user.birthday,
      user.activityLevel, user.facebookAccessToken);
  queueRequest<VXNRegisterSuccessResponse>(request, std::move(success), std::move(error));
}

void VXNetworkEngine::checkIfEmailExists(const std::string& email,
                                         Success<VXNCheckUserCredentialsSuccessResponse> success,
                                         ErrorBlock error) {
  // One request class serves both look-ups; the argument left as nullopt decides which. Here the
  // e-mail is given, in the next method the Facebook id.
  queueRequest<VXNCheckUserCredentialsSuccessResponse>(
      std::make_shared<VXServerRequestCheckUserExist>(email, std::nullopt), std::move(success),
      std::move(error));
}

void VXNetworkEngine::checkIfFacebookUserIdExists(
    const std::string& facebookUserId,
    Success<VXNCheckUserCredentialsSuccessResponse> success,
    ErrorBlock error) {
  queueRequest<VXNCheckUserCredentialsSuccessResponse>(
      std::make_shared<VXServerRequestCheckUserExist>(std::nullopt, facebookUserId),
      std::move(success), std::move(error));
}

void VXNetworkEngine::loginUser(const VXNetworkUser& user,
                                Success<VXNLoginSuccessResponse> success,
                                ErrorBlock error) {
  // Stored before the request is queued, so user() already returns this user while the login waits
  // for its answer.
  setUser(user);
  const std::string email = user.email.value_or("");
  const std::string password = user.password.value_or("");
  queueRequest<VXNLoginSuccessResponse>(std::make_shared<VXServerRequestLogin>(email, password),
                                        std::move(success), std::move(error));
}

void VXNetworkEngine::loginUserWithFacebookAccessToken(const VXNetworkUser& user,
                                                       Success<VXNLoginSuccessResponse> success,
                                                       ErrorBlock error) {
  setUser(user);
  const std::string token = user.facebookAccessToken.value_or("");
  queueRequest<VXNLoginSuccessResponse>(std::make_shared<VXServerRequestLogin>(token),
                                        std::move(success), std::move(error));
}

void VXNetworkEngine::loginUserV2(const VXNetworkUser& user,
                                  std::int64_t connectUserId,
                                  Success<VXNLoginV2SuccessResponse> success,
                                  ErrorBlock error) {
  setUser(user);
  // The user has been stored by now even if the login is refused here. The check comes before the
  // request is built, so a refused login does not take a place in the queue.
  if (!VXServerRequestLoginV2::canLogin(user)) {
    refuseCall(std::move(error), 0,
               "The carrier login needs the carrier account id and refresh token.");
    return;
  }
  auto request = std::make_shared<VXServerRequestLoginV2>(
      user, connectUserId, appUid().value_or(""), appSecret().value_or(""));
  queueRequest<VXNLoginV2SuccessResponse>(request, std::move(success), std::move(error));
}

void VXNetworkEngine::disconnectFromRudovoSuccess(Success<VXNLoginV2SuccessResponse> success,
                                                  ErrorBlock error) {
  // The provider's name is taken from the login request, so that connecting and disconnecting name
  // the same provider.
  queueRequest<VXNLoginV2SuccessResponse>(
      std::make_shared<VXServerRequestDisconnectProvider>(VXServerRequestLoginV2::kProviderName),
      std::move(success), std::move(error));
}

void VXNetworkEngine::logoutWithSuccess(Success<VXNSuccessResponse> success, ErrorBlock error) {
  // Has to come before the logout is queued, or it would cancel the logout itself. It also keeps
  // the logout from waiting behind old requests, since only one runs at a time. Those old requests
  // end without an answer.
  cancelAllRequests();
  // Works on a copy of the user, so a change made meanwhile cannot disturb the token. Without a
  // user the logout goes out with no token.
  const auto leaving = user();
  queueRequest<VXNSuccessResponse>(std::make_shared<VXServerRequestLogout>(
                                       leaving ? leaving->kestravonAccessToken : std::nullopt),
                                   std::move(success), std::move(error));
}

void VXNetworkEngine::resetPasswordOfUserWithEmail(const std::string& email,
                                                   Success<VXNSuccessResponse> success,
                                                   ErrorBlock error) {
  queueRequest<VXNSuccessResponse>(std::make_shared<VXServerRequestResetPassword>(email),
                                   std::move(success), std::move(error));
}

void VXNetworkEngine::updateUser(const VXNetworkUser& user,
                                 Success<VXNSuccessResponse> success,
                                 ErrorBlock error) {
  // Sends the given user to the server and leaves the engine's stored user as it is; the
  // updateUser that takes a function does the reverse.
  queueRequest<VXNSuccessResponse>(std::make_shared<VXServerRequestUpdateUserInfo>(user),
                                   std::move(success), std::move(error));
}

void VXNetworkEngine::uploadUserAvatarImageAsData(
    platform::Data image,
    std::int64_t globalUserId,
    Success<VXNUploadUserAvatarImageSuccessResponse> success,
    ErrorBlock error) {
  // The size is checked before the image is moved into the request, as it could not be relied on
  // afterwards. An image of exactly the limit passes.
  if (image.size() > kMaxAvatarImageBytes) {
    refuseCall(std::move(error), 0, "User avatar images bigger than 2 MB are not allowed.");
    return;
  }
  queueRequest<VXNUploadUserAvatarImageSuccessResponse>(
      std::make_shared<VXServerRequestUploadUserAvatarImage>(std::move(image), globalUserId),
      std::move(success), std::move(error));
}

void VXNetworkEngine::requestAppsMeWithSuccess(Success<VXNAppsMeSuccessResponse> success,
                                               ErrorBlock error) {
  requestAppsMeWithParameter(platform::Value(), std::move(success), std::move(error));
}

void VXNetworkEngine::requestAppsMeWithParameter(const platform::Value& parameter,
                                                 Success<VXNAppsMeSuccessResponse> success,
                                                 ErrorBlock error) {
  queueRequest<VXNAppsMeSuccessResponse>(std::make_shared<VXServerRequestAppsMe>(parameter),
                                         std::move(success), std::move(error));
}

void VXNetworkEngine::requestUsersMeWithSuccess(Success<VXNUsersMeSuccessResponse> success,
                                                ErrorBlock error) {
  queueRequest<VXNUsersMeSuccessResponse>(std::make_shared<VXServerRequestUsersMe>(std::nullopt),
                                          std::move(success), std::move(error));
}

void VXNetworkEngine::requestUsersMeWithParameter(const VXNetworkRequestMeParameter& parameter,
                                                  Success<VXNUsersMeSuccessResponse> success,
                                                  ErrorBlock error) {
  queueRequest<VXNUsersMeSuccessResponse>(std::make_shared<VXServerRequestUsersMe>(parameter),
                                          std::move(success), std::move(error));
}

void VXNetworkEngine::requestUsersMeWithLastRouteSyncCompletedAt(
    std::optional<platform::Date> date,
    Success<VXNUsersMeSuccessResponse> success,
    ErrorBlock error) {
  // Without a date there is nothing to compare with, so the plain GET is sent. With one, the date
  // becomes the single entry of a parameter and the request turns into a POST.
  if (!date) {
    requestUsersMeWithSuccess(std::move(success), std::move(error));
    return;
  }
  VXNetworkRequestMeParameter parameter;
  parameter.data.set("routesUpdatedAt", *date);
  requestUsersMeWithParameter(parameter, std::move(success), std::move(error));
}

void VXNetworkEngine::reportAppEvent(const std::optional<std::string>& appEvent,
                                     const platform::Value& parameters,
                                     Success<VXNSuccessResponse> success,
                                     ErrorBlock error) {
  // Only a missing name or null parameters are refused; an empty name or an empty dictionary
  // passes. The code is 2 here, while the other refusals use 0.
  if (!appEvent || parameters.isNull()) {
    refuseCall(std::move(error), 2,
               "Method-Parameters 'appEvent' and 'parameters' must not be nil.");
    return;
  }
  queueRequest<VXNSuccessResponse>(std::make_shared<VXServerRequestAppEvent>(*appEvent, parameters),
                                   std::move(success), std::move(error));
}

void VXNetworkEngine::myFitnessPalConnectWithAuthorizationCode(
    const std::string& code,
    const std::string& codeVerifier,
    Success<VXNMyFitnessPalConnectResponse> success,
    ErrorBlock error) {
  queueRequest<VXNMyFitnessPalConnectResponse>(
      std::make_shared<VXServerRequestMyFitnessPalConnect>(code, codeVerifier),
      std::move(success), std::move(error));
}

void VXNetworkEngine::myFitnessPalDisconnectSuccess(Success<VXNSuccessResponse> success,
                                                    ErrorBlock error) {
  queueRequest<VXNSuccessResponse>(std::make_shared<VXServerRequestMyFitnessPalDisconnect>(),
                                   std::move(success), std::move(error));
}

// --- sessions --------------------------------------------------------------------

void VXNetworkEngine::uploadSession(const VXNetworkSession& session,
                                    Success<VXNUploadSessionSuccessResponse> success,
                                    ErrorBlock error) {
  uploadSession(session, std::nullopt, std::move(success), std::move(error));
}

void VXNetworkEngine::uploadSession(const VXNetworkSession& session,
                                    std::optional<platform::Date> lastGamificationUpdatedAt,
                                    Success<VXNUploadSessionSuccessResponse> success,
                                    ErrorBlock error) {
  // Declared as the base pointer because the branches create different classes. Both answer with
  // the same response type, so the caller sees no difference. The gamification date goes only with
  // a manually entered session and is ignored for a recorded one.
  VXServerOperationPtr request;
  if (session.manuallyEntered)
    request =
        std::make_shared<VXServerRequestUploadManualSession>(session, lastGamificationUpdatedAt);
  else
    request = std::make_shared<VXServerRequestUploadSession>(session);
  queueRequest<VXNUploadSessionSuccessResponse>(request, std::move(success), std::move(error));
}

void VXNetworkEngine::loadSessionWithGlobalId(std::uint64_t globalId,
                                              std::uint64_t options,
                                              Success<VXNLoadSessionSuccessResponse> success,
                                              ErrorBlock error) {
  // Each flag is tested by itself, and the order must follow the constructor's. With
  // kVXSessionTraceGPS | kVXSessionTraceSpeed and separate bits, the first and fourth tests are
  // nonzero and the other three zero.
  auto request = std::make_shared<VXServerRequestSessionDetails>(
      globalId, options & kVXSessionTraceGPS, options & kVXSessionTraceHeartRate,
      options & kVXSessionTraceCadence, options & kVXSessionTraceSpeed,
      options & kVXSessionTraceSteps);
  queueRequest<VXNLoadSessionSuccessResponse>(request, std::move(success), std::move(error));
}

void VXNetworkEngine::startLiveTrackingSession(const VXNetworkSession& session,
                                               bool isRetry,
                                               bool cheersEnabled,
                                               std::optional<std::string> facebookAccessToken,
                                               Success<VXNStartLiveTrackingSuccessResponse> success,
                                               ErrorBlock error) {
  queueRequest<VXNStartLiveTrackingSuccessResponse>(
      std::make_shared<VXServerRequestStartSession>(session, isRetry, cheersEnabled,
                                                    std::move(facebookAccessToken)),
      std::move(success), std::move(error));
}

void VXNetworkEngine::updateLiveTrackingSession(
    const VXNetworkSession& session,
    Success<VXNLiveTrackingUpdateSuccessResponse> success,
    ErrorBlock error) {
  queueRequest<VXNLiveTrackingUpdateSuccessResponse>(
      std::make_shared<VXServerRequestLiveLocationUpdate>(session), std::move(success),
      std::move(error));
}

void VXNetworkEngine::endLiveTrackingSession(const VXNetworkSession& session,
                                             Success<VXNEndLiveTrackingSuccessResponse> success,
                                             ErrorBlock error) {
  queueRequest<VXNEndLiveTrackingSuccessResponse>(
      std::make_shared<VXServerRequestEndSession>(session), std::move(success), std::move(error));
}

// --- session sync paging ------------------------------------------------------------

void VXNetworkEngine::syncSessionsWithLastSyncTimestamp(std::int64_t lastSyncTimestamp,
                                                        std::uint64_t options,
                                                        const VXNSessionSyncUploads* sessionUploads,
                                                        std::int64_t resultsPerPage,
                                                        SyncV2PageBlock syncPageSuccess,
                                                        SyncFinishedBlock syncFinished,
                                                        ErrorBlock error,
                                                        platform::DispatchQueuePtr callbackQueue) {
  auto sync = std::make_shared<SyncPaging<VXNSyncSessionSuccessResponse>>();
  sync->page = std::move(syncPageSuccess);
  sync->finished = std::move(syncFinished);
  sync->error = std::move(error);
  // Settled once for the whole sync: the page handlers, the finished handler and the requests' own
  // callbacks share this queue.
  sync->queue = callbackQueue ? std::move(callbackQueue) : callback_queue();
  sync->engine = sharedAs<VXNetworkEngine>();
  // Decides from the page just received whether to go on. With 50 results per page, a page of 49
  // ends the sync and a full one asks for the next; 100 sessions in all therefore take a third
  // request, whose empty page ends it. The sessionUploads pointer is deliberately not captured,
  // because it is the caller's and may be gone by then.
  sync->nextRequest = [lastSyncTimestamp, options, resultsPerPage](
                          const VXNSyncSessionSuccessResponse& result,
                          size_t count) -> VXServerOperationPtr {
    // An empty page ends the sync even for a page size of 0.
    if (count == 0 || static_cast<std::int64_t>(count) < resultsPerPage)
      return nullptr;
    // Count on from the page asked for when the answer names an older one.
    auto asked = std::dynamic_pointer_cast<VXServerRequestSyncV2Sessions>(result.request);
    // If page 3 was asked for and the answer says 2, the larger number wins and page 4 comes next.
    // Going by the answer alone would ask for page 3 again, and could do so without end.
    const std::int64_t page = asked ? std::max(asked->page, result.page) : result.page;
    // Null uploads: the caller's sessions went out with the first page and must not be sent again
    // with each further one.
    return std::make_shared<VXServerRequestSyncV2Sessions>(lastSyncTimestamp, options, nullptr,
                                                           page + 1, resultsPerPage);
  };
  // Page numbers start at 1. nextRequest has to be set by now, since the first answer may arrive
  // on another thread.
  queueSyncPage(sync, std::make_shared<VXServerRequestSyncV2Sessions>(
                          lastSyncTimestamp, options, sessionUploads, 1, resultsPerPage));
}

void VXNetworkEngine::syncSessionsWithLastSyncTimestamp(std::int64_t lastSyncTimestamp,
                                                        std::uint64_t options,
                                                        std::int64_t resultsPerPage,
                                                        SyncV2PageBlock syncPageSuccess,
                                                        SyncFinishedBlock syncFinished,
                                                        ErrorBlock error) {
  // Downloads only: without uploads the first page is built like the later ones.
  syncSessionsWithLastSyncTimestamp(lastSyncTimestamp, options, nullptr, resultsPerPage,
                                    std::move(syncPageSuccess), std::move(syncFinished),
                                    std::move(error), callback_queue());
}

void VXNetworkEngine::syncSessionsWithLastUpdatedTimestamp(
    std::int64_t lastUpdatedTimestamp,
    std::uint64_t options,
    const VXNSessionSyncUploads* sessionUploads,
    std::int64_t resultsPerPage,
    SyncV3PageBlock syncPageSuccess,
    SyncFinishedBlock syncFinished,
    ErrorBlock error,
    platform::DispatchQueuePtr callbackQueue) {
  // Pages by a cursor the server returns instead of by page number, but shares the chain in
  // queueSyncPage with the sync above.
  auto sync = std::make_shared<SyncPaging<VXNSyncV3SessionSuccessResponse>>();
  sync->page = std::move(syncPageSuccess);
  sync->finished = std::move(syncFinished);
  sync->error = std::move(error);
  sync->queue = callbackQueue ? std::move(callbackQueue) : callback_queue();
  sync->engine = sharedAs<VXNetworkEngine>();
  // The session count is ignored: a short or even empty page does not end this sync as long as the
  // server says there is more. A missing moreItemsAvailable counts as no.
  sync->nextRequest = [options, resultsPerPage](const VXNSyncV3SessionSuccessResponse& result,
                                                size_t) -> VXServerOperationPtr {
    // Without a cursor the next page would start over from the beginning.
    if (!result.moreItemsAvailable.value_or(false) || !result.syncedUntil)
      return nullptr;
    // The cursor takes the place of the first timestamp. A sync started at 1000 whose answer is
    // synced until 1500 with more available goes on from 1500.
    return std::make_shared<VXServerRequestSyncV3Sessions>(*result.syncedUntil, options, nullptr,
                                                           resultsPerPage);
  };
  // The only request of this sync that carries the uploads and the caller's own timestamp.
  queueSyncPage(sync, std::make_shared<VXServerRequestSyncV3Sessions>(
                          lastUpdatedTimestamp, options, sessionUploads, resultsPerPage));
}
