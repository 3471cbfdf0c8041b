// The active session and its login through the Facebook login page in the
// browser (authorization code with PKCE, as native apps log in); the answer
// comes back as a URL the app is opened with, and the code is exchanged for the
// token at the Graph API.
#include <algorithm>
#include <mutex>

#include "platform/facebook/facebook.h"
#include "platform/facebook/facebook_internal.h"
#include "platform/foundation/application.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/json.h"
#include "platform/foundation/url_connection.h"
#include "platform/oauth/browser_login.h"
#include "platform/oauth/oauth2.h"
#include "platform/oauth/oauth_redirect.h"
#include "platform/oauth/oauth_token.h"

namespace platform::facebook {

namespace {

// Never deleted, so threads still running at process exit can lock it.
std::mutex& activeMutex() {
  static auto* m = new std::mutex();
  return *m;
}
// Read and written only under activeMutex.
std::shared_ptr<Session>& activeSlot() {
  static auto* s = new std::shared_ptr<Session>();
  return *s;
}

// Order and duplicates do not matter, and an empty wanted list is covered by any grant. {"email",
// "user_likes"} covers {"email"}, but not the other way round.
bool covers(const std::vector<std::string>& granted, const std::vector<std::string>& wanted) {
  return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& p) {
    return std::find(granted.begin(), granted.end(), p) != granted.end();
  });
}

// None would also read "everyone" here, but openLoginPage leaves the parameter out in that case.
const char* audienceName(DefaultAudience audience) {
  switch (audience) {
    case DefaultAudience::OnlyMe:
      return "only_me";
    case DefaultAudience::Friends:
      return "friends";
    default:
      return "everyone";
  }
}

// Empty pieces are dropped: "a,,b" gives a and b, and an empty text gives an empty list.
std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  // With "a," the last round starts at the text's end, adds nothing and moves start past the size,
  // which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos)
      end = text.size();
    if (end > start)
      out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

// Carries a login from start to end: openLoginPage records a state, handleOpenURL takes it,
// exchangeCode fetches the token, and finishLogin or fail reports through change. The mutex is not
// recursive and these methods lock it themselves, so none of them may be called while it is held.
// The owner is weak because the session owns this object, and a strong pointer back would keep
// both alive forever.
struct Session::Impl {
  std::weak_ptr<Session> owner;
  mutable std::mutex mutex;
  std::string appID;
  std::string suffix;
  SessionState state = SessionState::Created;
  std::vector<std::string> permissions;
  // Set from the cache or by a finished login and dropped by close.
  std::optional<AccessTokenData> token;
  SessionStateHandler stateHandler;
  // A login page that is out: its state and PKCE verifier, the permissions asked
  // for, and the permission request waiting for it (none for an open).
  std::optional<std::string> loginState;
  std::string loginVerifier;
  // Also stands in for the granted permissions when the answer does not name them.
  std::vector<std::string> asked;
  DefaultAudience audience = DefaultAudience::None;
  // Taken out by the next change of state, whatever caused it, so it is called at most once.
  SessionRequestPermissionHandler permissionHandler;
  // The login page's wait in the browser: it ends the login after the time limit, or when the
  // user comes back to the app without finishing.
  std::unique_ptr<oauth::BrowserLogin> browserLogin;

  URL redirect() const { return *URL::parse("fb" + appID + suffix + "://authorize"); }

  // Moves to a state and tells the handlers on the main queue.
  void change(SessionState to, std::optional<Error> error) {
    SessionStateHandler handler;
    SessionRequestPermissionHandler permission;
    {
      std::lock_guard lock(mutex);
      state = to;
      handler = stateHandler;
      // Taken under the same lock that sets the state, so two changes at once cannot both call it.
      permission = std::exchange(permissionHandler, nullptr);
    }
    // A queued notice does not keep the session alive; if the session is gone by then, the
    // handlers are not called.
    std::weak_ptr<Session> weak = owner;
    DispatchQueue::main()->async([weak, to, error, handler, permission] {
      auto session = weak.lock();
      if (!session)
        return;
      // The permission handler hears first, then the state handler, and both get the same error.
      if (permission)
        permission(session, error);
      if (handler)
        handler(session, to, error);
    });
  }

