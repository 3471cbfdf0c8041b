/*
 * Declares two controllers that build their views in loadView and share the base controller's life
 * cycle. The first is static content whose buttons lead elsewhere; the second also acts as the
 * delegate of its web view, so loading events reach it as callbacks. Both refer to views inside
 * their tree mainly through weak pointers.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/webview/web_view.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// A forward declaration is enough here, since the class is used only through a shared pointer.
class VXNetworkUnavailableViewController;

// About: greeting with name and version, the credits, the support link and the product's
// description with a button to its web site.
class VXSettingsAboutViewController : public VXKestravonBaseViewController {
 public:
  static constexpr const char* kSceneName = "VXSettingsAboutViewController";
  std::string className() const override { return "VXSettingsAboutViewController"; }

  // These pointers are empty until loadView has run and do not keep the views alive; the view tree
  // does. Lock them and test the result before each use.
  std::weak_ptr<platform::ui::View> upperBackgroundView;
  std::weak_ptr<platform::ui::View> lowerBackgroundView;
  std::weak_ptr<platform::ui::ImageView> kestravonLogoImageView;
  std::weak_ptr<platform::ui::Label> titleTextLabel;
  std::weak_ptr<platform::ui::Label> conceptLabel;
  std::weak_ptr<platform::ui::Label> supportTextLabel;
  std::weak_ptr<platform::ui::Label> supportUrlLabel;
  std::weak_ptr<platform::ui::Label> descriptionTextLabel;
  std::weak_ptr<platform::ui::Button> supportButton;
  std::weak_ptr<platform::ui::Button> kestravonComButton;

  // loadView has to come first, because viewDidLoad and the layout step work on the views it
  // creates.
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  void supportUrlTapped();
  void kestravonComButtonTapped();
  // The web-site link with its four campaign parameters.
  static std::string kestravonComURLString();

 private:
  // Steps of viewDidLoad, run in this order; they need the pointers filled by loadView.
  void initializeUI();
  void styleUI();
  void localizeUI();
};

// The support site inside the app: a web view with back, forward and refresh-or-stop, a
// spinner in the bar, and the network-unavailable placeholder while pages fail.
class VXSettingsSupportViewController : public VXKestravonBaseViewController,
                                        public platform::ui::WebViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXSettingsSupportViewController";
  std::string className() const override { return "VXSettingsSupportViewController"; }

  std::weak_ptr<platform::ui::WebView> webView;
  std::weak_ptr<platform::ui::Toolbar> toolbar;
  std::weak_ptr<platform::ui::BarButtonItem> backBarButtonItem;
  std::weak_ptr<platform::ui::BarButtonItem> forwardBarButtonItem;
  // Strong pointers, unlike the two items above: an item held here stays alive even while it is
  // not in the toolbar.
  std::shared_ptr<platform::ui::BarButtonItem> refreshBarButtonItem;
  std::shared_ptr<platform::ui::BarButtonItem> stopBarButtonItem;
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
  bool showingStopItem = false;
  bool webViewIsLoading = false;
  std::shared_ptr<VXNetworkUnavailableViewController> networkUnavailableViewController;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  void goBackTapped();
  void goForwardTapped();
  void refreshTapped();
  void stopTapped();
  void back();

  void webViewDidStartLoad(platform::ui::WebView&) override;
  void webViewDidFinishLoad(platform::ui::WebView&) override;
  void webViewDidFailLoadWithError(platform::ui::WebView&, const platform::Error&) override;

  void updateToolbarItems();

 private:
  void initializeUI();
  void styleUI();
  void localizeUI();
  platform::graphics::Rect placeholderFrame();
  std::shared_ptr<platform::ui::View> rootView_;
};
