// The login base, its factory and options, renewal, alerts and the system-account logins.
#include <mutex>

#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/url.h"
#include "platform/oauth/oauth2.h"
#include "platform/social/accounts.h"
#include "platform/social/social_request.h"
#include "platform/social/twitter_sign_in.h"
#include "platform/ui/controls/alert_view.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sharing/social/vxs_facebook_kit.h"
#include "src/sharing/social/vxs_logins.h"
#include "src/sharing/social/vxs_social_settings.h"
#include "src/sharing/social/vxs_text.h"
#include "src/uikit/alert/vx_choice_alert.h"

namespace {

namespace social = platform::social;

// The mutex guards the stored options, which may be set and read from different threads.
struct LoginDefaults {
  std::mutex mutex;
  platform::Value facebook;
};
LoginDefaults& loginDefaults() {
  static auto* d = new LoginDefaults();
  return *d;
}

platform::Error socialError(std::int64_t code) {
  return platform::Error(VXSErrorDomain, code);
}

// A value of another type counts as missing: an app id given as a number leads to the login's "not
// set" error.
std::optional<std::string> optionalString(const platform::Value& v) {
  return v.isString() ? std::optional<std::string>(v.asString()) : std::nullopt;
}

// Without an array the result is missing, which the login refuses. An array always gives a list,
// if perhaps an empty one, and items that are not strings are dropped: "email" and 5 give just
// "email".
std::optional<std::vector<std::string>> optionalStrings(const platform::Value& v) {
  if (!v.isArray())
    return std::nullopt;
  std::vector<std::string> out;
  for (const auto& item : v.asArray())
    if (item.isString())
      out.push_back(item.asString());
  return out;
}

// Looks the keys up before filling them in, because the table is keyed by the text with its %@
// still in place. Each list holds one value for each %@, in order.
std::shared_ptr<platform::ui::AlertView> socialAlert(
    const std::string& titleKey,
    const std::vector<std::string>& titleValues,
    const std::string& messageKey,
    const std::vector<std::string>& messageValues) {
  return platform::ui::AlertView::create(
      vxsFillPlaceholders(vxsSocialLocalized(titleKey), titleValues),
      vxsFillPlaceholders(vxsSocialLocalized(messageKey), messageValues), {},
      vxsSocialLocalized("OK"));
}

std::string appDisplayName() {
  auto bundle = platform::Bundle::mainBundle();
  return bundle ? bundle->objectForInfoDictionaryKey("CFBundleDisplayName").stringValue()
                : std::string();
}

// The accounts of a type as the store lists them; after a refusal what it keeps, so that a
// refused account is told apart from none.
std::vector<std::shared_ptr<social::Account>> listedAccounts(
    const std::shared_ptr<social::AccountStore>& store,
    const std::shared_ptr<social::AccountType>& type,
    bool granted) {
  // Without an account type the list is empty, which the logins take as no account.
  if (!type)
    return {};
  return granted ? store->accountsWithAccountType(type) : store->storedAccounts(type);
}

}  // namespace

std::shared_ptr<VXSLogin> VXSLogin::loginToSocialCommunityWithType(int type) {
  return loginToSocialCommunityWithType(type, platform::Value());
}

// Makes a login but does not start it. A type without a login gives nullptr, so callers must test
// the result.
std::shared_ptr<VXSLogin> VXSLogin::loginToSocialCommunityWithType(int type,
                                                                   const platform::Value& options) {
  switch (type) {
    case VXSSocialCommunityTypeFacebook: {
      // Options from the caller replace the defaults as a whole; the two are not merged.
      platform::Value o = options.isNull() ? defaultOptionsForSocialCommunityWithType(0) : options;
      return VXSFacebookLogin::initWithAppID(
          optionalString(o[VXSLoginOptionFacebookAppIdKey]),
          optionalStrings(o[VXSLoginOptionFacebookPermissionsKey]),
          optionalString(o[VXSLoginOptionFacebookAudienceKey]));
    }
    case VXSSocialCommunityTypeTwitter:
      return std::make_shared<VXSTwitterLogin>();
    case VXSSocialCommunityTypeSinaWeibo:
      return std::make_shared<VXSSinaWeiboLogin>();
    default:
      return nullptr;
  }
}

