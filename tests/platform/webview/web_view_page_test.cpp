// Pages in a window, as a user meets them: drawn with their style sheet and pictures, links
// and forms that are tapped, history, scrolling, the browser for other hosts, and pages that
// are broken, huge or endless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/application.h"
#include "platform/foundation/browser_opener.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/desktop_input.h"
#include "platform/ui/settling.h"
#include "platform/ui/window.h"
#include "platform/web/html_page.h"
#include "platform/web/web_resources.h"
#include "platform/webview/web_view.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/server_double.h"
#include "tests/support/web_pages.h"

namespace platform::ui {
namespace {

using kv::test::Reply;

struct PageLog : WebViewDelegate {
  std::vector<std::string> calls;
  bool webViewShouldStartLoadWithRequest(WebView&,
                                         const URLRequest& r,
                                         WebViewNavigationType type) override {
    std::string what = r.url.host() == "127.0.0.1" ? r.url.path() : r.url.absoluteString();
    if (r.httpMethod == "POST")
      what += " POST " + std::string(r.httpBody.begin(), r.httpBody.end());
    else if (r.url.query())
      what += "?" + *r.url.query();
    calls.push_back("should " + what + " " + std::to_string(static_cast<int>(type)));
    return true;
  }
  void webViewDidStartLoad(WebView&) override { calls.push_back("start"); }
  void webViewDidFinishLoad(WebView&) override { calls.push_back("finish"); }
  void webViewDidFailLoadWithError(WebView&, const Error& e) override {
    calls.push_back("fail " + std::to_string(e.code));
  }
};

class WebViewPageTest : public test::UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kv::test::useBundledFonts());
    web::web_image_cache::removeAllImages();
    kv::test::serveWebPages(server);
    window->makeKeyAndVisible();
    window->addSubview(webView);
    webView->setDelegate(log);
    app = Application::sharedApplication();
    installBrowserOpener(*app, browser);
  }
  void TearDown() override {
    app->unregisterURLHandler("http");
    app->unregisterURLHandler("https");
    test::UiTest::TearDown();
  }
  URLRequest at(const std::string& path) { return URLRequest(*URL::parse(server.url(path))); }
  // The load on the wire and the page's own fetches, then its tiles.
  bool loaded() {
    if (!RunLoop::main().runUntil([&] { return !webView->isLoading(); }, test::kLoadCeiling))
      return false;
    Window::layoutAllWindows();
    return waitForPendingDrawing(60);
  }
  // Where a link of the page shown lies on the screen (window points); found by its address.
  std::optional<Point> linkOnScreen(const std::string& href) {
    auto page = webView->page();
    const Point offset = webView->scrollView()->contentOffset();
    for (double y = offset.y; y < offset.y + webView->bounds().height(); y += 3)
      for (double x = 0; x < webView->bounds().width(); x += 3)
        if (page->hitTest(Point{x, y}).link == href)
          return Point{x + 1, y + 1 - offset.y};
    return std::nullopt;
  }
  std::shared_ptr<TextField> editor() {
    std::vector<View*> views{webView.get()};
    while (!views.empty()) {
      View* v = views.back();
      views.pop_back();
      if (auto* field = dynamic_cast<TextField*>(v))
        return std::static_pointer_cast<TextField>(field->sharedView());
      for (const auto& sub : v->subviews())
        views.push_back(sub.get());
    }
    return nullptr;
  }
  void tap(Point p) {
    touch.tap(p);
    test::drainRunLoop();
  }

  kv::test::ServerDouble server;
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 667));
  std::shared_ptr<WebView> webView = std::make_shared<WebView>(Rect(0, 0, 375, 667));
  std::shared_ptr<PageLog> log = std::make_shared<PageLog>();
  std::shared_ptr<FakeBrowserOpener> browser = std::make_shared<FakeBrowserOpener>();
  std::shared_ptr<Application> app;
  TouchSynthesizer touch{*window};
};

TEST_F(WebViewPageTest, ShowsThePageWithItsStyleSheetAndPictures) {
  webView->loadRequest(at("/help/"));
  ASSERT_TRUE(loaded());
  EXPECT_EQ(log->calls, (std::vector<std::string>{"should /help/ 5", "start", "finish"}));
  // The sheet came before the page was shown, the picture before it was finished.
  ASSERT_EQ(server.requestsTo("/web/site.css").size(), 1u);
  ASSERT_EQ(server.requestsTo("/web/trail.png").size(), 1u);
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "Kestravon Help");
  const std::string text = webView->pageText();
  EXPECT_NE(text.find("How can we help?"), std::string::npos) << text;
  EXPECT_NE(text.find("Longest session"), std::string::npos) << text;
  EXPECT_TRUE(kv::test::matchesReference(kv::test::pictureWithDialogs(*window), "webview",
                                         "web_view_help_en.png", 6));

  // Shown again, the picture comes from the cache: no second request.
  webView->reload();
  ASSERT_TRUE(loaded());
  EXPECT_EQ(server.requestsTo("/web/trail.png").size(), 1u);
}