  // Each login gets a fresh state and verifier. Only the challenge derived from the verifier goes
  // to the browser; the verifier itself is kept for exchangeCode. A second call replaces the
  // recorded values, so only the newest login can still be answered.
  void openLoginPage(const std::vector<std::string>& wanted, bool rerequest) {
    std::string stateText = oauth::randomState();
    std::string verifier = oauth::pkceCodeVerifier();
    std::string scope;
    for (const auto& p : wanted)
      scope += (scope.empty() ? "" : ",") + p;
    std::vector<URLQueryItem> items{{"client_id", appID},
                                    {"redirect_uri", redirect().absoluteString()},
                                    {"response_type", "code,granted_scopes"},
                                    {"scope", scope},
                                    {"state", stateText},
                                    {"code_challenge", oauth::pkceS256Challenge(verifier)},
                                    {"code_challenge_method", oauth::kPKCEMethod}};
    if (audience != DefaultAudience::None)
      items.push_back({"default_audience", audienceName(audience)});
    // Asks the page to offer permissions again that the user may have declined before.
    if (rerequest)
      items.push_back({"auth_type", "rerequest"});
    URL page = Settings::dialogBaseURL().appendingPathComponent("dialog").appendingPathComponent("oauth").appendingQueryItems(items);
    {
      // Recorded before the browser opens, so that even a very quick answer finds the state it
      // must match.
      std::lock_guard lock(mutex);
      loginState = stateText;
      loginVerifier = verifier;
      asked = wanted;
    }
    std::weak_ptr<Session> weak = owner;
    // The callback carries the state of its own login, which lets endUnanswered tell it from a
    // later one.
    auto wait = oauth::BrowserLogin::start(page, [weak, stateText](oauth::BrowserLoginEnd end) {
      if (auto session = weak.lock())
        session->impl_->endUnanswered(stateText, end);
    });
    // Declared outside the locked block so that an earlier wait is destroyed only after the mutex
    // is released.
    std::unique_ptr<oauth::BrowserLogin> replaced;
    {
      std::lock_guard lock(mutex);
      replaced = std::exchange(browserLogin, std::move(wait));
    }
  }

  // The page of the login with that state went unanswered: the login fails, and a late answer
  // to it is refused.
  void endUnanswered(const std::string& stateText, oauth::BrowserLoginEnd end) {
    {
      std::lock_guard lock(mutex);
      // The login was answered, closed or replaced by a newer one in the meantime, so its end no
      // longer matters.
      if (loginState != stateText)
        return;
      // With the state gone, handleOpenURL finds no login out and returns false for a late answer.
      loginState.reset();
      loginVerifier.clear();
    }
    const Error cause = oauth::browserLoginError(end, "Facebook");
    Error failed(
        kErrorDomain, kErrorLoginFailed, cause.localizedDescription(),
        Value::dictionary({{kErrorLoginFailedReasonKey, end == oauth::BrowserLoginEnd::TimedOut
                                                            ? kLoginTimedOutReason
                                                            : kLoginAbandonedReason}}));
    // The browser's own error stays reachable beneath the kit's login error.
    failed.withUnderlying(cause);
    fail(std::move(failed));
  }

  // The login's wait in the browser is over (answered or given up).
  void stopWaiting() {
    // Destroyed at the end of the function, after the lock is released. Having no wait at all is
    // fine.
    std::unique_ptr<oauth::BrowserLogin> wait;
    {
      std::lock_guard lock(mutex);
      wait = std::move(browserLogin);
    }
  }

