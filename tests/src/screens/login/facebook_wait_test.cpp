// The start screen while its Facebook login waits for the page out in the browser: the loading
// overlay says so and offers Cancel, which ends the login without a message.
#include <gtest/gtest.h>

#include "platform/foundation/bundle.h"
#include "platform/oauth/browser_login.h"
#include "platform/ui/render.h"
#include "tests/src/screens/login/login_flows_fixture.h"

namespace kv::test {
namespace {

// A Facebook login whose page the user has not answered yet: the handler waits with the test.
class HeldFacebookLogin : public VXSocialLogin, public VXSocialLoginProvider {
 public:
  void loginWithCompletionHandler(CompletionHandler h) override {
    handler = std::move(h);
    ++logins;
  }
  void showAlertViewWhenAuthenticationFailed() override {}
  std::shared_ptr<VXSocialLogin> loginToSocialCommunityWithType(int type) override {
    return type == VXSCommunityTypeFacebook ? std::shared_ptr<VXSocialLogin>(self.lock()) : nullptr;
  }
  void closeFacebookSession() override { ++sessionsClosed; }

  std::weak_ptr<HeldFacebookLogin> self;
  CompletionHandler handler;
  int logins = 0;
  int sessionsClosed = 0;
};

class FacebookWaitTest : public LoginFlowsTest {
 protected:
  void SetUp() override {
    LoginFlowsTest::SetUp();
    platform::Bundle::setMainBundle(nullptr);  // the app's bundle: pictures and texts
    platform::graphics::Image::clearNamedImageCache();
    held->self = held;
    VXSocialLoginProvider::setSharedProvider(held);
  }
  void TearDown() override {
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    LoginFlowsTest::TearDown();
  }
  void tap(const platform::ui::View& v) {
    auto frame = v.convertRectToView(v.bounds(), nullptr);
    platform::ui::TouchSynthesizer(*window).tap(
        {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    settle();
  }

  std::shared_ptr<HeldFacebookLogin> held = std::make_shared<HeldFacebookLogin>();
};

// The language and the overlay's text in it.
struct FacebookWaitLanguage {
  const char* language;
  const char* waiting;
};

class FacebookWaitLanguageTest : public FacebookWaitTest,
                                 public ::testing::WithParamInterface<FacebookWaitLanguage> {};

TEST_P(FacebookWaitLanguageTest, TheOverlaySaysTheLoginWaitsForTheBrowserAndCancelEndsIt) {
  const auto& [language, waiting] = GetParam();
  platform::UserDefaults::standardUserDefaults()->setObject(
      platform::Value::array({platform::Value(language)}), "AppleLanguages");
  auto screen = presentStartScreen();
  ASSERT_TRUE(screen);
  tap(*screen->facebookButton.lock());
  ASSERT_EQ(held->logins, 1);
  auto overlay = screen->loadingViewContainer.lock();
  auto label = screen->loadingMessageLabel.lock();
  auto cancel = screen->loadingCancelButton.lock();
  auto panel = screen->loadingMessagePanel.lock();
  ASSERT_TRUE(overlay && label && cancel && panel);
  EXPECT_FALSE(overlay->isHidden());
  EXPECT_TRUE(panel->isHidden()) << "nothing is out in the browser yet";

  // The kit hands the login page to the browser.
  platform::NotificationCenter::defaultCenter().post(
      platform::oauth::kBrowserLoginDidStartNotification);
  settle();
  EXPECT_FALSE(panel->isHidden());
  EXPECT_EQ(label->text(), waiting);
  EXPECT_EQ(cancel->currentTitle(), std::string(language) == "de" ? "Abbrechen" : "Cancel");
  EXPECT_TRUE(matchesReference(platform::ui::snapshotLayer(*window->layer(), 2)->bitmap(),
                               "screens/login",
                               std::string("facebook_waiting_") + language + ".png", 6));

  // Cancel ends the login: the overlay goes, the page's wait is given up, nothing is told.
  tap(*cancel);
  EXPECT_TRUE(overlay->isHidden());
  EXPECT_FALSE(controller->isWaitingForServer());
  EXPECT_EQ(held->sessionsClosed, 1);
  // The account that still comes is not used.
  auto late = std::move(held->handler);
  ASSERT_TRUE(late);
  late(VXSLoginStatusGranted, VXSAccount("fb-token"), std::nullopt);
  settle();
  EXPECT_EQ(screen->displayedErrorMessage(), nullptr);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(module->isCurrentUserLoggedIn());
}

INSTANTIATE_TEST_SUITE_P(
    Languages,
    FacebookWaitLanguageTest,
    ::testing::Values(FacebookWaitLanguage{"en", "Finish the Facebook login in your web browser."},
                      FacebookWaitLanguage{
                          "de", "Schließe die Facebook-Anmeldung in Deinem Webbrowser ab."}),
    [](const auto& info) { return std::string(info.param.language); });

}  // namespace
}  // namespace kv::test