// Keeps the options for later logins and sets up the kit with them at once. Other types have no
// defaults and are ignored.
void VXSLogin::setDefaultOptions(const platform::Value& options, int type) {
  if (type != VXSSocialCommunityTypeFacebook)
    return;
  {
    // Held for the assignment only, so the calls into the kit below run without the lock.
    std::lock_guard lock(loginDefaults().mutex);
    loginDefaults().facebook = options;
  }
  VXSFacebookLogin::initializeFacebookSDKWithAppId(
      options[VXSLoginOptionFacebookAppIdKey].stringValue(),
      options[VXSLoginOptionFacebookURLSchemeSuffixKey].stringValue());
  // This is the mode that VXSLikeControlOverride hides from the kit while it checks the like
  // control.
  VXSFacebookKit::shared()->setPlatformCompatibilityEnabled(true);
}

// Returns the options by value, so the caller can use them after the lock is released.
platform::Value VXSLogin::defaultOptionsForSocialCommunityWithType(int type) {
  if (type != VXSSocialCommunityTypeFacebook)
    return {};
  std::lock_guard lock(loginDefaults().mutex);
  return loginDefaults().facebook;
}

// Logs in afresh with the default options. For a type without a login the handler is not called.
void VXSLogin::reloginSocialCommunityType(int type, CompletionHandler handler) {
  auto login = loginToSocialCommunityWithType(type);
  if (!login)
    return;
  // The login keeps itself alive until it has answered.
  login->loginWithCompletionHandler(
      [login, handler](int status, const std::optional<VXSAccount>& account,
                       const std::optional<platform::Error>& error) mutable {
        // The login holds this handler and the handler holds the login. complete() takes the
        // handler out before it calls it, and the reset here drops the other reference, so the
        // login can be freed.
        handler(status, account, error);
        login.reset();
      });
}

// Asks the system store to renew the account. Renewed gives the same account back, Rejected is
// final and passes on the store's error, and Failed falls back to a fresh login.
void VXSLogin::renewCredentialsOfAccount(const VXSAccount& account, CompletionHandler handler) {
  if (!account.account || !account.accountStore) {
    // A Facebook login's own account has no system account: a fresh Facebook login renews it.
    if (account.communityType == VXSSocialCommunityTypeFacebook)
      return VXSFacebookLogin::renewFacebookCredentials(std::move(handler));
    // An account of another network without its system account and store cannot be renewed, and
    // the handler hears this before the method returns.
    handler(VXSLoginStatusFailed, std::nullopt, socialError(VXSErrorNoAccount));
    return;
  }
  auto store = account.accountStore;
  auto system = account.account;
  int community = account.communityType;
  // The store and the system account are captured because the answer may come after the caller's
  // VXSAccount is gone, and both are needed to build the renewed one.
  store->renewCredentialsForAccount(system, [store, system, community, handler](
                                                social::AccountCredentialRenewResult result,
                                                std::optional<platform::Error> error) {
    switch (result) {
      case social::AccountCredentialRenewResult::Renewed:
        handler(VXSLoginStatusSucceeded, VXSAccount::initWithAccount(system, store), std::nullopt);
        return;
      case social::AccountCredentialRenewResult::Rejected:
        handler(VXSLoginStatusFailed, std::nullopt, error);
        return;
      case social::AccountCredentialRenewResult::Failed:
        // A fresh login to the account's own network.
        reloginSocialCommunityType(
            community, [store, system, handler](int status, const std::optional<VXSAccount>&,
                                                const std::optional<platform::Error>& e) {
              // The fresh login's own account is ignored, as it may be another one: with accounts
              // A and B listed, the login picks B even when A is being renewed. Success therefore
              // hands back A, built from the captured account.
              if (status != VXSLoginStatusSucceeded || e)
                handler(VXSLoginStatusFailed, std::nullopt, e);
              else
                handler(VXSLoginStatusSucceeded, VXSAccount::initWithAccount(system, store),
                        std::nullopt);
            });
        return;
    }
  });
}

// Only stores the handler. The logins call this first and then start their own work; a second call
// replaces a handler that has not been answered.
void VXSLogin::loginWithCompletionHandler(CompletionHandler handler) {
  std::lock_guard lock(completionMutex_);
  completionHandler_ = std::move(handler);
}

// Answers the caller at most once: the handler is taken out under the lock, so a second complete()
// finds none and does nothing. It is called after the lock is released, so it may start another
// login on the same object.
void VXSLogin::complete(int status,
                        const std::optional<VXSAccount>& account,
                        const std::optional<platform::Error>& error) {
  CompletionHandler handler;
  {
    std::lock_guard lock(completionMutex_);
    handler = std::exchange(completionHandler_, nullptr);
  }
  if (handler)
    handler(status, account, error);
}

