#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/value.h"
#include "platform/oauth/browser_login.h"
#include "platform/oauth/oauth2.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/webview/web_view.h"
#include "src/user/oauth/vx_oauth_configuration.h"

// The OAuth client's account type for a web login's configuration; none when an address does
// not parse.
std::optional<platform::oauth::AccountTypeConfiguration> VXOAuthAccountTypeConfiguration(
    const VXOAuthConfiguration& configuration);
// Whether the callback reaches the app by itself, outside a web view (the app's own scheme, a
// loopback listener): then the login belongs in the user's browser.
bool VXOAuthRedirectReachesTheApp(const platform::URL& callback);
// Hands the authorization page of the account type to the browser and waits for its answer
// with the browser login's end: unanswered after the time limit, or left by the user, the
// access request ends with its failure (service names it). Keep the result while waiting;
// dropping it ends the wait without a failure.
std::unique_ptr<platform::oauth::BrowserLogin> VXOAuthOpenInBrowser(
    std::shared_ptr<platform::oauth::AccountStore> store,
    const std::string& accountType,
    const std::string& service,
    const platform::URL& page);

// Hears how a web login ended. Every call arrives on the main thread. The optional calls
// return false when the delegate does not handle them.
class VXOAuthLoginDelegate {
 public:
  virtual ~VXOAuthLoginDelegate() = default;
  // The access token is handed over for completeness; keep only what is needed.
  virtual void oauthLoginDidReceiveAccessToken(const std::string& accessToken,
                                               const std::string& refreshToken) = 0;
  virtual void oauthLoginDidFailReceivingAccess(const platform::Error& error) = 0;
  virtual void oauthLoginDidReceiveAdditionalData(const platform::Value& data) {}
  // error is none when the answer was not JSON.
  virtual void oauthLoginDidFailReceivingAdditionalData(
      const std::optional<platform::Error>& error) {}
  virtual bool oauthLoginViewControllerRequestDismiss() { return false; }
};

// A login page of an outside identity provider: in the user's browser when the callback reaches
// the app by itself (the app's scheme, a loopback listener), else in a web view that catches the
// redirect to the callback address. The OAuth 2 client exchanges the code for tokens, the
// delegate gets them and, when configured, the provider's profile fetched with the new token.
class VXOAuthLoginViewController : public platform::ui::ViewController,
                                   public platform::ui::WebViewDelegate {
 public:
  static constexpr const char* kNibName = "VXOAuthLoginViewController";
  // The script that fits the page to a web view narrower than its window.
  static std::string viewportScriptForWidth(unsigned long width);

  // A navigation controller around a new login screen; the caller presents it.
  static std::shared_ptr<platform::ui::NavigationController>
  oauthLoginNavigationControllerForConfiguration(const VXOAuthConfiguration& configuration,
                                                 std::weak_ptr<VXOAuthLoginDelegate> delegate);
  static std::shared_ptr<VXOAuthLoginViewController> create();

  VXOAuthLoginViewController();
  ~VXOAuthLoginViewController() override;
  std::string className() const override { return "VXOAuthLoginViewController"; }

  VXOAuthConfiguration configuration;
  std::weak_ptr<VXOAuthLoginDelegate> delegate;
  // Outlets.
  std::weak_ptr<platform::ui::WebView> webView;
  std::weak_ptr<platform::ui::View> loadingView;
  std::shared_ptr<platform::oauth::ResourceRequest> userDataRequest;

  void checkConfig() {}
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void localizeUI();
  void loadLoginWebsite();
  void registerNotifications();
  void requestFinishedNotification(const platform::Notification& notification);
  void requestFailedNotification(const platform::Notification& notification);
  void requestUserData();
  void onCancelButtonTapped();

  bool webViewShouldStartLoadWithRequest(platform::ui::WebView& webView,
                                         const platform::URLRequest& request,
                                         platform::ui::WebViewNavigationType type) override;
  void webViewDidStartLoad(platform::ui::WebView& webView) override;
  void webViewDidFinishLoad(platform::ui::WebView& webView) override;
  void webViewDidFailLoadWithError(platform::ui::WebView& webView,
                                   const platform::Error& error) override;

  // Whether the busy overlay shows.
  bool isLoadingViewVisible() const;
  // The script run on the page the last time it was fitted (tests).
  const std::string& lastViewportScript() const { return lastViewportScript_; }

 private:
  static void registerNib();
  std::shared_ptr<platform::oauth::AccountStore> store() const;
  void setLoadingViewVisible(bool visible);
  std::optional<platform::oauth::Account> newestAccount() const;
  void forgetAccount();

  std::vector<platform::ObserverToken> observers_;
  std::string lastViewportScript_;
  // A login of this screen is waiting for its tokens.
  bool awaitingTokens_ = false;
  // The login page out in the browser: it ends the login after a time limit, or when the user
  // comes back to the app without finishing.
  std::unique_ptr<platform::oauth::BrowserLogin> browserLogin_;
};
