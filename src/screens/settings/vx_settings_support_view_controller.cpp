/*
 * Shows the support page in a web view with a toolbar for back, forward and refresh or stop. The
 * views are made in code and then driven by the web view's delegate calls: start, finish and
 * failure each set webViewIsLoading and then call updateToolbarItems, which brings buttons and
 * title in line. A failed load covers the page with a placeholder child controller that stays
 * until a load finishes. The stop button's handler does the same bookkeeping itself.
 */
#include "src/screens/settings/vx_settings_support_view_controller.h"

#include <algorithm>

#include "platform/foundation/url_request.h"
#include "platform/ui/navigation_controller.h"
#include "src/screens/settings/vx_settings_links.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;

// The sizes are only a start, 436 points of page and 44 of toolbar making 480;
// viewDidLayoutSubviews fits both to the real bounds.
void VXSettingsSupportViewController::loadView() {
  auto root = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 480));
  auto web = std::make_shared<platform::ui::WebView>(Rect(0, 0, 320, 436));
  auto bar = std::make_shared<platform::ui::Toolbar>(Rect(0, 436, 320, 44));
  root->addSubview(web);
  root->addSubview(bar);
  // The buttons hold the controller weakly: it owns the refresh and stop items, so a strong
  // capture in their actions would keep both sides alive for good.
  std::weak_ptr<VXSettingsSupportViewController> weak = sharedAs<VXSettingsSupportViewController>();
  auto action = [weak](void (VXSettingsSupportViewController::*method)()) {
    return [weak, method](platform::ui::BarButtonItem&) {
      if (auto self = weak.lock())
        ((*self).*method)();
    };
  };
  auto backItem = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain,
      action(&VXSettingsSupportViewController::goBackTapped));
  auto forwardItem = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain,
      action(&VXSettingsSupportViewController::goForwardTapped));
  refreshBarButtonItem = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain,
      action(&VXSettingsSupportViewController::refreshTapped));
  stopBarButtonItem = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain,
      action(&VXSettingsSupportViewController::stopTapped));
  // Not "Back": that is the bar's way out of the page.
  backItem->accessibilityLabel = VXAccessibilityText("Previous Page");
  forwardItem->accessibilityLabel = VXAccessibilityText("Forward");
  refreshBarButtonItem->accessibilityLabel = VXAccessibilityText("Reload");
  stopBarButtonItem->accessibilityLabel = VXAccessibilityText("Stop");
  // As laid out: back, forward, refresh and stop; set-up drops the last one.
  bar->setItems({backItem, forwardItem, refreshBarButtonItem, stopBarButtonItem});
  // The web view, toolbar and arrow items are kept as weak references; the view tree and the
  // toolbar hold them, so later code locks each one before use.
  webView = web;
  toolbar = bar;
  backBarButtonItem = backItem;
  forwardBarButtonItem = forwardItem;
  rootView_ = root;
  setView(root);
}

void VXSettingsSupportViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("settings_support"));
  // Has to run before the first load: it makes the activity indicator, which the delegate calls
  // use without a check.
  initializeUI();
  styleUI();
  localizeUI();
  if (auto web = webView.lock()) {
    // The delegate is set before the request so that it is in place for the first load's start. A
    // support URL that does not parse leads to no request at all.
    web->setDelegate(sharedAs<VXSettingsSupportViewController>());
    if (auto url = platform::URL::parse(VXSettingsLinks::current().supportURLString))
      web->loadRequest(platform::URLRequest(*url));
  }
}

void VXSettingsSupportViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  const auto bounds = view()->bounds();
  // The toolbar keeps 44 points at the bottom and the page takes the rest: a height of 568 gives
  // the page 524. Below 44 the max holds the page's height at zero instead of letting it go
  // negative.
  if (auto bar = toolbar.lock())
    bar->setFrame(Rect(0, bounds.size.height - 44, bounds.size.width, 44));
  if (auto web = webView.lock())
    web->setFrame(Rect(0, 0, bounds.size.width, std::max(0.0, bounds.size.height - 44)));
  if (networkUnavailableViewController && networkUnavailableViewController->isViewLoaded())
    networkUnavailableViewController->view()->setFrame(placeholderFrame());
}

// Over the page only: refresh and back stay within reach while pages fail.
Rect VXSettingsSupportViewController::placeholderFrame() {
  auto web = webView.lock();
  return web ? web->frame() : view()->bounds();
}

void VXSettingsSupportViewController::initializeUI() {
  activityIndicator = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::White);
  activityIndicator->setHidesWhenStopped(true);
  navigationItem()->setRightBarButtonItem(
      platform::ui::BarButtonItem::withCustomView(activityIndicator));
  // The last of the four items, stop, leaves the bar, so refresh ends up in the last slot, the one
  // updateToolbarItems swaps. This must run once only: a second run would remove refresh.
  if (auto bar = toolbar.lock()) {
    auto items = bar->items();
    if (!items.empty())
      items.pop_back();
    bar->setItems(items);
  }
}

void VXSettingsSupportViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color white = sheet->colorWhite().value_or(Color::whiteColor());
  const Size iconSize = sheet->navBarIconSize().value_or(Size{21, 21});
  if (auto bar = toolbar.lock()) {
    bar->setTranslucent(false);
    bar->setItemTintColor(white);
  }
  // Icons are made white and scaled to the style sheet's size, 21 by 21 if it names none; a
  // missing image leaves the button without an icon.
  auto icon = [&](const char* name) -> std::shared_ptr<const platform::graphics::Image> {
    auto image = imageNamed(name, white);
    return image ? resizedImageWithSize(*image, iconSize) : nullptr;
  };
  if (auto item = backBarButtonItem.lock())
    item->image = icon("ic_arrow_left");
  if (auto item = forwardBarButtonItem.lock())
    item->image = icon("ic_arrow_right");
  refreshBarButtonItem->image = icon("ic_refresh");
  refreshBarButtonItem->tintColor = white;
  stopBarButtonItem->image = icon("ic_close_x");
  stopBarButtonItem->tintColor = white;
  updateToolbarItems();
}

void VXSettingsSupportViewController::localizeUI() {
  setTitle(VXSettingsLocalized("Support"));
}

void VXSettingsSupportViewController::updateToolbarItems() {
  auto web = webView.lock();
  auto bar = toolbar.lock();
  if (!web || !bar)
    return;
  const Color white = Color::whiteColor();
  // The arrows are only dimmed, not disabled, which is why the tap handlers ask canGoBack and
  // canGoForward again.
  if (auto item = backBarButtonItem.lock())
    item->tintColor = web->canGoBack() ? white : Color::white(1, 0.2);
  if (auto item = forwardBarButtonItem.lock())
    item->tintColor = web->canGoForward() ? white : Color::white(1, 0.2);
  // Swaps the last item only when the loading state has changed, so several starts in a row leave
  // the stop button in place. The page's title is taken when loading ends, and an empty one leaves
  // the old title standing.
  if (webViewIsLoading != showingStopItem) {
    showingStopItem = !showingStopItem;
    auto items = bar->items();
    if (!items.empty())
      items.back() = showingStopItem ? stopBarButtonItem : refreshBarButtonItem;
    bar->setItems(items);
    const std::string title = web->stringByEvaluatingJavaScriptFromString("document.title");
    if (!showingStopItem && !title.empty())
      setTitle(title);
  }
  bar->setNeedsDisplay();
}

void VXSettingsSupportViewController::webViewDidStartLoad(platform::ui::WebView&) {
  activityIndicator->startAnimating();
  webViewIsLoading = true;
  updateToolbarItems();
}

void VXSettingsSupportViewController::webViewDidFinishLoad(platform::ui::WebView&) {
  // The child is told of its removal first, then loses its view, then its parent. The reset lets
  // the next failure make a new placeholder.
  if (networkUnavailableViewController) {
    networkUnavailableViewController->willMoveToParentViewController(nullptr);
    networkUnavailableViewController->view()->removeFromSuperview();
    networkUnavailableViewController->removeFromParentViewController();
    networkUnavailableViewController.reset();
  }
  activityIndicator->stopAnimating();
  webViewIsLoading = false;
  updateToolbarItems();
}

void VXSettingsSupportViewController::webViewDidFailLoadWithError(platform::ui::WebView&,
                                                                  const platform::Error&) {
  // Repeated failures keep the placeholder already on the page. A new one becomes a child before
  // its view goes in and is told of the move last.
  if (!networkUnavailableViewController) {
    networkUnavailableViewController = std::make_shared<VXNetworkUnavailableViewController>();
    addChildViewController(networkUnavailableViewController);
    auto placeholder = networkUnavailableViewController->view();
    placeholder->setFrame(placeholderFrame());
    view()->addSubview(placeholder);
    networkUnavailableViewController->didMoveToParentViewController(this);
  }
  activityIndicator->stopAnimating();
  webViewIsLoading = false;
  updateToolbarItems();
}

void VXSettingsSupportViewController::goBackTapped() {
  if (auto web = webView.lock(); web && web->canGoBack())
    web->goBack();
}

void VXSettingsSupportViewController::goForwardTapped() {
  if (auto web = webView.lock(); web && web->canGoForward())
    web->goForward();
}

void VXSettingsSupportViewController::refreshTapped() {
  if (auto web = webView.lock())
    web->reload();
}

void VXSettingsSupportViewController::stopTapped() {
  auto web = webView.lock();
  if (!web)
    return;
  web->stopLoading();
  // A stopped load reports neither an end nor a failure; it is no network failure either, so the
  // toolbar goes idle without the placeholder.
  activityIndicator->stopAnimating();
  webViewIsLoading = false;
  updateToolbarItems();
}

// Leaves the screen, while goBackTapped moves within the page history. Without a navigation
// controller nothing happens.
void VXSettingsSupportViewController::back() {
  if (auto* navigation = navigationController())
    navigation->popViewControllerAnimated(true);
}
