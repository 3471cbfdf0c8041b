/*
 * Runs the OAuth login screen against a server double that plays the provider: the authorize
 * address redirects with a code, the code is exchanged for tokens, and a profile is fetched
 * afterwards if its address is configured. A recording delegate writes each report as a short text
 * into one list, so a single comparison covers content, order and the absence of further calls.
 * The page loads in the screen's web view or in the user's browser, depending on the callback
 * address and on whether the app can open web pages. Tests that present the screen again dismiss
 * the one before first.
 */
#include <gtest/gtest.h>

#include "platform/foundation/application.h"
#include "platform/foundation/cookie_storage.h"
#include "tests/src/user/login/login_fixture.h"
#include "tests/support/oauth_server_double.h"

namespace kv::test {
namespace {

using platform::Value;

// Records what the web login reported; handles dismissal when told to.
class RecordingOAuthDelegate : public VXOAuthLoginDelegate {
 public:
  void oauthLoginDidReceiveAccessToken(const std::string& access,
                                       const std::string& refresh) override {
    calls.push_back("tokens " + access + " " + refresh);
  }
  void oauthLoginDidFailReceivingAccess(const platform::Error& e) override {
    calls.push_back("access failed " + std::to_string(e.code));
  }
  void oauthLoginDidReceiveAdditionalData(const Value& data) override {
    calls.push_back("data " + data["user_profile"]["account_id"].stringValue());
  }
  // No error means that an answer came but could not be read as JSON; otherwise the code is
  // recorded, which for a refused request is the HTTP status, as in "data failed 503".
  void oauthLoginDidFailReceivingAdditionalData(const std::optional<platform::Error>& e) override {
    calls.push_back(e ? "data failed " + std::to_string(e->code) : "data not JSON");
  }
  // The result decides who closes the screen: true leaves that to the delegate, false makes the
  // screen dismiss itself.
  bool oauthLoginViewControllerRequestDismiss() override {
    calls.push_back("dismiss");
    return handlesDismiss;
  }
  std::vector<std::string> calls;
  bool handlesDismiss = true;
};

class OAuthLoginTest : public LoginControllerTest {
 protected:
  void SetUp() override {
    LoginControllerTest::SetUp();
    // The state from the request is sent back unchanged, as OAuth requires, so that the client can
    // match the answer to the login it started.
    server.on("GET", "/authorize", [this](const RecordedRequest& r) {
      return Reply::redirect(server.url("/callback") + "?code=k&state=" + r.queryValue("state"));
    });
    server.post("/token", Reply::json(R"({"access_token": "at-2", "refresh_token": "rt-2"})"));
    // The profile route is there for each test, so when no request reaches it the configuration is
    // the reason, not a missing route.
    server.get("/profile", Reply::json(R"({"user_profile": {"account_id": "p-1"}})"));
  }
  // Without a profile the additional address stays unset, and the login then ends with the tokens.
  VXOAuthConfiguration configuration(bool withProfile) const {
    VXOAuthConfiguration c;
    c.authorizeURLString = server.url("/authorize");
    c.tokenURLString = server.url("/token");
    c.callbackURLString = server.url("/callback");
    if (withProfile)
      c.additionalDataURLString = server.url("/profile");
    c.clientId = "client-x";
    c.clientSecret = "secret-x";
    // Also serves as the account type under which the account store is searched for leftovers.
    c.customServiceIdentifier = "provider-x";
    c.localizedTitle = "Provider X";
    c.scopeFields = {"profile"};
    return c;
  }
  // Presents the screen on the root controller and lets it settle, so the login may already be on
  // its way when this returns. The result is null if the top controller is of another type, so
  // tests that use it as a screen need to check it.
  std::shared_ptr<VXOAuthLoginViewController> present(const VXOAuthConfiguration& c) {
    auto nav =
        VXOAuthLoginViewController::oauthLoginNavigationControllerForConfiguration(c, delegate);
    root->presentViewController(nav, false);
    settle();
    return std::dynamic_pointer_cast<VXOAuthLoginViewController>(nav->topViewController());
  }
  // One delegate serves all screens a test presents, so its list grows over several logins until
  // the test clears it.
  std::shared_ptr<RecordingOAuthDelegate> delegate = std::make_shared<RecordingOAuthDelegate>();
};

TEST_F(OAuthLoginTest, WithoutAProfileAddressOnlyTheTokensArrive) {
  auto login = present(configuration(false));
  ASSERT_TRUE(login);
  EXPECT_EQ(login->title(), "Provider X");
  ASSERT_TRUE(waitSettled([&] { return !delegate->calls.empty(); }));
  // The wait above ends with the first report; this gives a wrong second one the chance to arrive
  // before the whole list is compared.
  settle();
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"tokens at-2 rt-2"});
  EXPECT_TRUE(server.requestsTo("/profile").empty());
  // Receiving the tokens does not close the screen or uncover the page; taking it down is left to
  // whoever presented it.
  EXPECT_TRUE(login->isLoadingViewVisible());
  // The client keeps no copy of the tokens.
  EXPECT_TRUE(
      platform::oauth::AccountStore::sharedStore()->accountsWithAccountType("provider-x").empty());
}