  // The code for the token at the Graph API, with the verifier of the login page.
  void exchangeCode(const std::string& code,
                    const std::string& verifier,
                    std::optional<std::string> granted) {
    URL address = Settings::graphBaseURL()
                      .appendingPathComponent("oauth")
                      .appendingPathComponent("access_token")
                      .appendingQueryItems({{"client_id", appID},
                                            {"redirect_uri", redirect().absoluteString()},
                                            {"code_verifier", verifier},
                                            {"code", code}});
    URLRequest request(address);
    request.httpMethod = "GET";
    request.requiresSecureTransport = true;  // the token never travels in the clear
    request.httpShouldHandleCookies = false;
    request.setValue("application/json", "Accept");
    std::weak_ptr<Session> weak = owner;
    URLConnection::sendAsynchronousRequest(
        std::move(request), DispatchQueue::main(),
        [weak, granted = std::move(granted)](Result<URLLoadResult> result) {
          auto session = weak.lock();
          if (!session)
            return;
          // When the transfer failed there is no answer to parse, so status 0 and an empty body
          // stand in; the check below looks at the transfer first.
          auto token =
              oauth::parseTokenResponse(result ? result->response.statusCode : 0,
                                        result ? result->bodyString() : "", internal::nowMs());
          if (!result || !token) {
            const Error cause = !result ? result.error() : token.error();
            Error failed(
                kErrorDomain, kErrorLoginFailed,
                "Facebook did not give the login's token: " + cause.localizedDescription(),
                Value::dictionary({{kErrorLoginFailedReasonKey, kLoginNotCompletedReason}}));
            failed.withUnderlying(cause);
            session->impl_->fail(std::move(failed));
            return;
          }
          session->impl_->finishLogin(*token, granted);
        });
  }

  // Stores the new token in the session and the cache, then reports. On an open session this
  // extends what is already there. If "email" is held, "publish_actions" is asked for and only
  // "email" is granted, the session stays open with "email" and the handlers get an error.
  void finishLogin(const oauth::AccessToken& received, const std::optional<std::string>& granted) {
    AccessTokenData token;
    token.accessToken = received.accessToken;
    token.refreshDate = internal::nowMs();
    token.expirationDate = received.expiresAt;
    std::vector<std::string> wanted;
    bool extending;
    std::vector<std::string> permissions;
    {
      std::lock_guard lock(mutex);
      wanted = asked;
      // Read before change sets the new state; openWithBehavior has set CreatedOpening, so a plain
      // open counts as a first login here.
      extending = isOpenState(state);
      permissions = granted ? splitCommas(*granted) : asked;
      // The permissions already held are added to the new ones without duplicates, since the
      // request asked only for the additional ones.
      if (extending)
        for (const auto& p : this->permissions)
          if (std::find(permissions.begin(), permissions.end(), p) == permissions.end())
            permissions.push_back(p);
      this->permissions = permissions;
      // The cached token carries the merged list, so a later open can be covered by it without the
      // login page.
      token.permissions = permissions;
      this->token = token;
    }
    (void)TokenCache::defaultCache().cacheTokenInformation(token, appID);
    // Only an extension fails on a missing permission; a first login that was granted less than it
    // asked for still opens.
    if (extending && !covers(permissions, wanted)) {
      // Shaped like the error of a failed Graph request, with "code" and "body" under the
      // parsed-response key, so the same code can read both.
      Error refused(kErrorDomain, kErrorHTTPError, "A permission was not granted.",
                    Value::dictionary(
                        {{kParsedJSONResponseKey,
                          Value::dictionary(
                              {{"code", 403},
                               {"body", Value::dictionary(
                                            {{"error", Value::dictionary({{"code", 200}})}})}})}}));
      change(SessionState::OpenTokenExtended, std::move(refused));
      return;
    }
    change(extending ? SessionState::OpenTokenExtended : SessionState::Open, std::nullopt);
  }

  // Ends a login without a token. Must be called without the mutex held, as it locks here and
  // again in change.
  void fail(Error error) {
    bool wasOpen;
    {
      std::lock_guard lock(mutex);
      // An open state with a waiting permission handler marks a permission request. It has to be
      // read before change, which takes that handler away.
      wasOpen = isOpenState(state) && permissionHandler;
    }
    // A refused permission request leaves the open session as it was.
    change(wasOpen ? state : SessionState::ClosedLoginFailed, std::move(error));
  }

