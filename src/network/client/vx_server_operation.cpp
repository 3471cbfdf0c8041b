/*
 * Runs one server request from building to answer, as an operation on a network engine. A run
 * picks a login or a normal request, then signs it, adds device headers and cookies, sends it with
 * a cancellable blocking call and retries failed sends up to a limit. The final HTTP status
 * decides between a success, an error for this request alone, or an error that also ends the
 * engine's waiting requests. Answers must be claimed first and then run on the callback queue,
 * after which the callbacks are dropped. Cookies live in one process-wide list, while callbacks
 * and the send in progress have a mutex each.
 */
#include "src/network/client/vx_server_operation.h"

#include <utility>

#include "platform/foundation/cookie_storage.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/device.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/json.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"
#include "platform/foundation/time_zone.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/encoding/gzip.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/helpers/url_helper.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/network/client/vx_network_engine.h"
#include "src/network/client/vx_user_load_notifications.h"
#include "src/network/objects/wire/wire_helpers.h"

namespace {

// Shared by every operation of every engine. Requests run one at a time, but a
// request cancelled mid-try may still finish it while the next one starts.
std::mutex& cookieMutex() {
  static std::mutex mutex;
  return mutex;
}
// Hands out a bare reference, so callers must hold cookieMutex() for as long as they use it.
std::vector<platform::HTTPCookie>& cookieList() {
  // Allocated once and never deleted, so a request still finishing during process exit does not
  // touch a destroyed list.
  static auto* list = new std::vector<platform::HTTPCookie>();
  return *list;
}

// An empty token counts as no token, so such a user is still eligible for a login try.
bool holdsAccessToken(const std::optional<VXNetworkUser>& user) {
  return user && user->kestravonAccessToken && !user->kestravonAccessToken->empty();
}

// Joins base and path with exactly one "/" between them.
std::string joinPath(const std::string& base, const std::string& path) {
  // Slashes are stripped from both sides before one is put back: "x//" and "/a" give "x/a". An
  // empty path still leaves the slash, so "x" alone becomes "x/".
  std::string left = base;
  while (!left.empty() && left.back() == '/')
    left.pop_back();
  size_t start = 0;
  while (start < path.size() && path[start] == '/')
    ++start;
  return left + "/" + path.substr(start);
}

// A body in the debug log: text up to a limit, other bytes only counted.
std::string loggedBody(std::string_view text) {
  constexpr size_t kLimit = 2048;
  if (text.empty())
    return "(no body)";
  // The whole body is checked, not just the part to be shown, so a compressed or otherwise binary
  // body appears as its size only.
  if (!platform::text::isValidUTF8(text))
    return "(" + std::to_string(text.size()) + " bytes)";
  if (text.size() <= kLimit)
    return std::string(text);
  // The size given is that of the full body: 5000 bytes of text are cut at the 2048 limit and
  // followed by "... (5000 bytes)".
  return platform::text::truncatedUTF8(text, kLimit) + "... (" + std::to_string(text.size()) +
         " bytes)";
}

// The view owns nothing and is valid only while the data it was made from stays alive and
// unchanged.
std::string_view bytesText(const platform::Data& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// The log redacts every line, so tokens in the query and passwords in the body
// never reach it.
void logLine(const std::string& line) {
  VXLoggingService::sharedService()->log(VXLogFlagVerbose, line);
}

// The JSON text is preferred because the request's own body may already be compressed. When no
// text was kept, the bytes of the request are used instead.
void logRequest(const platform::URLRequest& request, const std::string& jsonBody) {
  logLine("Server request: " + request.httpMethod + " " + request.url.absoluteString() + " " +
          loggedBody(jsonBody.empty() ? bytesText(request.httpBody) : jsonBody));
}

void logAnswer(const platform::URLRequest& request,
               const platform::Result<platform::URLLoadResult>& result) {
  const std::string what = request.httpMethod + " " + request.url.absoluteString();
  if (!result.ok()) {
    logLine("Server request failed: " + what + ": " + result.error().domain + " " +
            std::to_string(result.error().code) + " " + result.error().localizedDescription());
    return;
  }
  logLine("Server answer: " + std::to_string(result.value().response.statusCode) + " to " + what +
          " " + loggedBody(bytesText(result.value().data)));
}

}  // namespace

VXServerOperation::VXServerOperation() = default;

VXServerOperation::VXServerOperation(std::string url, std::string method, platform::Value body)
    : requestURL(std::move(url)),
      requestHttpMethod(std::move(method)),
      requestHttpBody(std::move(body)) {}

VXServerOperation::~VXServerOperation() = default;

// --- signing ---------------------------------------------------------------

std::string VXServerOperation::signatureDateString(platform::Date date) {
  platform::DateFormatter formatter("yyyy.MM.dd HH:mm:ss", platform::Locale("en"),
                                    platform::TimeZone::defaultTimeZone());
  return formatter.stringFromDate(date);
}

// The order of the parts and the double dashes are part of the hashed text: key "k", secret "s"
// and date "D" hash "--k--s--D--". Any change here alters every token.
std::string VXServerOperation::appAuthTokenForKey(const std::string& key,
                                                  const std::string& secret,
                                                  const std::string& dateString) {
  return platform::sha1Hex("--" + key + "--" + secret + "--" + dateString + "--");
}

void VXServerOperation::authorizeURLRequest(platform::URLRequest& request,
                                            const std::optional<std::string>& key,
                                            const std::optional<std::string>& version,
                                            const std::string& secret) {
  // The time is taken once, because the X-Date header and the hashed text must hold the same
  // string. A second reading could fall into the next second and the two would disagree.
  const std::string date = signatureDateString(platform::Date::now());
  // The fallback applies only when no key is set, not to an empty one. The token is computed over
  // the key actually sent, so header and hash agree for the default too.
  const std::string appKey = key.value_or(kDefaultAppKey);
  request.setValue(appKey, "X-App-Key");
  request.setValue(version.value_or(kDefaultAppVersion), "X-App-Version");
  request.setValue(date, "X-Date");
  request.setValue(appAuthTokenForKey(appKey, secret, date), "X-Auth-Token");
}

// --- hooks -------------------------------------------------------------------

std::shared_ptr<VXNSuccessResponse> VXServerOperation::successResponseForHTTPStatusCode(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary) {
  return std::make_shared<VXNSuccessResponse>(httpStatusCode, std::move(responseDictionary));
}

// The HTTP status doubles as the error code, so a 402 answer yields an error in
// VXNetworkErrorDomain with code 402.
std::shared_ptr<VXNErrorResponse> VXServerOperation::errorResponseForHTTPStatusCode(
    std::int64_t httpStatusCode) {
  return std::make_shared<VXNErrorResponse>(
      httpStatusCode, platform::Error(VXNetworkErrorDomain, httpStatusCode, {}, {}));
}

std::optional<platform::URLRequest> VXServerOperation::getURLRequestWithString(
    const std::string& url) {
  auto parsed = platform::URL::parse(url);
  if (!parsed)
    return std::nullopt;
  return platform::URLRequest(
      *parsed, platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, kRequestTimeout);
}

// Called anew for each try, so a retry carries a current date and a matching token rather than
// those of the failed try.
void VXServerOperation::setupApplicationAuthentication(platform::URLRequest& request) {
  auto engine = this->engine();
  if (!engine)
    return;
  authorizeURLRequest(request, engine->appKey(), engine->appVersion(),
                      engine->appSecret().value_or(""));
}

void VXServerOperation::setDeviceInfosInHTTPHeader(platform::URLRequest& request) {
  auto device = platform::Device::currentDevice();
  request.setValue("Apple", "X-Device-Vendor");
  request.setValue(device->modelIdentifier(), "X-Device-Name");
  request.setValue(device->systemName() + " " + device->systemVersion(), "X-Device-Firmware");
  // The size is chosen from the scale, not measured: a scale of 2.0 sends 640x960 and any other
  // value sends 320x480.
  request.setValue(device->screenScale() == 2.0 ? "640x960" : "320x480", "X-Screen-Pixels");
  auto engine = this->engine();
  // A feature set of 0 means unspecified here and sends no header; 1 is sent as "pro" and any
  // other value as "lite".
  if (engine && engine->appFeatureSet() != 0)
    request.setValue(engine->appFeatureSet() == 1 ? "pro" : "lite", "X-App-Feature-Set");
  // No telephony information on this platform, so no "X-Carrier".
  request.setValue(network::kestravonLocale(), "X-Locale");
  if (shouldSendDeviceToken())
    request.setValue(VXHelper::uniqueIdentifier(), "X-Device-Token");
}

void VXServerOperation::setCookiesIfNeeded(platform::URLRequest& request) {
  auto engine = this->engine();
  if (!engine || !engine->handleCookies())
    return;
  // The engine keeps the cookies itself; the loader must not add its own.
  request.httpShouldHandleCookies = false;
  // The list is copied under the lock and the headers are built from the copy, so other operations
  // are not held up by the formatting.
  std::vector<platform::HTTPCookie> cookies;
  {
    std::lock_guard lock(cookieMutex());
    cookies = cookieList();
  }
  const auto fields = platform::HTTPCookie::requestHeaderFieldsWithCookies(cookies);
  // Values are added rather than set, so a field already on the request is not replaced.
  for (const auto& [name, value] : fields.fields())
    request.addValue(value, name);
}

// A null response stands for a failed send and leaves the stored cookies as they were.
void VXServerOperation::handleCookiesIfNeeded(const platform::HTTPURLResponse* response) {
  auto engine = this->engine();
  if (!engine || !engine->handleCookies() || !response)
    return;
  const auto received =
      platform::HTTPCookie::cookiesWithResponseHeaderFields(response->headers, response->url);
  std::lock_guard lock(cookieMutex());
  auto& list = cookieList();
  for (const auto& cookie : received) {
    // The old cookie of the same name goes before the new one is appended, so the list holds at
    // most one per name and the latest value wins. Stopping after one erase is therefore enough,
    // and it also avoids using the iterator that erase() invalidated.
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->name == cookie.name) {
        list.erase(it);
        break;
      }
    }
    list.push_back(cookie);
  }
}

