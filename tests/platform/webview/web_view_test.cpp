/*
 * Drives a web view against a server double and checks what its delegate is told, in what order,
 * and what the view answers afterwards. The fixture serves three paths and logs the callbacks as
 * strings; a test starts a load, turns the run loop until it ends, then compares the log with the
 * full expected sequence. The number after "should" is the navigation type, which tells a plain
 * load (5) from a tapped link (0), a step through the history (2) and a reload (3).
 */
#include "platform/webview/web_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/application.h"
#include "platform/foundation/browser_opener.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/server_double.h"

namespace platform::ui {
namespace {

struct WebLog : WebViewDelegate {
  std::vector<std::string> calls;
  bool refuse = false;
  bool webViewShouldStartLoadWithRequest(WebView&,
                                         const URLRequest& r,
                                         WebViewNavigationType type) override {
    // Only the path is kept, so expectations need no host or port; a query would not show here.
    calls.push_back("should " + r.url.path() + " " + std::to_string(static_cast<int>(type)));
    return !refuse;
  }
  void webViewDidStartLoad(WebView&) override { calls.push_back("start"); }
  void webViewDidFinishLoad(WebView&) override { calls.push_back("finish"); }
  void webViewDidFailLoadWithError(WebView&, const Error& e) override {
    calls.push_back("fail " + e.domain);
  }
};

struct WebViewTest : test::UiTest {
  kv::test::ServerDouble server;
  std::shared_ptr<WebView> web = std::make_shared<WebView>();
  std::shared_ptr<WebLog> log = std::make_shared<WebLog>();
  WebViewTest() {
    web->setDelegate(log);
    // The upper case tag, the entity and the line break inside the title are there for the title
    // test, which expects "Terms & Conditions" on one line.
    server.get("/a", kv::test::Reply::text("<html><head><TITLE> Terms &amp;\n Conditions </TITLE>"
                                           "</head></html>")
                         .withContentType("text/html"));
    server.get("/b", kv::test::Reply::text("<title>Second</title>").withContentType("text/html"));
    server.get("/cut", kv::test::Reply::text("x").dropConnection());
  }
  URLRequest at(const std::string& path) { return URLRequest(*URL::parse(server.url(path))); }
  bool settle() {
    return RunLoop::main().runUntil([&] { return !web->isLoading(); }, test::kLoadCeiling);
  }
};

TEST_F(WebViewTest, LoadsReportInOrderAndAnswerTheTitle) {
  web->loadRequest(at("/a"));
  EXPECT_TRUE(web->isLoading());
  ASSERT_TRUE(settle());
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(log->calls, (std::vector<std::string>{"should /a 5", "start", "finish"}));
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "Terms & Conditions");
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.body.innerHTML"), "");

  log->calls.clear();
  web->loadRequest(at("/b"));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(web->canGoBack());
  web->goBack();
  ASSERT_TRUE(settle());
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "Terms & Conditions");
  EXPECT_TRUE(web->canGoForward());
  web->goForward();
  ASSERT_TRUE(settle());
  web->reload();
  ASSERT_TRUE(settle());
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title;"), "Second");
  EXPECT_EQ(log->calls, (std::vector<std::string>{"should /b 5", "start", "finish", "should /a 2",
                                                  "start", "finish", "should /b 2", "start",
                                                  "finish", "should /b 3", "start", "finish"}));
  // The load, the step forward and the reload each asked the server, so /b was not taken from a
  // cache on the way forward.
  EXPECT_EQ(server.requestsTo("/b").size(), 3u);
}

