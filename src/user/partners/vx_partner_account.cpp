/*
 * Supplies the texts, connection state and connect and disconnect actions of the partner accounts,
 * and reports outcomes to a weakly held delegate. The MyFitnessPal account only posts requests and
 * relays the result notifications. The carrier account does its own work: it presents the web
 * login, keeps the refresh token, waits for the profile, and then sends a login request with both
 * to link the account. Connection state and the carrier's title are computed from the current user
 * on each call, so the user's record must be updated before an outcome is reported.
 */
#include "src/user/partners/vx_partner_account.h"

#include "src/framework/helpers/helper.h"
#include "src/framework/localization/vx_localization.h"
#include "src/network/client/vx_network_engine.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/oauth/vx_network_unavailable_alert.h"
#include "src/user/oauth/vx_rudovo_helper.h"
#include "src/user/partners/vx_my_fitness_pal_handler.h"
#include "src/user/vx_user_module.h"

namespace {

std::string partnerText(const std::string& key, const std::string& comment = {}) {
  auto localization = VXLocalization::sharedLocalization();
  return localization ? localization->localizedStringWithKey(key, comment.empty() ? key : comment)
                      : key;
}

std::shared_ptr<VXDatabaseUser> partnerCurrentUser() {
  auto module = VXUserModule::sharedModule();
  return module ? module->currentUser() : nullptr;
}

bool partnerUserLoggedIn() {
  auto module = VXUserModule::sharedModule();
  return module && module->isCurrentUserLoggedIn();
}

}  // namespace

// Apple Health.

VXPartnerAccountHealthKit::VXPartnerAccountHealthKit() {
  dynamicTitle = false;
  controlStyle = VXPartnerAccountControlStyleSwitch;
  title_ = partnerText("Share your data with Apple Health");
  brandTitle = "Apple Health";
  accountConnectedDetailDescription = partnerText(
      "Upload Activity data like Distance, Duration and Burned Calories from \"Kestravon\" to "
      "Apple Health.");
  accountNotConnectedDetailDescription = accountConnectedDetailDescription;
}

// Starts from the ordinary account and overrides only what differs. Both descriptions get the same
// text, so it shows whatever the connection state.
std::shared_ptr<VXPartnerAccountHealthKit> VXPartnerAccountHealthKit::unavailableOnThisSystem() {
  auto account = std::make_shared<VXPartnerAccountHealthKit>();
  account->title_ = partnerText("Not available on this system");
  account->accountNotConnectedDetailDescription = partnerText(
      "Apple Health exists only on iPhone. On this system Kestravon cannot share your activities "
      "with it.");
  account->accountConnectedDetailDescription = account->accountNotConnectedDetailDescription;
  account->connectionChangesEnabled = false;
  return account;
}

// MyFitnessPal.

std::shared_ptr<VXPartnerAccountMFP> VXPartnerAccountMFP::create() {
  // Registration has to follow make_shared, because it takes a weak pointer to the account itself,
  // which the constructor cannot do. An account made without this step hears no results.
  auto account = std::make_shared<VXPartnerAccountMFP>();
  account->registerNotifications();
  return account;
}

VXPartnerAccountMFP::VXPartnerAccountMFP() {
  title_ = "MyFitnessPal";
  logoImage = platform::graphics::Image::imageNamed("myfitnesspal-logo");
  accountConnectedDetailDescription =
      partnerText("All your activities are published to MyFitnessPal too.");
  accountNotConnectedDetailDescription = partnerText(
      "Link your Kestravon account with your MyFitnessPal profile. All your activities will then "
      "be published to MyFitnessPal too.",
      "Description for connecting to MyFitnessPal account.");
  connectionStateBlock = [] {
    // Login is checked first, so a user record that exists without a login still counts as no
    // user. A login without a record reads as not connected.
    if (!partnerUserLoggedIn())
      return VXPartnerAccountConnectionStateNoUser;
    auto user = partnerCurrentUser();
    return user && user->myFitnessPalConnected() ? VXPartnerAccountConnectionStateConnected
                                                 : VXPartnerAccountConnectionStateNotConnected;
  };
  connectBlock = [] {
    platform::NotificationCenter::defaultCenter().post(kNotifyConnectToMyFitnessPal);
  };
  disconnectBlock = [] {
    platform::NotificationCenter::defaultCenter().post(kNotifyDisconnectFromMyFitnessPal);
  };
}