// Returns a snapshot; changing it does not affect later requests.
std::vector<platform::HTTPCookie> VXServerOperation::sharedCookies() {
  std::lock_guard lock(cookieMutex());
  return cookieList();
}

// Affects every engine in the process, since they all share the one list.
void VXServerOperation::clearSharedCookies() {
  std::lock_guard lock(cookieMutex());
  cookieList().clear();
}

platform::Result<std::string> VXServerOperation::serializedBody(const platform::Value& body) {
  return platform::JSONSerialization::dataWithJSONObject(body);
}

// Returns false only when the body cannot be turned into JSON; a failed compression is not an
// error. The caller must then drop the request.
bool VXServerOperation::setRequestHTTPBody(platform::URLRequest& request,
                                           const platform::Value& body) {
  // A null body is a valid request without content, so neither a body nor a Content-Type is set.
  if (body.isNull())
    return true;
  auto json = serializedBody(body);
  if (!json.ok())
    return false;
  const std::string& text = json.value();
  auto engine = this->engine();
  // The readable text is kept for logRequest() only while logging is on, which spares a second
  // copy of the body otherwise.
  if (engine && engine->isLoggingEnabled())
    tryBodyText_ = text;
  const bool deflate = engine && engine->isDeflateCompressionEnabled();
  if (deflate)
    request.setValue("deflate", "Accept-Encoding");
  // A large body is compressed straight from its text: a plain copy first would hold the
  // body once more while a sync's request tree is still alive.
  bool compressedBody = false;
  // The limit itself is still sent plain; only a text longer than kDeflateThreshold is compressed.
  // Accept-Encoding above is independent of this and concerns the answer.
  if (deflate && text.size() > kDeflateThreshold) {
    auto compressed = compressedDataWithBytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    if (compressed.ok()) {
      request.httpBody = std::move(compressed.value());
      // Set only after compression succeeded, because the header must describe the bytes really
      // stored in httpBody. On failure the plain text is sent without it.
      request.setValue("deflate", "Content-Encoding");
      compressedBody = true;
    }
  }
  if (!compressedBody)
    request.httpBody.assign(text.begin(), text.end());
  request.setValue("application/json", "Content-Type");
  return true;
}

