/*
 * Shows the web newsfeed in sliding tabs, each with its own page and web view. Appearing, a change
 * of reachability and the reload button all lead to reassessInternetReachability, which logs in to
 * the portal first while needsLogin is set and otherwise loads the current tab. The login posts
 * the user's credentials, and an answer of 200 starts the page load. The web view callbacks then
 * drive the spinner, the page's own message and the wasLoaded mark. A placeholder covers the whole
 * screen while the user is offline or logged out, and showing it while online arms the login
 * again.
 */
#include "src/sharing/newsfeed/vx_newsfeed_main_view_controller.h"

#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_connection.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/navigation_controller.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sharing/social/vxs_text.h"
#include "src/sharing/vx_sharing_notifications.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/slidingtab/vx_sliding_tab.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_ui_routes.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/user/vx_user_module.h"

namespace {

struct NewsfeedTab {
  const char* icon;
  const char* label;
  const char* screenName;
  const char* analyticsName;
  const char* notification;
};
// The position in this table is the category: the same index picks the page in pages_, the sliding
// tab and the address asked of the delegate. Reordering the rows changes all of them together, and
// the table needs a row for each category below kCategoryCount.
constexpr NewsfeedTab kTabs[] = {
    {"ic_friends", "Activities", "newsfeed_activities", "Newsfeed - Activities",
     kNotifyNewsfeedViewedFriendsFeed},
    {"ic_live_tracking", "Near Me & Live", "newsfeed_nearMe", "Newsfeed - Near Me & Live",
     kNotifyNewsfeedViewedNearMeFeed},
    {"ic_picture", "Photos", "newsfeed_photos", "Newsfeed - Photos",
     kNotifyNewsfeedViewedImagesFeed},
};

bool isLoopback(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

// The newsfeed's empty state over the whole of a screen's view: the friends' picture on its tile
// (a tint would fill the tile and hide it) above a title and a description of two or three lines.
std::shared_ptr<VXEmptyTableViewController> newsfeedPlaceholder(
    platform::ui::ViewController& over) {
  // Follows the order for child controllers: add the child, add its view, then tell it that the
  // move is done.
  auto empty = std::make_shared<VXEmptyTableViewController>();
  over.addChildViewController(empty);
  auto emptyView = empty->view();
  // Without this the view's autoresizing mask would turn into constraints of its own and conflict
  // with the ones added below.
  emptyView->setTranslatesAutoresizingMaskIntoConstraints(false);
  over.view()->addSubview(emptyView);
  // The key must match the name in brackets in both format strings, or the formats cannot be
  // resolved.
  const std::map<std::string, std::shared_ptr<platform::ui::View>> views{
      {"emptyTableViewControllerView", emptyView}};
  for (const char* format : {"H:|-(0)-[emptyTableViewControllerView]-(0)-|",
                             "V:|-(0)-[emptyTableViewControllerView]-(0)-|"})
    if (auto c = platform::ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views))
      platform::ui::addConstraints(*over.view(), *c);
  empty->didMoveToParentViewController(&over);
  empty->setPlaceholderImage(platform::graphics::Image::imageNamed("img_friends"));
  if (auto description = empty->descriptionLabel()) {
    // Zero lifts the limit on lines, so the text wraps as far as it needs. The wrap width is the
    // view's width less 40, for example 280 for a width of 320, and is held at 0 when the view is
    // narrower than 40 or not laid out yet.
    description->setNumberOfLines(0);
    // Its 20-point margins on either side.
    description->setPreferredMaxLayoutWidth(std::max(0.0, over.view()->bounds().width() - 40));
  }
  return empty;
}

// Takes the caller's pointer by reference and clears it, so the next request for a placeholder
// builds a new one. A null pointer is accepted, which lets callers hide without checking first.
void removeNewsfeedPlaceholder(std::shared_ptr<VXEmptyTableViewController>& empty) {
  if (!empty)
    return;
  empty->view()->removeFromSuperview();
  empty->removeFromParentViewController();
  empty.reset();
}

}  // namespace

// --- Tab page ----------------------------------------------------------------------------

std::shared_ptr<VXNewsfeedDetailViewController> VXNewsfeedDetailViewController::initWithCategory(
    unsigned category) {
  auto page = std::make_shared<VXNewsfeedDetailViewController>();
  // Has to be set before the page's view loads, because viewDidLoad picks the screen names by it.
  page->category = category;
  return page;
}

void VXNewsfeedDetailViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  // A category beyond the table leaves the names unset instead of reading past the end of kTabs.
  if (category < VXNewsfeedMainViewController::kCategoryCount) {
    setScreenName(std::string(kTabs[category].screenName));
    setLocalyticsScreenName(std::string(kTabs[category].analyticsName));
  }
  webView = std::make_shared<platform::ui::WebView>(view()->bounds());
  // The container must be set before anything touches view(), since that is what brings this
  // method to run. Without a container the web view gets no delegate, and neither the spinner nor
  // the messages would follow its loads.
  if (auto container = containerViewController.lock())
    webView->setDelegate(std::static_pointer_cast<platform::ui::WebViewDelegate>(container));
  webView->setTag(VXNewsfeedMainViewController::kWebViewTag);
  webView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                               platform::ui::kAutoresizingFlexibleHeight);
  view()->addSubview(webView);
}

// Lays a message over the web view or takes it away. A repeated message changes nothing, and a
// switch between Empty and Failed keeps the same placeholder and swaps only its texts.
void VXNewsfeedDetailViewController::showPageMessage(PageMessage message) {
  if (message == pageMessage_)
    return;
  pageMessage_ = message;
  if (message == PageMessage::None) {
    removeNewsfeedPlaceholder(message_);
    return;
  }
  if (!message_)
    message_ = newsfeedPlaceholder(*this);
  if (message == PageMessage::Empty) {
    message_->setTitleText(vxsLocalized("Nothing here yet"));
    message_->setDescriptionText(
        vxsLocalized("There is nothing to show here yet. Check back soon!"));
  } else {
    message_->setTitleText(vxsLocalized("Newsfeed not loaded"));
    message_->setDescriptionText(
        vxsLocalized("The Newsfeed could not be loaded. Try again with the reload button."));
  }
}

// --- Newsfeed ----------------------------------------------------------------------------

VXNewsfeedMainViewController::~VXNewsfeedMainViewController() {
  // Stops a login still under way. Its handlers hold only weak pointers, so they could no longer
  // reach this object anyway.
  cancelLogin();
}

bool VXNewsfeedMainViewController::internetReachable() {
  auto module = VXInternetReachabilityModule::sharedModule();
  // A missing module counts as offline, so the screen shows the placeholder and starts no load.
  return module && module->isInternetReachable();
}

bool VXNewsfeedMainViewController::userLoggedIn() {
  auto users = VXUserModule::sharedModule();
  return users && users->isCurrentUserLoggedIn();
}

// Builds the login POST, or gives nothing when the user, a suitable portal address or the
// credentials are missing. For a logged-in user, login() takes nothing to mean that the pages
// should load without a portal login.
std::optional<platform::URLRequest> VXNewsfeedMainViewController::portalLoginRequest() {
  auto users = VXUserModule::sharedModule();
  auto user = users && users->isCurrentUserLoggedIn() ? users->currentUser() : nullptr;
  if (!user)
    return std::nullopt;
  auto base = platform::URL::parse(
      VXSettings::settings()->get(settings::kestravonWebsiteURLString).value_or(""));
  // The credentials go to the portal only over a secure connection.
  if (!base ||
      !(base->scheme() == "https" || (base->scheme() == "http" && isLoopback(base->host()))))
    return std::nullopt;
  // The values are encoded because characters such as & and = separate form fields: a password of
  // a&b=c sent as it is would arrive as the password a and a second field b.
  std::string body;
  if (user->isFacebookUser()) {
    const std::string token = user->facebookAccessToken();
    if (token.empty())
      return std::nullopt;
    body = "facebook_access_token=" + VXHelper::urlencode(token);
  } else {
    const std::string email = user->email();
    const std::string password = user->password();
    if (email.empty() || password.empty())
      return std::nullopt;
    body = "login=" + VXHelper::urlencode(email) + "&password=" + VXHelper::urlencode(password);
  }
  std::string address = base->absoluteString();
  while (!address.empty() && address.back() == '/')
    address.pop_back();
  auto url = platform::URL::parse(address + "/mobile/login");
  if (!url)
    return std::nullopt;
  // The local cache is bypassed because a stored answer would not log anyone in.
  platform::URLRequest request(*url, platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData,
                               60);
  request.httpMethod = "POST";
  request.setValue("application/x-www-form-urlencoded", "Content-Type");
  request.setHTTPBody(body);
  return request;
}

