// The web view offers every redirect to should-start: a login's callback or a
// dialog's app-scheme address can be caught without ever being loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/webview/web_view.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/server_double.h"

namespace platform::ui {
namespace {

using kv::test::Reply;

// Keeps the callbacks as strings in the order they came, so one comparison checks both which calls
// were made and their order. Addresses are kept in full, since a hop may change the scheme and not
// only the path.
struct RedirectLog : WebViewDelegate {
  std::vector<std::string> calls;
  std::string refusePrefix;  // refuse addresses that begin with it
  bool webViewShouldStartLoadWithRequest(WebView&,
                                         const URLRequest& r,
                                         WebViewNavigationType type) override {
    const std::string& url = r.url.absoluteString();
    calls.push_back("should " + url + " " + std::to_string(static_cast<int>(type)));
    // rfind from position 0 can match only at the start, so 0 means the address begins with the
    // prefix. An empty prefix would match every address, hence the check before it. The call is
    // logged above whatever the answer, so refused addresses show up too.
    return refusePrefix.empty() || url.rfind(refusePrefix, 0) != 0;
  }
  void webViewDidStartLoad(WebView&) override { calls.push_back("start"); }
  void webViewDidFinishLoad(WebView&) override { calls.push_back("finish"); }
  void webViewDidFailLoadWithError(WebView&, const Error& e) override {
    calls.push_back("fail " + e.domain + " " + std::to_string(e.code));
  }
};

struct WebViewRedirectTest : test::UiTest {
  kv::test::ServerDouble server;
  std::shared_ptr<WebView> web = std::make_shared<WebView>();
  std::shared_ptr<RedirectLog> log = std::make_shared<RedirectLog>();
  WebViewRedirectTest() { web->setDelegate(log); }
  URLRequest at(const std::string& path) { return URLRequest(*URL::parse(server.url(path))); }
  // True means only that loading ended within the ceiling: a load that was refused or stopped
  // counts as well, so the tests read the log for the outcome.
  bool loaded() {
    return RunLoop::main().runUntil([&] { return !web->isLoading(); }, test::kLoadCeiling);
  }
};

TEST_F(WebViewRedirectTest, EachHopIsOfferedAndThePageFollowsIt) {
  server.get("/start", Reply::redirect("/middle"));
  server.get("/middle", Reply::redirect("/end"));
  server.get("/end", Reply::text("<title>End</title>").withContentType("text/html"));
  web->loadRequest(at("/start"));
  ASSERT_TRUE(loaded());
  // One start and one finish span the whole chain, while each hop gets its own offer with the type
  // of the first request, 5.
  EXPECT_EQ(log->calls,
            (std::vector<std::string>{"should " + server.url("/start") + " 5", "start",
                                      "should " + server.url("/middle") + " 5",
                                      "should " + server.url("/end") + " 5", "finish"}));
  EXPECT_EQ(web->request()->url.absoluteString(), server.url("/end"));
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "End");
}

TEST_F(WebViewRedirectTest, ARefusedHopIsNeverLoadedAndInterruptsTheLoad) {
  struct Case {
    const char* what;
    std::string location;
  };
  const Case cases[] = {
      {"login callback", server.url("/callback?code=abc&state=xyz")},
      {"dialog finished", "fbconnect://success?request=12"},
      {"dialog cancelled", "fbconnect://success"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log->calls.clear();
    server.clearRequests();
    server.get("/authorize", Reply::redirect(c.location));
    log->refusePrefix = c.location.substr(0, c.location.find('?'));
    web->loadRequest(at("/authorize"));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(log->calls,
              (std::vector<std::string>{"should " + server.url("/authorize") + " 5", "start",
                                        "should " + c.location + " 5",
                                        std::string("fail ") + kWebKitErrorDomain + " 102"}));
    EXPECT_TRUE(server.requestsTo("/callback").empty());
  }
}

TEST_F(WebViewRedirectTest, StoppingInShouldStartEndsTheLoadSilently) {
  server.get("/start", Reply::redirect("/end"));
  server.get("/end", Reply::text("late"));
  struct Stopper : RedirectLog {
    bool webViewShouldStartLoadWithRequest(WebView& w,
                                           const URLRequest& r,
                                           WebViewNavigationType t) override {
      // refusePrefix is empty here, so the answer is true: what ends the load is the stop made
      // inside the callback, not a refusal.
      bool allow = RedirectLog::webViewShouldStartLoadWithRequest(w, r, t);
      if (r.url.path() == "/end")
        w.stopLoading();
      return allow;
    }
  };
  auto stopper = std::make_shared<Stopper>();
  web->setDelegate(stopper);
  web->loadRequest(at("/start"));
  ASSERT_TRUE(loaded());
  // Gives a late callback or request the chance to show before the log and the server are checked.
  RunLoop::main().runUntilIdle();
  ASSERT_EQ(stopper->calls.size(), 3u);
  EXPECT_EQ(stopper->calls.back(), "should " + server.url("/end") + " 5");
  EXPECT_TRUE(server.requestsTo("/end").empty());
}

}  // namespace
}  // namespace platform::ui