// Common end of the login and the normal path. It yields nothing without an engine, a server
// domain, a parsable URL or a body with a JSON form, and main() turns that into an error answer.
std::optional<platform::URLRequest> VXServerOperation::requestForPath(const std::string& path,
                                                                      const std::string& method,
                                                                      const platform::Value& body) {
  auto engine = this->engine();
  if (!engine || !engine->serverDomain())
    return std::nullopt;
  auto request = getURLRequestWithString(joinPath(*engine->serverDomain(), path));
  if (!request)
    return std::nullopt;
  // The server is reached over https only; plain http only on this machine.
  request->requiresSecureTransport = true;
  request->httpMethod = method;
  // A body that has no JSON form cannot be sent.
  if (!setRequestHTTPBody(*request, body))
    return std::nullopt;
  return request;
}

// Builds the login from the credentials of the engine's current user. A missing credential or
// another login type gives no request, which ends the run instead of sending an incomplete login.
std::optional<platform::URLRequest> VXServerOperation::getLoginURLRequest() {
  auto engine = this->engine();
  const auto user = engine ? engine->user() : std::nullopt;
  if (!user)
    return std::nullopt;
  if (user->loginType == VXNetworkUser::kLoginTypeFacebook) {
    if (!user->facebookAccessToken)
      return std::nullopt;
    return requestForPath("/auth/loginFb", "POST",
                          platform::Dictionary{{"accessToken", *user->facebookAccessToken},
                                               {"tokenType", "OAuth2.0"}});
  }
  if (user->loginType == VXNetworkUser::kLoginTypeEmail) {
    if (!user->email || !user->password)
      return std::nullopt;
    return requestForPath(
        "/auth/login", "POST",
        platform::Dictionary{{"email", *user->email}, {"password", *user->password}});
  }
  return std::nullopt;
}