// The first match wins, so a user who is both offline and logged out reads as Offline. Logging in
// lasts exactly as long as connection_ is held.
std::string VXNewsfeedMainViewController::state() const {
  if (!internetReachable())
    return "Offline";
  if (!userLoggedIn())
    return "Logged out";
  if (connection_)
    return "Logging in";
  return "Browsing";
}

void VXNewsfeedMainViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("newsfeed"));
  auto self = sharedAs<VXNewsfeedMainViewController>();
  slidingTab_ = std::make_shared<VXSlidingTabViewController>();
  slidingTab_->setDelegate(std::static_pointer_cast<VXSlidingTabViewControllerDelegate>(self));
  addChildViewController(slidingTab_);
  slidingTab_->view()->setFrame(view()->bounds());
  slidingTab_->view()->setBackgroundColor(platform::graphics::Color::clearColor());
  slidingTab_->view()->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                           platform::ui::kAutoresizingFlexibleHeight);
  view()->addSubview(slidingTab_->view());
  slidingTab_->didMoveToParentViewController(this);
  // webViewDidFinishLoad reads this height back as the top inset of the page, so content starts
  // below the strip.
  slidingTab_->setTabViewHeight(40);
  pages_.clear();
  for (unsigned category = 0; category < kCategoryCount; ++category) {
    auto page = VXNewsfeedDetailViewController::initWithCategory(category);
    // Comes before the call to view() on the next line, which loads the page and hands this
    // container to its web view as delegate.
    page->containerViewController = self;
    page->view()->setFrame(view()->bounds());
    page->view()->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                      platform::ui::kAutoresizingFlexibleHeight);
    pages_.push_back(page);
  }
  auto sheet = VXStyleSheet::globalStyleSheet();
  const auto iconSize =
      sheet ? sheet->routesSlidingTabIconSize().value_or(platform::graphics::Size{25, 25})
            : platform::graphics::Size{25, 25};
  const auto inactive =
      sheet
          ? sheet->routesSlidingTabInactiveColor().value_or(platform::graphics::Color::grayColor())
          : platform::graphics::Color::grayColor();
  const auto tint = sheet ? sheet->tintColor().value_or(platform::graphics::Color::blueColor())
                          : platform::graphics::Color::blueColor();
  std::vector<std::shared_ptr<VXSlidingTab>> tabs;
  for (unsigned category = 0; category < kCategoryCount; ++category) {
    auto icon = platform::graphics::Image::imageNamed(kTabs[category].icon);
    // A missing icon gives a tab without images; the tab itself is still added, so the indexes
    // keep matching the categories.
    auto sized = icon ? resizedImageWithSize(*icon, iconSize) : nullptr;
    tabs.push_back(VXSlidingTab::tabWithViewController(
        pages_[category], sized ? colorWith(*sized, inactive) : nullptr,
        sized ? colorWith(*sized, tint) : nullptr));
    tabs.back()->accessibilityLabel = VXAccessibilityText(kTabs[category].label);
  }
  // The tabs are captured by reference, so the block must have run before this method returns.
  // Each is added at its own category's index.
  slidingTab_->updateUsingBlock([&tabs](VXSlidingTabViewController& paging) {
    for (size_t i = 0; i < tabs.size(); ++i)
      paging.addSlidingTab(tabs[i], static_cast<std::int32_t>(i), false);
  });
  VXAnalyticsTracking::tagScreen("Newsfeed");
  // The handlers hold a weak pointer because this object owns the button and the observer; a
  // strong one would form a cycle and keep the screen alive.
  std::weak_ptr<VXNewsfeedMainViewController> weak = self;
  reloadItem_ = platform::ui::barButtonItemWithSystemItem(
      platform::ui::BarButtonSystemItem::Refresh, [weak](platform::ui::BarButtonItem&) {
        if (auto me = weak.lock())
          me->onReload();
      });
  navigationItem()->setRightBarButtonItem(reloadItem_);
  firstCallToLogin = true;
  reachabilityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyInternetReachabilityChanged, nullptr, [weak](const platform::Notification&) {
        if (auto me = weak.lock())
          me->reassessInternetReachability();
      });
  if (sheet) {
    view()->setBackgroundColor(sheet->bgColorMain());
    slidingTab_->setSeparatorColor(sheet->routesSlidingTabHairlineColor());
  }
  slidingTab_->setBlurColor(platform::graphics::Color::whiteColor());
  navigationItem()->title = vxsLocalized("Newsfeed");
  checkDisplayEmptyViewController();
}

void VXNewsfeedMainViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  // Runs before the reachability check on purpose. If the user has logged out since the last
  // visit, it sets needsLogin again, so the next call waits in login() instead of loading the
  // portal page.
  checkDisplayEmptyViewController();
  reassessInternetReachability();
}

void VXNewsfeedMainViewController::viewWillDisappear(bool animated) {
  VXKestravonBaseViewController::viewWillDisappear(animated);
  // Only the bar is tidied, with the reload button put back in place of the spinner; a login or
  // page load in progress goes on.
  if (navigationController() && activityIndicator_) {
    activityIndicator_->stopAnimating();
    navigationItem()->setRightBarButtonItem(reloadItem_);
  }
}

// The single entry for loading. Online, it loads the current tab even if that tab was loaded
// before, which is what makes the reload button work. Offline, it drops a running login and brings
// the reload button back. The placeholder is brought up to date last in both cases.
void VXNewsfeedMainViewController::reassessInternetReachability() {
  if (internetReachable()) {
    if (needsLogin)
      login();
    else
      loadUrl();
  } else {
    cancelLogin();
    stopActivity();
  }
  checkDisplayEmptyViewController();
}

// Sends the credentials at most once for each time firstCallToLogin is set. While the user is
// logged out it returns with both flags untouched, so a later call can still do the login.
void VXNewsfeedMainViewController::login() {
  if (firstCallToLogin) {
    // Credentials go out only for a user who is logged in; a logged-out screen waits for the
    // login instead of sending anything.
    if (auto request = userLoggedIn() ? portalLoginRequest() : std::nullopt) {
      std::weak_ptr<VXNewsfeedMainViewController> weak = sharedAs<VXNewsfeedMainViewController>();
      platform::URLConnection::Handlers handlers;
      handlers.onResponse = [weak](platform::URLConnection& c, const platform::HTTPURLResponse& r) {
        // The status is copied before the cancel, and the body is not needed. The connection is
        // not used after loginAnswered, which lets go of connection_.
        const int status = r.statusCode;
        c.cancel();
        if (auto me = weak.lock())
          me->loginAnswered(status);
      };
      // A failure without a response is passed on as status 0, which takes the same path as a
      // refused login.
      handlers.onFailure = [weak](platform::URLConnection&, const platform::Error&) {
        if (auto me = weak.lock())
          me->loginAnswered(0);
      };
      // Kept in a member so that cancelLogin can stop it and state() can report it.
      connection_ = platform::URLConnection::create(*request, handlers);
      startActivity();
    } else if (!userLoggedIn()) {
      // Try again once the user has logged in.
      return;
    } else {
      // No credentials to send (or no secure portal): the pages load as they are.
      needsLogin = false;
      firstCallToLogin = false;
      loadUrl();
      return;
    }
  }
  // Cleared as soon as the request is on its way, not when the answer comes, so the next
  // reachability check goes to loadUrl and does not post the credentials again.
  needsLogin = false;
  firstCallToLogin = false;
}

// Lets go of the finished connection first, so state() no longer reports a login. Only 200 loads
// the page; a 403 or the 0 of a failed connection just puts the reload button back.
void VXNewsfeedMainViewController::loginAnswered(int status) {
  connection_.reset();
  if (status == 200)
    loadUrl();
  else
    stopActivity();
}

void VXNewsfeedMainViewController::cancelLogin() {
  if (connection_)
    connection_->cancel();
  connection_.reset();
}

void VXNewsfeedMainViewController::loadUrl() {
  // The index is checked for being negative before the cast, since -1 would turn into a huge
  // unsigned value.
  if (slidingTab_ && slidingTab_->currentIndex() >= 0)
    loadUrlForIndex(static_cast<size_t>(slidingTab_->currentIndex()));
}

void VXNewsfeedMainViewController::loadUrlForIndex(size_t index) {
  if (index >= pages_.size())
    return;
  // The delegate chooses the address anew for each load. The notification for the tab goes out
  // before the load starts, and also when the delegate has no address to give.
  if (auto d = delegate.lock()) {
    url_ = d->portalWebViewURLToLoad(*this, static_cast<unsigned>(index));
    platform::NotificationCenter::defaultCenter().post(kTabs[index].notification,
                                                       sharedAs<VXNewsfeedMainViewController>());
  }
  if (!url_)
    return;
  auto& page = pages_[index];
  // A page creates its web view in viewDidLoad, so the view has to be loaded before the web view
  // can be used.
  page->loadViewIfNeeded();
  if (page->webView)
    page->webView->loadRequest(platform::URLRequest(*url_));
}

