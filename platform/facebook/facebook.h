#pragma once

// The Facebook client kit: one active session (state, permissions, token,
// expiry) opened through the Facebook login page in the browser and returned
// as an opened URL; a token cache in the secret store; Graph requests with
// Facebook's error details; the app-request dialog; install publishing.
// Every address goes through configurable base addresses.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace platform::secrets {
class SecretStore;
}

namespace platform::facebook {

inline constexpr const char* kErrorDomain = "com.facebook.sdk";
enum ErrorCode : std::int64_t {
  kErrorLoginFailed = 2,    // the login page refused or answered something unusable
  kErrorHTTPError = 5,      // a Graph answer outside 2xx, or one that is not JSON
  kErrorSessionClosed = 6,  // the session is not open
  kErrorInvalidOperation = 7,
};
// User-info keys of a Graph failure: {"code": HTTP status, "body": parsed JSON (or null)}
// under kParsedJSONResponseKey, the status under kHTTPStatusCodeKey.
inline constexpr const char* kParsedJSONResponseKey = "com.facebook.sdk:ParsedJSONResponseKey";
inline constexpr const char* kHTTPStatusCodeKey = "com.facebook.sdk:HTTPStatusCode";
// The login error's reason: "com.facebook.sdk:UserLoginCancelled" when the user said no.
inline constexpr const char* kErrorLoginFailedReasonKey = "com.facebook.sdk:ErrorLoginFailedReason";
inline constexpr const char* kLoginCancelledReason = "com.facebook.sdk:UserLoginCancelled";
// A login page in the browser that was not finished in time, or that the user left unfinished
// (came back to the app without it): the user is told, the login is not tried again by itself.
inline constexpr const char* kLoginTimedOutReason = "com.facebook.sdk:LoginTimedOut";
inline constexpr const char* kLoginAbandonedReason = "com.facebook.sdk:LoginAbandoned";
// The login page answered, but Facebook gave no token for it (the code's exchange failed, or
// the answer carried no usable code): told, not tried again in the browser.
inline constexpr const char* kLoginNotCompletedReason = "com.facebook.sdk:LoginNotCompleted";

// Settings naming the addresses (defaults: the real Facebook ones).
inline constexpr const char* kDialogBaseURLSettingKey = "FacebookDialogBaseURL";
inline constexpr const char* kGraphBaseURLSettingKey = "FacebookGraphBaseURL";

enum class SessionState {
  Created = 0,
  CreatedTokenLoaded = 1,
  CreatedOpening = 2,
  Open = 513,
  OpenTokenExtended = 514,
  ClosedLoginFailed = 257,
  Closed = 258,
};
bool isOpenState(SessionState state);

enum class DefaultAudience { None = 0, OnlyMe = 10, Friends = 20, Everyone = 30 };

enum class LoginBehavior {
  WithFallbackToWebView = 0,
  WithNoFallbackToWebView = 1,
  ForcingWebView = 2,
  UseSystemAccountIfPresent = 3
};

// The kit's error categories.
enum class ErrorCategory {
  Invalid = 0,
  Retry = 1,
  AuthenticationReopenSession = 2,
  Permissions = 3,
  Server = 4,
  Throttling = 5,
  UserCancelled = 6,
  FacebookOther = -1,
};

struct AccessTokenData {
  std::string accessToken;
  std::optional<std::int64_t> expirationDate;  // Unix milliseconds
  std::optional<std::int64_t> refreshDate;
  std::vector<std::string> permissions;
};

// App id, URL-scheme suffix and the other process-wide settings.
class Settings {
 public:
  static void setDefaultAppID(std::string appID);
  static std::string defaultAppID();
  static void setDefaultUrlSchemeSuffix(std::string suffix);
  static std::string defaultUrlSchemeSuffix();
  static void setPlatformCompatibilityEnabled(bool enabled);
  // NO on a thread whose override is on (see below), else the mode as set.
  static bool isPlatformCompatibilityEnabled();
  // A per-thread override that makes the mode read NO on this thread only (the like control
  // ignores the mode while it checks itself).
  static void beginIsPlatformCompatibilityEnabledOverride();
  static void endIsPlatformCompatibilityEnabledOverride();
  static void enableBetaFeature(unsigned feature);
  static bool isBetaFeatureEnabled(unsigned feature);
  // Install publishing: once per app id, recorded in a local log in the app
  // home (Library/Facebook/installs.log) instead of reaching Facebook.
  static void publishInstall(const std::string& appID);
  // The dialog and Graph base addresses from their settings.
  static URL dialogBaseURL();
  static URL graphBaseURL();
};

// The token cache in the secret store, one entry per app id. A token whose
// expiry has passed is not taken and not restored.
class TokenCache {
 public:
  static TokenCache& defaultCache();
  // Tests: another store (nullptr: the app's).
  static void setSecretStoreForTesting(std::shared_ptr<secrets::SecretStore> store);