  // Opens with the cached token when it covers what is wanted; true when it did.
  bool openFromCache(const std::vector<std::string>& wanted) {
    auto cached = TokenCache::defaultCache().fetchTokenInformation(appID);
    // Every wanted permission must be in the cached token; a partial match leads to the login
    // page.
    if (!cached || !covers(cached->permissions, wanted))
      return false;
    {
      std::lock_guard lock(mutex);
      token = cached;
      // The session takes over the cached list, which may hold more than was asked for.
      permissions = cached->permissions;
    }
    change(SessionState::Open, std::nullopt);
    return true;
  }
};

Session::Session(std::vector<std::string> permissions) : impl_(std::make_shared<Impl>()) {
  impl_->appID = Settings::defaultAppID();
  impl_->suffix = Settings::defaultUrlSchemeSuffix();
  impl_->permissions = std::move(permissions);
  // This only notes that a token exists. Its permissions are not compared and it is not loaded
  // until the session is opened.
  if (TokenCache::defaultCache().fetchTokenInformation(impl_->appID))
    impl_->state = SessionState::CreatedTokenLoaded;
}

// Returns a shared pointer of its own, so the session stays valid for the caller even when another
// becomes active.
std::shared_ptr<Session> Session::activeSession() {
  std::lock_guard lock(activeMutex());
  return activeSlot();
}

void Session::setActiveSession(std::shared_ptr<Session> session) {
  std::lock_guard lock(activeMutex());
  activeSlot() = std::move(session);
}

// The constructor cannot do this, because no shared pointer owns the object yet. Methods that
// report through change call it first; without an owner the handlers would not be reached.
void Session::bindOwner() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->owner.expired())
    impl_->owner = std::static_pointer_cast<Session>(shared_from_this());
}

bool Session::openActive(std::vector<std::string> permissions,
                         DefaultAudience audience,
                         bool allowLoginUI,
                         SessionStateHandler handler) {
  auto session = std::make_shared<Session>(permissions);
  session->impl_->audience = audience;
  // Made active before anything is reported, so a handler that asks for the active session gets
  // this one.
  setActiveSession(session);
  auto token = TokenCache::defaultCache().fetchTokenInformation(session->appID());
  // Used for the decision below and for the return value; openWithBehavior looks in the cache
  // again itself.
  bool cached = token && covers(token->permissions, permissions);
  if (!cached && !allowLoginUI) {
    // Nothing to open with and no login wanted: the caller hears of it.
    session->bindOwner();
    session->impl_->stateHandler = std::move(handler);
    // The state alone tells the handler, without an error, because no login was tried.
    session->impl_->change(SessionState::ClosedLoginFailed, std::nullopt);
    return false;
  }
  session->openWithBehavior(LoginBehavior::WithFallbackToWebView, std::move(handler));
  // True when a cached token was found to cover the request; false when a login page was opened,
  // whose outcome the handler hears later.
  return cached;
}

bool Session::openActiveSessionWithReadPermissions(std::vector<std::string> permissions,
                                                   bool allowLoginUI,
                                                   SessionStateHandler handler) {
  return openActive(std::move(permissions), DefaultAudience::None, allowLoginUI,
                    std::move(handler));
}

bool Session::openActiveSessionWithPublishPermissions(std::vector<std::string> permissions,
                                                      DefaultAudience audience,
                                                      bool allowLoginUI,
                                                      SessionStateHandler handler) {
  return openActive(std::move(permissions), audience, allowLoginUI, std::move(handler));
}

// The permissions set at construction, or by the last login, are the ones asked for. The new
// handler replaces the earlier one for all later changes.
void Session::openWithBehavior(LoginBehavior behavior, SessionStateHandler handler) {
  bindOwner();
  std::vector<std::string> wanted;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stateHandler = std::move(handler);
    wanted = impl_->permissions;
    // Leaves the open states, so that a login which follows counts as a first one even if the
    // session was open before.
    impl_->state = SessionState::CreatedOpening;
  }
  // The lock is released by now, as openFromCache takes it again.
  if (impl_->openFromCache(wanted))
    return;
  impl_->openLoginPage(wanted, false);
}

void Session::requestNewReadPermissions(std::vector<std::string> permissions,
                                        SessionRequestPermissionHandler handler) {
  requestPermissions(std::move(permissions), DefaultAudience::None, std::move(handler));
}

