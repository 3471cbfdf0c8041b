/*
 * Loads a message's page in a web view that is not yet on screen and presents itself when the load
 * finishes. Showing a message stores it with its delegate, checks type and address, and starts the
 * request; the web view's callbacks then lead to presentation or failure. Taps inside the page
 * come back through the same delegate interface and are sorted by scheme. The stored message
 * accompanies each delegate call, and the loaded flag limits presentation to once per load.
 */
#include "src/rules/pullnotifications/vx_pull_notification_view_controller.h"

#include "platform/foundation/log.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"
#include "platform/graphics/image.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/button.h"
#include "src/framework/helpers/helper.h"

using namespace platform;
using namespace platform::ui;

namespace {

bool isWebScheme(const std::string& scheme) {
  return scheme == "http" || scheme == "https";
}

}  // namespace

VXPullNotificationViewController::~VXPullNotificationViewController() {
  // The web view is handed out as a shared pointer and may outlive this controller, so its
  // callbacks are detached here.
  if (webView_)
    webView_->setDelegate({});
}

void VXPullNotificationViewController::loadView() {
  setView(std::make_shared<View>(Rect(0, 0, 320, 480)));
  // Keeps the web view that already holds the loaded page; a new one would appear blank.
  webView_ = webView_ ? webView_ : std::make_shared<WebView>(Rect(0, 0, 0, 0));
  webView_->setDelegate(sharedAs<VXPullNotificationViewController>());
  webView_->setBackgroundColor(graphics::Color::clearColor());
  closeButton_ = Button::buttonWithType(ButtonType::Custom);
  closeButton_->setBackgroundColor(graphics::Color::clearColor());
  closeButton_->setImage(graphics::Image::imageNamed("notification_icon_close_normal"),
                         kControlStateNormal);
  closeButton_->setContentEdgeInsets(EdgeInsets{-20, -20, -20, -20});
  // The controller owns the button and the button owns this handler, so a strong capture would
  // keep both alive forever.
  std::weak_ptr<VXPullNotificationViewController> weak =
      sharedAs<VXPullNotificationViewController>();
  closeButton_->addTarget(
      [weak](Control&, const Event*) {
        if (auto self = weak.lock())
          self->onCloseButtonTapped();
      },
      kControlEventTouchUpInside);
  // The web view fills the whole view, so the close button must be added after it to stay on top.
  view()->addSubview(webView_);
  view()->addSubview(closeButton_);
}

void VXPullNotificationViewController::viewDidLayoutSubviews() {
  auto bounds = view()->bounds();
  if (webView_)
    webView_->setFrame(bounds);
  // A 50 by 50 square in the top right corner: at a width of 320 it starts at x 270.
  if (closeButton_)
    closeButton_->setFrame(Rect(bounds.maxX() - 50, 0, 50, 50));
}

void VXPullNotificationViewController::showNotification(
    const std::shared_ptr<VXPullNotification>& notification,
    const std::weak_ptr<VXPullNotificationModuleDelegate>& delegate) {
  // Both are stored before loading because a failure can be reported at once, from inside the next
  // call.
  notification_ = notification;
  delegate_ = delegate;
  loadPullNotificationAndShowContent();
}

void VXPullNotificationViewController::loadPullNotificationAndShowContent() {
  // The controller is reused, so the flag left by the previous message must be cleared or the new
  // one would never be presented.
  pullNotificationIsLoaded_ = false;
  if (!notification_ || notification_->notificationType != 1) {
    failed();
    return;
  }
  // The address comes from the server: only web pages load in the message.
  auto url = URL::parse(notification_->notificationUrl);
  if (!url || !isWebScheme(url->scheme())) {
    logWarning("Pull notification address is not a web page; not loading it");
    failed();
    return;
  }
  // Creating the web view here lets the page load before the controller's own view exists;
  // loadView adopts it later.
  if (!webView_) {
    webView_ = std::make_shared<WebView>(Rect(0, 0, 0, 0));
    webView_->setDelegate(sharedAs<VXPullNotificationViewController>());
  }
  URLRequest request;
  request.url = *url;
  webView_->loadRequest(request);
}

void VXPullNotificationViewController::failed() {
  if (auto d = delegate_.lock())
    d->failedToLoadPullNotification(notification_);
}

void VXPullNotificationViewController::cancel() {
  if (webView_)
    webView_->stopLoading();
}

void VXPullNotificationViewController::presentPullNotification() {
  // A page can report more than one finished load; later reports must not present the controller
  // again.
  if (pullNotificationIsLoaded_)
    return;
  pullNotificationIsLoaded_ = true;
  if (auto top = VXHelper::topMostViewController())
    top->presentViewController(sharedAs<ViewController>(), true);
}

void VXPullNotificationViewController::dismissPullNotification() {
  // Local copies let the completion name the message that was closed, even if another one is shown
  // during the animation.
  auto notification = notification_;
  auto delegate = delegate_;
  dismissViewControllerAnimated(true, [notification, delegate] {
    if (auto d = delegate.lock())
      d->didClosePullNotification(notification);
  });
}

void VXPullNotificationViewController::onCloseButtonTapped() {
  dismissPullNotification();
}

bool VXPullNotificationViewController::webViewShouldStartLoadWithRequest(
    WebView&,
    const URLRequest& request,
    WebViewNavigationType type) {
  // The message's own request passes through here too, so refusing everything but taps would keep
  // the page from loading.
  if (type != WebViewNavigationType::LinkClicked)
    return true;
  const URL& url = request.url;
  const std::string& scheme = url.scheme();
  if (scheme == "app") {
    std::string path = url.path();
    if (!path.empty() && path.front() == '/')
      path.erase(0, 1);
    auto delegate = delegate_.lock();
    if (url.host() == "screen" && delegate && delegate->respondsToAppLinkForScreen()) {
      delegate->appLinkForScreen(path, notification_);
    } else {
      std::string link = url.absoluteString().substr(scheme.size() + 1);
      if (link.rfind("//", 0) == 0)
        link.erase(0, 2);
      if (delegate)
        delegate->appLink(link, notification_);
    }
    // An app link closes the message even when no delegate is left to receive it.
    dismissPullNotification();
    return false;
  }
  // Links leave the app only for the web and mail; anything else (the app's own
  // scheme rewrites server addresses in developer builds) is dropped.
  if (isWebScheme(scheme) || scheme == "mailto") {
    if (auto app = platform::Application::sharedApplication())
      app->openURL(url.absoluteString());
  } else {
    logWarning("Pull notification link with scheme \"" + scheme + "\" dropped");
  }
  // Refusing the navigation keeps the message's page in place while the link opens elsewhere.
  return false;
}

void VXPullNotificationViewController::webViewDidFinishLoad(WebView&) {
  presentPullNotification();
}

void VXPullNotificationViewController::webViewDidFailLoadWithError(WebView&, const Error&) {
  failed();
}