// The user is read from the engine at each call, so a token that arrived since the last try is
// used by the next one. Without a token the path goes out unchanged.
std::optional<platform::URLRequest> VXServerOperation::getNormalURLRequest() {
  auto engine = this->engine();
  const auto user = engine ? engine->user() : std::nullopt;
  std::string path = requestURL;
  // Escaped, so that no character of the token can end it or add a parameter.
  if (holdsAccessToken(user)) {
    path = urlStringByAddingQueryParameters(
        path, platform::Dictionary{{"access_token", *user->kestravonAccessToken}});
  }
  return requestForPath(path, requestHttpMethod, requestHttpBody);
}

// --- callbacks ---------------------------------------------------------------

platform::DispatchQueuePtr VXServerOperation::callbackQueue() const {
  std::lock_guard lock(mutex_);
  // Without a queue of its own the operation answers on the main queue.
  return callbackQueue_ ? callbackQueue_ : platform::DispatchQueue::main();
}

void VXServerOperation::setCallbackQueue(platform::DispatchQueuePtr queue) {
  std::lock_guard lock(mutex_);
  callbackQueue_ = std::move(queue);
}

void VXServerOperation::setSuccessBlock(SuccessBlock block) {
  std::lock_guard lock(mutex_);
  successBlock_ = std::move(block);
}

void VXServerOperation::setErrorBlock(ErrorBlock block) {
  std::lock_guard lock(mutex_);
  errorBlock_ = std::move(block);
}

void VXServerOperation::setUserDataLoadedAfterReloginBlock(UserLoadedBlock block) {
  std::lock_guard lock(mutex_);
  userDataLoadedAfterReloginBlock_ = std::move(block);
}

void VXServerOperation::setUserAuthenticationFailedBlock(AuthenticationFailedBlock block) {
  std::lock_guard lock(mutex_);
  userAuthenticationFailedBlock_ = std::move(block);
}