  Status cacheTokenInformation(const AccessTokenData& token, const std::string& appID = {});
  std::optional<AccessTokenData> fetchTokenInformation(const std::string& appID = {});
  void clearToken(const std::string& appID = {});
};

class Session;
using SessionStateHandler = std::function<void(const std::shared_ptr<Session>& session,
                                               SessionState state,
                                               const std::optional<Error>& error)>;
using SessionRequestPermissionHandler =
    std::function<void(const std::shared_ptr<Session>& session, const std::optional<Error>& error)>;

// Every handler runs on the main queue.
class Session : public Object {
 public:
  static std::shared_ptr<Session> activeSession();
  static void setActiveSession(std::shared_ptr<Session> session);

  // A new active session; a token in the cache with all the permissions opens
  // it at once; otherwise the login page opens when allowLoginUI, else the
  // handler hears of a closed session. The handler also hears every later
  // change of the session.
  static bool openActiveSessionWithReadPermissions(std::vector<std::string> permissions,
                                                   bool allowLoginUI,
                                                   SessionStateHandler handler);
  static bool openActiveSessionWithPublishPermissions(std::vector<std::string> permissions,
                                                      DefaultAudience audience,
                                                      bool allowLoginUI,
                                                      SessionStateHandler handler);

  explicit Session(std::vector<std::string> permissions = {});

  SessionState state() const;
  bool isOpen() const;
  std::vector<std::string> permissions() const;
  std::string accessToken() const;
  std::optional<AccessTokenData> accessTokenData() const;
  std::string appID() const;

  // Opens (again) with a cached token or through the login page.
  void openWithBehavior(LoginBehavior behavior, SessionStateHandler handler);
  void requestNewReadPermissions(std::vector<std::string> permissions,
                                 SessionRequestPermissionHandler handler);
  void requestNewPublishPermissions(std::vector<std::string> permissions,
                                    DefaultAudience audience,
                                    SessionRequestPermissionHandler handler);
  // "fb<app id><suffix>://authorize#access_token=…&expires_in=…&state=…" (or
  // "?error=…"): true when it is this session's login answer.
  bool handleOpenURL(const URL& url);
  void close();
  void closeAndClearTokenInformation();

  struct Impl;

 private:
  static bool openActive(std::vector<std::string> permissions,
                         DefaultAudience audience,
                         bool allowLoginUI,
                         SessionStateHandler handler);
  void bindOwner();
  void requestPermissions(std::vector<std::string> permissions,
                          DefaultAudience audience,
                          SessionRequestPermissionHandler handler);
  std::shared_ptr<Impl> impl_;
};

// Read permissions are the profile ones; "publish_*", "manage_*", "ads_management",
// "create_event", "rsvp_event" and the like are not.
bool isReadPermission(const std::string& permission);
bool areAllPermissionsReadPermissions(const std::vector<std::string>& permissions);

// What the app makes of a failure.
class ErrorUtility {
 public:
  static ErrorCategory errorCategoryForError(const Error& error);
  static bool shouldNotifyUserForError(const Error& error);
  static std::string userMessageForError(const Error& error);
};

class RequestConnection : public Object {
 public:
  // result: the parsed JSON on success.
  using Handler = std::function<void(const std::shared_ptr<RequestConnection>& connection,
                                     const Value& result,
                                     const std::optional<Error>& error)>;
  // path relative to the Graph base; parameters: strings and numbers become
  // form fields, data (an image's bytes) goes as a multipart file part. The
  // active session's token is added when it is open. method: "GET" by default.
  static std::shared_ptr<RequestConnection> startWithGraphPath(const std::string& graphPath,
                                                               const Value& parameters,
                                                               const std::string& httpMethod,
                                                               Handler handler);
  static std::shared_ptr<RequestConnection> startForMe(Handler handler);
  void cancel();

  RequestConnection();
  ~RequestConnection() override;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The outcome of a web dialog.
enum class WebDialogResult { DialogCompleted = 0, DialogNotCompleted = 1 };

class WebDialogs {
 public:
  using Handler = std::function<void(WebDialogResult result,
                                     const std::optional<URL>& resultURL,
                                     const std::optional<Error>& error)>;
  // Where dialogs are shown: the app's web view that offers each address to
  // answerDialogRedirect. Without one, dialogs fail.
  static void setPresenter(std::function<void(const URL& page)> presenter);
  // The app-request dialog ("<dialog base>/dialog/apprequests?…", ending at
  // "fbconnect://success").
  static void presentRequestsDialogModally(const std::string& message,
                                           const std::string& title,
                                           const Value& parameters,
                                           Handler handler);
  // The dialog's web view offers each address; true when it ends the dialog
  // ("fbconnect://success": completed with the address; without a query the
  // user closed it and the result URL is none).
  static bool answerDialogRedirect(const URL& url);
  // The app's own dismissal (the web view's close button).
  static void cancelDialog();
};

// The like control: a hook the app reads to decide whether to offer it.
class LikeControl {
 public:
  static bool dialogIsAvailable();
  static void setDialogAvailableHook(std::function<bool()> hook);
};

// Decides whether the like control is disabled: in platform-compatibility mode, or without
// the like dialog. An app may wrap the query (once, before other threads use the kit); the
// kit's own answer stays reachable through the original it is handed.
class LikeActionController {
 public:
  using Query = std::function<bool()>;
  using Wrapper = std::function<bool(const Query& original)>;
  static bool isDisabled();
  static bool isDisabledByKit();
  static void setDisabledQueryWrapper(Wrapper wrapper);
};

}  // namespace platform::facebook