std::shared_ptr<platform::ui::AlertView> VXSLogin::alertViewWhenAuthenticationFailed() const {
  std::string name = socialCommunityName();
  return socialAlert("Couldn't connect to %@", {name},
                     "Please check your %@ account in Settings of your iOS device.", {name});
}

// The title has one placeholder and the message two, so the name is passed once and then twice.
std::shared_ptr<platform::ui::AlertView> VXSLogin::alertViewWhenNoAccountIsAvailable() const {
  std::string name = socialCommunityName();
  return socialAlert(
      "No %@ Account", {name},
      "There are no %@ accounts configured. You can add or create a %@ account in Settings.",
      {name, name});
}

// The order of the values matters: the app's name fills the first placeholder, the network's the
// second.
std::shared_ptr<platform::ui::AlertView> VXSLogin::alertViewWhenNotHavingAccessToAccount() const {
  return socialAlert("Access denied", {},
                     "You must grant %@ access to your %@ account in Settings.",
                     {appDisplayName(), socialCommunityName()});
}

// Shows its alert even when user warnings are switched off, unlike the two warnings below.
void VXSLogin::showAlertViewWhenAuthenticationFailed() {
  auto self = sharedAs<VXSLogin>();
  platform::DispatchQueue::main()->async(
      [self] { self->alertViewWhenAuthenticationFailed()->show(); });
}

// Does nothing when warnings are off, as during an availability check. Otherwise the alert is both
// built and shown on the main queue, and the captured self keeps the login alive until then.
void VXSLogin::warnUserAboutNoAccount() {
  if (!displayUserWarnings_)
    return;
  auto self = sharedAs<VXSLogin>();
  platform::DispatchQueue::main()->async(
      [self] { self->alertViewWhenNoAccountIsAvailable()->show(); });
}

void VXSLogin::warnUserAboutNoAccess() {
  if (!displayUserWarnings_)
    return;
  auto self = sharedAs<VXSLogin>();
  platform::DispatchQueue::main()->async(
      [self] { self->alertViewWhenNotHavingAccessToAccount()->show(); });
}

// Asks the system store for access and ends with an account, with a failure, or with an offer to
// connect an account in the browser. The outcome is also kept in the twitterPermissionGranted
// setting.
void VXSTwitterLogin::loginWithCompletionHandler(CompletionHandler handler) {
  VXSLogin::loginWithCompletionHandler(std::move(handler));
  auto store = social::AccountStore::create();
  auto type = store->accountTypeWithAccountTypeIdentifier(social::kAccountTypeIdentifierTwitter);
  auto self = sharedAs<VXSTwitterLogin>();
  store->requestAccessToAccountsWithType(
      type, [self, store, type](bool granted, std::optional<platform::Error> error) {
        auto accounts = listedAccounts(store, type, granted);
        // With several accounts the last one listed is used: of A, B and C it is C.
        auto last = accounts.empty() ? nullptr : accounts.back();
        auto settings = VXSettings::settings();
        // Tested before granted, so an empty list means no account even after a refusal. A refusal
        // while the store still keeps an account goes to the last branch and is reported as no
        // access.
        if ((error && error->code == social::kAccountsErrorAccountNotFound) || !last) {
          settings->set(settings::twitterPermissionGranted, false);
          // Without Settings to add an account in, the user may connect one right here; the
          // login then completes with it.
          if (self->displayUserWarnings()) {
            // The login is not completed here: the stored handler waits until the user has
            // answered the offer.
            platform::DispatchQueue::main()->async([self] { self->offerConnect(); });
            return;
          }
          // With warnings off no question is asked and the caller hears at once; the availability
          // check relies on this code.
          self->complete(VXSLoginStatusFailed, std::nullopt, socialError(VXSErrorNoAccount));
        } else if (granted) {
          self->account_ = VXSAccount::initWithAccount(last, store);
          settings->set(settings::twitterPermissionGranted, true);
          self->complete(VXSLoginStatusSucceeded, self->account_, std::nullopt);
        } else {
          settings->set(settings::twitterPermissionGranted, false);
          // The alert is queued on the main queue, so the caller may hear of the failure before
          // the user sees it.
          self->warnUserAboutNoAccess();
          self->complete(VXSLoginStatusFailed, std::nullopt, socialError(VXSErrorNoAccess));
        }
      });
}