VXServerOperation::ErrorBlock VXServerOperation::errorBlock() const {
  std::lock_guard lock(mutex_);
  return errorBlock_;
}

// The queue is kept; only the blocks, which may hold references back to the operation, are
// released.
void VXServerOperation::clearCallbacks() {
  std::lock_guard lock(mutex_);
  successBlock_ = nullptr;
  errorBlock_ = nullptr;
  userDataLoadedAfterReloginBlock_ = nullptr;
  userAuthenticationFailedBlock_ = nullptr;
}

// The first refusal wins, so the reported reason is the earliest bad input and not a consequence
// of it.
void VXServerOperation::refuseInput(const std::string& description) {
  if (!inputRefusal_)
    inputRefusal_ = platform::Error(VXNetworkErrorDomain, 0, description);
}

platform::Error VXServerOperation::engineGoneError() {
  return platform::Error(VXNetworkErrorDomain, -1,
                         "The request's network engine no longer exists.");
}

platform::Error VXServerOperation::missingSecretError() {
  return platform::Error(VXNetworkErrorDomain, -1,
                         std::string("The server client has no signing secret (setting "
                                     "serverAppSecret, environment variable ") +
                             kVXAppSecretEnvironmentVariable + "); nothing was sent.");
}

// Last step of each answer. The strong reference in the queued block keeps the operation alive
// until its callbacks have run, even if the engine has let go of it.
void VXServerOperation::dispatchAnswer(std::function<void(VXServerOperation&)> task) {
  auto self = sharedAs<VXServerOperation>();
  auto engine = this->engine();
  // Until the task ran, cancelling through the engine still reaches the request.
  if (engine)
    engine->beginDelivery(self);
  callbackQueue()->async([self, task = std::move(task)] {
    task(*self);
    // Answered: the callbacks go, so that a caller keeping the result (which names
    // its request) does not keep itself through them.
    self->clearCallbacks();
    if (auto engine = self->engine())
      engine->endDelivery(self.get());
  });
}

// If the claim fails, the operation already has an answer and this one is dropped, so the
// callbacks do not fire twice.
void VXServerOperation::deliverSuccess(std::shared_ptr<VXNSuccessResponse> response) {
  if (!claimAnswer())
    return;
  dispatchAnswer([response = std::move(response)](VXServerOperation& self) {
    // Checked on the callback queue and not only before queuing, so a cancel that comes while the
    // block waits its turn still suppresses the success.
    if (self.isCancelled())
      return;
    SuccessBlock block;
    {
      // The block is copied under the lock but called without it, so it may set or clear callbacks
      // on this operation without deadlock.
      std::lock_guard lock(self.mutex_);
      block = self.successBlock_;
    }
    if (block)
      block(response);
  });
}

// Works as deliverSuccess() does, with two differences: the delivery kind decides whether a
// cancelled operation is still answered, and an authentication failure also triggers a second
// callback after the error block.
void VXServerOperation::deliverError(std::shared_ptr<VXNErrorResponse> response,
                                     bool authenticationFailed,
                                     Delivery delivery) {
  if (!claimAnswer())
    return;
  dispatchAnswer(
      [response = std::move(response), authenticationFailed, delivery](VXServerOperation& self) {
        // Only a normal delivery is silenced by a cancel. Any other kind gets through, so a
        // request that was cancelled on purpose can still tell its caller.
        if (delivery == Delivery::Normal && self.isCancelled())
          return;
        ErrorBlock block;
        AuthenticationFailedBlock failed;
        {
          std::lock_guard lock(self.mutex_);
          block = self.errorBlock_;
          if (authenticationFailed)
            failed = self.userAuthenticationFailedBlock_;
        }
        if (block)
          block(response);
        if (failed)
          failed();
      });
}

// Fails this request and leaves the waiting ones alone. Without an error the response carries code
// 0 and no error object.
void VXServerOperation::invokeErrorBlockOnly(std::optional<platform::Error> error) {
  deliverError(std::make_shared<VXNErrorResponse>(0, std::move(error)), false);
}

