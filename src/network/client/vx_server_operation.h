#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/cookie_storage.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/error.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"
#include "src/network/objects/response.h"
#include "src/network/objects/user.h"

class VXNetworkEngine;

// Domain of every error the server client creates.
inline constexpr const char* VXNetworkErrorDomain = "com.kestravon.kestravon";
// Posted after an automatic login reloaded the user; user info {"user": VXNUserBox}.
inline constexpr const char* VXNUserDataChanged = "VXNUserDataChanged";

// Carries a user in notification user info.
class VXNUserBox : public platform::Object {
 public:
  explicit VXNUserBox(VXNetworkUser u) : user(std::move(u)) {}
  VXNetworkUser user;
};

// One signed exchange with the server, run on the engine's serial queue. Endpoint
// requests derive from it, set path, method and body in their constructor and
// override the hooks. Every request ends with exactly one of the two callbacks, on
// the callback queue, or with none once the caller cancelled it through the engine.
class VXServerOperation : public platform::Operation {
 public:
  using SuccessBlock = std::function<void(const std::shared_ptr<VXNSuccessResponse>&)>;
  using ErrorBlock = std::function<void(const std::shared_ptr<VXNErrorResponse>&)>;
  using UserLoadedBlock = std::function<void(const std::shared_ptr<VXNLoadUserSuccessResponse>&)>;
  using AuthenticationFailedBlock = std::function<void()>;

  static constexpr double kRequestTimeout = 20.0;
  static constexpr size_t kDeflateThreshold = 512;
  static constexpr const char* kDefaultAppKey = "com.kestravon.ios.pro";
  static constexpr const char* kDefaultAppVersion = "2.9";

  VXServerOperation();
  VXServerOperation(std::string requestURL, std::string method, platform::Value body);
  ~VXServerOperation() override;

  // The failure of a request whose engine no longer exists.
  static platform::Error engineGoneError();
  // The failure of a request the engine cannot sign: it never goes out unsigned.
  static platform::Error missingSecretError();

  // Signing (also used by other downloads that talk to the server).
  static void authorizeURLRequest(platform::URLRequest& request,
                                  const std::optional<std::string>& key,
                                  const std::optional<std::string>& version,
                                  const std::string& secret);
  // SHA-1 of "--key--secret--date--" as 40 lower-case hex digits.
  static std::string appAuthTokenForKey(const std::string& key,
                                        const std::string& secret,
                                        const std::string& dateString);
  // "yyyy.MM.dd HH:mm:ss" in English, in the device's time zone.
  static std::string signatureDateString(platform::Date date);

  // Hooks.
  virtual std::shared_ptr<VXNSuccessResponse> successResponseForHTTPStatusCode(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary);
  virtual std::shared_ptr<VXNErrorResponse> errorResponseForHTTPStatusCode(
      std::int64_t httpStatusCode);
  // nullopt when the text is no URL.
  virtual std::optional<platform::URLRequest> getURLRequestWithString(const std::string& url);
  virtual void setupApplicationAuthentication(platform::URLRequest& request);
  virtual void setDeviceInfosInHTTPHeader(platform::URLRequest& request);
  virtual void setCookiesIfNeeded(platform::URLRequest& request);
  virtual void handleCookiesIfNeeded(const platform::HTTPURLResponse* response);
  // False when the body cannot be sent (it has no JSON form).
  virtual bool setRequestHTTPBody(platform::URLRequest& request, const platform::Value& body);
  // The compact JSON text of a body; each try serialises its body once, here.
  virtual platform::Result<std::string> serializedBody(const platform::Value& body);
  virtual std::optional<platform::URLRequest> getLoginURLRequest();
  virtual std::optional<platform::URLRequest> getNormalURLRequest();
  virtual bool shouldRetryConnectionAttempt() { return true; }
  virtual bool shouldSendDeviceToken() { return false; }

  // State.
  std::int64_t maxRetryCount = 3;
  std::int64_t currentTryCount = 0;
  std::string requestURL;
  std::string requestHttpMethod;
  platform::Value requestHttpBody;  // null: no body
  bool performLogin = false;

