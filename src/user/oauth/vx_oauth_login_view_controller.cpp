/*
 * Runs an OAuth 2 login for one configured provider and reports tokens, optional extra data or an
 * error to a delegate. Loading the view clears old cookies and accounts and then starts to observe
 * the account store; each appearance asks the store for access and shows the login page in the
 * browser or in the web view. The redirect goes back to the store, whose notifications lead to the
 * finished or failed handler. The flag awaitingTokens_ makes those handlers act once per request,
 * and the stored account is removed once it is no longer needed.
 */
#include "src/user/oauth/vx_oauth_login_view_controller.h"

#include "platform/foundation/application.h"
#include "platform/foundation/cookie_storage.h"
#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"
#include "platform/oauth/loopback_redirect.h"
#include "platform/oauth/oauth2.h"
#include "platform/oauth/oauth_redirect.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/window.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;
using platform::ui::WebView;

namespace {

// Builds the screen in code in place of a nib file. The overlay is added after the web view and so
// covers it, and it starts hidden. The controller gets its outlets here by a cast of the owner;
// with any other owner only the returned outlet table names the views.
platform::ui::NibContents buildOAuthLoginNib(const std::shared_ptr<platform::Object>& owner) {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
  root->setBackgroundColor(Color::whiteColor());
  auto web = std::make_shared<WebView>(root->bounds());
  web->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                           platform::ui::kAutoresizingFlexibleHeight);
  root->addSubview(web);
  auto loading = std::make_shared<View>(root->bounds());
  loading->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                               platform::ui::kAutoresizingFlexibleHeight);
  loading->setBackgroundColor(Color::white(0, 0.4));
  auto spinner = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::WhiteLarge);
  // The middle of the 320 x 480 root; the four flexible margins keep the spinner centred when the
  // view is resized.
  spinner->setCenter(platform::graphics::Point{160, 240});
  spinner->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                               platform::ui::kAutoresizingFlexibleRightMargin |
                               platform::ui::kAutoresizingFlexibleTopMargin |
                               platform::ui::kAutoresizingFlexibleBottomMargin);
  spinner->startAnimating();
  loading->addSubview(spinner);
  loading->setHidden(true);
  root->addSubview(loading);
  if (auto c = std::dynamic_pointer_cast<VXOAuthLoginViewController>(owner)) {
    c->webView = web;
    c->loadingView = loading;
  }
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"webView", web}, {"loadingView", loading}};
  return contents;
}

}  // namespace

// Makes a page lay itself out for the given width: 540 gives the content "width=540,
// initial-scale=1.0, user-scalable=1". It rewrites the viewport tag that the page already has.
std::string VXOAuthLoginViewController::viewportScriptForWidth(unsigned long width) {
  return "var viewport = document.querySelector('meta[name=viewport]');"
         "viewport.setAttribute('content', 'width=" +
         std::to_string(width) + ", initial-scale=1.0, user-scalable=1');";
}

// May be called repeatedly: the builder is registered only while the name is still free.
void VXOAuthLoginViewController::registerNib() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildOAuthLoginNib);
}

// The nib must be registered before the view loads, since the constructor passes on only its name.
// Shared ownership is needed as well, because the callbacks take weak references to the
// controller.
std::shared_ptr<VXOAuthLoginViewController> VXOAuthLoginViewController::create() {
  registerNib();
  return std::make_shared<VXOAuthLoginViewController>();
}

std::shared_ptr<platform::ui::NavigationController>
VXOAuthLoginViewController::oauthLoginNavigationControllerForConfiguration(
    const VXOAuthConfiguration& configuration,
    std::weak_ptr<VXOAuthLoginDelegate> delegate) {
  // The configuration is set before the controller is handed to the navigation controller, because
  // viewDidLoad already reads its addresses, title and account type.
  auto controller = create();
  controller->configuration = configuration;
  controller->checkConfig();
  controller->delegate = std::move(delegate);
  return std::make_shared<platform::ui::NavigationController>(controller);
}

VXOAuthLoginViewController::VXOAuthLoginViewController() : ViewController(kNibName) {}

// The callback of a running data request holds only a weak reference, so the request is cancelled
// here and not left to finish for nobody.
VXOAuthLoginViewController::~VXOAuthLoginViewController() {
  if (userDataRequest)
    userDataRequest->cancel();
}

std::shared_ptr<platform::oauth::AccountStore> VXOAuthLoginViewController::store() const {
  return platform::oauth::AccountStore::sharedStore();
}