// A tapped link is offered as clicked; one of the site loads in place, another host goes to
// the browser; back and forward walk the history.
TEST_F(WebViewPageTest, TappedLinksLoadInPlaceOrInTheBrowser) {
  webView->loadRequest(at("/help/"));
  ASSERT_TRUE(loaded());
  log->calls.clear();
  auto gps = linkOnScreen("/help/gps");
  ASSERT_TRUE(gps);
  tap(*gps);
  ASSERT_TRUE(loaded());
  EXPECT_EQ(log->calls, (std::vector<std::string>{"should /help/gps 0", "start", "finish"}));
  EXPECT_EQ(webView->request()->url.path(), "/help/gps");
  EXPECT_NE(webView->pageText().find("stand still for a moment"), std::string::npos);

  log->calls.clear();
  webView->goBack();
  ASSERT_TRUE(loaded());
  EXPECT_EQ(log->calls, (std::vector<std::string>{"should /help/ 2", "start", "finish"}));
  EXPECT_TRUE(webView->canGoForward());
  auto forum = linkOnScreen("https://community.example.org/kestravon");
  ASSERT_TRUE(forum);
  log->calls.clear();
  tap(*forum);
  EXPECT_EQ(log->calls,
            (std::vector<std::string>{"should https://community.example.org/kestravon 0"}));
  EXPECT_EQ(browser->openedPages(),
            (std::vector<std::string>{"https://community.example.org/kestravon"}));
  EXPECT_FALSE(webView->isLoading());
  EXPECT_TRUE(webView->canGoForward());  // the history stays

  log->calls.clear();
  webView->goForward();
  ASSERT_TRUE(loaded());
  EXPECT_EQ(log->calls, (std::vector<std::string>{"should /help/gps 2", "start", "finish"}));
}

// The search field is typed in and sent with return (GET); a form that posts sends its body,
// and reloading it asks as a resubmission.
TEST_F(WebViewPageTest, FormsSubmitByGetAndPost) {
  webView->loadRequest(at("/help/"));
  ASSERT_TRUE(loaded());
  const auto controls = webView->page()->formControls();
  ASSERT_GE(controls.size(), 2u);
  const Rect field = controls[0].frame;
  log->calls.clear();
  tap(Point{field.midX(), field.midY()});
  auto typing = editor();
  ASSERT_TRUE(typing);
  EXPECT_TRUE(typing->isFirstResponder());
  typing->insertText("trail shoes & socks");
  typing->insertText("\n");
  ASSERT_TRUE(loaded());
  EXPECT_EQ(log->calls, (std::vector<std::string>{"should /help/search?q=trail+shoes+%26+socks 1",
                                                  "start", "finish"}));
  ASSERT_EQ(server.requestsTo("/help/search").size(), 1u);
  EXPECT_EQ(server.requestsTo("/help/search")[0].query, "q=trail+shoes+%26+socks");
  EXPECT_NE(webView->pageText().find("Results for"), std::string::npos);
  EXPECT_FALSE(editor());

  server.get("/form", Reply::text("<form method=post action=/help/contact><input name=mail "
                                  "value='a@b.example'><input type=checkbox name=copy checked>"
                                  "<button name=go value=1>Send</button></form>")
                          .withContentType("text/html"));
  webView->loadRequest(at("/form"));
  ASSERT_TRUE(loaded());
  const auto button = webView->page()->formControls()[2].frame;
  log->calls.clear();
  tap(Point{button.midX(), button.midY()});
  ASSERT_TRUE(loaded());
  EXPECT_EQ(log->calls,
            (std::vector<std::string>{"should /help/contact POST mail=a%40b.example&copy=on&go=1 1",
                                      "start", "finish"}));
  const auto posted = server.requestsTo("/help/contact");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].header("Content-Type"), "application/x-www-form-urlencoded");
  log->calls.clear();
  webView->reload();
  ASSERT_TRUE(loaded());
  EXPECT_EQ(log->calls.front(), "should /help/contact POST mail=a%40b.example&copy=on&go=1 4");
  EXPECT_EQ(server.requestsTo("/help/contact").size(), 2u);
}