void VXPartnerAccountMFP::registerNotifications() {
  observers_.clear();
  std::weak_ptr<VXPartnerAccountMFP> weak = sharedAs<VXPartnerAccountMFP>();
  auto& center = platform::NotificationCenter::defaultCenter();
  auto observe = [&](const char* name, void (VXPartnerAccountMFP::*method)()) {
    // weak and method are copied into the observer because it runs after this function has
    // returned; the outer lambda may use references since it is called only here.
    observers_.push_back(center.addObserver(name, nullptr, [weak, method](const auto&) {
      if (auto self = weak.lock())
        ((*self).*method)();
    }));
  };
  observe(kNotifyMyFitnesPalConnectSuccess, &VXPartnerAccountMFP::notifyMyFitnesPalConnectSuccess);
  observe(kNotifyMyFitnesPalConnectFailed, &VXPartnerAccountMFP::notifyMyFitnesPalConnectFailed);
  observe(kNotifyMyFitnesPalDisconnectSuccess,
          &VXPartnerAccountMFP::notifyMyFitnesPalDisconnectSuccess);
  observe(kNotifyMyFitnesPalDisconnectFailed,
          &VXPartnerAccountMFP::notifyMyFitnesPalDisconnectFailed);
}

// The notification does not say who asked, so each living account with registered observers
// reports it to its own delegate, including one that did not start the change.
void VXPartnerAccountMFP::notifyMyFitnesPalConnectSuccess() {
  if (auto d = delegate.lock())
    d->partnerAccountConnectedSuccessful(*this, true);
}
void VXPartnerAccountMFP::notifyMyFitnesPalConnectFailed() {
  if (auto d = delegate.lock())
    d->partnerAccountConnectedSuccessful(*this, false);
}
void VXPartnerAccountMFP::notifyMyFitnesPalDisconnectSuccess() {
  if (auto d = delegate.lock())
    d->partnerAccountDisconnectedSuccessful(*this, true);
}
void VXPartnerAccountMFP::notifyMyFitnesPalDisconnectFailed() {
  if (auto d = delegate.lock())
    d->partnerAccountDisconnectedSuccessful(*this, false);
}

// docomo.

std::shared_ptr<VXPartnerAccountRudovo> VXPartnerAccountRudovo::initWithRudovoOAuthConfig(
    std::optional<VXOAuthConfiguration> configuration) {
  auto account = std::make_shared<VXPartnerAccountRudovo>();
  auto& a = *account;
  a.configuration_ = std::move(configuration);
  a.dynamicTitle = false;
  a.title_ = VXRudovoHelper::localized("rudovo");
  a.logoImage = platform::graphics::Image::imageNamed("img_rudovo_d");
  a.brandTitle = VXRudovoHelper::localized("rudovo ID");
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    a.customTitleColor = sheet->fontColorRed();
  a.accountConnectedDetailDescription =
      VXRudovoHelper::localized("All your activities will be published to docomo too.");
  a.accountNotConnectedDetailDescription = VXRudovoHelper::localized(
      "Link your account with your profile on docomo. If you connect to docomo, all your "
      "activities will be published to docomo too.");
  a.supportText = VXRudovoHelper::localized("Tap here for support");
  a.supportLink = VXRudovoHelper::rudovoSupportLink().value_or("");
  // The permission is worked out once, at creation. After a change of user or login type a new
  // account is needed for it to be right.
  auto user = partnerCurrentUser();
  // A carrier-login user cannot unlink the carrier; without a client nothing can be linked.
  a.connectionChangesEnabled =
      a.configuration_.has_value() && !(user && user->loginType() == VXLoginTypeRudovo);
  // The blocks are stored in the account, so a strong capture would form a cycle and the account
  // would never be freed.
  std::weak_ptr<VXPartnerAccountRudovo> weak = account;
  a.connectBlock = [weak] {
    if (auto self = weak.lock())
      self->connect();
  };
  a.disconnectBlock = [weak] {
    if (auto self = weak.lock())
      self->disconnect();
  };
  a.connectionStateBlock = [weak] {
    auto self = weak.lock();
    return self ? self->connectionState() : VXPartnerAccountConnectionStateNoUser;
  };
  return account;
}

bool VXPartnerAccountRudovo::isOffline() {
  return VXIsInternetOffline();
}

VXPartnerAccountConnectionState VXPartnerAccountRudovo::connectionState() const {
  if (!partnerUserLoggedIn())
    return VXPartnerAccountConnectionStateNoUser;
  auto user = partnerCurrentUser();
  return user && !user->rudovoId().empty() ? VXPartnerAccountConnectionStateConnected
                                           : VXPartnerAccountConnectionStateNotConnected;
}