std::string VXSTwitterLogin::signInCallbackURL() {
  auto bundle = platform::Bundle::mainBundle();
  std::string scheme =
      bundle ? bundle->objectForInfoDictionaryKey("CFBundleIdentifier").stringValue() : "";
  return (scheme.empty() ? std::string("com.kestravon.ios.pro") : scheme) + "://twitter-login";
}

// A URL that does not parse is reported as not handled.
bool VXSTwitterLogin::handleOpenURL(const std::string& url) {
  auto parsed = platform::URL::parse(url);
  return parsed && social::TwitterSignIn::handleOpenURL(*parsed);
}

// Compares the domain together with the code, since the same number can mean something else in
// another domain. An error that matches none of the cases gets the general message at the end.
std::string VXSTwitterLogin::signInFailureMessage(const platform::Error& error) {
  if (error.domain == platform::oauth::kErrorDomain &&
      error.code == platform::oauth::kErrorLoginTimedOut)
    return vxsSocialLocalized("The Twitter sign-in in the browser was not finished in time.");
  if (error.domain == platform::oauth::kErrorDomain &&
      error.code == platform::oauth::kErrorLoginAbandoned)
    return vxsSocialLocalized("The Twitter sign-in in the browser was not finished.");
  if (error.domain == social::kErrorDomain && error.code == social::kErrorSignInDenied)
    return vxsSocialLocalized("The app was not allowed to use your Twitter account.");
  if (isNoConsumerKeyError(error))
    return vxsSocialLocalized("This installation has no Twitter key, so Twitter cannot be used.");
  return vxsSocialLocalized("Twitter could not be reached. Please try again later.");
}

// OK has no action here: connect() completes the login itself, without waiting for the user to
// close this alert.
void VXSTwitterLogin::tellSignInFailure(const platform::Error& error) {
  VXChoiceAlert::show(
      vxsFillPlaceholders(vxsSocialLocalized("Couldn't connect to %@"), {"Twitter"}),
      signInFailureMessage(error), {vxsSocialLocalized("OK"), nullptr});
}

bool VXSTwitterLogin::hasConsumerKey() {
  return social::consumerCredentials(social::kServiceTypeTwitter).has_value();
}

// Must keep the domain and code that isNoConsumerKeyError() tests, or signInFailureMessage() would
// fall back to its general text.
platform::Error VXSTwitterLogin::noConsumerKeyError() {
  return platform::Error(social::kErrorDomain, social::kErrorNoConsumerKey,
                         "The app has no consumer key for Twitter.");
}

bool VXSTwitterLogin::isNoConsumerKeyError(const platform::Error& error) {
  return error.domain == social::kErrorDomain && error.code == social::kErrorNoConsumerKey;
}

// Only builds the alert. offerConnect() takes the title and message from it and shows them in a
// choice alert with actions of its own.
std::shared_ptr<platform::ui::AlertView> VXSTwitterLogin::alertViewOfferingConnect() const {
  const std::string name = socialCommunityName();
  return platform::ui::AlertView::create(
      vxsFillPlaceholders(vxsSocialLocalized("No %@ Account"), {name}),
      vxsFillPlaceholders(
          vxsSocialLocalized(
              "No %@ account is connected to the app yet. Connect signs in to %@ in your web "
              "browser."),
          {name, name}),
      {}, vxsSocialLocalized("OK"), {vxsSocialLocalized("Connect")});
}

// Each button leads to an answer: OK fails the login with no account, Connect leaves the answer to
// connect(). Both actions hold the login, which keeps it alive while the question is open.
void VXSTwitterLogin::offerConnect() {
  auto self = sharedAs<VXSTwitterLogin>();
  auto alert = alertViewOfferingConnect();
  VXChoiceAlert::show(alert->title(), alert->message(),
                      {vxsSocialLocalized("OK"),
                       [self] {
                         self->complete(VXSLoginStatusFailed, std::nullopt,
                                        socialError(VXSErrorNoAccount));
                       }},
                      {{vxsSocialLocalized("Connect"), [self] { self->connect(); }}});
}

