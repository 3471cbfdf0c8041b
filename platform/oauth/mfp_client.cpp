/*
 * Runs an authorization that goes out as a page and comes back as a URL the app is opened with.
 * authorizeWithScope() creates a random state and a PKCE verifier, stores them with the callbacks
 * in Impl, and shows the page through the presenter or the browser. handleOpenURL() recognizes the
 * answer by its redirect address, checks it against the stored state and ends the authorization
 * with success or through Impl::fail(). Callbacks and delegate calls are queued on the main queue
 * after the mutex is released, so they may call back into the client.
 */
#include "platform/oauth/mfp_client.h"

#include <mutex>

#include "platform/foundation/application.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/user_defaults.h"
#include "platform/oauth/oauth2.h"
#include "platform/oauth/oauth_redirect.h"

namespace platform::oauth {

// The fields above the mutex are set in create() and read without it; those below it are guarded.
// A state that holds a value means an authorization is running.
struct MFPClient::Impl : std::enable_shared_from_this<MFPClient::Impl> {
  std::weak_ptr<MFPClient> owner;
  std::string clientId;
  std::string responseType;
  std::weak_ptr<MFPClientDelegate> delegate;
  std::string schemeSuffix;

  std::mutex mutex;
  std::optional<URL> authorizationURL;
  std::function<void(const URL&)> presenter;
  std::optional<std::string> state;  // of the running authorization
  std::string verifier;              // and its PKCE verifier
  std::function<void(const Value&)> success;
  std::function<void(const Error&)> failure;

  URL redirect() const { return *URL::parse("mfp" + clientId + schemeSuffix + "://authorize"); }

  // Runs on the main queue with the delegate and the owner, when both still live.
  void toDelegate(std::function<void(MFPClient&, MFPClientDelegate&)> call) {
    // Only weak references wait in the queue: a call whose client or delegate is gone by then is
    // dropped. Once locked, both stay alive until the call returns.
    std::weak_ptr<Impl> weak = weak_from_this();
    DispatchQueue::main()->async([weak, call = std::move(call)] {
      auto self = weak.lock();
      if (!self)
        return;
      auto client = self->owner.lock();
      auto d = self->delegate.lock();
      if (client && d)
        call(*client, *d);
    });
  }

  // Ends the running authorization; the delegate hears of it unless told otherwise.
  void fail(Error error, bool tellDelegate = true) {
    // Both callbacks are removed together under the lock, so a later answer cannot run the other
    // one; with the state gone, handleOpenURL() treats it as unasked for.
    std::function<void(const Error&)> f;
    {
      std::lock_guard lock(mutex);
      state.reset();
      verifier.clear();
      f = std::exchange(failure, nullptr);
      success = nullptr;
    }
    if (f)
      DispatchQueue::main()->async([f, error] { f(error); });
    if (tellDelegate)
      toDelegate([error](MFPClient& c, MFPClientDelegate& d) { d.MFPFailedToAuthorize(c, error); });
  }
};

std::shared_ptr<MFPClient> MFPClient::create(std::string clientId,
                                             std::string responseType,
                                             std::weak_ptr<MFPClientDelegate> delegate,
                                             std::string urlSchemeSuffix) {
  auto client = std::make_shared<MFPClient>();
  auto& impl = *client->impl_;
  // Set here because the constructor has no shared pointer to itself yet. Without an owner
  // toDelegate() delivers nothing; it is weak because the client already owns Impl.
  impl.owner = client;
  impl.clientId = std::move(clientId);
  impl.responseType = std::move(responseType);
  impl.delegate = std::move(delegate);
  impl.schemeSuffix = std::move(urlSchemeSuffix);
  return client;
}

MFPClient::MFPClient() : impl_(std::make_shared<Impl>()) {}
MFPClient::~MFPClient() = default;

URL MFPClient::redirectURL() const {
  return impl_->redirect();
}

// The address set in code wins, then the setting, then the default. A setting counts only with
// https or a loopback host; plain http to another host falls through to the default.
URL MFPClient::authorizationURL() const {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->authorizationURL)
      return *impl_->authorizationURL;
  }
  if (auto text = UserDefaults::standardUserDefaults()->stringForKey(kAuthorizationURLSettingKey))
    if (auto url = URL::parse(*text); url && (url->scheme() == "https" || url->hasLoopbackHost()))
      return *url;
  return *URL::parse(kDefaultAuthorizationURL);
}

