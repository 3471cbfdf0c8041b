/*
 * Runs a small in-app browser on one support link. The nib builder creates the web view, toolbar
 * and bar items in code and stores them in the controller; viewDidLoad then completes the toolbar,
 * sets the controller as the web view's delegate and requests the page. The load callbacks record
 * the loading state in webViewIsLoading and call updateToolbar, which derives the arrow tints, the
 * refresh or stop item and the title from the current state.
 */
#include "src/user/partners/vx_partner_support_view_controller.h"

#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/framework/localization/vx_localization.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace {

// An owner of another class still gets the view tree, but the controller's members are not
// assigned and taps do nothing, because the weak pointer is then empty.
platform::ui::NibContents buildPartnerSupportNib(const std::shared_ptr<platform::Object>& owner) {
  auto root = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 480));
  auto web = std::make_shared<platform::ui::WebView>(Rect(0, 0, 320, 436));
  web->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                           platform::ui::kAutoresizingFlexibleHeight);
  // The web view ends at 436 and the bar adds 44, filling the root's 480. On resizing, the web
  // view takes up the change in height while the flexible top margin keeps the bar at the bottom.
  auto bar = std::make_shared<platform::ui::Toolbar>(Rect(0, 436, 320, 44));
  bar->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                           platform::ui::kAutoresizingFlexibleTopMargin);
  root->addSubview(web);
  root->addSubview(bar);
  auto c = std::dynamic_pointer_cast<VXPartnerSupportViewController>(owner);
  std::weak_ptr<VXPartnerSupportViewController> weak = c;
  // The controller owns the bar items, so a strong capture of it in their actions would form a
  // cycle that is never freed.
  auto item = [weak](void (VXPartnerSupportViewController::*method)()) {
    return [weak, method](platform::ui::BarButtonItem&) {
      if (auto s = weak.lock())
        ((*s).*method)();
    };
  };
  auto backItem = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain,
      item(&VXPartnerSupportViewController::goBackTapped));
  auto forwardItem = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain,
      item(&VXPartnerSupportViewController::goForwardTapped));
  backItem->accessibilityLabel = VXAccessibilityText("Back");
  forwardItem->accessibilityLabel = VXAccessibilityText("Forward");
  auto refreshItem = platform::ui::barButtonItemWithSystemItem(
      platform::ui::BarButtonSystemItem::Refresh,
      item(&VXPartnerSupportViewController::refreshTapped));
  auto stopItem = platform::ui::barButtonItemWithSystemItem(
      platform::ui::BarButtonSystemItem::Stop, item(&VXPartnerSupportViewController::stopTapped));
  // The last position is the one updateToolbar swaps, so new items belong before it. The stop item
  // is left out here and stays alive through the controller's pointer.
  bar->setItems({backItem, platform::ui::fixedSpaceItem(30), forwardItem,
                 platform::ui::flexibleSpaceItem(), refreshItem});
  if (c) {
    c->webView = web;
    c->toolbar = bar;
    c->backBarButtonItem = backItem;
    c->forwardBarButtonItem = forwardItem;
    c->refreshBarButtonItem = refreshItem;
    c->stopBarButtonItem = stopItem;
  }
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"webView", web},
                      {"toolbar", bar},
                      {"backBarButtonItem", backItem},
                      {"forwardBarButtonItem", forwardItem},
                      {"refreshBarButtonItem", refreshItem},
                      {"stopBarButtonItem", stopItem}};
  return contents;
}

// Gives null when the image is not found. Without style sheet values the arrow is white and sized
// 21 by 21.
std::shared_ptr<const platform::graphics::Image> supportArrow(const char* name) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto tinted = imageNamed(name, sheet->colorWhite().value_or(Color::whiteColor()));
  if (!tinted)
    return nullptr;
  return resizedImageWithSize(*tinted,
                              sheet->navBarIconSize().value_or(platform::graphics::Size{21, 21}));
}

}  // namespace

void VXPartnerSupportViewController::registerNib() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildPartnerSupportNib);
}

std::shared_ptr<VXPartnerSupportViewController>
VXPartnerSupportViewController::initWithSupportUrlString(const std::string& link) {
  // Comes before construction because the constructor refers to the nib by name.
  registerNib();
  auto c = std::make_shared<VXPartnerSupportViewController>();
  c->supportLink = link;
  return c;
}

VXPartnerSupportViewController::VXPartnerSupportViewController() : ViewController(kNibName) {}