// Signs in through the browser and completes the waiting login with the outcome. The captured self
// keeps the login alive while the user is away from the app.
void VXSTwitterLogin::connect() {
  auto self = sharedAs<VXSTwitterLogin>();
  social::TwitterSignIn::signIn(
      *platform::URL::parse(signInCallbackURL()),
      [self](platform::Result<std::shared_ptr<social::Account>> signedIn) {
        auto settings = VXSettings::settings();
        if (!signedIn) {
          const platform::Error error = signedIn.error();
          tellSignInFailure(error);
          // Passes on the sign-in's own error, not the library's no-account code. The permission
          // setting needs no change here, as the login cleared it before making the offer.
          self->complete(VXSLoginStatusFailed, std::nullopt, error);
          return;
        }
        // The sign-in yields an account alone, so a store is created to go with it;
        // renewCredentialsOfAccount() needs both.
        self->account_ = VXSAccount::initWithAccount(*signedIn, social::AccountStore::create());
        settings->set(settings::twitterPermissionGranted, true);
        self->complete(VXSLoginStatusSucceeded, self->account_, std::nullopt);
      });
}

// Works like the Twitter login, but keeps no permission setting and offers no sign-in of its own.
// A refusal with an empty list is reported as no access here, unless the store's error says that
// no account was found.
void VXSSinaWeiboLogin::loginWithCompletionHandler(CompletionHandler handler) {
  VXSLogin::loginWithCompletionHandler(std::move(handler));
  auto store = social::AccountStore::create();
  auto type = store->accountTypeWithAccountTypeIdentifier(social::kAccountTypeIdentifierSinaWeibo);
  auto self = sharedAs<VXSSinaWeiboLogin>();
  store->requestAccessToAccountsWithType(
      type, [self, store, type](bool granted, std::optional<platform::Error> error) {
        auto accounts = listedAccounts(store, type, granted);
        auto last = accounts.empty() ? nullptr : accounts.back();
        // Granted without an account is no account too: an empty account would post nowhere.
        if ((error && error->code == social::kAccountsErrorAccountNotFound) || (granted && !last)) {
          // The caller is answered first; the warning is queued on the main queue and does nothing
          // when warnings are off.
          self->complete(VXSLoginStatusFailed, std::nullopt, socialError(VXSErrorNoAccount));
          self->warnUserAboutNoAccount();
        } else if (granted) {
          self->account_ = VXSAccount::initWithAccount(last, store);
          self->complete(VXSLoginStatusSucceeded, self->account_, std::nullopt);
        } else {
          self->warnUserAboutNoAccess();
          self->complete(VXSLoginStatusFailed, std::nullopt, socialError(VXSErrorNoAccess));
        }
      });
}

// Tries a real login without warnings and looks only at why it failed. For a type without a login
// the completion is not called.
void VXSAccountAvailability::checkAvailabilityOfAccountOfSocialCommunityType(
    int type,
    std::function<void(bool)> completion) {
  auto login = VXSLogin::loginToSocialCommunityWithType(type);
  if (!login)
    return;
  // Must come before the login starts. It silences the alerts and also keeps the Twitter login
  // from offering to connect, so the check gets its answer without the user.
  login->setDisplayUserWarnings(false);
  login->loginWithCompletionHandler([login, completion](
                                        int, const std::optional<VXSAccount>&,
                                        const std::optional<platform::Error>& error) mutable {
    // Only the library's own no-account error means unavailable. A login refused with
    // VXSErrorNoAccess gives true, because an account does exist.
    bool noAccount = error && error->domain == VXSErrorDomain && error->code == VXSErrorNoAccount;
    completion(!noAccount);
    login.reset();
  });
}

namespace {

// Lets code that knows just the VXSocialLoginProvider interface reach the logins and the Facebook
// session here.
class VXSLibrarySocialLoginProvider : public VXSocialLoginProvider {
 public:
  // Passes no options, so a Facebook login gets the stored defaults. A type without a login gives
  // nullptr here too.
  std::shared_ptr<VXSocialLogin> loginToSocialCommunityWithType(int communityType) override {
    return VXSLogin::loginToSocialCommunityWithType(communityType);
  }
  // May be called from a background thread: close() moves itself to the main queue.
  void closeFacebookSession() override { VXSFacebookSession::sharedSession().close(); }
};

}  // namespace

// Each call makes a new provider. It holds no state, so several can exist side by side and act on
// the same shared Facebook session.
std::shared_ptr<VXSocialLoginProvider> makeSocialLoginProvider() {
  return std::make_shared<VXSLibrarySocialLoginProvider>();
}
