#include "app/core/vx_partner_login.h"

#include <memory>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/oauth/browser_login.h"
#include "platform/oauth/oauth2.h"
#include "src/sharing/vx_social_login.h"
#include "src/user/oauth/vx_oauth_login_view_controller.h"
#include "src/user/oauth/vx_rudovo_helper.h"
#include "src/user/partners/vx_my_fitness_pal_handler.h"
#include "src/user/vx_user_module.h"

namespace {

using End = VXPartnerLoginEnd;

// Reports once, then forgets what waited for it.
struct PartnerLoginOutcome {
  std::function<void(End, const std::string&)> report;
  std::vector<platform::ObserverToken> observers;
  std::shared_ptr<VXSocialLogin> socialLogin;
  std::unique_ptr<platform::oauth::BrowserLogin> browserWait;
  bool reported = false;
  void finish(End end, const std::string& line) {
    if (reported)
      return;
    reported = true;
    observers.clear();
    socialLogin.reset();
    browserWait.reset();
    if (report)
      report(end, line);
  }
};

// The observers keep an outcome alive until it is reported.
std::vector<std::shared_ptr<PartnerLoginOutcome>>& runningPartnerLogins() {
  static auto* running = new std::vector<std::shared_ptr<PartnerLoginOutcome>>();
  std::erase_if(*running, [](const auto& o) { return o->reported; });
  return *running;
}

// The carrier's OAuth authorization in the browser, through the OAuth client the carrier login
// screen uses; the account (its tokens) stays in the secret store.
void startCarrierLogin(const std::shared_ptr<PartnerLoginOutcome>& outcome) {
  auto configuration = VXRudovoHelper::rudovoOAuthConfig();
  auto account = configuration ? VXOAuthAccountTypeConfiguration(*configuration) : std::nullopt;
  if (!account) {
    outcome->finish(End::kCannotStart,
                    "docomo: the carrier login is not configured (KESTRAVON_RUDOVO_…)");
    return;
  }
  if (!VXOAuthRedirectReachesTheApp(account->redirectURL)) {
    outcome->finish(End::kCannotStart, "docomo: the callback " +
                                           account->redirectURL.absoluteString() +
                                           " does not come back to the app from a browser");
    return;
  }
  const std::string type = configuration->customServiceIdentifier;
  auto store = platform::oauth::AccountStore::sharedStore();
  store->setConfiguration(*account, type);
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<PartnerLoginOutcome> weak = outcome;
  outcome->observers.push_back(
      center.addObserver(platform::oauth::kAccountStoreAccountsDidChangeNotification, store.get(),
                         [weak, store, type](const platform::Notification&) {
                           auto o = weak.lock();
                           if (o && !store->accountsWithAccountType(type).empty())
                             o->finish(End::kLoggedIn, "docomo: logged in");
                         }));
  outcome->observers.push_back(center.addObserver(
      platform::oauth::kAccountStoreDidFailToRequestAccessNotification, store.get(),
      [weak](const platform::Notification& n) {
        auto error = platform::oauth::errorFromNotification(n);
        if (auto o = weak.lock())
          o->finish(End::kFailed,
                    "docomo: the login failed" +
                        (error ? ": " + error->localizedDescription() : std::string()));
      }));
  runningPartnerLogins().push_back(outcome);
  // As every login in the browser: it ends at the time limit, or when the user comes back to
  // the app without finishing it (a page no browser took is shown to open by hand meanwhile).
  store->requestAccessToAccountWithType(
      type,
      [weak, store, type, service = configuration->localizedTitle](const platform::URL& page) {
        if (auto o = weak.lock(); o && !o->reported)
          o->browserWait = VXOAuthOpenInBrowser(store, type, service, page);
      });
}

// The Facebook login the "Sign in with Facebook" button runs: the social library's, with the
// app's options (its Facebook app, permissions and URL scheme).
void startFacebookLogin(const std::shared_ptr<PartnerLoginOutcome>& outcome) {
  auto provider = VXSocialLoginProvider::sharedProvider();
  auto login =
      provider ? provider->loginToSocialCommunityWithType(VXSCommunityTypeFacebook) : nullptr;
  if (!login) {
    outcome->finish(End::kCannotStart, "Facebook: the login is not available");
    return;
  }
  outcome->socialLogin = login;  // kept until it answered
  runningPartnerLogins().push_back(outcome);
  std::weak_ptr<PartnerLoginOutcome> weak = outcome;
  login->loginWithCompletionHandler([weak](int status, const std::optional<VXSAccount>&,
                                           const std::optional<platform::Error>& error) {
    // The social library may answer on any thread.
    platform::RunLoop::main().post([weak, status, error] {
      auto o = weak.lock();
      if (!o)
        return;
      if (status == VXSLoginStatusGranted)
        o->finish(End::kLoggedIn, "Facebook: logged in");
      else
        o->finish(End::kFailed, "Facebook: the login failed" +
                                    (error ? ": " + error->localizedDescription() : std::string()));
    });
  });
}

// MyFitnessPal links the user's Kestravon account: without a logged-in user nothing is asked.
void startMyFitnessPalConnection(const std::shared_ptr<PartnerLoginOutcome>& outcome) {
  auto users = VXUserModule::sharedModule();
  if (!users || !users->isCurrentUserLoggedIn()) {
    outcome->finish(End::kCannotStart,
                    "MyFitnessPal: log in to Kestravon first; the connection belongs to your "
                    "account");
    return;
  }
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<PartnerLoginOutcome> weak = outcome;
  outcome->observers.push_back(center.addObserver(
      kNotifyMyFitnesPalConnectSuccess, nullptr, [weak](const platform::Notification&) {
        if (auto o = weak.lock())
          o->finish(End::kLoggedIn, "MyFitnessPal: connected");
      }));
  outcome->observers.push_back(center.addObserver(
      kNotifyMyFitnesPalConnectFailed, nullptr, [weak](const platform::Notification&) {
        if (auto o = weak.lock())
          o->finish(End::kFailed, "MyFitnessPal: the connection failed");
      }));
  runningPartnerLogins().push_back(outcome);
  center.post(kNotifyConnectToMyFitnessPal);
}

}  // namespace

bool VXIsPartnerLoginName(std::string_view name) {
  return name == "facebook" || name == "myfitnesspal" || name == "docomo";
}

void VXStartPartnerLogin(const std::string& name,
                         std::function<void(VXPartnerLoginEnd, const std::string&)> report) {
  auto outcome = std::make_shared<PartnerLoginOutcome>();
  outcome->report = std::move(report);
  if (name == "facebook")
    startFacebookLogin(outcome);
  else if (name == "myfitnesspal")
    startMyFitnessPalConnection(outcome);
  else if (name == "docomo")
    startCarrierLogin(outcome);
  else
    outcome->finish(End::kCannotStart, "unknown partner login " + name);
}
