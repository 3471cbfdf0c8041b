// The Facebook login's decision over the kit's active session, and the session relay.
#include <algorithm>
#include <mutex>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/controls/alert_view.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sharing/social/vxs_facebook_kit.h"
#include "src/sharing/social/vxs_logins.h"
#include "src/sharing/social/vxs_social_settings.h"
#include "src/sharing/social/vxs_text.h"

namespace {

platform::Error invalidOptions(const std::string& why) {
  return platform::Error(VXSErrorDomain, VXSErrorInvalidOptions, why);
}

}  // namespace

// Takes the options unchecked; loginToFacebook() reports the missing ones. The account starts with
// its community type alone and gets its token in onResult().
std::shared_ptr<VXSFacebookLogin> VXSFacebookLogin::initWithAppID(
    std::optional<std::string> appID,
    std::optional<std::vector<std::string>> permissions,
    std::optional<std::string> audience) {
  auto login = std::make_shared<VXSFacebookLogin>();
  login->appID_ = std::move(appID);
  login->permissions_ = std::move(permissions);
  login->audience_ = std::move(audience);
  VXSAccount account;
  account.communityType = VXSSocialCommunityTypeFacebook;
  login->account_ = account;
  return login;
}

// An absent or unknown audience gives 30. The number is later cast to the kit's DefaultAudience,
// so the values must stay in step with that enum.
int VXSFacebookLogin::facebookAudienceValueFromPostingAudienceValue(
    const std::optional<std::string>& audience) {
  if (audience == VXSLoginOptionFacebookAudienceOnlyMe)
    return 10;
  if (audience == VXSLoginOptionFacebookAudienceFriends)
    return 20;
  return 30;
}

bool VXSFacebookLogin::handleOpenURL(const std::string& url) {
  return VXSFacebookKit::shared()->handleOpenURL(url);
}

void VXSFacebookLogin::initializeFacebookSDKWithAppId(const std::string& appID,
                                                      const std::string& urlSuffix) {
  VXSFacebookKit::shared()->configure(appID, urlSuffix);
}

// Logs in with a fresh login built from the stored default options, not with those of an earlier
// login.
void VXSFacebookLogin::renewFacebookCredentials(CompletionHandler handler) {
  reloginSocialCommunityType(VXSSocialCommunityTypeFacebook, std::move(handler));
}

void VXSFacebookLogin::loginWithCompletionHandler(CompletionHandler handler) {
  // The handler must be stored first: with a usable open session loginToFacebook() completes
  // before it returns.
  VXSLogin::loginWithCompletionHandler(std::move(handler));
  loginToFacebook();
}

// Missing permissions count as an empty list. The answer picks both the kind of session request
// and the setting that onResult() writes, so the two agree.
bool VXSFacebookLogin::isReadLogin() const {
  return VXSFacebookKit::shared()->areAllPermissionsReadPermissions(
      permissions_.value_or(std::vector<std::string>{}));
}