  std::shared_ptr<VXNetworkEngine> engine() const { return engine_.lock(); }
  void setEngine(const std::shared_ptr<VXNetworkEngine>& engine) { engine_ = engine; }
  platform::DispatchQueuePtr callbackQueue() const;
  void setCallbackQueue(platform::DispatchQueuePtr queue);

  void setSuccessBlock(SuccessBlock block);
  void setErrorBlock(ErrorBlock block);
  void setUserDataLoadedAfterReloginBlock(UserLoadedBlock block);
  void setUserAuthenticationFailedBlock(AuthenticationFailedBlock block);
  ErrorBlock errorBlock() const;
  // Drops all four callbacks (before a cancel).
  void clearCallbacks();

  // Why the request must not go out as built (input it cannot send); unset for a
  // request that may be sent. The engine answers such a request with this error on
  // its callback queue instead of queueing it.
  const std::optional<platform::Error>& inputRefusal() const { return inputRefusal_; }

  // Also aborts the send in flight: it ends at once with kCancelled, and the
  // request finishes without a callback.
  void cancel() override;

  // The process-wide cookie list used while the engine handles cookies itself.
  static std::vector<platform::HTTPCookie> sharedCookies();
  static void clearSharedCookies();

 protected:
  void main() override;
  // Set by the requests whose server side needs a fresh login.
  bool alwaysPerformLoginFirst = false;

  // Marks the request as refused: status 0, the network domain, code 0.
  void refuseInput(const std::string& description);

  // Queues the user load after an automatic login.
  void loadUserDataForUserWithGlobalUserId(std::int64_t globalUserId);

 private:
  friend class VXNetworkEngine;

  // How a callback task decides at its turn: a Normal one calls nothing once the
  // request is cancelled; a Cancelled one answers a request that the engine
  // cancelled because it cannot run. Both read the callbacks at their turn, so
  // callbacks cleared by a cancel before then are not called.
  enum class Delivery { Normal, Cancelled };

  std::optional<platform::URLRequest> requestForPath(const std::string& path,
                                                     const std::string& method,
                                                     const platform::Value& body);
  void handleAnswer(const platform::HTTPURLResponse& response, platform::Data body);
  void invokeErrorBlockOnly(std::optional<platform::Error> error);
  void invokeErrorBlockAndCancelAllRequests(const platform::Error& error,
                                            bool othersFailWithSameError);
  void invokeErrorBlockAndCancelAllRequestsWithStatusCode(std::int64_t status,
                                                          bool authenticationFailed);
  // The one answer of the request: later ones are dropped.
  void deliverSuccess(std::shared_ptr<VXNSuccessResponse> response);
  void deliverError(std::shared_ptr<VXNErrorResponse> response,
                    bool authenticationFailed,
                    Delivery delivery = Delivery::Normal);
  bool claimAnswer() { return !answered_.exchange(true); }
  void dispatchAnswer(std::function<void(VXServerOperation&)> task);
  // One try's exchange, which cancel() can abort while it waits for the answer.
  platform::Result<platform::URLLoadResult> sendCancellably(const platform::URLRequest& request);

  std::weak_ptr<VXNetworkEngine> engine_;
  std::optional<platform::Error> inputRefusal_;
  std::atomic<bool> answered_{false};
  // The JSON text of the current try's body, for the log.
  std::string tryBodyText_;
  mutable std::mutex mutex_;
  platform::DispatchQueuePtr callbackQueue_;
  SuccessBlock successBlock_;
  ErrorBlock errorBlock_;
  UserLoadedBlock userDataLoadedAfterReloginBlock_;
  AuthenticationFailedBlock userAuthenticationFailedBlock_;
  // The send in flight, for cancel(); null between sends.
  std::mutex sendMutex_;
  std::shared_ptr<platform::URLLoadCancellation> sendInFlight_;
};

using VXServerOperationPtr = std::shared_ptr<VXServerOperation>;