// Answers this request first, then the others. With the flag set they get the same error, which
// suits causes that would hit them all; otherwise they are told of a cancellation, since the cause
// concerned this request only.
void VXServerOperation::invokeErrorBlockAndCancelAllRequests(const platform::Error& error,
                                                             bool othersFailWithSameError) {
  invokeErrorBlockOnly(error);
  auto engine = this->engine();
  if (!engine)
    return;
  // The waiting requests are answered too, so no caller waits forever.
  const platform::Error othersError =
      othersFailWithSameError
          ? error
          : platform::url_error::make(platform::url_error::kCancelled,
                                      "The request was cancelled after an earlier request failed.");
  engine->cancelAllRequestsAfterFailure(this, [othersError](VXServerOperation&) {
    return std::make_shared<VXNErrorResponse>(0, othersError);
  });
}

// Despite its name it touches the other requests only when authentication failed: 402 with the
// flag ends them all, while 500 without it fails this request alone.
void VXServerOperation::invokeErrorBlockAndCancelAllRequestsWithStatusCode(
    std::int64_t status,
    bool authenticationFailed) {
  auto response = errorResponseForHTTPStatusCode(status);
  if (authenticationFailed) {
    if (auto engine = this->engine()) {
      // Each waiting operation builds the response through its own hook, so the result has the
      // form that operation's caller expects.
      engine->cancelAllRequestsAfterFailure(this, [status](VXServerOperation& other) {
        return other.errorResponseForHTTPStatusCode(status);
      });
    }
  }
  deliverError(std::move(response), authenticationFailed);
}

void VXServerOperation::loadUserDataForUserWithGlobalUserId(std::int64_t globalUserId) {
  auto engine = this->engine();
  if (!engine)
    return;
  // Block and queue are taken now, because the operation may be answered and clearCallbacks() may
  // empty the block before the user has loaded.
  UserLoadedBlock loaded;
  {
    std::lock_guard lock(mutex_);
    loaded = userDataLoadedAfterReloginBlock_;
  }
  auto ownQueue = callbackQueue();
  // Held weakly so that a slow load does not keep a finished operation alive. If it is gone by
  // then, the notifications are posted with a null sender.
  std::weak_ptr<VXServerOperation> weakSelf = sharedAs<VXServerOperation>();
  engine->loadUserWithGlobalId(
      globalUserId,
      [loaded, ownQueue, weakSelf](const std::shared_ptr<VXNLoadUserSuccessResponse>& result) {
        if (!result)
          return;
        // The block goes through the callback queue while the notification is posted directly, so
        // observers may hear of the new user before the block runs.
        if (loaded)
          ownQueue->async([loaded, result] { loaded(result); });
        platform::NotificationCenter::defaultCenter().post(
            VXNUserDataChanged, std::static_pointer_cast<platform::Object>(weakSelf.lock()),
            platform::Dictionary{{"user", std::make_shared<VXNUserBox>(result->user)}});
      },
      [weakSelf](const std::shared_ptr<VXNErrorResponse>& error) {
        // A login waiting for the user's data hears that none will come.
        platform::NotificationCenter::defaultCenter().post(
            VXNUserDataLoadFailed, std::static_pointer_cast<platform::Object>(weakSelf.lock()),
            platform::Dictionary{{"error", error ? platform::Value(error) : platform::Value()}});
      });
}

// --- the exchange ------------------------------------------------------------

void VXServerOperation::cancel() {
  // The flag is set before the token is looked up, and sendCancellably() publishes its token
  // before it checks the flag. Whichever way the two interleave, at least one side sees the other;
  // swapping either pair would let a cancel slip through.
  platform::Operation::cancel();
  std::shared_ptr<platform::URLLoadCancellation> send;
  {
    std::lock_guard lock(sendMutex_);
    // Copied out so that the cancel call runs without sendMutex_, which the sending thread needs
    // to finish.
    send = sendInFlight_;
  }
  if (send)
    send->cancel();
}

