// The support site inside the app: toolbar states through real page loads from the loopback
// server double, the page title in the bar, and the placeholder while pages fail.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/indicators.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/settling.h"
#include "platform/web/html_page.h"
#include "platform/webview/web_view.h"
#include "src/screens/settings/vx_settings_about_view_controller.h"
#include "src/screens/settings/vx_settings_links.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "tests/src/screens/settings/settings_fixture.h"
#include "tests/support/idle_probe.h"
#include "tests/support/web_pages.h"

namespace kv::test {
namespace {

std::string page(const std::string& title) {
  return "<html><head><title>" + title + "</title></head><body>Help</body></html>";
}

class SupportWebViewTest : public SettingsScreenTest {
 protected:
  void SetUp() override {
    SettingsScreenTest::SetUp();
    server.get("/help/", Reply::text(page("Kestravon Help")).withContentType("text/html"));
    server.get("/help/faq", Reply::text(page("")).withContentType("text/html"));
    server.get("/help/contact",
               Reply::text(page("Contact &amp; Support")).withContentType("text/html"));
    useSupportSite(server.url("/help/"));
  }
  void TearDown() override {
    VXSettingsLinks::setCurrent({});
    SettingsScreenTest::TearDown();
  }
  static void useSupportSite(const std::string& address) {
    VXSettingsLinks links;
    links.supportURLString = address;
    VXSettingsLinks::setCurrent(links);
  }
  std::shared_ptr<VXSettingsSupportViewController> showSupport() {
    auto support = showScene<VXSettingsSupportViewController>(
        kVXSettingsKestravonStoryboardName, VXSettingsSupportViewController::kSceneName);
    if (support)
      settleLoad(*support);
    return support;
  }
  // Waits for the page load on the wire and for the screen to hear of it (the news comes
  // through the main loop, a moment after the web view's own flag), then settles.
  void settleLoad(VXSettingsSupportViewController& support) {
    auto web = support.webView.lock();
    ASSERT_TRUE(web);
    ASSERT_TRUE(waitFor([&] { return !web->isLoading() && !support.webViewIsLoading; }));
    settle();
  }
  static std::string lastItem(VXSettingsSupportViewController& support) {
    auto items = support.toolbar.lock()->items();
    if (items.empty())
      return "none";
    if (items.back() == support.refreshBarButtonItem)
      return "refresh";
    if (items.back() == support.stopBarButtonItem)
      return "stop";
    return "other";
  }
  static double backAlpha(VXSettingsSupportViewController& s) {
    return s.backBarButtonItem.lock()->tintColor->alpha();
  }
  static double forwardAlpha(VXSettingsSupportViewController& s) {
    return s.forwardBarButtonItem.lock()->tintColor->alpha();
  }
  static int placeholders(VXSettingsSupportViewController& support) {
    int count = 0;
    for (const auto& child : support.childViewControllers())
      if (std::dynamic_pointer_cast<VXNetworkUnavailableViewController>(child))
        ++count;
    return count;
  }
};

TEST_F(SupportWebViewTest, ToolbarFollowsLoadsAndHistory) {
  auto support = showSupport();
  ASSERT_TRUE(support);
  auto web = support->webView.lock();
  EXPECT_EQ(support->screenName(), "settings_support");
  EXPECT_EQ(server.requestsTo("/help/").size(), 1u);
  // The toolbar as laid out lost its last item; idle ends with refresh, nothing to go to yet.
  EXPECT_EQ(support->toolbar.lock()->items().size(), 3u);
  EXPECT_EQ(lastItem(*support), "refresh");
  EXPECT_DOUBLE_EQ(backAlpha(*support), 0.2);
  EXPECT_DOUBLE_EQ(forwardAlpha(*support), 0.2);
  EXPECT_FALSE(support->activityIndicator->isAnimating());
  EXPECT_EQ(support->title(), "Kestravon Help");

  // Tapping back or forward with no history does nothing.
  support->goBackTapped();
  support->goForwardTapped();
  settle();
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(server.requestsTo("/help/").size(), 1u);

  // A page without a title keeps the previous one; back becomes white.
  web->tapLink("faq");
  settleLoad(*support);
  EXPECT_EQ(lastItem(*support), "refresh");
  EXPECT_EQ(support->title(), "Kestravon Help");
  EXPECT_DOUBLE_EQ(backAlpha(*support), 1.0);
  EXPECT_DOUBLE_EQ(forwardAlpha(*support), 0.2);

  web->tapLink("contact");
  settleLoad(*support);
  EXPECT_EQ(support->title(), "Contact & Support");
  support->goBackTapped();
  settleLoad(*support);
  EXPECT_EQ(web->request()->url.absoluteString(), server.url("/help/faq"));
  EXPECT_DOUBLE_EQ(forwardAlpha(*support), 1.0);
  support->goForwardTapped();
  settleLoad(*support);
  EXPECT_DOUBLE_EQ(forwardAlpha(*support), 0.2);

  // While a slow page loads: stop item and spinner; stop leaves the toolbar idle again.
  server.get("/help/slow", Reply::text(page("Slow")).withContentType("text/html").delay(1));
  web->tapLink("slow");
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(support->webViewIsLoading);
  EXPECT_EQ(lastItem(*support), "stop");
  EXPECT_TRUE(support->activityIndicator->isAnimating());
  support->stopTapped();
  settle();
  EXPECT_EQ(placeholders(*support), 0);
  EXPECT_FALSE(support->webViewIsLoading);
  EXPECT_EQ(lastItem(*support), "refresh");
  EXPECT_FALSE(support->activityIndicator->isAnimating());

  // The reload starts on the web view's own turn: wait until it reached the server, or the
  // load would end during the idle check below.
  const size_t requestsBeforeRefresh = server.requestCount();
  support->refreshTapped();
  ASSERT_TRUE(waitFor([&] { return server.requestCount() > requestsBeforeRefresh; }));
  settleLoad(*support);
  EXPECT_EQ(lastItem(*support), "refresh");
  EXPECT_EQ(staysIdleFor(clock, *window, 60), "");
}

TEST_F(SupportWebViewTest, FailedLoadsShowOnePlaceholderUntilAPageLoads) {
  std::string deadAddress;
  {
    ServerDouble gone;
    deadAddress = gone.url("/help/");
  }
  useSupportSite(deadAddress);
  auto support = showSupport();
  ASSERT_TRUE(support);
  EXPECT_EQ(placeholders(*support), 1);
  EXPECT_EQ(lastItem(*support), "refresh");
  EXPECT_FALSE(support->activityIndicator->isAnimating());
  EXPECT_EQ(support->title(), "Support");
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "support_offline_en.png", 6));

