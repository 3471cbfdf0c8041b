/*
 * Drives the newsfeed screen against a local HTTP double, from the portal login request to the
 * rendered picture in two languages. The fixture prepares the user, the settings and the double's
 * routes but builds no screen; show() does that, so a test can first change the user, the
 * reachability or the language. Answers of the double arrive in real time on the main run loop
 * while animations follow a virtual clock, so the waiting helpers advance both. Observers append
 * notification names to one list, which tests compare in order. Much of the state touched here is
 * shared by the process, so tear-down resets it before handing over to the base fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/application.h"
#include "platform/foundation/cookie_storage.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/settling.h"
#include "platform/ui/window.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/sharing/newsfeed/vx_newsfeed_main_view_controller.h"
#include "src/sharing/vx_sharing_notifications.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/src/sharing/share_session_fixture.h"
#include "tests/support/app_appearance.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/reference_picture.h"
#include "tests/support/virtual_time_pump.h"
#include "tests/support/web_pages.h"

namespace kv::test {
namespace {

// The root controller's side: each tab's page on the portal double.
struct PortalPages : VXNewsfeedViewControllerDelegate {
  // Empty until SetUp() copies the double's address into it; the path added to it brings its own
  // leading slash.
  std::string base;
  std::optional<platform::URL> portalWebViewURLToLoad(platform::ui::ViewController&,
                                                      unsigned category) override {
    // Category 2 gives base + "/feed/2", the last of the three routes that SetUp() registers.
    return platform::URL::parse(base + "/feed/" + std::to_string(category));
  }
};

// A logged-in e-mail user with a stored password, the portal on the double, reachability as
// the test says, and the newsfeed in a navigation controller of a phone-sized window.
class NewsfeedTest : public ShareSessionTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(useBundledFonts()); }
  void SetUp() override {
    ShareSessionTest::SetUp();
    // A portal cookie left in the shared storage would be sent with the page requests and hide a
    // login that set none.
    platform::HTTPCookieStorage::shared().removeAllCookies();
    kv::test::useAppAppearance();
    // portalLoginRequest() is static and takes no arguments, so the user has to reach it through
    // shared state.
    users->setSharedInstance(users);
    reachability = std::make_shared<VXInternetReachabilityModule>();
    reachability->setSharedInstance(reachability);
    reachability->setIsInternetReachable(true);
    // The plus here and the ampersand, equals sign and space in the password all have a meaning in
    // a form body, so a value sent without escaping would change the expected text.
    user->setEmail("anna+run@example.com");
    user->setLoginType(1);
    user->setPassword("p&ss=word 1");
    ASSERT_TRUE(user->save());
    // Points the portal at the double, whose loopback address is accepted without https.
    VXSettings::settings()->set(settings::kestravonWebsiteURLString,
                                std::optional<std::string>(server.baseUrl()));
    pages->base = server.baseUrl();
    // Path=/ lets the cookie set under /mobile go out with the /feed pages too.
    server.post("/mobile/login", Reply::text("ok").setCookie("portal=abc; Path=/"));
    for (int category = 0; category < 3; ++category)
      server.get("/feed/" + std::to_string(category),
                 Reply::text("<title>Feed " + std::to_string(category) + "</title>")
                     .withContentType("text/html"));
    // The name is captured by value, so an observer keeps its own name after the loop has moved
    // on.
    for (const char* name : {kNotifyNewsfeedViewedFriendsFeed, kNotifyNewsfeedViewedNearMeFeed,
                             kNotifyNewsfeedViewedImagesFeed, kNotifyNewsfeedRefreshPressed})
      tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, name](const platform::Notification&) { posted.push_back(name); }));
  }
  void TearDown() override {
    // The observers write into this fixture, so their tokens go before the timers below are run
    // out.
    tokens.clear();
    // Nothing of this test's timers is left for the next one.
    pumpVirtualTime(clock, 150, 0.5);
    // Null in a test that never called show(), such as the one that only inspects the login
    // request.
    if (window) {
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    window.reset();
    screen.reset();
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    // Work the departing screen left on the main loop runs here, while the appearance, locale and
    // reachability it may use are still in place.
    platform::RunLoop::main().runUntilIdle();
    platform::ui::NavigationBar::appearanceProxies().reset();
    kv::test::dropAppAppearance();
    // Undoes useGerman(); it runs for tests that never called it as well.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    platform::Locale::overrideCurrent(std::nullopt);
    reachability->setSharedInstance(nullptr);
    platform::HTTPCookieStorage::shared().removeAllCookies();
    ShareSessionTest::TearDown();
  }
  // Changes the language list and the locale together, so that texts and formats agree. The
  // picture tests call it before show(), while no text has been laid out.
  void useGerman(bool german) {
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::array({platform::Value(german ? "de" : "en")}), "AppleLanguages");
    platform::Locale::overrideCurrent(german ? "de_DE" : "en_US");
  }
  void show() {
    // The factory's result is cast to the concrete controller, because the tests read its tabs and
    // state; another class would leave screen null. The callback counts how often the screen asks
    // for the login section.
    screen = std::dynamic_pointer_cast<VXNewsfeedMainViewController>(
        VXMakeNewsfeedScreen(pages, true, [this] { ++loginSectionOpened; }));
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    // As the drawer shows the section: its bar carries the drawer button.
    window->setRootViewController(kv::test::inDrawerSectionBars(screen, false));
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    // This short wait does not promise a finished page, so tests that need one follow show() with
    // settleUntil().
    settle();
  }
  // Real time for the double, virtual time for the animations.
  bool settleUntil(const std::function<bool()>& condition) {
    // Returns as soon as the condition holds. At worst, 200 rounds of 0.05 real and 0.1 virtual
    // seconds give about 10 seconds for the double and 20 for animations.
    for (int i = 0; i < 200; ++i) {
      if (condition())
        return true;
      platform::RunLoop::main().runUntil(condition, 0.05);
      pumpVirtualTime(clock, 0.1);
    }
    // The last pump may have just made the condition true, so it is asked once more.
    return condition();
  }
  void settle() {
    // The condition is never true, so the loop runs for the full 0.15 seconds. That gives a
    // request that should not happen the time to show up before a test counts it.
    platform::RunLoop::main().runUntil([] { return false; }, 0.15);
    pumpVirtualTime(clock, 1);
    if (window)
      window->layoutIfNeeded();
  }
  // Counts requests that reached the double, not pages that finished; tests that need a finished
  // page also check isLoading().
  size_t pageLoads(int category) const {
    return server.requestsTo("/feed/" + std::to_string(category)).size();
  }
  size_t logins() const { return server.requestsTo("/mobile/login").size(); }
  // Needs show() first and a valid tab index, as neither the screen nor the index is checked.
  std::shared_ptr<platform::ui::WebView> web(size_t tab) {
    return screen->newsfeedViewControllers()[tab]->webView;
  }

  std::shared_ptr<PortalPages> pages = std::make_shared<PortalPages>();
  std::shared_ptr<VXInternetReachabilityModule> reachability;
  std::shared_ptr<VXNewsfeedMainViewController> screen;
  std::shared_ptr<platform::ui::Window> window;
  std::vector<platform::ObserverToken> tokens;
  // Names in the order they were posted, repeats included, so comparing the whole list also
  // catches an extra notification.
  std::vector<std::string> posted;
  int loginSectionOpened = 0;
};

// The credentials travel in a POST form, never in the address, and only over https (a loopback
// double excepted) for a logged-in user.
TEST_F(NewsfeedTest, PortalLoginSendsCredentialsInTheBodyOnly) {
  auto request = VXNewsfeedMainViewController::portalLoginRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->httpMethod, "POST");
  EXPECT_EQ(request->url.absoluteString(), server.url("/mobile/login"));
  // The plus becomes %2B, @ becomes %40, & becomes %26, = becomes %3D and the space %20; the bare
  // & and = that remain separate the fields.
  EXPECT_EQ(std::string(request->httpBody.begin(), request->httpBody.end()),
            "login=anna%2Brun%40example.com&password=p%26ss%3Dword%201");

  // The e-mail and password stay on the user, so this also shows that login type 2 sends the token
  // instead of them, not beside them.
  user->setLoginType(2);
  user->setFacebookAccessToken("fb+tok/1");
  ASSERT_TRUE(user->save());
  request = VXNewsfeedMainViewController::portalLoginRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(std::string(request->httpBody.begin(), request->httpBody.end()),
            "facebook_access_token=fb%2Btok%2F1");
  EXPECT_FALSE(request->url.query());

  VXSettings::settings()->set(settings::kestravonWebsiteURLString,
                              std::optional<std::string>("http://portal.example.com"));
  EXPECT_FALSE(VXNewsfeedMainViewController::portalLoginRequest());
  // Puts the accepted address back, so that the missing user is the one reason left for the next
  // request to be absent.
  VXSettings::settings()->set(settings::kestravonWebsiteURLString,
                              std::optional<std::string>(server.baseUrl()));
  users->changeCurrentUserTo(nullptr);
  EXPECT_FALSE(VXNewsfeedMainViewController::portalLoginRequest());
}

TEST_F(NewsfeedTest, FirstAppearanceLogsInOnceThenLoadsTheFirstTab) {
  show();
  // The double counts the request before the web view has finished with the answer, hence both
  // conditions.
  ASSERT_TRUE(settleUntil([&] { return pageLoads(0) == 1 && !web(0)->isLoading(); }));
  EXPECT_EQ(logins(), 1u);
  EXPECT_EQ(server.requestsTo("/mobile/login")[0].body,
            "login=anna%2Brun%40example.com&password=p%26ss%3Dword%201");
  EXPECT_EQ(server.requestsTo("/mobile/login")[0].query, "");
  // The portal session of the login reaches the pages.
  EXPECT_EQ(server.requestsTo("/feed/0")[0].headers.get("Cookie"), "portal=abc");
  EXPECT_EQ(posted, std::vector<std::string>{kNotifyNewsfeedViewedFriendsFeed});
  EXPECT_EQ(screen->state(), "Browsing");
  EXPECT_FALSE(screen->emptyTableViewController());
  EXPECT_TRUE(screen->newsfeedViewControllers()[0]->wasLoaded);

  // Tabs load when first shown; a loaded one is not loaded again.
  screen->slidingTabViewController()->switchToSlidingTabWithIndex(1, false);
  ASSERT_TRUE(settleUntil([&] { return pageLoads(1) == 1 && !web(1)->isLoading(); }));
  screen->slidingTabViewController()->switchToSlidingTabWithIndex(0, false);
  // Leaves time for a second load of the first tab to arrive, if switching back had started one.
  settle();
  EXPECT_EQ(pageLoads(0), 1u);
  // Three showings, two names: going back to the first tab posts nothing new.
  EXPECT_EQ(posted, (std::vector<std::string>{kNotifyNewsfeedViewedFriendsFeed,
                                              kNotifyNewsfeedViewedNearMeFeed}));
  EXPECT_EQ(logins(), 1u);
}

TEST_F(NewsfeedTest, FailedLoginLoadsNothingUntilReloadWithoutANewLogin) {
  // Replaces the successful answer from SetUp(); it has to precede show(), which sets off the
  // login.
  server.post("/mobile/login", Reply::withStatus(500));
  show();
  // The request is counted before its answer is handled, so the test also waits for the screen to
  // leave its logging-in state.
  ASSERT_TRUE(settleUntil([&] { return logins() == 1 && !screen->isLoggingIn(); }));
  settle();
  EXPECT_EQ(pageLoads(0), 0u);
  // The reload goes straight to the page: the login count stays at 1 although that login failed.
  screen->onReload();
  ASSERT_TRUE(settleUntil([&] { return pageLoads(0) == 1; }));
  EXPECT_EQ(logins(), 1u);
  EXPECT_EQ(posted.back(), kNotifyNewsfeedRefreshPressed);
}

TEST_F(NewsfeedTest, TappedLinksLeaveTheApp) {
  show();
  ASSERT_TRUE(settleUntil([&] { return pageLoads(0) == 1 && !web(0)->isLoading(); }));
  auto& app = *platform::Application::sharedApplication();
  // The application object is shared, so links opened by earlier tests may be in its list; the
  // test compares against this count.
  const size_t before = app.openedURLs().size();
  web(0)->tapLink("/friends/42");
  web(0)->tapLink("tel:123");
  settle();
  const auto opened = app.openedURLs();
  // Two taps add one entry: the portal link is opened outside and the tel: link is dropped.
  ASSERT_EQ(opened.size(), before + 1);
  EXPECT_EQ(opened.back(), server.url("/friends/42"));
  // The web view stays on its feed page, and the double sees no request for the link, so it was
  // handed over and not loaded in place.
  EXPECT_EQ(web(0)->request()->url.path(), "/feed/0");
  EXPECT_EQ(server.requestsTo("/friends/42").size(), 0u);
}

TEST_F(NewsfeedTest, LoggedOutAndOfflineStates) {
  // Comes before show(), so the first appearance already finds nobody logged in.
  users->changeCurrentUserTo(nullptr);
  show();
  settle();
  EXPECT_EQ(screen->state(), "Logged out");
  auto empty = screen->emptyTableViewController();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->titleText(), "Access your Newsfeed");
  EXPECT_EQ(empty->actionButtonTitle(), "Log In Now");
  // Nothing is sent for a user who is not logged in.
  EXPECT_EQ(logins(), 0u);
  // Sends the button's event directly, without a synthesized touch, and so reaches the callback
  // given in show().
  empty->actionButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(loginSectionOpened, 1);

  // The user logged in: the next appearance logs in to the portal and the tabs show.
  users->changeCurrentUserTo(user);
  // The screen never left the window, so the test calls the appearance by hand to make it look at
  // the user again.
  screen->viewWillAppear(false);
  ASSERT_TRUE(settleUntil([&] { return pageLoads(0) == 1; }));
  EXPECT_EQ(logins(), 1u);
  EXPECT_FALSE(screen->emptyTableViewController());

  reachability->setIsInternetReachable(false);
  // Offline, the reload still posts its notification but requests no page, so the count below
  // stays at 1.
  screen->onReload();
  settle();
  EXPECT_EQ(screen->state(), "Offline");
  ASSERT_TRUE(screen->emptyTableViewController());
  EXPECT_EQ(screen->emptyTableViewController()->titleText(), "Access Newsfeed");
  EXPECT_TRUE(screen->emptyTableViewController()->actionButton()->isHidden());
  EXPECT_EQ(posted.back(), kNotifyNewsfeedRefreshPressed);
  EXPECT_EQ(pageLoads(0), 1u);
}

// The parameter is true for German and false for English; it picks both the language and the
// reference picture.
class NewsfeedPictureTest : public NewsfeedTest, public ::testing::WithParamInterface<bool> {
 protected:
  ::testing::AssertionResult looksRight(const std::string& stem) {
    window->layoutIfNeeded();
    // For "offline" with a true parameter the reference is newsfeed_offline_de.png.
    return matchesReference(platform::ui::snapshotLayer(*window->layer(), 2)->bitmap(),
                            "screens/sharing",
                            "newsfeed_" + stem + (GetParam() ? "_de" : "_en") + ".png", 6);
  }
};

TEST_P(NewsfeedPictureTest, LoggedOut) {
  useGerman(GetParam());
  users->changeCurrentUserTo(nullptr);
  show();
  EXPECT_TRUE(looksRight("logged_out"));
}

TEST_P(NewsfeedPictureTest, Offline) {
  useGerman(GetParam());
  // The user stays logged in, so the offline state is what this picture shows, not the logged-out
  // one.
  reachability->setIsInternetReachable(false);
  show();
  EXPECT_TRUE(looksRight("offline"));
}

TEST_P(NewsfeedPictureTest, Browsing) {
  useGerman(GetParam());
  // The friends' page of the portal, below the tab strip.
  serveWebPages(server);
  // Takes the place of the plain text page that SetUp() registered for the first tab.
  server.on("GET", "/feed/0", localizedWebPage("newsfeed"));
  show();
  ASSERT_TRUE(settleUntil([&] { return pageLoads(0) == 1 && !web(0)->isLoading(); }));
  // One request for the avatar shows that the page's image was fetched before the picture is
  // taken.
  EXPECT_EQ(server.requestsTo("/web/avatar.png").size(), 1u);
  // A loaded page may still have drawing under way, and a snapshot taken now could miss part of
  // it.
  ASSERT_TRUE(platform::ui::waitForPendingDrawing());
  settle();
  EXPECT_TRUE(looksRight("browsing"));
}

// Bool() runs each picture test with false and true; the names make a failure read as English or
// German instead of an index.
INSTANTIATE_TEST_SUITE_P(Languages, NewsfeedPictureTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? "German" : "English";
});

}  // namespace
}  // namespace kv::test