TEST_F(OAuthLoginTest, AProfileThatIsNotJSONIsReportedWithoutAnError) {
  server.get("/profile", Reply::text("<html>maintenance</html>"));
  present(configuration(true));
  ASSERT_TRUE(waitSettled([&] { return delegate->calls.size() >= 2; }));
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"tokens at-2 rt-2", "data not JSON"}));
  // With the old two entries still in the list, the next wait for two would be over at once.
  delegate->calls.clear();
  server.get("/profile", Reply::withStatus(503));
  root->dismissViewControllerAnimated(false);
  settle();
  present(configuration(true));
  ASSERT_TRUE(waitSettled([&] { return delegate->calls.size() >= 2; }));
  // The tokens are told before the profile is asked for, so a failing profile does not take them
  // back and the delegate has to cope with tokens alone.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"tokens at-2 rt-2", "data failed 503"}));
}

TEST_F(OAuthLoginTest, CancelWhileTheProfileLoadsStopsEverything) {
  // The delay leaves time to cancel while the profile request is still open.
  server.get("/profile", Reply::json(R"({"user_profile": {"account_id": "late"}})").delay(0.5));
  auto login = present(configuration(true));
  ASSERT_TRUE(waitSettled([&] { return !delegate->calls.empty(); }));
  ASSERT_TRUE(login->userDataRequest);
  login->onCancelButtonTapped();
  EXPECT_FALSE(login->userDataRequest);
  // Makes sure that authorize, token and profile requests have all reached the server, so that
  // there really is a late answer to ignore.
  ASSERT_TRUE(server.waitForRequests(3, 5));
  // The condition never holds, so the loop runs for the full 1.0, twice the profile's delay of
  // 0.5. A late "data late" entry would turn up in this time.
  platform::RunLoop::main().runUntil([] { return false; }, 1.0);
  settle();
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"tokens at-2 rt-2", "dismiss"}));
  // The delegate handled the dismissal: the screen is still up.
  EXPECT_TRUE(root->presentedViewController());

  // A delegate that does not handle it: the screen closes itself.
  delegate->handlesDismiss = false;
  // The same screen is cancelled a second time; only the delegate's answer has changed.
  login->onCancelButtonTapped();
  settle();
  EXPECT_FALSE(root->presentedViewController());
}

TEST_F(OAuthLoginTest, OpeningAgainForgetsTheProvidersCookiesAndAccounts) {
  platform::HTTPCookie cookie;
  cookie.name = "session";
  cookie.value = "old";
  cookie.domain = "127.0.0.1";
  platform::HTTPCookieStorage::shared().setCookie(cookie);
  // Proves that the cookie would be sent to the authorize address. Without this the check for an
  // empty result below could pass for a cookie that never matched.
  ASSERT_FALSE(platform::HTTPCookieStorage::shared()
                   .cookiesForURL(*platform::URL::parse(server.url("/authorize")))
                   .empty());
  auto login = present(configuration(true));
  EXPECT_TRUE(platform::HTTPCookieStorage::shared()
                  .cookiesForURL(*platform::URL::parse(server.url("/authorize")))
                  .empty());
  ASSERT_TRUE(waitSettled([&] { return delegate->calls.size() >= 2; }));
  EXPECT_EQ(delegate->calls.back(), "data p-1");
  // The first request went out without the cookie, so the clearing comes before the page is loaded
  // and not after it.
  EXPECT_FALSE(server.requestsTo("/authorize")[0].hasHeader("Cookie"));
}

TEST_F(OAuthLoginTest, ANarrowWebViewGetsItsViewportFitted) {
  // Replaces the redirect with a plain page, so the login stops there and the web view stays
  // available for measuring.
  server.on("GET", "/authorize",
            Reply::text("<html><title>Login</title></html>").withContentType("text/html"));
  auto login = present(configuration(false));
  auto web = login->webView.lock();
  // A web view that has not started is not loading either, so a request must be present as well.
  ASSERT_TRUE(waitSettled([&] { return !web->isLoading() && web->request(); }));
  EXPECT_EQ(login->lastViewportScript(), "");  // as wide as its window
  web->setFrame(platform::graphics::Rect(0, 0, 320, 500));
  // The frame was changed after the page had loaded, so the finish is called by hand to have the
  // width compared again. A frame of 320 gives "width=320" in the script.
  login->webViewDidFinishLoad(*web);
  EXPECT_EQ(login->lastViewportScript(),
            "var viewport = document.querySelector('meta[name=viewport]');"
            "viewport.setAttribute('content', 'width=320, initial-scale=1.0, user-scalable=1');");
  EXPECT_FALSE(login->isLoadingViewVisible());
}

