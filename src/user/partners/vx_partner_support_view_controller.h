/*
 * Declares a controller that shows a web page above a toolbar and follows its loading as the web
 * view's delegate. initWithSupportUrlString stores the link and viewDidLoad requests it, so a link
 * changed after the view has loaded has no effect on that request. The load callbacks set
 * webViewIsLoading and then call updateToolbar.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/indicators.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/view_controller.h"
#include "platform/webview/web_view.h"

// A small browser for a partner's support page: back, forward and a refresh-or-stop item.
class VXPartnerSupportViewController : public platform::ui::ViewController,
                                       public platform::ui::WebViewDelegate {
 public:
  static constexpr const char* kNibName = "VXPartnerSupportViewController";
  static std::shared_ptr<VXPartnerSupportViewController> initWithSupportUrlString(
      const std::string& supportLink);
  VXPartnerSupportViewController();
  std::string className() const override { return "VXPartnerSupportViewController"; }

  // Outlets.
  std::weak_ptr<platform::ui::WebView> webView;
  std::weak_ptr<platform::ui::Toolbar> toolbar;
  std::shared_ptr<platform::ui::BarButtonItem> backBarButtonItem;
  std::shared_ptr<platform::ui::BarButtonItem> forwardBarButtonItem;
  std::shared_ptr<platform::ui::BarButtonItem> refreshBarButtonItem;
  // Held strongly because the toolbar lists either this or the refresh item, and the other must
  // survive until it is swapped in.
  std::shared_ptr<platform::ui::BarButtonItem> stopBarButtonItem;
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
  std::string supportLink;
  // Records which item the toolbar's last slot was given; updateToolbar compares it with
  // webViewIsLoading to detect a change.
  bool showingStopItem = false;
  bool webViewIsLoading = false;

  void viewDidLoad() override;
  void goBackTapped();
  void goForwardTapped();
  void refreshTapped();
  void stopTapped();
  void back();
  void updateToolbar();

  void webViewDidStartLoad(platform::ui::WebView&) override;
  void webViewDidFinishLoad(platform::ui::WebView&) override;
  void webViewDidFailLoadWithError(platform::ui::WebView&, const platform::Error&) override;

 private:
  static void registerNib();
};
