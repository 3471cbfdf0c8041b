#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/url.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/controls/indicators.h"
#include "platform/webview/web_view.h"
#include "src/shell/vx_shell_screens.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"

namespace platform {
class URLConnection;
}
class VXEmptyTableViewController;
class VXNewsfeedMainViewController;

// One tab's portal page: 0 friends' activities, 1 near me and live, 2 photos.
class VXNewsfeedDetailViewController : public VXKestravonBaseViewController {
 public:
  static std::shared_ptr<VXNewsfeedDetailViewController> initWithCategory(unsigned category);
  std::string className() const override { return "VXNewsfeedDetailViewController"; }
  void viewDidLoad() override;

  // Instead of a page that came back empty or did not come, a message over the tab; none while
  // a page loads or shows.
  enum class PageMessage { None, Empty, Failed };
  void showPageMessage(PageMessage message);
  PageMessage pageMessage() const { return pageMessage_; }

  std::shared_ptr<platform::ui::WebView> webView;
  std::weak_ptr<VXNewsfeedMainViewController> containerViewController;
  bool wasLoaded = false;
  unsigned category = 0;

 private:
  PageMessage pageMessage_ = PageMessage::None;
  std::shared_ptr<VXEmptyTableViewController> message_;
};

// The web portal's newsfeed in three tabs, after a portal login. The page addresses come from
// the delegate (the root controller). Logged out or offline, an empty state covers the tabs.
class VXNewsfeedMainViewController : public VXKestravonBaseViewController,
                                     public VXSlidingTabViewControllerDelegate,
                                     public platform::ui::WebViewDelegate {
 public:
  static constexpr unsigned kCategoryCount = 3;
  static constexpr int kWebViewTag = 999;

  VXNewsfeedMainViewController() = default;
  ~VXNewsfeedMainViewController() override;
  std::string className() const override { return "VXNewsfeedMainViewController"; }
  bool isDrawerEnabled() const override { return true; }

  // The portal login's request for the current user: a POST form to "mobile/login" under the
  // portal address. None for no logged-in user, no credentials or an address that is not https
  // (plain http only to a loopback host).
  static std::optional<platform::URLRequest> portalLoginRequest();

  std::weak_ptr<VXNewsfeedViewControllerDelegate> delegate;
  bool needsLogin = false;
  bool firstCallToLogin = true;
  // Opens the app's login section ("Log In Now"); set by whoever registers the screen.
  std::function<void()> openLoginSection;

  const std::shared_ptr<VXSlidingTabViewController>& slidingTabViewController() const {
    return slidingTab_;
  }
  const std::vector<std::shared_ptr<VXNewsfeedDetailViewController>>& newsfeedViewControllers()
      const {
    return pages_;
  }
  const std::shared_ptr<VXEmptyTableViewController>& emptyTableViewController() const {
    return empty_;
  }
  const std::optional<platform::URL>& url() const { return url_; }
  bool isLoggingIn() const { return connection_ != nullptr; }
  // "Logged out", "Offline", "Logging in" or "Browsing".
  std::string state() const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void showLoginViewController();
  void onReload();
  void reassessInternetReachability();
  void loadUrlForIndex(size_t index);

  void slidingTabViewControllerDidMoveToSlidingTabIndex(VXSlidingTabViewController&,
                                                        size_t index) override;
  bool webViewShouldStartLoadWithRequest(platform::ui::WebView&,
                                         const platform::URLRequest& request,
                                         platform::ui::WebViewNavigationType type) override;
  void webViewDidStartLoad(platform::ui::WebView&) override;
  void webViewDidFinishLoad(platform::ui::WebView&) override;
  void webViewDidFailLoadWithError(platform::ui::WebView&, const platform::Error&) override;

 private:
  // The tab page whose web view this is.
  std::shared_ptr<VXNewsfeedDetailViewController> pageOf(const platform::ui::WebView& web) const;
  void login();
  void loginAnswered(int status);
  void startActivity();
  void stopActivity();
  void checkDisplayEmptyViewController();
  void showEmptyTableViewController(bool show);
  void loadUrl();
  void cancelLogin();
  static bool internetReachable();
  static bool userLoggedIn();

  std::shared_ptr<VXSlidingTabViewController> slidingTab_;
  std::vector<std::shared_ptr<VXNewsfeedDetailViewController>> pages_;
  std::shared_ptr<platform::ui::BarButtonItem> reloadItem_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
  std::shared_ptr<VXEmptyTableViewController> empty_;
  std::optional<platform::URL> url_;
  std::shared_ptr<platform::URLConnection> connection_;
  platform::ObserverToken reachabilityObserver_;
};

// The drawer's newsfeed: the screen for the shell, which gives it its delegate.
std::shared_ptr<platform::ui::ViewController> VXMakeNewsfeedScreen(
    std::weak_ptr<VXNewsfeedViewControllerDelegate> delegate,
    bool needsLogin,
    std::function<void()> openLoginSection);
