/*
 * Adapts the Facebook client kit to the app's own interface and holds the instance that callers
 * share. The adapter keeps no state: a call that needs the active session asks the kit for it
 * anew, so a session replaced elsewhere is picked up at once. Session answers are reduced to one
 * callback shape of open flag, token and error, with an empty token when there is no session. The
 * shared instance sits in a slot guarded by a mutex, is made on first request and can be replaced
 * at run time.
 */
#include "src/sharing/social/vxs_facebook_kit.h"

#include <mutex>

#include "platform/foundation/url.h"

namespace {

namespace fb = platform::facebook;

// The kit of platform/facebook.
class VXSPlatformFacebookKit : public VXSFacebookKit {
 public:
  std::optional<ActiveSession> activeSession() override {
    auto session = fb::Session::activeSession();
    // No session at all is told apart from a closed one: the login opens a new session for the
    // first, but may reopen the second.
    if (!session)
      return std::nullopt;
    ActiveSession out;
    out.open = session->isOpen();
    out.permissions = session->permissions();
    // A closed session still knows the token it would reopen with.
    if (auto token = session->accessTokenData())
      out.accessToken = token->accessToken;
    else if (auto cached = fb::TokenCache::defaultCache().fetchTokenInformation(session->appID()))
      out.accessToken = cached->accessToken;
    return out;
  }

  // The open flag comes from the state that the kit reports with the change, not from asking the
  // session again, so it describes the change being delivered.
  static fb::SessionStateHandler stateHandler(SessionChanged changed) {
    return [changed = std::move(changed)](const std::shared_ptr<fb::Session>& session,
                                          fb::SessionState state,
                                          const std::optional<platform::Error>& error) {
      changed(fb::isOpenState(state), session ? session->accessToken() : std::string(), error);
    };
  }

  // The audience reaches the kit for publish permissions alone; a read request drops it.
  void openNewSession(const std::vector<std::string>& permissions,
                      bool publish,
                      fb::DefaultAudience audience,
                      SessionChanged changed) override {
    if (publish)
      fb::Session::openActiveSessionWithPublishPermissions(permissions, audience, true,
                                                           stateHandler(std::move(changed)));
    else
      fb::Session::openActiveSessionWithReadPermissions(permissions, true,
                                                        stateHandler(std::move(changed)));
  }

  void reopenActiveSession(SessionChanged changed) override {
    auto session = fb::Session::activeSession();
    // Nothing is opened and changed is not called without a session or with one already open. The
    // login comes here after it has seen a closed session.
    if (!session || session->isOpen())
      return;
    session->openWithBehavior(fb::LoginBehavior::UseSystemAccountIfPresent,
                              stateHandler(std::move(changed)));
  }

  void requestNewPermissions(const std::vector<std::string>& permissions,
                             bool publish,
                             fb::DefaultAudience audience,
                             SessionChanged done) override {
    auto session = fb::Session::activeSession();
    // Without a session, done runs before this method returns, so the caller must be ready for its
    // answer at that point.
    if (!session) {
      done(false, {},
           platform::Error(fb::kErrorDomain, fb::kErrorSessionClosed,
                           "There is no Facebook session."));
      return;
    }
    // This callback brings no session state, so the open flag is read from the session when the
    // answer arrives.
    auto handler = [done = std::move(done)](const std::shared_ptr<fb::Session>& s,
                                            const std::optional<platform::Error>& error) {
      done(s && s->isOpen(), s ? s->accessToken() : std::string(), error);
    };
    if (publish)
      session->requestNewPublishPermissions(permissions, audience, std::move(handler));
    else
      session->requestNewReadPermissions(permissions, std::move(handler));
  }

  bool handleOpenURL(const std::string& url) override {
    auto session = fb::Session::activeSession();
    auto parsed = platform::URL::parse(url);
    // The URL counts as unhandled when there is no active session or when it does not parse.
    return session && parsed && session->handleOpenURL(*parsed);
  }

  void closeAndClearActiveSession() override {
    if (auto session = fb::Session::activeSession())
      session->closeAndClearTokenInformation();
    // Runs even when there was no session to close. Afterwards activeSession() gives nothing, and
    // the next login opens a new session.
    fb::Session::setActiveSession(nullptr);
  }

  bool areAllPermissionsReadPermissions(const std::vector<std::string>& permissions) override {
    return fb::areAllPermissionsReadPermissions(permissions);
  }
  fb::ErrorCategory errorCategory(const platform::Error& error) override {
    return fb::ErrorUtility::errorCategoryForError(error);
  }
  bool shouldNotifyUser(const platform::Error& error) override {
    return fb::ErrorUtility::shouldNotifyUserForError(error);
  }
  std::string userMessage(const platform::Error& error) override {
    return fb::ErrorUtility::userMessageForError(error);
  }

  void startGraphRequest(const std::string& graphPath,
                         const platform::Value& parameters,
                         const std::string& method,
                         GraphHandler handler) override {
    fb::RequestConnection::startWithGraphPath(
        graphPath, parameters, method,
        [handler = std::move(handler)](
            const std::shared_ptr<fb::RequestConnection>&, const platform::Value& result,
            const std::optional<platform::Error>& error) { handler(result, error); });
  }

  void configure(const std::string& appID, const std::string& suffix) override {
    fb::Settings::setDefaultAppID(appID);
    fb::Settings::setDefaultUrlSchemeSuffix(suffix);
  }
  void setPlatformCompatibilityEnabled(bool enabled) override {
    fb::Settings::setPlatformCompatibilityEnabled(enabled);
  }
  void publishInstall(const std::string& appID) override { fb::Settings::publishInstall(appID); }
  bool likeDialogIsAvailable() override { return fb::LikeControl::dialogIsAvailable(); }
};

struct KitSlot {
  std::mutex mutex;
  std::shared_ptr<VXSFacebookKit> kit;
};
// The slot is allocated once and not destroyed, so code that runs during static destruction can
// still reach the mutex and the kit.
KitSlot& kitSlot() {
  static auto* slot = new KitSlot();
  return *slot;
}

}  // namespace

// The caller gets its own shared pointer, so a kit replaced by setShared() in the middle of a call
// lives until that call lets go of it.
std::shared_ptr<VXSFacebookKit> VXSFacebookKit::shared() {
  std::lock_guard lock(kitSlot().mutex);
  if (!kitSlot().kit)
    kitSlot().kit = std::make_shared<VXSPlatformFacebookKit>();
  return kitSlot().kit;
}

void VXSFacebookKit::setShared(std::shared_ptr<VXSFacebookKit> kit) {
  std::lock_guard lock(kitSlot().mutex);
  kitSlot().kit = std::move(kit);
}