TEST_F(WebViewTest, RefusedStoppedAndFailedLoads) {
  log->refuse = true;
  web->loadRequest(at("/a"));
  RunLoop::main().runUntilIdle();
  EXPECT_FALSE(web->isLoading());
  // Refused before anything was loaded, the view holds no request at all, unlike the refused tap
  // further down, which leaves the shown page's request.
  EXPECT_FALSE(web->request());
  EXPECT_EQ(server.requestCount(), 0u);

  log->refuse = false;
  log->calls.clear();
  web->loadRequest(at("/cut"));
  // Waits for the third call itself, the failure, rather than for the end of loading.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return log->calls.size() >= 3; }, 60));
  EXPECT_EQ(log->calls, (std::vector<std::string>{"should /cut 5", "start",
                                                  std::string("fail ") + url_error::kDomain}));

  log->calls.clear();
  web->loadHTMLString("<title>Local</title>", std::nullopt);
  web->stopLoading();
  RunLoop::main().runUntilIdle();
  // The stop comes before the run loop turns, so neither start nor finish is reported; the offer
  // was already made inside loadHTMLString. Without a base address its path reads "blank".
  EXPECT_EQ(log->calls, (std::vector<std::string>{"should blank 5"}));
  web->loadHTMLString("<title>Local</title>", std::nullopt);
  ASSERT_TRUE(settle());
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "Local");
}

// A link the user taps: offered as a clicked link, relative to the page, loaded when allowed.
TEST_F(WebViewTest, TappedLinksAreOfferedAsClicked) {
  web->loadRequest(at("/a"));
  ASSERT_TRUE(settle());
  log->calls.clear();
  log->refuse = true;
  // Resolved against the page /a, "b" becomes /b. The log is read without turning the run loop, so
  // the offer has to happen within the tap.
  web->tapLink("b");
  EXPECT_EQ(log->calls, (std::vector<std::string>{"should /b 0"}));
  EXPECT_EQ(web->request()->url.path(), "/a");
  log->refuse = false;
  log->calls.clear();
  web->tapLink(server.url("/b"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(log->calls, (std::vector<std::string>{"should /b 0", "start", "finish"}));
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "Second");
  EXPECT_TRUE(web->canGoBack());
  web->tapLink("http://[broken");
  // An address that cannot be parsed is not even offered: the count is still the three calls of
  // the tap before.
  EXPECT_EQ(log->calls.size(), 3u);
}

// A link of another kind than a web page's: the app's handler of its scheme first, else the
// desktop's opener (mail to the mail program); the user is told when nothing takes it. A
// script link does nothing.
TEST_F(WebViewTest, LinksOfOtherKindsGoToWhoeverTakesThem) {
  struct RecordingOpener : LinkOpener {
    std::vector<std::string> links;
    bool openLink(const std::string& url) override {
      links.push_back(url);
      return true;
    }
  };
  auto opener = std::make_shared<RecordingOpener>();
  setDesktopLinkOpener(opener);
  std::vector<std::string> ownLinks, told;
  auto app = Application::sharedApplication();
  // The handler writes to locals of this test but is registered with the shared application, so it
  // has to be unregistered before the test returns.
  app->registerURLHandler("kestravon", [&](const std::string& url) {
    ownLinks.push_back(url);
    return true;
  });
  auto token = NotificationCenter::defaultCenter().addObserver(
      kBrowserDidFailToShowPageNotification, nullptr,
      [&](const Notification& n) { told.push_back(n.userInfo[kBrowserPageKey].stringValue()); });
  web->loadRequest(at("/a"));
  ASSERT_TRUE(settle());
  web->tapLink("mailto:help@example.com?subject=GPS");
  web->tapLink("kestravon://section.3");
  web->tapLink("javascript:void(0)");
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(opener->links, std::vector<std::string>{"mailto:help@example.com?subject=GPS"});
  EXPECT_EQ(ownLinks, std::vector<std::string>{"kestravon://section.3"});
  // All three links are accounted for: one went to the opener, one to the handler, and the script
  // link is dropped without counting as a failure.
  EXPECT_TRUE(told.empty());
  // Without a desktop (headless) nothing takes the mail link: the user is told.
  setDesktopLinkOpener(nullptr);
  web->tapLink("mailto:help@example.com");
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(told, std::vector<std::string>{"mailto:help@example.com"});
  EXPECT_EQ(web->request()->url.path(), "/a");  // the page stays
  app->unregisterURLHandler("kestravon");
}

}  // namespace
}  // namespace platform::ui