// Built anew on each call from the user's contract status and carrier id. A local user gets the
// bare carrier name; one with neither status nor id gets the product name without a suffix.
std::string VXPartnerAccountRudovo::title() const {
  auto user = partnerCurrentUser();
  if (user && user->isLocalUser())
    return VXRudovoHelper::localized("rudovo");
  auto status = user ? user->rudovoContractStatus() : std::nullopt;
  bool hasId = user && !user->rudovoId().empty();
  if (!status && !hasId)
    return VXRudovoHelper::localized("Kestravon for docomo");
  // Status 1 gives the paid label; status 0, or no status with an id present, gives the free one.
  // Any other number leaves the label empty.
  std::string kind;
  if (status && *status == 1)
    kind = VXRudovoHelper::localized("Paid service user");
  else if (!status || *status == 0)
    kind = VXRudovoHelper::localized("Free service user");
  auto localization = VXLocalization::sharedLocalization();
  std::string format =
      localization ? localization->localizedStringWithKey("Kestravon for docomo: %@",
                                                          "Kestravon for docomo: <contract status>",
                                                          kVXRudovoLocalizationTable)
                   : "Kestravon for docomo: %@";
  // The two characters of the placeholder are replaced, so status 1 in English gives "Kestravon
  // for docomo: Paid service user". A translation without the placeholder is returned unchanged.
  if (auto at = format.find("%@"); at != std::string::npos)
    format.replace(at, 2, kind);
  return format;
}

void VXPartnerAccountRudovo::connect() {
  if (isOffline()) {
    if (auto alert = VXMakeNetworkUnavailableAlert({}))
      alert->showWithAnimation(VXAlertViewAnimationInPlace);
    return;
  }
  // Texts from an earlier attempt must go first: the failure just below sets none of its own and
  // would otherwise show the old ones.
  customErrorMessage.reset();
  customErrorTitle.reset();
  if (!configuration_) {
    reportConnected(false);
    return;
  }
  auto top = VXHelper::topMostViewController();
  if (!top)
    return;
  // The login screen gets only a weak pointer, so the account's owner must keep it alive until the
  // login ends, or the tokens reach nobody.
  std::weak_ptr<VXOAuthLoginDelegate> self = sharedAs<VXPartnerAccountRudovo>();
  top->presentViewController(
      VXOAuthLoginViewController::oauthLoginNavigationControllerForConfiguration(*configuration_,
                                                                                 self),
      true);
}

// Only the first half of the link: the token is held until the profile arrives, and nothing is
// sent to the server yet. It has to come before the profile, which is ignored without it.
void VXPartnerAccountRudovo::oauthLoginDidReceiveAccessToken(const std::string&,
                                                             const std::string& refreshToken) {
  // The access token is of no use here and is not kept.
  rudovoRefreshToken = refreshToken;
}