void VXNewsfeedMainViewController::slidingTabViewControllerDidMoveToSlidingTabIndex(
    VXSlidingTabViewController&,
    size_t index) {
  // A tab that has finished loading keeps its page when the user slides back to it. The reload
  // button does not come this way and so always loads again.
  if (index < pages_.size() && !pages_[index]->wasLoaded)
    loadUrlForIndex(index);
}

bool VXNewsfeedMainViewController::webViewShouldStartLoadWithRequest(
    platform::ui::WebView&,
    const platform::URLRequest& request,
    platform::ui::WebViewNavigationType type) {
  // Other covers loads started by code, such as the loadRequest in loadUrlForIndex, and these stay
  // in the web view. Every other type is refused here: a tapped https link opens outside the app,
  // while a tapped mailto link does nothing.
  if (type == platform::ui::WebViewNavigationType::Other)
    return true;
  // A link of the portal leaves the app; only web addresses reach the system.
  const std::string& scheme = request.url.scheme();
  if (scheme == "http" || scheme == "https")
    platform::ui::Application::shared().openURL(request.url.absoluteString());
  return false;
}

// Clears the message of an earlier load at once, so an old failure does not cover the page while
// the new one arrives.
void VXNewsfeedMainViewController::webViewDidStartLoad(platform::ui::WebView& web) {
  startActivity();
  if (auto page = pageOf(web))
    page->showPageMessage(VXNewsfeedDetailViewController::PageMessage::None);
}

// Finds the page by the identity of its web view and gives null for one that belongs to no page,
// so callers check the result before using it.
std::shared_ptr<VXNewsfeedDetailViewController> VXNewsfeedMainViewController::pageOf(
    const platform::ui::WebView& web) const {
  for (const auto& page : pages_)
    if (page->webView.get() == &web)
      return page;
  return nullptr;
}

void VXNewsfeedMainViewController::webViewDidFinishLoad(platform::ui::WebView& web) {
  stopActivity();
  // A page without a word to read (the portal has nothing for this tab yet) says so.
  if (auto page = pageOf(web)) {
    const std::string text = web.pageText();
    // Looks for one character other than space, tab, return or newline. A text of a space and a
    // newline counts as blank and shows the Empty message, and so does a page that holds only
    // pictures, since it has no text.
    const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
    page->showPageMessage(blank ? VXNewsfeedDetailViewController::PageMessage::Empty
                                : VXNewsfeedDetailViewController::PageMessage::None);
  }
  // The page does not scroll sideways, and starts below the tab strip.
  const auto scroll = web.scrollView();
  scroll->setContentSize(
      platform::graphics::Size{web.bounds().width(), scroll->contentSize().height});
  // With a strip 40 high, a page resting at offset 0 moves to -40, so its first line appears just
  // under the strip. A page already scrolled to 300 keeps its position.
  auto inset = scroll->contentInset();
  inset.top = slidingTab_ ? slidingTab_->tabViewHeight() : 0;
  scroll->setContentInset(inset);
  if (scroll->contentOffset().y <= 0)
    scroll->setContentOffset(platform::graphics::Point{0, -inset.top});
  if (slidingTab_ && slidingTab_->currentIndex() >= 0 &&
      static_cast<size_t>(slidingTab_->currentIndex()) < pages_.size())
    pages_[static_cast<size_t>(slidingTab_->currentIndex())]->wasLoaded = true;
}

void VXNewsfeedMainViewController::webViewDidFailLoadWithError(platform::ui::WebView& web,
                                                               const platform::Error& error) {
  // The spinner stops for every failure, including an interrupted load. wasLoaded is left as it
  // was, so a tab that has never finished loading tries again when the user slides back to it.
  stopActivity();
  // A load this screen stopped itself (a link handed to the system) is no failure to tell.
  const bool stopped = error.domain == platform::ui::kWebKitErrorDomain &&
                       error.code == platform::ui::kWebKitErrorFrameLoadInterrupted;
  if (auto page = pageOf(web); page && !stopped)
    page->showPageMessage(VXNewsfeedDetailViewController::PageMessage::Failed);
}