void VXPartnerSupportViewController::viewDidLoad() {
  activityIndicator = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::White);
  navigationItem()->setRightBarButtonItem(
      platform::ui::BarButtonItem::withCustomView(activityIndicator));
  if (auto bar = toolbar.lock()) {
    auto items = bar->items();
    if (!items.empty())
      items.pop_back();  // the refresh-or-stop slot comes back with the first update
    bar->setItems(items);
    bar->setTranslucent(false);
  }
  if (backBarButtonItem)
    backBarButtonItem->image = supportArrow("ic_arrow_left");
  if (forwardBarButtonItem)
    forwardBarButtonItem->image = supportArrow("ic_arrow_right");
  updateToolbar();
  auto localization = VXLocalization::sharedLocalization();
  setTitle(localization ? localization->localizedStringWithKey("Support", "Support") : "Support");
  if (auto web = webView.lock()) {
    // The delegate is set before the request so that the first load callback is not missed. A link
    // that does not parse requests nothing.
    web->setDelegate(sharedAs<VXPartnerSupportViewController>());
    if (auto url = platform::URL::parse(supportLink)) {
      platform::URLRequest request;
      request.url = *url;
      web->loadRequest(request);
    }
  }
}

void VXPartnerSupportViewController::updateToolbar() {
  auto web = webView.lock();
  Color white = VXStyleSheet::globalStyleSheet()->colorWhite().value_or(Color::whiteColor());
  Color dim = white.withAlphaComponent(0.2);
  // This changes the tint, not whether the item takes taps, so goBackTapped and goForwardTapped
  // ask the web view again.
  if (backBarButtonItem)
    backBarButtonItem->tintColor = web && web->canGoBack() ? white : dim;
  if (forwardBarButtonItem)
    forwardBarButtonItem->tintColor = web && web->canGoForward() ? white : dim;
  auto bar = toolbar.lock();
  if (bar) {
    auto items = bar->items();
    bool hasSlot = !items.empty() &&
                   (items.back() == stopBarButtonItem || items.back() == refreshBarButtonItem);
    // The items are replaced on a change of state or when the slot is missing. If loading starts
    // while refresh is showing, true differs from false, so refresh is popped and stop is pushed;
    // a second start callback finds both flags true and leaves the items alone.
    if (webViewIsLoading != showingStopItem || !hasSlot) {
      showingStopItem = webViewIsLoading;
      if (hasSlot)
        items.pop_back();
      items.push_back(showingStopItem ? stopBarButtonItem : refreshBarButtonItem);
      bar->setItems(items);
    }
  }
  if (bar)
    bar->setNeedsDisplay();
  if (web) {
    // The page's title is taken over once loading has ended; a page without one keeps the title
    // already shown.
    std::string title = web->stringByEvaluatingJavaScriptFromString("document.title");
    if (!web->isLoading() && !title.empty())
      setTitle(title);
  }
}

void VXPartnerSupportViewController::webViewDidStartLoad(platform::ui::WebView&) {
  if (activityIndicator)
    activityIndicator->startAnimating();
  // The flag has to change before updateToolbar, which reads it to choose between refresh and
  // stop.
  webViewIsLoading = true;
  updateToolbar();
}

void VXPartnerSupportViewController::webViewDidFinishLoad(platform::ui::WebView&) {
  if (activityIndicator)
    activityIndicator->stopAnimating();
  webViewIsLoading = false;
  updateToolbar();
}

void VXPartnerSupportViewController::webViewDidFailLoadWithError(platform::ui::WebView&,
                                                                 const platform::Error&) {
  // A failed load ends like a finished one, so the spinner stops and refresh returns for another
  // try.
  if (activityIndicator)
    activityIndicator->stopAnimating();
  webViewIsLoading = false;
  updateToolbar();
}

void VXPartnerSupportViewController::goBackTapped() {
  if (auto web = webView.lock(); web && web->canGoBack())
    web->goBack();
}

void VXPartnerSupportViewController::goForwardTapped() {
  if (auto web = webView.lock(); web && web->canGoForward())
    web->goForward();
}

void VXPartnerSupportViewController::refreshTapped() {
  if (auto web = webView.lock())
    web->reload();
}

void VXPartnerSupportViewController::stopTapped() {
  if (auto web = webView.lock())
    web->stopLoading();
}

void VXPartnerSupportViewController::back() {
  if (auto* nav = navigationController())
    nav->popViewControllerAnimated(true);
}