void VXOAuthLoginViewController::viewDidLoad() {
  // The button's handler is kept by a view item this controller owns; a strong reference in it
  // would form a cycle and keep the screen alive.
  std::weak_ptr<VXOAuthLoginViewController> weak = sharedAs<VXOAuthLoginViewController>();
  navigationItem()->setLeftBarButtonItem(platform::ui::barButtonItemWithSystemItem(
      platform::ui::BarButtonSystemItem::Cancel, [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->onCancelButtonTapped();
      }));
  if (auto* nav = navigationController())
    nav->navigationBar()->setTranslucent(false);
  if (auto web = webView.lock())
    web->setDelegate(weak);

  // The provider must ask for the login again, whoever logged in before.
  if (auto authorize = platform::URL::parse(configuration.authorizeURLString)) {
    auto& cookies = platform::HTTPCookieStorage::shared();
    for (const auto& cookie : cookies.cookiesForURL(*authorize))
      cookies.deleteCookie(cookie);
  }
  if (auto s = store())
    for (const auto& account : s->accountsWithAccountType(configuration.customServiceIdentifier))
      s->removeAccount(account);

  localizeUI();
  // Registered after the old accounts are removed, so that those removals do not reach this
  // screen's observers.
  registerNotifications();
}

// Each appearance starts a new access request, also when the screen comes back after being
// covered.
void VXOAuthLoginViewController::viewWillAppear(bool animated) {
  loadLoginWebsite();
}

void VXOAuthLoginViewController::localizeUI() {
  setTitle(configuration.localizedTitle);
}

void VXOAuthLoginViewController::registerNotifications() {
  observers_.clear();
  auto s = store();
  if (!s)
    return;
  std::weak_ptr<VXOAuthLoginViewController> weak = sharedAs<VXOAuthLoginViewController>();
  auto& center = platform::NotificationCenter::defaultCenter();
  // Both registrations filter on this store, so the same notifications from another object are
  // ignored. The weak reference is locked only when the posted block runs, as the screen may be
  // gone by then.
  observers_.push_back(
      center.addObserver(platform::oauth::kAccountStoreAccountsDidChangeNotification, s.get(),
                         [weak](const platform::Notification& n) {
                           // Moved to the main queue: the delegate does screen work.
                           platform::RunLoop::main().post([weak, n] {
                             if (auto self = weak.lock())
                               self->requestFinishedNotification(n);
                           });
                         }));
  // A refused authorization and a failed token request end the login the same way, so they share
  // one handler.
  for (const char* name : {platform::oauth::kAccountStoreDidFailToRequestAccessNotification,
                           platform::oauth::kAccountDidFailToGetAccessTokenNotification}) {
    observers_.push_back(center.addObserver(name, s.get(), [weak](const platform::Notification& n) {
      platform::RunLoop::main().post([weak, n] {
        if (auto self = weak.lock())
          self->requestFailedNotification(n);
      });
    }));
  }
}

// Translates the app's configuration into the one the OAuth client takes. If one of the three
// addresses does not parse, the result is empty, and loadLoginWebsite reports the provider as not
// configured.
std::optional<platform::oauth::AccountTypeConfiguration> VXOAuthAccountTypeConfiguration(
    const VXOAuthConfiguration& configuration) {
  auto authorize = platform::URL::parse(configuration.authorizeURLString);
  auto token = platform::URL::parse(configuration.tokenURLString);
  auto callback = platform::URL::parse(configuration.callbackURLString);
  if (!authorize || !token || !callback)
    return std::nullopt;
  platform::oauth::AccountTypeConfiguration c;
  c.clientId = configuration.clientId;
  c.clientSecret = configuration.clientSecret;
  c.authorizationURL = *authorize;
  c.tokenURL = *token;
  c.redirectURL = *callback;
  c.scopes = configuration.scopeFields;
  // The token request carries its parameters as a form body, the encoding OAuth 2 prescribes for
  // it.
  c.tokenRequestHeaders.set("content-type", "application/x-www-form-urlencoded");
  if (configuration.basicAuthenticationHeaderField)
    c.tokenRequestHeaders.set("Authorization", *configuration.basicAuthenticationHeaderField);
  return c;
}

// Tells whether the redirect can come back from an outside browser. A callback with a custom
// scheme passes; an http or https callback passes only as a loopback template, and otherwise the
// login has to stay in the web view, which intercepts it.
bool VXOAuthRedirectReachesTheApp(const platform::URL& callback) {
  return (callback.scheme() != "http" && callback.scheme() != "https") ||
         platform::oauth::isLoopbackRedirectTemplate(callback);
}