void MFPClient::setAuthorizationURL(URL url) {
  std::lock_guard lock(impl_->mutex);
  impl_->authorizationURL = std::move(url);
}

void MFPClient::setPagePresenter(std::function<void(const URL& page)> presenter) {
  std::lock_guard lock(impl_->mutex);
  impl_->presenter = std::move(presenter);
}

void MFPClient::authorizeWithScope(const std::string& scope,
                                   std::function<void(const Value&)> success,
                                   std::function<void(const Error&)> failure) {
  std::string state = randomState();
  std::string verifier = pkceCodeVerifier();
  // Only the hash of the verifier travels with the page; the verifier itself stays in Impl until
  // the answer comes.
  URL page =
      authorizationURL().appendingQueryItems({{"client_id", impl_->clientId},
                                              {"response_type", impl_->responseType},
                                              {"scope", scope},
                                              {"redirect_uri", redirectURL().absoluteString()},
                                              {"state", state},
                                              {"code_challenge", pkceS256Challenge(verifier)},
                                              {"code_challenge_method", kPKCEMethod}});
  std::function<void(const URL&)> presenter;
  {
    // Stored before the page is shown, since the answer may arrive on another thread right after.
    // A second call replaces the state, so an answer to the earlier page no longer matches.
    std::lock_guard lock(impl_->mutex);
    impl_->state = state;
    impl_->verifier = verifier;
    impl_->success = std::move(success);
    impl_->failure = std::move(failure);
    presenter = impl_->presenter;
  }
  // A presenter takes the place of the browser, so MFPDidOpenApplication is not called on this
  // path.
  if (presenter) {
    DispatchQueue::main()->async([presenter, page] { presenter(page); });
    return;
  }
  auto app = Application::sharedApplication();
  if (!app || !app->openURL(page.absoluteString())) {
    impl_->fail(Error(kErrorDomain, kErrorNoBrowser,
                      "No browser can show the MyFitnessPal authorization."));
    return;
  }
  impl_->toDelegate([](MFPClient& c, MFPClientDelegate& d) { d.MFPDidOpenApplication(c); });
}

bool MFPClient::handleOpenURL(const URL& url) {
  if (!isRedirectTo(url, redirectURL()))
    return false;
  std::optional<std::string> state;
  std::string verifier;
  {
    // Copied under one lock, so state and verifier belong to the same authorization even if
    // another one starts meanwhile.
    std::lock_guard lock(impl_->mutex);
    state = impl_->state;
    verifier = impl_->verifier;
  }
  if (!state) {
    // No authorization runs: an answer now was not asked for.
    impl_->toDelegate([](MFPClient& c, MFPClientDelegate& d) {
      d.MFPFailedToAuthorize(c, Error(kErrorDomain, kErrorStateMismatch,
                                      "The authorization answer belongs to another login."));
    });
    return true;
  }
  auto answer = authorizationResponse(url, *state, "code");
  if (!answer) {
    // A withdrawn access still runs the failure callback, but the delegate hears MFPAccessRevoked
    // in place of MFPFailedToAuthorize.
    if (answer.error().code == kErrorAccessDenied &&
        answer.error().userInfo[kOAuthErrorKey].asString() == "access_revoked") {
      impl_->fail(answer.error(), false);
      impl_->toDelegate([](MFPClient& c, MFPClientDelegate& d) { d.MFPAccessRevoked(c); });
      return true;
    }
    impl_->fail(answer.error());
    return true;
  }
  // The order matters: the verifier is set after the loop and replaces one the page sent. An
  // answer with code=a, state=x and code_verifier=z gives code=a and our own verifier.
  Value parameters = Value(Dictionary());
  for (const auto& [name, value] : *answer)
    if (name != "state")
      parameters.set(name, value);
  parameters.set(kCodeVerifierKey, verifier);  // ours, whatever the page sent
  std::function<void(const Value&)> s;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->state.reset();
    impl_->verifier.clear();
    s = std::exchange(impl_->success, nullptr);
    impl_->failure = nullptr;
  }
  if (s)
    DispatchQueue::main()->async([s, parameters] { s(parameters); });
  impl_->toDelegate(
      [parameters](MFPClient& c, MFPClientDelegate& d) { d.MFPDidAuthorize(c, parameters); });
  return true;
}

}  // namespace platform::oauth
