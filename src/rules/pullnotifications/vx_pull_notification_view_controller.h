#pragma once

#include <memory>
#include <string>

#include "platform/ui/view_controller.h"
#include "platform/webview/web_view.h"
#include "src/rules/pullnotifications/vx_pull_notification.h"

namespace platform::ui {
class Button;
}

// The outcome of a shown message; every call is optional.
class VXPullNotificationModuleDelegate {
 public:
  virtual ~VXPullNotificationModuleDelegate() = default;
  // Whether the delegate answers appLinkForScreen (else such links go to appLink).
  virtual bool respondsToAppLinkForScreen() const { return false; }
  virtual void appLinkForScreen(const std::string& screenPath,
                                const std::shared_ptr<VXPullNotification>& notification) {}
  virtual void appLink(const std::string& link,
                       const std::shared_ptr<VXPullNotification>& notification) {}
  virtual void didClosePullNotification(const std::shared_ptr<VXPullNotification>& notification) {}
  virtual void failedToLoadPullNotification(
      const std::shared_ptr<VXPullNotification>& notification) {}
};

// Loads a message's web page and, once it has loaded, covers the screen with it.
// Only http(s) pages load. Tapped "app" links go to the delegate; tapped http,
// https and mailto links open outside the app; any other scheme is dropped.
class VXPullNotificationViewController : public platform::ui::ViewController,
                                         public platform::ui::WebViewDelegate {
 public:
  ~VXPullNotificationViewController() override;

  void showNotification(const std::shared_ptr<VXPullNotification>& notification,
                        const std::weak_ptr<VXPullNotificationModuleDelegate>& delegate);
  void cancel();
  void loadPullNotificationAndShowContent();
  void presentPullNotification();
  void dismissPullNotification();
  void onCloseButtonTapped();

  bool webViewShouldStartLoadWithRequest(platform::ui::WebView& webView,
                                         const platform::URLRequest& request,
                                         platform::ui::WebViewNavigationType type) override;
  void webViewDidFinishLoad(platform::ui::WebView& webView) override;
  void webViewDidFailLoadWithError(platform::ui::WebView& webView,
                                   const platform::Error& error) override;

  void loadView() override;
  void viewDidLayoutSubviews() override;
  bool prefersStatusBarHidden() const override { return true; }

  std::shared_ptr<VXPullNotification> notification() const { return notification_; }
  std::shared_ptr<platform::ui::WebView> webView() const { return webView_; }
  std::shared_ptr<platform::ui::Button> closeButton() const { return closeButton_; }
  bool pullNotificationIsLoaded() const { return pullNotificationIsLoaded_; }

 private:
  void failed();

  std::weak_ptr<VXPullNotificationModuleDelegate> delegate_;
  std::shared_ptr<VXPullNotification> notification_;
  std::shared_ptr<platform::ui::WebView> webView_;
  std::shared_ptr<platform::ui::Button> closeButton_;
  bool pullNotificationIsLoaded_ = false;
};