// Checks the options, then takes the cheapest way to a usable token: answer from the open session,
// ask it for more permissions, reopen a closed one, or open a new one. onResult() also comes back
// here for its one retry.
void VXSFacebookLogin::loginToFacebook() {
  auto self = sharedAs<VXSFacebookLogin>();
  std::optional<platform::Error> invalid;
  if (!appID_)
    invalid = invalidOptions("Facebook app id not set in the options dictionary.");
  else if (!permissions_)
    invalid = invalidOptions("Facebook permissions are not set in the options dictionary.");
  // An audience is needed only when at least one permission goes beyond reading. This test also
  // runs after a missing app id, and its message then replaces the earlier one.
  if (permissions_ && !audience_ && !isReadLogin())
    invalid = invalidOptions("Facebook audience not set in the options dictionary.");
  if (invalid) {
    // The failure is delivered from a global queue, so the handler does not run inside the login
    // call. The captured self keeps the login alive until then.
    platform::DispatchQueue::global()->async(
        [self, error = *invalid] { self->complete(VXSLoginStatusFailed, std::nullopt, error); });
    return;
  }

  auto kit = VXSFacebookKit::shared();
  auto& relay = VXSFacebookSession::sharedSession();
  const auto& wanted = *permissions_;
  const bool read = isReadLogin();
  const int audience = facebookAudienceValueFromPostingAudienceValue(audience_);
  // Holds the login itself, so it stays alive while the block waits in the relay or in the kit.
  auto result = [self](bool open, const std::string& token,
                       const std::optional<platform::Error>& error) {
    self->onResult(open, token, error);
  };
  auto openNew = [&] {
    // Queued before the session is opened, so that the block is already waiting when the first
    // change is delivered.
    relay.addInternalSessionChangedBlock(result);
    if (read)
      relay.openNewSessionWithReadPermissions(wanted);
    else
      relay.openNewSessionWithPublishPermissions(wanted, audience);
  };

  auto active = kit->activeSession();
  if (!active)
    return openNew();
  // Each wanted permission must be among the granted ones; extra granted ones do no harm. Wanting
  // a and b with a and c granted is not covered: an open session with a token is then asked for
  // more, a closed one is replaced.
  const bool covered = std::all_of(wanted.begin(), wanted.end(), [&](const std::string& p) {
    return std::find(active->permissions.begin(), active->permissions.end(), p) !=
           active->permissions.end();
  });
  const bool token = !active->accessToken.empty();
  if (active->open && covered && token) {
    onResult(true, active->accessToken, std::nullopt);
  } else if (active->open && token) {
    // The kit calls result directly here, so nothing is queued with the relay.
    kit->requestNewPermissions(wanted, !read,
                               static_cast<platform::facebook::DefaultAudience>(audience), result);
  } else if (covered && token) {
    // The closed session already has what is wanted and a known token, so reopening it is enough.
    // The block is again queued first.
    relay.addInternalSessionChangedBlock(result);
    relay.reopenSession();
  } else {
    // Reached by a session without a token, open or closed, and by a closed one that lacks a
    // wanted permission.
    openNew();
  }
}

// Turns a session answer into the login's result and records in the settings whether access of
// this kind, read or write, was granted.
void VXSFacebookLogin::onResult(bool open,
                                const std::string& token,
                                const std::optional<platform::Error>& error) {
  auto settings = VXSettings::settings();
  const auto& key = isReadLogin() ? settings::facebookReadPermissionGranted
                                  : settings::facebookWritePermissionGranted;
  // Success needs both: an open session that comes with an error is handled as a failure below.
  if (open && !error) {
    account_->oauthToken = token;
    settings->set(key, true);
    complete(VXSLoginStatusSucceeded, account_, std::nullopt);
    return;
  }
  // Cleared before the error is looked at, so each failure leaves it false; a retry that succeeds
  // sets it again.
  settings->set(key, false);
  if (!error) {
    // The session closed without a word: the waiting caller still hears that it failed.
    complete(VXSLoginStatusFailed, std::nullopt, std::nullopt);
    return;
  }
  auto kit = VXSFacebookKit::shared();
  switch (kit->errorCategory(*error)) {
    case platform::facebook::ErrorCategory::AuthenticationReopenSession:
      // Once: a session that keeps asking to be reopened would otherwise loop for ever.
      if (!reloginUsed_) {
        // Set before the retry, because loginToFacebook() can call onResult() again before it
        // returns. The handler has not been used yet, so the retry answers the same caller.
        reloginUsed_ = true;
        loginToFacebook();
      } else {
        complete(VXSLoginStatusFailed, std::nullopt, error);
      }
      return;
    case platform::facebook::ErrorCategory::Permissions:
      warnUserAboutNoAccess();
      // The kit's error is replaced by the library's own code, which callers compare by domain and
      // code.
      complete(VXSLoginStatusFailed, std::nullopt,
               platform::Error(VXSErrorDomain, VXSErrorNoAccess));
      return;
    case platform::facebook::ErrorCategory::UserCancelled:
      complete(VXSLoginStatusCancelled, std::nullopt, error);
      return;
    default:
      // The kit decides whether the user should read about this error; the login fails either way.
      if (kit->shouldNotifyUser(*error))
        VXSFacebookSession::presentError(*error);
      complete(VXSLoginStatusFailed, account_, std::nullopt);
      return;
  }
}