void VXNewsfeedMainViewController::startActivity() {
  // One indicator is created on first use and kept. It takes the place of the reload button, so
  // the user cannot ask for another reload while it is showing.
  if (!activityIndicator_)
    activityIndicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(
        platform::ui::ActivityIndicatorViewStyle::White);
  activityIndicator_->startAnimating();
  navigationItem()->setRightBarButtonItem(
      platform::ui::BarButtonItem::withCustomView(activityIndicator_));
}

void VXNewsfeedMainViewController::stopActivity() {
  if (activityIndicator_)
    activityIndicator_->stopAnimating();
  // Builds a new reload button each time and stores it, because viewWillDisappear puts back
  // whatever reloadItem_ holds. It needs a shared owner for the weak pointer, so it does not
  // belong in the destructor.
  std::weak_ptr<VXNewsfeedMainViewController> weak = sharedAs<VXNewsfeedMainViewController>();
  reloadItem_ = platform::ui::barButtonItemWithSystemItem(
      platform::ui::BarButtonSystemItem::Refresh, [weak](platform::ui::BarButtonItem&) {
        if (auto me = weak.lock())
          me->onReload();
      });
  navigationItem()->setRightBarButtonItem(reloadItem_);
}

void VXNewsfeedMainViewController::checkDisplayEmptyViewController() {
  showEmptyTableViewController(!userLoggedIn() || !internetReachable());
}

void VXNewsfeedMainViewController::showEmptyTableViewController(bool show) {
  if (!show) {
    removeNewsfeedPlaceholder(empty_);
    return;
  }
  // The placeholder is reused when the reason changes from offline to logged out or back, so each
  // branch must set both texts and the action.
  if (!empty_)
    empty_ = newsfeedPlaceholder(*this);
  // Reached while online only when the user is logged out, as checkDisplayEmptyViewController asks
  // for the placeholder in just these two cases.
  if (internetReachable()) {
    empty_->setTitleText(vxsLocalized("Access your Newsfeed"));
    empty_->setDescriptionText(vxsLocalized(
        "If you'd like to take a peek at your Newsfeed, simply log in! It's as easy as that."));
    empty_->setActionButtonTitle(vxsLocalized("Log In Now"));
    std::weak_ptr<VXNewsfeedMainViewController> weak = sharedAs<VXNewsfeedMainViewController>();
    // The pointer to this serves as the key under which removeTargetFromActionButton finds the
    // action again; the callback itself works through the weak pointer.
    empty_->addTargetToActionButton(this, [weak] {
      if (auto me = weak.lock())
        me->showLoginViewController();
    });
    // A new login in the app must be followed by a new portal login, so both flags are set again.
    // The offline branch leaves them alone, so a short loss of connection does not send the
    // credentials a second time.
    needsLogin = true;
    firstCallToLogin = true;
  } else {
    empty_->setTitleText(vxsLocalized("Access Newsfeed"));
    empty_->setDescriptionText(vxsLocalized(
        "Your internet connection seems to be a bit shaky. Please check back soon! With a better "
        "connection, you can access your Newsfeed."));
    // Takes away the login action that an earlier logged-out state may have left on the same
    // placeholder.
    empty_->removeTargetFromActionButton(this);
  }
}

void VXNewsfeedMainViewController::showLoginViewController() {
  // The check matters because calling an empty std::function throws.
  if (openLoginSection)
    openLoginSection();
}

void VXNewsfeedMainViewController::onReload() {
  reassessInternetReachability();
  // Posted on every press, even when the user is offline or logged out and nothing was loaded.
  platform::NotificationCenter::defaultCenter().post(kNotifyNewsfeedRefreshPressed,
                                                     sharedAs<VXNewsfeedMainViewController>());
}

std::shared_ptr<platform::ui::ViewController> VXMakeNewsfeedScreen(
    std::weak_ptr<VXNewsfeedViewControllerDelegate> delegate,
    bool needsLogin,
    std::function<void()> openLoginSection) {
  auto screen = std::make_shared<VXNewsfeedMainViewController>();
  // Held weakly by the screen, so the caller has to keep the delegate alive; once it is gone, no
  // new addresses are asked for.
  screen->delegate = std::move(delegate);
  // When true, the first appearance with a connection logs in to the portal before any page loads.
  // viewDidLoad sets the matching firstCallToLogin itself.
  screen->needsLogin = needsLogin;
  screen->openLoginSection = std::move(openLoginSection);
  return screen;
}