void VXPartnerAccountRudovo::oauthLoginDidReceiveAdditionalData(const platform::Value& data) {
  if (!rudovoRefreshToken || rudovoRefreshToken->empty())
    return;
  const auto& profile = data["user_profile"];
  const auto& accountId = profile["account_id"];
  // The id has to be a non-empty string inside user_profile: "123" is accepted, the number 123 is
  // not.
  if (!profile.isDictionary() || !accountId.isString() || accountId.stringValue().empty()) {
    // A profile without the account id cannot be linked; say so rather than leave the
    // login page waiting.
    oauthLoginDidFailReceivingAdditionalData(std::nullopt);
    return;
  }
  auto engine = VXNetworkEngine::defaultEngine();
  auto networkUser = engine ? engine->user() : std::nullopt;
  if (!networkUser) {
    oauthLoginDidFailReceivingAdditionalData(std::nullopt);
    return;
  }
  std::string rudovoId = accountId.stringValue();
  std::string refreshToken = *rudovoRefreshToken;
  // The engine's user gets the fields ahead of the server's answer; the failure callback takes
  // them out again.
  engine->updateUser([&](VXNetworkUser& u) {
    u.rudovoId = rudovoId;
    u.rudovoRefreshToken = refreshToken;
  });
  // networkUser is a copy taken before the update, so the request below would lack the carrier
  // fields unless they are set here too.
  networkUser->rudovoId = rudovoId;
  networkUser->rudovoRefreshToken = refreshToken;
  std::weak_ptr<VXPartnerAccountRudovo> weak = sharedAs<VXPartnerAccountRudovo>();
  std::weak_ptr<VXNetworkEngine> weakEngine = engine;
  engine->loginUserV2(
      *networkUser, static_cast<std::int64_t>(networkUser->globalId),
      [weak, rudovoId, refreshToken](const std::shared_ptr<VXNLoginV2SuccessResponse>& response) {
        auto self = weak.lock();
        if (!self)
          return;
        // The record is written before reportConnected so that a delegate reading title or
        // connectionState finds the link in place. The app's access token is replaced only when
        // the response brings one.
        if (auto user = partnerCurrentUser()) {
          user->setRudovoId(rudovoId);
          user->setRudovoRefreshToken(refreshToken);
          if (response && response->accessToken)
            user->setKestravonAccessToken(*response->accessToken);
          user->save();
        }
        self->reportConnected(true);
      },
      [weak, weakEngine](const std::shared_ptr<VXNErrorResponse>& error) {
        // The link did not happen: the engine's user must not keep the carrier fields.
        if (auto e = weakEngine.lock())
          e->updateUser([](VXNetworkUser& u) {
            u.rudovoId.reset();
            u.rudovoRefreshToken.reset();
          });
        auto self = weak.lock();
        if (!self)
          return;
        // Status 403 is read as an id that belongs to another account; a 500, or a missing error
        // object, gets the general text.
        if (error && error->httpStatusCode == 403) {
          self->customErrorTitle = VXRudovoHelper::localized("rudovo ID already in use");
          self->customErrorMessage = VXRudovoHelper::localized(
              "This docomo ID is already associated with a Kestravon account.");
        } else {
          self->customErrorTitle = VXRudovoHelper::localized("Kestravon for docomo not connected");
          self->customErrorMessage = VXRudovoHelper::localized(
              "Seems like the servers are currently unavailable. Please try again later.");
        }
        self->reportConnected(false);
      });
}

// A failed login and a missing profile end the same way for the user, with one text; the error's
// details are not used.
void VXPartnerAccountRudovo::oauthLoginDidFailReceivingAccess(const platform::Error&) {
  oauthLoginDidFailReceivingAdditionalData(std::nullopt);
}

void VXPartnerAccountRudovo::oauthLoginDidFailReceivingAdditionalData(
    const std::optional<platform::Error>&) {
  // The texts are set before the report because the delegate receives this account and can read
  // them during the call.
  customErrorTitle = VXRudovoHelper::localized("Kestravon for docomo not connected");
  customErrorMessage = VXRudovoHelper::localized(
      "Seems like the docomo servers are currently unavailable. Please try again later.");
  reportConnected(false);
}

void VXPartnerAccountRudovo::reportConnected(bool successful) {
  if (auto d = delegate.lock())
    d->partnerAccountConnectedSuccessful(*this, successful);
}

void VXPartnerAccountRudovo::disconnect() {
  customErrorMessage.reset();
  customErrorTitle.reset();
  auto user = partnerCurrentUser();
  // Checked again although connectionChangesEnabled covers it, since that flag dates from the
  // account's creation. The return is silent: no outcome is reported.
  if (user && user->loginType() == VXLoginTypeRudovo)
    return;
  auto engine = VXNetworkEngine::defaultEngine();
  std::weak_ptr<VXPartnerAccountRudovo> weak = sharedAs<VXPartnerAccountRudovo>();
  std::weak_ptr<VXNetworkEngine> weakEngine = engine;
  engine->disconnectFromRudovoSuccess(
      [weak, weakEngine](const auto&) {
        // The local record is cleared even if this account is gone by now; only the report needs
        // it. The contract status must go too, because title goes by a status even without an id:
        // a left-over 1 would still read as a paid user.
        if (auto user = partnerCurrentUser()) {
          user->setRudovoId("");
          user->setRudovoRefreshToken("");
          user->setRudovoContractStatus(std::nullopt);
          user->save();
        }
        if (auto e = weakEngine.lock())
          e->updateUser([](VXNetworkUser& u) {
            u.rudovoId.reset();
            u.rudovoRefreshToken.reset();
            u.rudovoContractStatus.reset();
          });
        if (auto self = weak.lock())
          if (auto d = self->delegate.lock())
            d->partnerAccountDisconnectedSuccessful(*self, true);
      },
      [weak](const auto&) {
        // A failure changes neither the local record nor the engine's user, so connectionState
        // keeps its earlier answer.
        if (auto self = weak.lock())
          if (auto d = self->delegate.lock())
            d->partnerAccountDisconnectedSuccessful(*self, false);
      });
}
