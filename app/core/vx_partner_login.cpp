#include "app/core/vx_partner_login.h"

#include <memory>
#include <vector>

#include "platform/facebook/facebook.h"
#include "platform/foundation/application.h"
#include "platform/foundation/notification_center.h"
#include "platform/oauth/oauth2.h"
#include "src/user/oauth/vx_oauth_login_view_controller.h"
#include "src/user/oauth/vx_rudovo_helper.h"
#include "src/user/partners/vx_my_fitness_pal_handler.h"

namespace {

// The read permissions of the app's Facebook login.
const std::vector<std::string> kFacebookLoginPermissions{"email", "user_birthday"};

// Reports once, then forgets the observers that waited for it.
struct PartnerLoginOutcome {
  std::function<void(const std::string&)> report;
  std::vector<platform::ObserverToken> observers;
  bool reported = false;
  void finish(const std::string& line) {
    if (reported)
      return;
    reported = true;
    observers.clear();
    if (report)
      report(line);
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
    outcome->finish("docomo: the carrier login is not configured (KESTRAVON_RUDOVO_…)");
    return;
  }
  if (!VXOAuthRedirectReachesTheApp(account->redirectURL)) {
    outcome->finish("docomo: the callback " + account->redirectURL.absoluteString() +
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
                             o->finish("docomo: logged in");
                         }));
  outcome->observers.push_back(center.addObserver(
      platform::oauth::kAccountStoreDidFailToRequestAccessNotification, store.get(),
      [weak](const platform::Notification& n) {
        auto error = platform::oauth::errorFromNotification(n);
        if (auto o = weak.lock())
          o->finish("docomo: the login failed" +
                    (error ? ": " + error->localizedDescription() : std::string()));
      }));
  runningPartnerLogins().push_back(outcome);
  store->requestAccessToAccountWithType(type, [weak](const platform::URL& page) {
    auto app = platform::Application::sharedApplication();
    if (!app || !app->openURL(page.absoluteString()))
      if (auto o = weak.lock())
        o->finish("docomo: no browser takes the login page");
  });
}

}  // namespace

bool VXIsPartnerLoginName(std::string_view name) {
  return name == "facebook" || name == "myfitnesspal" || name == "docomo";
}

void VXStartPartnerLogin(const std::string& name, std::function<void(const std::string&)> report) {
  auto outcome = std::make_shared<PartnerLoginOutcome>();
  outcome->report = std::move(report);
  if (name == "facebook") {
    platform::facebook::Session::openActiveSessionWithReadPermissions(
        kFacebookLoginPermissions, true,
        [outcome](const std::shared_ptr<platform::facebook::Session>&,
                  platform::facebook::SessionState state, const std::optional<platform::Error>& e) {
          if (platform::facebook::isOpenState(state))
            outcome->finish("Facebook: logged in");
          else if (state == platform::facebook::SessionState::ClosedLoginFailed)
            outcome->finish("Facebook: the login failed" +
                            (e ? ": " + e->localizedDescription() : std::string()));
        });
    return;
  }
  if (name == "myfitnesspal") {
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<PartnerLoginOutcome> weak = outcome;
    outcome->observers.push_back(center.addObserver(kNotifyMyFitnesPalConnectSuccess, nullptr,
                                                    [weak](const platform::Notification&) {
                                                      if (auto o = weak.lock())
                                                        o->finish("MyFitnessPal: connected");
                                                    }));
    outcome->observers.push_back(center.addObserver(
        kNotifyMyFitnesPalConnectFailed, nullptr, [weak](const platform::Notification&) {
          if (auto o = weak.lock())
            o->finish("MyFitnessPal: the connection failed");
        }));
    runningPartnerLogins().push_back(outcome);
    center.post(kNotifyConnectToMyFitnessPal);
    return;
  }
  if (name == "docomo") {
    startCarrierLogin(outcome);
    return;
  }
  outcome->finish("unknown partner login " + name);
}
