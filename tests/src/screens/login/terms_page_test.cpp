/*
 * Checks the terms of service screen: how it builds its address from the web site setting, loads
 * the page, and falls back to a bundled copy when the server can't be reached. A test sets the
 * site first, then shows the screen and waits for its spinner to stop before it reads the page.
 * The site lives in settings shared by the whole process, so it is put back after each test.
 */
#include <gtest/gtest.h>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/settling.h"
#include "platform/webview/web_view.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/login/vx_terms_of_service_view_controller.h"
#include "tests/src/screens/login/login_screens_fixture.h"
#include "tests/support/server_double.h"
#include "tests/support/web_pages.h"

namespace kv::test {
namespace {

class TermsPageTest : public LoginScreensTest {
 protected:
  // Restores the production address before the fixture goes, or later tests in this process would
  // inherit a local server's address.
  void TearDown() override {
    VXSettings::settings()->set(settings::kestravonWebsiteURLString,
                                std::optional<std::string>(kVXProductionWebsiteURLString));
    LoginScreensTest::TearDown();
  }
  // Must run before showTerms(), because the screen starts loading as it appears.
  void useWebsite(const std::string& address) {
    VXSettings::settings()->set(settings::kestravonWebsiteURLString,
                                std::optional<std::string>(address));
  }
  // The navigation controller gives the screen a bar for its title and button. This returns while
  // the load may still run, so callers go on with waitForLoad().
  std::shared_ptr<VXTermsOfServiceViewController> showTerms() {
    auto terms = std::make_shared<VXTermsOfServiceViewController>();
    showOnScreen(std::make_shared<platform::ui::NavigationController>(terms));
    return terms;
  }
  // Waits (the load runs on the network) until the spinner stops.
  bool waitForLoad(VXTermsOfServiceViewController& terms) {
    // Relies on the spinner already turning: called before a load has begun, the wait would end at
    // once and report success.
    auto done = [&] { return !terms.activityIndicator.lock()->isAnimating(); };
    // At most 300 turns with a timeout of 0.1 each, 30 in sum, so a stuck load returns false and
    // does not hang the test. Each turn also settles the screen, as the network and the drawing
    // both have to move on.
    for (int i = 0; i < 300 && !done(); ++i) {
      platform::RunLoop::main().runUntil(done, 0.1);
      settle(1);
    }
    return done();
  }
};

TEST_F(TermsPageTest, AddressComesFromTheSettingsOverHttps) {
  const std::string path =
      "/in-app/iphone/" + VXHelper::bundleIdentifierInWebsiteFormat() + "/terms";
  struct Case {
    std::string site, expected;
  };
  // Http becomes https and a port such as 8080 is kept. With or without a final slash in the
  // setting, one slash precedes the path. The local address keeps http, which lets a test server
  // without certificates answer.
  const Case cases[] = {
      {"https://www.kestravon.com/", "https://www.kestravon.com" + path},
      {"http://www.kestravon.com/", "https://www.kestravon.com" + path},
      {"http://staging.kestravon.com:8080", "https://staging.kestravon.com:8080" + path},
      {"http://127.0.0.1:4711/", "http://127.0.0.1:4711" + path},
  };
  for (const auto& c : cases) {
    useWebsite(c.site);
    auto url = VXTermsOfServiceViewController::termsOfServiceURL();
    ASSERT_TRUE(url) << c.site;
    EXPECT_EQ(url->absoluteString(), c.expected);
  }
  // The identifier is one part of the path and has to be free of dots.
  EXPECT_EQ(VXHelper::bundleIdentifierInWebsiteFormat().find('.'), std::string::npos);
}

TEST_F(TermsPageTest, LoadsThePageOnEveryAppearance) {
  ServerDouble server;
  const std::string path =
      "/in-app/iphone/" + VXHelper::bundleIdentifierInWebsiteFormat() + "/terms";
  server.get(path, Reply::text("<html><title>Terms</title>current terms</html>"));
  useWebsite(server.url("/"));
  auto terms = showTerms();
  ASSERT_TRUE(waitForLoad(*terms));
  EXPECT_NE(terms->webView.lock()->pageSource().find("current terms"), std::string::npos);
  EXPECT_EQ(terms->title(), "Terms of Service");
  EXPECT_TRUE(terms->navigationItem()->rightBarButtonItem());
  // Plays a disappearance and a new appearance without taking the screen down, as when another
  // screen covers it for a while.
  terms->beginAppearanceTransition(false, false);
  terms->endAppearanceTransition();
  terms->beginAppearanceTransition(true, false);
  terms->endAppearanceTransition();
  ASSERT_TRUE(waitForLoad(*terms));
  // One request for each appearance: the second is neither skipped nor sent twice.
  EXPECT_EQ(server.requestsTo(path).size(), 2u);
}

TEST_F(TermsPageTest, OfflineShowsTheBundledCopy) {
  int closedPort = 0;
  {
    // The server lives just long enough to hand out a port; at the end of the block it is gone and
    // nothing answers there.
    ServerDouble gone;
    closedPort = gone.port();
  }
  useWebsite("http://127.0.0.1:" + std::to_string(closedPort) + "/");
  auto terms = showTerms();
  ASSERT_TRUE(waitForLoad(*terms));
  // The page source is HTML, so the ampersand is searched for in its escaped form.
  EXPECT_NE(terms->webView.lock()->pageSource().find("Terms of Service &amp; Privacy Policy"),
            std::string::npos);
  EXPECT_TRUE(terms->activityIndicator.lock()->isHidden());
}

// The current terms from the web site, drawn: styled, with the site's picture, a numbered
// list and a table, in the reader's language.
TEST_F(TermsPageTest, PicturesOfTheWebPageInEnglishAndGerman) {
  ServerDouble server;
  serveWebPages(server);
  useWebsite(server.url("/"));
  // The language is set before the screen is built, so that both the request and the texts follow
  // it.
  for (const char* language : {"en", "de"}) {
    useLanguage(language);
    auto terms = showTerms();
    ASSERT_TRUE(waitForLoad(*terms));
    auto web = terms->webView.lock();
    // The spinner's end is not enough for a picture: the web view must finish loading, pending
    // drawing must be done and the screen at rest, or the comparison could catch a half-drawn
    // page.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 10));
    ASSERT_TRUE(platform::ui::waitForPendingDrawing());
    settle();
    // Checks the words first, so a page in the wrong language is reported as such and not just as
    // a differing picture.
    EXPECT_NE(web->pageText().find(std::string(language) == "de" ? "Nutzungsbedingungen"
                                                                 : "Terms of Service"),
              std::string::npos);
    EXPECT_TRUE(matchesReference(picture(), "screens/login",
                                 std::string("terms_page_") + language + ".png", 6));
    window->setRootViewController(nullptr);
  }
  EXPECT_EQ(server.requestsTo("/web/trail.png").size(), 1u);  // the second from the cache
}

}  // namespace
}  // namespace kv::test
