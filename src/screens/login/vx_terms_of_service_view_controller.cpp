/*
 * Shows the terms of service in a web view with a spinner over it. viewDidLoad() sets up the bar
 * and the title, and each viewWillAppear() starts a new load. termsOfServiceURL() builds the
 * address from the settings; when it has none, or the web view reports a failure, loadLocalCopy()
 * shows the bundled page instead. The web view's delegate calls bring the result back, and a
 * finished load hides the spinner.
 */
#include "src/screens/login/vx_terms_of_service_view_controller.h"

#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/url_request.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/login/vx_login_tools.h"

using platform::graphics::Rect;

namespace {

platform::ui::NibContents buildTermsNib(const std::shared_ptr<platform::Object>& owner) {
  auto root = std::make_shared<platform::ui::View>(platform::ui::Screen::mainScreen().bounds());
  root->setBackgroundColor(platform::graphics::Color::whiteColor());
  auto web = std::make_shared<platform::ui::WebView>(root->bounds());
  web->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                           platform::ui::kAutoresizingFlexibleHeight);
  root->addSubview(web);
  auto spinner = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::Gray);
  // Centred once; the four flexible margins then keep it in the middle when the root view changes
  // size.
  spinner->setCenter({root->bounds().width() / 2, root->bounds().height() / 2});
  spinner->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                               platform::ui::kAutoresizingFlexibleRightMargin |
                               platform::ui::kAutoresizingFlexibleTopMargin |
                               platform::ui::kAutoresizingFlexibleBottomMargin);
  root->addSubview(spinner);
  // The owner keeps both views weakly; the root view holds them as its subviews.
  if (auto c = std::dynamic_pointer_cast<VXTermsOfServiceViewController>(owner)) {
    c->webView = web;
    c->activityIndicator = spinner;
    web->setDelegate(std::static_pointer_cast<platform::ui::WebViewDelegate>(c));
  }
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"webView", web}, {"activityIndicator", spinner}};
  return contents;
}

bool isLoopbackHost(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

}  // namespace

// The base constructor runs before the registration and so receives only the nib's name. The first
// instance registers the builder, later ones find it there.
VXTermsOfServiceViewController::VXTermsOfServiceViewController() : VXViewController(kNibName) {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildTermsNib);
}

void VXTermsOfServiceViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  setScreenName(std::string("login_terms_of_service"));
  // The controller owns its bar button through the navigation item; a strong pointer in the action
  // would make it hold itself.
  std::weak_ptr<VXTermsOfServiceViewController> weak = sharedAs<VXTermsOfServiceViewController>();
  navigationItem()->setRightBarButtonItem(std::make_shared<platform::ui::SystemBarButtonItem>(
      platform::ui::BarButtonSystemItem::Done, [weak](auto&) {
        if (auto self = weak.lock())
          self->onAcceptButton();
      }));
  if (auto nav = navigationController())
    nav->navigationBar()->setTranslucent(false);
  localizeUI();
}

void VXTermsOfServiceViewController::viewWillAppear(bool animated) {
  VXViewController::viewWillAppear(animated);
  loadTermsOfService();
}

void VXTermsOfServiceViewController::onAcceptButton() {
  dismissViewControllerAnimated(true);
}

void VXTermsOfServiceViewController::localizeUI() {
  setTitle(VXLoginTools::localized("Terms of Service", "Terms of Service"));
}

// Missing settings or an empty entry fall back to the production site; nullopt is left for an
// entry that does not parse or has no host. Only scheme, host and port are taken over, so a path
// or query in the setting is dropped. For example, http with the host localhost and port 8080
// stays http on 8080, while http with any other host becomes https with its port kept.
std::optional<platform::URL> VXTermsOfServiceViewController::termsOfServiceURL() {
  auto settings = VXSettings::settings();
  std::string base =
      settings ? settings->get(settings::kestravonWebsiteURLString).value_or("") : std::string();
  if (base.empty())
    base = kVXProductionWebsiteURLString;
  auto site = platform::URL::parse(base);
  if (!site || site->host().empty())
    return std::nullopt;
  // The terms travel encrypted; only a server on this machine may answer in plain HTTP.
  std::string scheme = site->scheme();
  if (scheme != "https" && !(scheme == "http" && isLoopbackHost(site->host())))
    scheme = "https";
  // An IPv6 host contains colons, which would run into the port separator, so it is put in
  // brackets: ::1 with port 8080 gives [::1]:8080.
  const std::string& host = site->host();
  std::string text =
      scheme + "://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host);
  if (site->port())
    text += ":" + std::to_string(*site->port());
  text += "/in-app/iphone/" + VXHelper::bundleIdentifierInWebsiteFormat() + "/terms";
  return platform::URL::parse(text);
}

void VXTermsOfServiceViewController::loadTermsOfService() {
  if (auto spinner = activityIndicator.lock()) {
    spinner->setHidden(false);
    spinner->startAnimating();
  }
  auto web = webView.lock();
  if (!web)
    return;
  if (auto url = termsOfServiceURL())
    web->loadRequest(platform::URLRequest(*url));
  else
    loadLocalCopy();
}

void VXTermsOfServiceViewController::webViewDidFinishLoad(platform::ui::WebView&) {
  if (auto spinner = activityIndicator.lock()) {
    spinner->setHidden(true);
    spinner->stopAnimating();
  }
}

// The error is not looked at; every failure reported here leads to the bundled page.
void VXTermsOfServiceViewController::webViewDidFailLoadWithError(platform::ui::WebView&,
                                                                 const platform::Error&) {
  loadLocalCopy();
}

void VXTermsOfServiceViewController::loadLocalCopy() {
  auto web = webView.lock();
  auto bundle = platform::Bundle::mainBundle();
  if (!web || !bundle)
    return;
  auto path = bundle->pathForResource("Login_termsOfService", "html");
  if (!path)
    return;
  auto data = platform::FileManager::defaultManager().contentsAtPath(*path);
  if (!data)
    return;
  std::string html(data->begin(), data->end());
  // The base address lets relative links in the page resolve inside the bundle. Its closing slash
  // matters: without it the last path part would count as a file, and links would resolve one
  // folder higher.
  web->loadHTMLString(html, platform::URL::fileURL(bundle->bundlePath() + "/"));
}
