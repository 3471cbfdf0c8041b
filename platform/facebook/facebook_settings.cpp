// Process-wide settings, the token cache, permission classes and what the app
// makes of a failure.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <set>

#include "platform/facebook/facebook.h"
#include "platform/facebook/facebook_internal.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "platform/secrets/secret_store.h"

namespace platform::facebook {

namespace {

// Tokens are filed under this service name with the app id as the account.
// cacheTokenInformation(), fetchTokenInformation() and clearToken() must agree on it, or a stored
// token can no longer be found or removed.
constexpr const char* kTokenService = "facebook.token";

// The mutex guards each of the other fields. Getters return copies, so no caller keeps a reference
// to a string that another thread may replace.
struct Shared {
  std::mutex mutex;
  std::string appID;
  std::string suffix;
  bool platformCompatibility = false;
  std::set<unsigned> betaFeatures;
  std::set<std::string> publishedInstalls;
  std::shared_ptr<secrets::SecretStore> testStore;
};

// Built on first use and not deleted, so settings stay usable from code that still runs while
// other statics are being destroyed.
Shared& shared() {
  static auto* s = new Shared();
  return *s;
}

URL baseURL(const char* key, const char* fallback) {
  if (auto text = UserDefaults::standardUserDefaults()->stringForKey(key))
    if (auto url = URL::parse(*text); url && (url->scheme() == "https" || url->hasLoopbackHost()))
      return *url;
  return *URL::parse(fallback);
}

// The lock covers just the look at testStore and is released before the real store is asked for.
// The returned shared_ptr keeps a test store alive for this caller even if it is replaced
// meanwhile.
std::shared_ptr<secrets::SecretStore> tokenStore() {
  {
    std::lock_guard lock(shared().mutex);
    if (shared().testStore)
      return shared().testStore;
  }
  return secrets::SecretStore::shared();
}

// Takes the settings mutex through defaultAppID(), so calling it with that mutex held would
// deadlock. The result is still empty when no default was set, which callers have to check.
std::string appOrDefault(const std::string& appID) {
  return appID.empty() ? Settings::defaultAppID() : appID;
}

// The Graph error object of a failure, null when it has none.
const Value& graphError(const Error& error) {
  // The result is a reference that may point into the error, so use it only while the error lives.
  return error.userInfo[kParsedJSONResponseKey]["body"]["error"];
}

}  // namespace

bool isOpenState(SessionState state) {
  return state == SessionState::Open || state == SessionState::OpenTokenExtended;
}

void Settings::setDefaultAppID(std::string appID) {
  std::lock_guard lock(shared().mutex);
  shared().appID = std::move(appID);
}
std::string Settings::defaultAppID() {
  std::lock_guard lock(shared().mutex);
  return shared().appID;
}
void Settings::setDefaultUrlSchemeSuffix(std::string suffix) {
  std::lock_guard lock(shared().mutex);
  shared().suffix = std::move(suffix);
}
std::string Settings::defaultUrlSchemeSuffix() {
  std::lock_guard lock(shared().mutex);
  return shared().suffix;
}
void Settings::setPlatformCompatibilityEnabled(bool enabled) {
  std::lock_guard lock(shared().mutex);
  shared().platformCompatibility = enabled;
}
namespace {
// One flag per thread, so an override on one thread leaves the answer on the others alone. It is
// not a count: a single end call cancels any number of begin calls.
thread_local bool platformCompatibilityOverridden = false;
}  // namespace

// The override can only force the answer to false. It is thread-local and therefore read before,
// and without, the lock.
bool Settings::isPlatformCompatibilityEnabled() {
  if (platformCompatibilityOverridden)
    return false;
  std::lock_guard lock(shared().mutex);
  return shared().platformCompatibility;
}
void Settings::beginIsPlatformCompatibilityEnabledOverride() {
  platformCompatibilityOverridden = true;
}
void Settings::endIsPlatformCompatibilityEnabledOverride() {
  platformCompatibilityOverridden = false;
}
void Settings::enableBetaFeature(unsigned feature) {
  std::lock_guard lock(shared().mutex);
  shared().betaFeatures.insert(feature);
}
bool Settings::isBetaFeatureEnabled(unsigned feature) {
  std::lock_guard lock(shared().mutex);
  return shared().betaFeatures.count(feature) > 0;
}

// Writes one line per app id and process. The id is remembered before the file is touched, so a
// failed write is not tried again until the next run, and a second call with the same id returns
// at once.
void Settings::publishInstall(const std::string& appID) {
  {
    // insert().second is false for an id already in the set. Checking and adding under one lock
    // lets just one of two racing threads go on, and the block ends before the file work so that a
    // slow disk does not hold up other settings.
    std::lock_guard lock(shared().mutex);
    if (appID.empty() || !shared().publishedInstalls.insert(appID).second)
      return;
  }
  // Kept on this machine: nothing about the user leaves it.
  std::filesystem::path folder = std::filesystem::path(appHome()) / "Library" / "Facebook";
  // The error_code overload does not throw. If the folder cannot be made, the open below fails and
  // the install goes unlogged.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // O_APPEND puts each write at the current end of the file, so runs sharing the log do not
  // overwrite one another. O_NOFOLLOW makes the open fail if installs.log is a symbolic link.
  int fd = ::open((folder / "installs.log").c_str(),
                  O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  // The line is built whole and handed over in one write, for example "1700000000000 install 123".
  std::string line = std::to_string(internal::nowMs()) + " install " + appID + "\n";
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

URL Settings::dialogBaseURL() {
  return baseURL(kDialogBaseURLSettingKey, "https://www.facebook.com");
}
URL Settings::graphBaseURL() {
  return baseURL(kGraphBaseURLSettingKey, "https://graph.facebook.com");
}

TokenCache& TokenCache::defaultCache() {
  static auto* cache = new TokenCache();
  return *cache;
}

// Passing null returns to the shared store, because tokenStore() uses the test store only when the
// pointer is set.
void TokenCache::setSecretStoreForTesting(std::shared_ptr<secrets::SecretStore> store) {
  std::lock_guard lock(shared().mutex);
  shared().testStore = std::move(store);
}

// Keeps the token as a JSON record whose keys and types have to match what fetchTokenInformation()
// reads back. An empty app id means the default one; with neither, or with an empty token, nothing
// is stored.
Status TokenCache::cacheTokenInformation(const AccessTokenData& token, const std::string& appID) {
  std::string app = appOrDefault(appID);
  if (app.empty() || token.accessToken.empty())
    return Error(kErrorDomain, kErrorInvalidOperation, "No app id or no token to keep.");
  Value permissions = Value(Array());
  for (const auto& p : token.permissions)
    permissions.append(p);
  Value record = Value::dictionary({{"token", token.accessToken}, {"permissions", permissions}});
  // Dates are written only when known. A missing key reads back as an unset date, not as time
  // zero.
  if (token.expirationDate)
    record.set("expirationDate", *token.expirationDate);
  if (token.refreshDate)
    record.set("refreshDate", *token.refreshDate);
  auto json = JSONSerialization::dataWithJSONObject(record);
  if (!json)
    return json.error();
  return tokenStore()->setSecretString(kTokenService, app, *json, "Facebook");
}

// No app id, a failing store, no entry, a damaged record and an expired token all come back as
// nullopt, so callers cannot tell them apart. An expired record is left in the store.
std::optional<AccessTokenData> TokenCache::fetchTokenInformation(const std::string& appID) {
  std::string app = appOrDefault(appID);
  if (app.empty())
    return std::nullopt;
  auto text = tokenStore()->secretString(kTokenService, app);
  // Two layers: the outer one says whether the store could be read, the inner one whether it holds
  // a secret for this app. Both must be checked before the double dereference below.
  if (!text || !*text)
    return std::nullopt;
  auto record = JSONSerialization::JSONObjectWithData(**text);
  if (!record || !(*record)["token"].isString() || (*record)["token"].asString().empty())
    return std::nullopt;
  AccessTokenData token;
  token.accessToken = (*record)["token"].asString();
  // A date that is not an integer is dropped. Without an expiration date the token skips the
  // expiry test below, which treats a token expiring at this very millisecond as expired.
  if ((*record)["expirationDate"].isInteger())
    token.expirationDate = (*record)["expirationDate"].integerValue();
  if ((*record)["refreshDate"].isInteger())
    token.refreshDate = (*record)["refreshDate"].integerValue();
  for (const auto& p : (*record)["permissions"].asArray())
    if (p.isString())
      token.permissions.push_back(p.asString());
  // An expired token would only fail at Facebook.
  if (token.expirationDate && *token.expirationDate <= internal::nowMs())
    return std::nullopt;
  return token;
}

// A failed removal is not reported to the caller.
void TokenCache::clearToken(const std::string& appID) {
  std::string app = appOrDefault(appID);
  if (!app.empty())
    (void)tokenStore()->removeSecret(kTokenService, app);
}

// Goes by prefix: "publish_actions" and "manage_pages" are not read permissions, while "email" is.
// A name that matches no prefix counts as read, so a new kind of write permission needs an entry
// here.
bool isReadPermission(const std::string& permission) {
  static const char* const kPublishPrefixes[] = {"publish", "manage", "ads_management",
                                                 "create_event", "rsvp_event"};
  for (const char* prefix : kPublishPrefixes)
    if (permission.rfind(prefix, 0) == 0)
      return false;
  return true;
}

// True for an empty list.
bool areAllPermissionsReadPermissions(const std::vector<std::string>& permissions) {
  for (const auto& p : permissions)
    if (!isReadPermission(p))
      return false;
  return true;
}

// Sorts from the most specific evidence to the least: login failures by their reason, then HTTP
// errors by Graph code, then by status. Other errors, including those from another domain, end as
// FacebookOther.
ErrorCategory ErrorUtility::errorCategoryForError(const Error& error) {
  if (error.domain != kErrorDomain)
    return ErrorCategory::FacebookOther;
  if (error.code == kErrorLoginFailed) {
    const std::string reason = error.userInfo[kErrorLoginFailedReasonKey].asString();
    // A cancelled, timed-out, abandoned or uncompleted login must not land in
    // AuthenticationReopenSession, which stands for logging in again. Other reasons do.
    if (reason == kLoginCancelledReason)
      return ErrorCategory::UserCancelled;
    if (reason == kLoginTimedOutReason || reason == kLoginAbandonedReason ||
        reason == kLoginNotCompletedReason)
      return ErrorCategory::FacebookOther;
    return ErrorCategory::AuthenticationReopenSession;
  }
  if (error.code != kErrorHTTPError)
    return ErrorCategory::FacebookOther;
  const Value& graph = graphError(error);
  std::int64_t code = graph["code"].integerValue();
  // Graph codes are tested before the HTTP status, so a response with status 500 and code 190 asks
  // for a new login and is not taken for a server failure.
  if (code == 190 || code == 102)
    return ErrorCategory::AuthenticationReopenSession;
  if (code == 4 || code == 17 || code == 341)
    return ErrorCategory::Throttling;
  if (code == 10 || (code >= 200 && code <= 299))
    return ErrorCategory::Permissions;
  if (code == 1 || code == 2)
    return ErrorCategory::Retry;
  std::int64_t status = error.userInfo[kHTTPStatusCodeKey].integerValue();
  // Reached only when no Graph code matched: 503 gives Server, 404 gives FacebookOther.
  if (status >= 500)
    return ErrorCategory::Server;
  return ErrorCategory::FacebookOther;
}

// The message text decides: an error is worth showing exactly when userMessageForError() has
// something to say.
bool ErrorUtility::shouldNotifyUserForError(const Error& error) {
  return !userMessageForError(error).empty();
}

std::string ErrorUtility::userMessageForError(const Error& error) {
  const Value& graph = graphError(error);
  // Facebook's own text wins over all texts below. If it is an empty string, the result is empty
  // too and the user is not notified.
  if (graph["error_user_msg"].isString())
    return graph["error_user_msg"].asString();
  if (error.domain == kErrorDomain && error.code == kErrorLoginFailed) {
    const std::string reason = error.userInfo[kErrorLoginFailedReasonKey].asString();
    // These three reasons fall into FacebookOther, which has no text in the switch below, so they
    // must be handled before it. A cancelled login passes through and stays silent.
    if (reason == kLoginTimedOutReason)
      return "The Facebook login was not finished in time. Please connect again.";
    if (reason == kLoginAbandonedReason)
      return "The Facebook login was not finished. Please connect again to log in.";
    if (reason == kLoginNotCompletedReason)
      return "Facebook did not complete the login. Please try again later.";
  }
  switch (errorCategoryForError(error)) {
    case ErrorCategory::AuthenticationReopenSession:
      switch (graph["error_subcode"].integerValue()) {
        case 458:
          return "The app was removed from your Facebook account. Please log in again.";
        case 460:
          return "Your Facebook password has changed. Please log in again.";
        case 464:
          return "Your Facebook account is not confirmed. Please log in to www.facebook.com "
                 "and follow the instructions given.";
        default:
          return {};  // the app logs in again without bothering the user
      }
    case ErrorCategory::Permissions:
      return "The app does not have permission to do this on Facebook.";
    case ErrorCategory::Server:
    case ErrorCategory::Retry:
      return "Facebook cannot be reached right now. Please try again later.";
    // Throttling, UserCancelled and FacebookOther give no message.
    default:
      return {};
  }
}

}  // namespace platform::facebook