void Session::requestNewPublishPermissions(std::vector<std::string> permissions,
                                           DefaultAudience audience,
                                           SessionRequestPermissionHandler handler) {
  requestPermissions(std::move(permissions), audience, std::move(handler));
}

void Session::requestPermissions(std::vector<std::string> permissions,
                                 DefaultAudience audience,
                                 SessionRequestPermissionHandler handler) {
  bindOwner();
  {
    std::lock_guard lock(impl_->mutex);
    impl_->permissionHandler = std::move(handler);
    // A read request passes None and leaves an audience chosen earlier in place.
    if (audience != DefaultAudience::None)
      impl_->audience = audience;
  }
  if (!isOpen()) {
    // Reports through the handler stored just above. The state is passed back as it was, so only
    // the error is new.
    impl_->change(state(), Error(kErrorDomain, kErrorSessionClosed,
                                 "The Facebook session is not open."));
    return;
  }
  // Only the additional permissions are asked for; finishLogin adds those already held.
  impl_->openLoginPage(permissions, true);
}

// True means the URL was used up by this session, even when it carried a refusal; false leaves it
// to other handlers.
bool Session::handleOpenURL(const URL& url) {
  bindOwner();
  // Tested before the state is taken, so a URL meant for something else does not use up a login
  // that is out.
  if (!oauth::isRedirectTo(url, impl_->redirect()))
    return false;
  std::optional<std::string> expected;
  std::string verifier;
  {
    std::lock_guard lock(impl_->mutex);
    // Taking the state and verifier out lets one answer through: the same URL opened twice finds
    // nothing the second time.
    expected = std::exchange(impl_->loginState, std::nullopt);
    verifier = std::exchange(impl_->loginVerifier, std::string());
  }
  if (!expected)
    return false;  // no login of this session is out: a code is redeemed once
  // The answer has come, so the time limit must no longer run. Should the wait still report its
  // end, the state taken above no longer matches.
  impl_->stopWaiting();
  auto answer = oauth::authorizationResponse(url, *expected, "code");
  if (!answer) {
    // "access_denied" is the standard OAuth code for a user who declined; any other error is
    // reported as a login not completed.
    const bool refused =
        answer.error().userInfo[oauth::kOAuthErrorKey].asString() == "access_denied";
    Value info = Value::dictionary(
        {{kErrorLoginFailedReasonKey, refused ? kLoginCancelledReason : kLoginNotCompletedReason}});
    impl_->fail(Error(kErrorDomain, kErrorLoginFailed, answer.error().localizedDescription(),
                      std::move(info)));
    return true;
  }
  std::optional<std::string> granted;
  // When the page does not send this, finishLogin takes the asked permissions as granted.
  if (auto it = answer->find("granted_scopes"); it != answer->end())
    granted = it->second;
  impl_->exchangeCode(answer->at("code"), verifier, granted);
  return true;
}

// Ends a pending login as well: without its state, an answer that arrives afterwards is refused.
// The permissions stay, so the session can be opened again with the same ones.
void Session::close() {
  bindOwner();
  impl_->stopWaiting();
  {
    std::lock_guard lock(impl_->mutex);
    impl_->loginState.reset();
    impl_->token.reset();
  }
  impl_->change(SessionState::Closed, std::nullopt);
}

void Session::closeAndClearTokenInformation() {
  // Cleared before closing, so a handler that reopens the session on hearing of the close does not
  // find the old token in the cache.
  TokenCache::defaultCache().clearToken(impl_->appID);
  close();
}

SessionState Session::state() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state;
}
bool Session::isOpen() const {
  return isOpenState(state());
}
std::vector<std::string> Session::permissions() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->permissions;
}
std::string Session::accessToken() const {
  std::lock_guard lock(impl_->mutex);
  // Empty unless the session is open, even when a token is stored.
  return impl_->token && isOpenState(impl_->state) ? impl_->token->accessToken : std::string();
}
// Unlike accessToken, this does not look at the state.
std::optional<AccessTokenData> Session::accessTokenData() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->token;
}
std::string Session::appID() const {
  // Needs no lock, because the id is set in the constructor and not changed afterwards.
  return impl_->appID;
}

}  // namespace platform::facebook