  // A second failure adds no second placeholder.
  support->refreshTapped();
  settleLoad(*support);
  EXPECT_EQ(placeholders(*support), 1);
  int placeholderViews = 0;
  for (const auto& sub : support->view()->subviews())
    if (sub == support->networkUnavailableViewController->view())
      ++placeholderViews;
  EXPECT_EQ(placeholderViews, 1);

  // The site is back: a load that finishes removes it.
  support->webView.lock()->loadRequest(
      platform::URLRequest(*platform::URL::parse(server.url("/help/"))));
  settleLoad(*support);
  EXPECT_EQ(placeholders(*support), 0);
  EXPECT_EQ(support->networkUnavailableViewController, nullptr);
  EXPECT_EQ(support->title(), "Kestravon Help");

  useGerman();
  useSupportSite(deadAddress);
  support = showSupport();
  ASSERT_TRUE(support);
  EXPECT_EQ(support->title(), "Support");
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "support_offline_de.png", 6));
}

// A page that fails after one was shown: the placeholder covers the page drawn under it on the
// screens' ground, and a click on it reaches no link of that page.
TEST_F(SupportWebViewTest, AFailureAfterAShownPageCoversItAndTakesItsClicks) {
  serveWebPages(server);
  server.get("/help/broken", Reply::text("x").dropConnection());
  for (const bool german : {false, true}) {
    SCOPED_TRACE(german ? "de" : "en");
    if (german)
      useGerman();
    auto support = showSupport();
    ASSERT_TRUE(support);
    auto web = support->webView.lock();
    // A point on a link of the help page, in the window.
    std::optional<platform::graphics::Point> onLink;
    const double top = web->scrollView()->contentOffset().y;
    for (double y = top; y < top + web->bounds().height() && !onLink; y += 4)
      for (double x = 0; x < 375 && !onLink; x += 4)
        if (web->page()->hitTest({x, y}).link == "/help/gps")
          onLink = web->scrollView()->convertPointToView({x, y}, nullptr);
    ASSERT_TRUE(onLink);
    web->tapLink(server.url("/help/broken"));
    settleLoad(*support);
    ASSERT_EQ(placeholders(*support), 1);
    EXPECT_EQ(web->request()->url.path(), "/help/broken");
    ASSERT_TRUE(platform::ui::waitForPendingDrawing());
    settle();
    EXPECT_TRUE(matchesReference(
        picture(), kSettingsPictures,
        std::string("support_failed_after_page_") + (german ? "de" : "en") + ".png", 6));
    const size_t asked = server.requestsTo("/help/gps").size();
    platform::ui::TouchSynthesizer(*window).tap(*onLink);
    settle();
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(server.requestsTo("/help/gps").size(), asked);
    EXPECT_EQ(web->request()->url.path(), "/help/broken");
  }
}

// The help site drawn in the screen: styled, with its picture, a list, a table and a form, in
// the reader's language; its title reaches the bar.
TEST_F(SupportWebViewTest, PicturesOfTheHelpSiteInEnglishAndGerman) {
  serveWebPages(server);
  for (const bool german : {false, true}) {
    if (german)
      useGerman();
    auto support = showSupport();
    ASSERT_TRUE(support);
    ASSERT_TRUE(platform::ui::waitForPendingDrawing());
    settle();
    EXPECT_EQ(support->title(), german ? "Kestravon Hilfe" : "Kestravon Help");
    EXPECT_TRUE(matchesReference(picture(), kSettingsPictures,
                                 std::string("support_page_") + (german ? "de" : "en") + ".png",
                                 6));
  }
}

}  // namespace
}  // namespace kv::test