// Opens the page in the browser and returns the object that stands for the wait; the caller keeps
// it for as long as the login may go on. When the browser login ends through its handler, the
// access request is closed with an error that names the service. The weak store reference keeps a
// pending login from prolonging the store's life.
std::unique_ptr<platform::oauth::BrowserLogin> VXOAuthOpenInBrowser(
    std::shared_ptr<platform::oauth::AccountStore> store,
    const std::string& accountType,
    const std::string& service,
    const platform::URL& page) {
  std::weak_ptr<platform::oauth::AccountStore> weakStore = store;
  return platform::oauth::BrowserLogin::start(
      page, [weakStore, accountType, service](platform::oauth::BrowserLoginEnd end) {
        if (auto s = weakStore.lock())
          s->endAccessRequest(accountType, platform::oauth::browserLoginError(end, service));
      });
}

void VXOAuthLoginViewController::loadLoginWebsite() {
  setLoadingViewVisible(true);
  auto s = store();
  auto account = VXOAuthAccountTypeConfiguration(configuration);
  if (!s || !account) {
    // Nothing to show: an unconfigured provider is reported like a refused request.
    setLoadingViewVisible(false);
    if (auto d = delegate.lock())
      d->oauthLoginDidFailReceivingAccess(
          platform::Error(platform::oauth::kErrorDomain, platform::oauth::kErrorUnknownAccountType,
                          "The login of this provider is not configured"));
    return;
  }
  // Has to be worked out before the next line moves the account configuration away.
  const bool inBrowser = VXOAuthRedirectReachesTheApp(account->redirectURL);
  s->setConfiguration(std::move(*account), configuration.customServiceIdentifier);
  // Set before access is requested, so that an early notification is not dropped by the handlers.
  awaitingTokens_ = true;
  std::weak_ptr<VXOAuthLoginViewController> weak = sharedAs<VXOAuthLoginViewController>();
  // A redirect that reaches the app outside this screen lets the login happen in the user's
  // browser, as native apps should log in; the screen then waits with its busy overlay. Without
  // a browser the page loads here.
  s->requestAccessToAccountWithType(
      configuration.customServiceIdentifier, [weak, inBrowser](const platform::URL& page) {
        auto self = weak.lock();
        if (!self)
          return;
        auto app = platform::Application::sharedApplication();
        if (inBrowser && app && app->canOpenURL(page.absoluteString())) {
          // A login in the browser that goes unanswered must not keep the screen busy for ever.
          auto wait =
              VXOAuthOpenInBrowser(self->store(), self->configuration.customServiceIdentifier,
                                   self->configuration.localizedTitle, page);
          if (wait->handedToBrowser()) {
            // Storing the wait keeps it alive after this handler returns. If the browser did not
            // take the page, the wait is dropped and the web view below loads the same page.
            self->browserLogin_ = std::move(wait);
            return;
          }
        }
        if (auto web = self->webView.lock()) {
          platform::URLRequest request;
          request.url = page;
          web->loadRequest(request);
        }
      });
}

// Returning true lets the web view load the address. For the callback it returns false and passes
// the address to the store, which takes the login on from there; the overlay stays up meanwhile.
bool VXOAuthLoginViewController::webViewShouldStartLoadWithRequest(
    WebView& web,
    const platform::URLRequest& request,
    platform::ui::WebViewNavigationType type) {
  auto callback = platform::URL::parse(configuration.callbackURLString);
  // Only the callback itself ends the web part; look-alikes that merely begin with its text
  // load as any other page.
  if (!callback || !platform::oauth::isRedirectTo(request.url, *callback))
    return true;
  setLoadingViewVisible(true);
  if (auto s = store())
    s->handleRedirectURL(request.url);
  return false;
}

void VXOAuthLoginViewController::webViewDidStartLoad(WebView& web) {
  setLoadingViewVisible(true);
}

void VXOAuthLoginViewController::webViewDidFinishLoad(WebView& web) {
  // Only a web view narrower than its window, as in a form sheet, needs the script: at 540 in a
  // window of 768 the page is told 540, while at full width nothing is run. The cast drops any
  // fraction of the width.
  if (auto* window = web.window(); window && web.frame().width() < window->frame().width()) {
    lastViewportScript_ = viewportScriptForWidth(static_cast<unsigned long>(web.frame().width()));
    web.stringByEvaluatingJavaScriptFromString(lastViewportScript_);
  }
  setLoadingViewVisible(false);
}

// An interrupted load is the expected result of refusing the callback, so the overlay must stay
// while the tokens are fetched. Any other failure uncovers the web view again.
void VXOAuthLoginViewController::webViewDidFailLoadWithError(WebView& web,
                                                             const platform::Error& error) {
  // The load the callback interception stopped.
  if (error.domain == platform::ui::kWebKitErrorDomain &&
      error.code == platform::ui::kWebKitErrorFrameLoadInterrupted)
    return;
  setLoadingViewVisible(false);
}