// Blocks the operation's thread until the answer, an error or a cancel. Each try gets a fresh
// token, so a cancelled one is not reused.
platform::Result<platform::URLLoadResult> VXServerOperation::sendCancellably(
    const platform::URLRequest& request) {
  auto cancellation = std::make_shared<platform::URLLoadCancellation>();
  {
    std::lock_guard lock(sendMutex_);
    sendInFlight_ = cancellation;
  }
  // A cancel that came before the token was published did not reach it.
  if (isCancelled())
    cancellation->cancel();
  auto result = platform::sendSynchronousRequest(request, *cancellation);
  {
    // The token is withdrawn once the send is over, so a later cancel finds nothing to stop and
    // relies on the flag alone.
    std::lock_guard lock(sendMutex_);
    sendInFlight_.reset();
  }
  return result;
}

// Each pass of the loop is one exchange. It ends with an HTTP answer, with an error answered on
// the spot, with a declined retry or when the tries are used up; the last part turns what is left
// into the answer.
void VXServerOperation::main() {
  auto engine = this->engine();
  if (!engine) {
    invokeErrorBlockOnly(engineGoneError());
    return;
  }
  currentTryCount = 0;
  // A token already at hand makes a login pointless, whatever the operation's own setting says.
  performLogin = holdsAccessToken(engine->user()) ? false : alwaysPerformLoginFirst;

  // The count was just set to 0, so this holds only for a limit of 0 or less. The loop below tests
  // its condition at the end and would otherwise send once even then.
  if (currentTryCount >= maxRetryCount) {
    invokeErrorBlockOnly(std::nullopt);
    engine->cancelAllRequestsAfterFailure(this, [](VXServerOperation&) {
      return std::make_shared<VXNErrorResponse>(
          0,
          platform::url_error::make(platform::url_error::kCancelled,
                                    "The request was cancelled after an earlier request failed."));
    });
    return;
  }
  // Never an unsigned request: every request would fail alike, so all are answered.
  if (engine->appSecret().value_or("").empty()) {
    invokeErrorBlockAndCancelAllRequests(missingSecretError(), true);
    return;
  }

  std::optional<platform::HTTPURLResponse> answer;
  platform::Data answerBody;
  std::optional<platform::Error> lastError;
  bool retryDeclined = false;

  do {
    if (isCancelled())
      return;
    ++currentTryCount;
    tryBodyText_.clear();
    // The token is looked up again on each pass, since it may have arrived through the engine
    // after performLogin was set.
    const bool loginTry = performLogin && !holdsAccessToken(engine->user());
    auto request = loginTry ? getLoginURLRequest() : getNormalURLRequest();
    // Covers missing credentials, no server domain, a bad URL and a body without a JSON form. None
    // of these would change by trying again, so the run ends here.
    if (!request) {
      const std::string text = "Couldn't create NSMutableURLRequest for '" + className() +
                               "'. Something went wrong! Request is nil";
      invokeErrorBlockAndCancelAllRequests(platform::Error(VXNetworkErrorDomain, -1, text), false);
      return;
    }
    setupApplicationAuthentication(*request);
    setDeviceInfosInHTTPHeader(*request);
    setCookiesIfNeeded(*request);

    const bool logging = engine->isLoggingEnabled();
    if (logging)
      logRequest(*request, tryBodyText_);
    auto result = sendCancellably(*request);
    if (logging)
      logAnswer(*request, result);
    // Done before the cancel check, so cookies from an answer that came in are kept even if the
    // request was cancelled meanwhile.
    handleCookiesIfNeeded(result.ok() ? &result.value().response : nullptr);
    if (isCancelled())
      return;

    if (result.ok()) {
      const auto& response = result.value().response;
      // Only a login with a 2xx status is consumed here. A refused login, say with 403, falls
      // through and becomes the answer of the request itself.
      if (loginTry && response.statusCode >= 200 && response.statusCode <= 299) {
        auto json = platform::JSONSerialization::JSONObjectWithData(result.value().data);
        // Text that is not JSON or not a dictionary gives 0, which the check below treats as no
        // user.
        const std::int64_t userId =
            json.ok() && json.value().isDictionary() ? json.value()["userId"].integerValue() : 0;
        if (userId >= 1) {
          engine->updateUser([userId](VXNetworkUser& user) {
            user.globalId = static_cast<std::uint64_t>(userId);
          });
          loadUserDataForUserWithGlobalUserId(userId);
        }
        performLogin = false;
        // With a limit of 2: try 1 is told to authenticate, the login raises the count to 2, this
        // line puts it back to 1, and the real request still gets its second try. It also keeps
        // the loop condition true, which continue jumps to in a do-while loop.
        --currentTryCount;  // the login does not use up a try
        continue;
      }
      // Any HTTP status ends the loop, 500 included; only a send that brought no answer is tried
      // again. The body is moved out after the logging above has read it.
      answer = response;
      answerBody = std::move(result.value().data);
      break;
    }

    lastError = result.error();
    if (lastError->domain == platform::url_error::kDomain &&
        lastError->code == platform::url_error::kUserCancelledAuthentication) {
      // Being asked to authenticate despite a token means the token is not accepted. This is
      // reported as 402, which also ends the waiting requests and calls the authentication
      // callback.
      if (holdsAccessToken(engine->user())) {
        invokeErrorBlockAndCancelAllRequestsWithStatusCode(402, true);
        return;
      }
      // Unlike a successful login, the failed try stays counted, so with a limit of 1 the loop
      // ends here and no login is sent.
      performLogin = true;
    } else if (lastError->domain == platform::url_error::kDomain &&
               lastError->code == platform::url_error::kCannotDecodeContentData) {
      // An answer that cannot be inflated is not worth another try.
      invokeErrorBlockOnly(lastError);
      return;
    } else if (!shouldRetryConnectionAttempt()) {
      retryDeclined = true;
      break;
    }
  } while (currentTryCount < maxRetryCount);

  if (answer) {
    handleAnswer(*answer, std::move(answerBody));
  } else if (retryDeclined) {
    // A declined retry is reported with status 0 for this request only; the waiting ones carry on.
    invokeErrorBlockAndCancelAllRequestsWithStatusCode(0, false);
  } else {
    // Reached when the last permitted try failed too. The connection problem is taken to concern
    // everyone, so the waiting requests get the same error.
    invokeErrorBlockAndCancelAllRequests(
        lastError.value_or(platform::url_error::make(platform::url_error::kUnknown, "no answer")),
        true);
  }
}