// The page moves under a drag and under the wheel, within its height; "#name" links scroll.
TEST_F(WebViewPageTest, ScrollsByDragWheelAndAnchors) {
  std::string html = "<body style='margin:0'><a href='#end'>to the end</a>";
  for (int i = 0; i < 80; ++i)
    html += "<p>Line " + std::to_string(i) + "</p>";
  html += "<h2 id=end>End</h2></body>";
  server.get("/long", Reply::text(html).withContentType("text/html"));
  webView->loadRequest(at("/long"));
  ASSERT_TRUE(loaded());
  auto scroll = webView->scrollView();
  const double height = scroll->contentSize().height;
  EXPECT_GT(height, 2000);
  // A drag moves the page with the finger and glides on after it.
  touch.drag(Point{180, 500}, Point{180, 200}, 10, 0.5);
  test::drainRunLoop();
  EXPECT_NEAR(scroll->contentOffset().y, 300, 30);
  settle();
  const double glided = scroll->contentOffset().y;
  EXPECT_GT(glided, 330);
  ASSERT_TRUE(desktop::scrollAt(*window, Point{180, 300}, 0, 400));
  EXPECT_NEAR(scroll->contentOffset().y, glided + 400, 1);
  ASSERT_TRUE(desktop::scrollAt(*window, Point{180, 300}, 0, -5000));
  EXPECT_EQ(scroll->contentOffset().y, 0);

  auto end = linkOnScreen("#end");
  ASSERT_TRUE(end);
  log->calls.clear();
  tap(*end);
  settle();
  EXPECT_EQ(log->calls.size(), 1u);  // offered, nothing loaded
  EXPECT_NEAR(scroll->contentOffset().y, height - 667, 1);
}

// Redirects and pages that go wrong: an app's own scheme goes to its handler, endless
// redirects and dead hosts fail, huge pages are cut with a notice, broken pictures and
// unknown styles leave the rest of the page.
TEST_F(WebViewPageTest, BrokenHugeAndEndlessPages) {
  std::vector<std::string> handed;
  app->registerURLHandler("kestravon-test", [&](const std::string& url) {
    handed.push_back(url);
    return true;
  });
  server.get("/to-app", Reply::redirect("kestravon-test://done?x=1"));
  server.get("/to-nowhere", Reply::redirect("gopher://old.example/"));
  server.get("/loop", Reply::redirect("/loop"));
  std::string huge = "<title>Huge</title>";
  while (huge.size() < web::kMaximumPageBytes + 200000)
    huge += "<p>A line of a page that never ends.</p>\n";
  server.get("/huge", Reply::text(huge).withContentType("text/html"));
  server.get("/broken", Reply::text("<title>Broken</title><style>p{display:flux;color:#zz}"
                                    "</style><p>Still here<img src=/bad.png><table><tr><td>cell")
                            .withContentType("text/html"));
  server.get("/bad.png", Reply::bytes("\x89PNG\r\n\x1a\nnot really", "image/png"));
  struct Case {
    const char* path;
    std::string last;
  };
  const Case cases[] = {
      {"/to-app", "fail " + std::to_string(kWebKitErrorFrameLoadInterrupted)},
      {"/to-nowhere", "fail " + std::to_string(url_error::kUnsupportedURL)},
      {"/loop", "fail " + std::to_string(url_error::kHTTPTooManyRedirects)},
      {"/huge", "finish"},
      {"/broken", "finish"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    log->calls.clear();
    webView->loadRequest(at(c.path));
    ASSERT_TRUE(loaded());
    ASSERT_FALSE(log->calls.empty());
    EXPECT_EQ(log->calls.back(), c.last);
  }
  EXPECT_EQ(handed, (std::vector<std::string>{"kestravon-test://done?x=1"}));
  EXPECT_NE(webView->pageText().find("Still here"), std::string::npos);
  webView->loadRequest(at("/huge"));
  ASSERT_TRUE(loaded());
  EXPECT_EQ(webView->page()->wasTruncated(), true);
  EXPECT_NE(webView->pageText().find("This page is too large to be shown in full."),
            std::string::npos);
  app->unregisterURLHandler("kestravon-test");
}

// A page read from the network never reads a file; a page of the app's bundle reads the
// bundle's files.
TEST_F(WebViewPageTest, OnlyBundlePagesReadFiles) {
  webView->loadRequest(URLRequest(URL::fileURL("/etc/hostname")));
  ASSERT_TRUE(loaded());
  EXPECT_EQ(log->calls.back(), "fail -1102");
  EXPECT_FALSE(web::mayLoadResource(URL::fileURL("/etc/hostname"), ""));
  EXPECT_FALSE(web::mayLoadResource(URL::fileURL("/srv/bundle/../etc/x"), "/srv/bundle"));
  EXPECT_TRUE(web::mayLoadResource(URL::fileURL("/srv/bundle/images/a.png"), "/srv/bundle"));
  EXPECT_TRUE(web::mayLoadResource(*URL::parse("https://cdn.example/a.png"), ""));
  EXPECT_FALSE(web::mayLoadResource(*URL::parse("ftp://cdn.example/a.png"), "/"));
}

}  // namespace
}  // namespace platform::ui
