#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url.h"
#include "platform/ui/controls/indicators.h"
#include "platform/webview/web_view.h"
#include "src/uikit/controllers/vx_view_controller.h"

// The terms of service in a web view: the page of the web site, or the bundled copy when the
// page cannot be loaded. Closes itself with "done".
class VXTermsOfServiceViewController : public VXViewController,
                                       public platform::ui::WebViewDelegate {
 public:
  static constexpr const char* kNibName = "VXTermsOfServiceViewController";
  VXTermsOfServiceViewController();
  std::string className() const override { return "VXTermsOfServiceViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void onAcceptButton();
  void localizeUI();
  void loadTermsOfService();
  // The page's address: the web site of the settings, always over HTTPS unless it is this
  // machine (a local server); nullopt when the settings hold no usable address.
  static std::optional<platform::URL> termsOfServiceURL();

  void webViewDidFinishLoad(platform::ui::WebView& webView) override;
  void webViewDidFailLoadWithError(platform::ui::WebView& webView,
                                   const platform::Error& error) override;

  std::weak_ptr<platform::ui::WebView> webView;
  std::weak_ptr<platform::ui::ActivityIndicatorView> activityIndicator;

 private:
  void loadLocalCopy();
};