// A callback that reaches the app by itself puts the login in the user's browser (the system
// browser the app opens pages with); the screen only waits. Without a browser, the page loads
// in the screen as before.
TEST_F(OAuthLoginTest, ALoginWhoseRedirectReachesTheAppRunsInTheBrowser) {
  // The provider sends the browser back to whatever redirect it was given.
  server.on("GET", "/authorize-native", [](const RecordedRequest& r) {
    return Reply::redirect(r.queryValue("redirect_uri") + "?code=k&state=" + r.queryValue("state"));
  });
  struct Case {
    const char* callback;
    bool browser;  // the app can open web pages
    bool inBrowser;
  };
  // The first and the last case use the same callback and differ only in the browser, which shows
  // that the address alone does not decide where the page opens.
  const Case cases[] = {
      {"http://127.0.0.1/oauth/cb", true, true},
      {"com.kestravon.ios.pro://oauth/cb", true, true},
      {"http://127.0.0.1/oauth/cb", false, false},
  };
  auto app = platform::Application::sharedApplication();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.callback) + (c.browser ? " with a browser" : " without one"));
    delegate->calls.clear();
    std::vector<std::string> opened;
    if (c.browser) {
      // The browser follows the provider's redirect: to the loopback listener over HTTP, or as
      // a URL the app is opened with.
      app->registerURLHandler("http", [&](const std::string& page) {
        opened.push_back(page);
        auto back = redirectLocationOf(page);
        if (back && back->rfind("http://", 0) == 0)
          return loadPage(*back).has_value();
        return back && platform::oauth::AccountStore::sharedStore()->handleRedirectURL(
                           *platform::URL::parse(*back));
      });
    }
    auto config = configuration(false);
    config.authorizeURLString = server.url("/authorize-native");
    config.callbackURLString = c.callback;
    auto login = present(config);
    ASSERT_TRUE(login);
    if (c.inBrowser) {
      ASSERT_TRUE(waitSettled([&] { return !delegate->calls.empty(); }));
      EXPECT_EQ(delegate->calls, std::vector<std::string>{"tokens at-2 rt-2"});
      ASSERT_EQ(opened.size(), 1u);
      // Only the start is compared, because the client adds its query to the authorize address.
      EXPECT_EQ(opened[0].rfind(server.url("/authorize-native"), 0), 0u);
      EXPECT_FALSE(login->webView.lock()->request()) << "nothing loaded in the screen";
    } else {
      // The screen loads the page and follows its redirect to the loopback listener.
      ASSERT_TRUE(waitSettled([&] { return !delegate->calls.empty(); }));
      EXPECT_EQ(delegate->calls, std::vector<std::string>{"tokens at-2 rt-2"});
      EXPECT_TRUE(login->webView.lock()->request().has_value());
      EXPECT_TRUE(opened.empty());
    }
    // The application object is shared and the handler refers to this pass's local list, so it
    // must not outlive the pass. The case without a browser also relies on no handler being left.
    app->unregisterURLHandler("http");
    root->dismissViewControllerAnimated(false);
    settle();
  }
}

// A login in the browser that the user never finishes ends at the time limit with the failure
// told to the delegate; the page's late answer is refused.
TEST_F(OAuthLoginTest, ALoginInTheBrowserThatGoesUnansweredEnds) {
  auto app = platform::Application::sharedApplication();
  std::vector<std::string> opened;
  // Claims to have opened the page but never follows it, like a user who leaves the browser page
  // alone.
  app->registerURLHandler("http", [&](const std::string& page) {
    opened.push_back(page);
    return true;
  });
  auto config = configuration(false);
  config.callbackURLString = "com.kestravon.ios.pro://oauth/cb";
  // Redirects to the address in the request instead of the fixed callback, so the answer fetched
  // at the end is one meant for this login.
  server.on("GET", "/authorize", [](const RecordedRequest& r) {
    return Reply::redirect(r.queryValue("redirect_uri") + "?code=k&state=" + r.queryValue("state"));
  });
  auto login = present(config);
  ASSERT_TRUE(login);
  ASSERT_TRUE(waitSettled([&] { return !delegate->calls.empty(); }));
  EXPECT_EQ(delegate->calls,
            std::vector<std::string>{"access failed " +
                                     std::to_string(platform::oauth::kErrorLoginTimedOut)});
  ASSERT_EQ(opened.size(), 1u);
  // Only now is the provider's redirect followed, after the login has ended. It carries a proper
  // code and state, and handleRedirectURL still returns false because no login is waiting for it
  // any more.
  auto back = redirectLocationOf(opened[0]);
  ASSERT_TRUE(back);
  EXPECT_FALSE(platform::oauth::AccountStore::sharedStore()->handleRedirectURL(
      *platform::URL::parse(*back)));
  app->unregisterURLHandler("http");
}

}  // namespace
}  // namespace kv::test