// Takes the last account the store lists for this provider's type, or none when there is no store
// or no account.
std::optional<platform::oauth::Account> VXOAuthLoginViewController::newestAccount() const {
  auto s = store();
  if (!s)
    return std::nullopt;
  auto accounts = s->accountsWithAccountType(configuration.customServiceIdentifier);
  if (accounts.empty())
    return std::nullopt;
  return accounts.back();
}

void VXOAuthLoginViewController::requestFinishedNotification(
    const platform::Notification& notification) {
  // Removing the old accounts announces a change too: only a login of this screen counts.
  if (!awaitingTokens_)
    return;
  // A change that leaves no account is not the end of the login, so the flag stays set and the
  // screen goes on waiting.
  auto account = newestAccount();
  if (!account)
    return;
  // Cleared before the delegate is called and before forgetAccount removes the account, since that
  // removal announces another change that must not count as a second login.
  awaitingTokens_ = false;
  browserLogin_.reset();
  if (auto d = delegate.lock())
    d->oauthLoginDidReceiveAccessToken(account->accessToken.accessToken,
                                       account->accessToken.refreshToken);
  requestUserData();
}

void VXOAuthLoginViewController::requestFailedNotification(
    const platform::Notification& notification) {
  if (!awaitingTokens_)
    return;
  awaitingTokens_ = false;
  browserLogin_.reset();
  // A notification without an error still yields one for the delegate, in the OAuth domain with
  // code 0.
  auto error = platform::oauth::errorFromNotification(notification)
                   .value_or(platform::Error(platform::oauth::kErrorDomain, 0));
  if (auto d = delegate.lock())
    d->oauthLoginDidFailReceivingAccess(error);
}

void VXOAuthLoginViewController::forgetAccount() {
  // The tokens were handed over; the client keeps no copy of them.
  if (auto s = store())
    for (const auto& account : s->accountsWithAccountType(configuration.customServiceIdentifier))
      s->removeAccount(account);
}

// Fetches the extra data with the new account. Without a usable address there is nothing to sign,
// so the account is forgotten at once; otherwise it is kept until the answer arrives.
void VXOAuthLoginViewController::requestUserData() {
  auto address = configuration.additionalDataURLString
                     ? platform::URL::parse(*configuration.additionalDataURLString)
                     : std::nullopt;
  if (!address) {
    forgetAccount();
    return;
  }
  setLoadingViewVisible(true);
  std::weak_ptr<VXOAuthLoginViewController> weak = sharedAs<VXOAuthLoginViewController>();
  userDataRequest = platform::oauth::ResourceRequest::performMethod(
      "GET", *address, platform::Value(), newestAccount(),
      [weak](const platform::HTTPURLResponse*, const platform::Data& body,
             std::optional<platform::Error> error) {
        auto self = weak.lock();
        if (!self)
          return;
        self->userDataRequest.reset();
        // Done before the outcome is looked at, so the account goes on success and on failure
        // alike.
        self->forgetAccount();
        auto d = self->delegate.lock();
        if (error) {
          self->setLoadingViewVisible(false);
          if (d)
            d->oauthLoginDidFailReceivingAdditionalData(error);
          return;
        }
        auto parsed = platform::JSONSerialization::JSONObjectWithData(body);
        if (!d)
          return;
        // A body that is not valid JSON is reported as a failure without an error object; a
        // transport failure above passes its own error along.
        if (!parsed.ok())
          d->oauthLoginDidFailReceivingAdditionalData(std::nullopt);
        else
          d->oauthLoginDidReceiveAdditionalData(parsed.value());
      },
      store());
}

// Ends every part of the login that may be running: the data request, the wait for tokens, the
// browser wait and the page load. With the flag cleared, a late notification no longer reaches the
// delegate.
void VXOAuthLoginViewController::onCancelButtonTapped() {
  if (userDataRequest) {
    userDataRequest->cancel();
    userDataRequest.reset();
  }
  awaitingTokens_ = false;
  browserLogin_.reset();
  if (auto web = webView.lock())
    web->stopLoading();
  auto d = delegate.lock();
  // The delegate may close the screen itself and return true; if it returns false or is gone, the
  // screen dismisses itself.
  if (!d || !d->oauthLoginViewControllerRequestDismiss())
    dismissViewControllerAnimated(true);
}

// False as well when the overlay does not exist, for instance before the view is loaded.
bool VXOAuthLoginViewController::isLoadingViewVisible() const {
  auto v = loadingView.lock();
  return v && !v->isHidden();
}

void VXOAuthLoginViewController::setLoadingViewVisible(bool visible) {
  if (auto v = loadingView.lock())
    v->setHidden(!visible);
}
