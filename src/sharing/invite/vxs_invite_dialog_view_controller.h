#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"
#include "platform/ui/view_controller.h"
#include "platform/webview/web_view.h"

class VXSInviteDialogViewController;

class VXSInviteDialogDelegate {
 public:
  virtual ~VXSInviteDialogDelegate() = default;
  virtual void inviteDialogDidFinish(VXSInviteDialogViewController& dialog) = 0;
  virtual void inviteDialogDidCancel(VXSInviteDialogViewController& dialog) = 0;
  virtual void inviteDialogDidFail(VXSInviteDialogViewController& dialog) = 0;
};

class VXSInviteUtility {
 public:
  // Percent-encodes the UTF-8 bytes; only ASCII letters, digits and "-._~" stay.
  static std::string stringByURLEncodingString(const std::string& text);
};

// Facebook's app-request dialog. Its end is Facebook's redirect to "fbconnect://success":
// with a query the requests went out, without one the user cancelled. The dialog needs
// scripts, which the app's web view never runs, so it opens in the desktop's browser and
// redirects to the app's Facebook scheme instead; the web view hands that back as the
// "fbconnect" address, and shows a note with a cancel link meanwhile. Only pages of the
// configured Facebook web host load, over https (plain http only to a loopback host);
// anything else ends the dialog as failed.
class VXSInviteDialogViewController : public platform::ui::ViewController,
                                      public platform::ui::WebViewDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "VXSInviteDialogViewController";
  static constexpr const char* kRedirectURI = "fbconnect://success";

  std::string className() const override { return "VXSInviteDialogViewController"; }

  // The dialog's request from the picker's parameters ("app_id", "message", "title", "to" as
  // friends); none when the app id is missing. A given "access_token" never goes into the
  // address: the browser has the user's own session. The browser's dialog returns by the
  // app's own address instead of kRedirectURI.
  static std::optional<platform::URLRequest> inviteUrlWithParams(
      const platform::Value& parameters,
      const std::string& redirectURI = kRedirectURI);
  // Where the browser's dialog returns to the app: the Facebook scheme it is registered for.
  static std::optional<platform::URL> appRedirectURL(const platform::Value& parameters);
  // Whether the web view may show the address (the dialog's own host, secure).
  static bool isDialogPage(const platform::URL& url);

  platform::Value parameters;
  std::shared_ptr<VXSInviteDialogDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXSInviteDialogDelegate> d) { delegate_ = std::move(d); }
  std::weak_ptr<platform::ui::WebView> webView;

  void viewDidLoad() override;
  bool prefersStatusBarHidden() const override { return true; }

  bool webViewShouldStartLoadWithRequest(platform::ui::WebView&,
                                         const platform::URLRequest& request,
                                         platform::ui::WebViewNavigationType) override;
  void webViewDidFailLoadWithError(platform::ui::WebView&, const platform::Error&) override;

  bool ended() const { return ended_; }

 private:
  void end(int outcome);
  bool ended_ = false;
  std::weak_ptr<VXSInviteDialogDelegate> delegate_;
};