// Not destroyed, so the callbacks that capture this stay valid for as long as the kit may call
// them.
VXSFacebookSession& VXSFacebookSession::sharedSession() {
  static auto* session = new VXSFacebookSession();
  return *session;
}

// There is one such block; setting another replaces it. Unlike the waiting logins it stays for
// later changes.
void VXSFacebookSession::setAccessTokenChangedBlock(AccessTokenChanged block) {
  std::lock_guard lock(mutex_);
  accessTokenChanged_ = std::move(block);
}

// The block is used once: the next session change takes it, whichever login caused that change.
void VXSFacebookSession::addInternalSessionChangedBlock(SessionChanged block) {
  std::lock_guard lock(mutex_);
  waiting_.push_back(std::move(block));
}

size_t VXSFacebookSession::waitingLogins() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

void VXSFacebookSession::openNewSessionWithReadPermissions(
    const std::vector<std::string>& permissions) {
  VXSFacebookKit::shared()->openNewSession(
      permissions, false, platform::facebook::DefaultAudience::None,
      [this](bool open, const std::string& token, const std::optional<platform::Error>& error) {
        onSessionChanged(open, token, error);
      });
}

void VXSFacebookSession::openNewSessionWithPublishPermissions(
    const std::vector<std::string>& permissions,
    int audience) {
  VXSFacebookKit::shared()->openNewSession(
      permissions, true, static_cast<platform::facebook::DefaultAudience>(audience),
      [this](bool open, const std::string& token, const std::optional<platform::Error>& error) {
        onSessionChanged(open, token, error);
      });
}

void VXSFacebookSession::reopenSession() {
  VXSFacebookKit::shared()->reopenActiveSession(
      [this](bool open, const std::string& token, const std::optional<platform::Error>& error) {
        onSessionChanged(open, token, error);
      });
}

// Passes a change to the main queue in two steps, the waiting logins first and the token listener
// after them. Token and error are captured as copies because the references end with this call.
void VXSFacebookSession::onSessionChanged(bool open,
                                          const std::string& token,
                                          const std::optional<platform::Error>& error) {
  auto main = platform::DispatchQueue::main();
  main->async([this, open, token, error] {
    std::vector<SessionChanged> waiting;
    {
      std::lock_guard lock(mutex_);
      // Taking the whole list under the lock empties it, so each block runs once. The blocks run
      // after the lock is released: a login that retries adds a new block from inside its old one,
      // which would otherwise deadlock. That new block waits for the next change.
      waiting.swap(waiting_);
    }
    for (auto& block : waiting)
      block(open, token, error);
  });
  main->async([this, token] {
    AccessTokenChanged changed;
    {
      std::lock_guard lock(mutex_);
      // Copied so that the listener runs without the lock and may set another block.
      changed = accessTokenChanged_;
    }
    // An empty token is told as no token, so the listener need not test for an empty string.
    if (changed)
      changed(token.empty() ? std::nullopt : std::optional<std::string>(token));
  });
}

void VXSFacebookSession::close() {
  // From another thread this returns before the session is closed; the queued call then passes
  // this test and does the work.
  if (!platform::isMainThread()) {
    platform::DispatchQueue::main()->async([this] { close(); });
    return;
  }
  VXSFacebookKit::shared()->closeAndClearActiveSession();
  auto settings = VXSettings::settings();
  // Both flags go, since the read and write logins share the one active session that has just been
  // cleared.
  settings->set(settings::facebookReadPermissionGranted, false);
  settings->set(settings::facebookWritePermissionGranted, false);
}

void VXSFacebookSession::presentError(const platform::Error& error) {
  // The kit's own words are English; the social table has them in the user's language.
  std::string message = vxsSocialLocalized(VXSFacebookKit::shared()->userMessage(error));
  platform::DispatchQueue::main()->async(
      [message] { platform::ui::AlertView::create("", message, {}, vxsLocalized("OK"))->show(); });
}

void VXSFacebook::reportInstallWithFacebookAppId(const std::string& appID) {
  // Reports one install per process; later calls do nothing, even with another app id.
  static std::once_flag once;
  std::call_once(once, [&] { VXSFacebookKit::shared()->publishInstall(appID); });
}