void VXServerOperation::handleAnswer(const platform::HTTPURLResponse& response,
                                     platform::Data body) {
  const int status = response.statusCode;
  if (status >= 200 && status <= 299) {
    // Stays null for an empty or undecodable body. A 2xx status counts as success all the same,
    // and the response hook receives the null value.
    platform::Value json;
    if (!body.empty()) {
      if (auto decoded = platform::JSONSerialization::JSONObjectWithData(body); decoded.ok())
        json = std::move(decoded.value());
    }
    auto engine = this->engine();
    const bool keepText = engine && engine->includeJsonDataInResponse();
    // The text goes once decoded, before the result parses the tree: a large answer
    // (a sync page with traces) is not held three times over.
    if (!keepText)
      platform::Data().swap(body);
    auto result = successResponseForHTTPStatusCode(status, std::move(json));
    if (result && keepText)
      result->jsonData = std::move(body);
    // Decoding and parsing a large answer takes time, so a cancel may have come since main() last
    // checked.
    if (isCancelled())
      return;
    deliverSuccess(std::move(result));
    return;
  }
  if (status == 401) {
    // Reported to the caller; the next run logs in first.
    performLogin = true;
    invokeErrorBlockAndCancelAllRequestsWithStatusCode(401, false);
    return;
  }
  // Of the remaining statuses only 402 counts as an authentication failure and ends the waiting
  // requests; 404 or 500 fails just this one.
  invokeErrorBlockAndCancelAllRequestsWithStatusCode(status, status == 402);
}
