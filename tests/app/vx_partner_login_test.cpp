// Every partner login the app starts in the browser ends: after the browser login's time limit,
// or when the user comes back to the app without finishing it (virtual clock). The browser is a
// stand-in that takes the page and never answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/vx_partner_login.h"
#include "platform/facebook/facebook.h"
#include "platform/foundation/application.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/window_focus.h"
#include "platform/oauth/browser_login.h"
#include "platform/oauth/oauth2.h"
#include "platform/ui/controls/alert_view.h"
#include "src/sharing/social/vxs_logins.h"
#include "src/user/login/vx_social_login_provider.h"
#include "src/user/partners/vx_my_fitness_pal_handler.h"
#include "tests/src/user/user_module_fixture.h"
#include "tests/support/oauth_server_double.h"
#include "tests/support/scoped_env.h"
#include "tests/support/virtual_time_pump.h"

namespace kv::test {
namespace {

class PartnerLoginEndTest : public UserModuleTest {
 protected:
  void SetUp() override {
    UserModuleTest::SetUp();
    platform::oauth::AccountStore::setSharedStore(platform::oauth::AccountStore::create(secrets));
    auto app = platform::Application::sharedApplication();
    for (const char* scheme : {"http", "https"})
      app->registerURLHandler(scheme, [this](const std::string& url) {
        // Returning true tells the app that the link was taken, so the login goes on waiting for
        // an answer that this handler never gives.
        pages.push_back(url);
        return true;
      });
    // Facebook's login as the app sets it up.
    platform::facebook::Session::setActiveSession(nullptr);
    VXSLogin::setDefaultOptions(
        platform::Value::dictionary(
            {{VXSLoginOptionFacebookAppIdKey, "12345"},
             {VXSLoginOptionFacebookPermissionsKey, platform::Value::array({"email"})},
             {VXSLoginOptionFacebookAudienceKey, VXSLoginOptionFacebookAudienceFriends},
             {VXSLoginOptionFacebookURLSchemeSuffixKey, "pro"}}),
        VXSSocialCommunityTypeFacebook);
    VXSocialLoginProvider::setSharedProvider(makeSocialLoginProvider());
    myFitnessPal = VXMyFitnessPalHandler::create();
  }
  void TearDown() override {
    myFitnessPal.reset();
    // An alert left open would still be among the visible dialogs in a later test, and the failed
    // exchange test expects to find exactly one message there.
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(dialog->cancelButtonIndex(), false);
    VXSocialLoginProvider::setSharedProvider(nullptr);
    platform::facebook::Session::setActiveSession(nullptr);
    auto app = platform::Application::sharedApplication();
    // The handlers capture this fixture, so they have to go before it is destroyed.
    for (const char* scheme : {"http", "https"})
      app->unregisterURLHandler(scheme);
    platform::oauth::AccountStore::setSharedStore(nullptr);
    UserModuleTest::TearDown();
  }

  struct Ending {
    VXPartnerLoginEnd end;
    std::string line;
  };

  std::vector<std::string> pages;
  std::shared_ptr<VXMyFitnessPalHandler> myFitnessPal;
};

TEST_F(PartnerLoginEndTest, EveryPartnerLoginEndsAtTheTimeLimitAndWhenTheUserComesBack) {
  // The carrier's OAuth client, answering to the app's own scheme.
  ScopedEnv clientId("KESTRAVON_RUDOVO_CLIENT_ID", "kestravon-desktop");
  ScopedEnv clientSecret("KESTRAVON_RUDOVO_CLIENT_SECRET", "not-secret-on-a-desktop");
  ScopedEnv authorize("KESTRAVON_RUDOVO_AUTHORIZE_URL", "https://id.carrier.example/authorize");
  ScopedEnv token("KESTRAVON_RUDOVO_TOKEN_URL", "https://id.carrier.example/token");
  ScopedEnv profile("KESTRAVON_RUDOVO_PROFILE_URL", "https://api.carrier.example/profile");
  ScopedEnv callback("KESTRAVON_RUDOVO_CALLBACK_URL", "com.kestravon.ios.pro://rudovo");
  // MyFitnessPal links a logged-in user's account.
  ASSERT_TRUE(logIn());

  // `wait` brings a started login to a point where it must still be open; the loop below then adds
  // the time in which it must end.
  struct Wait {
    const char* what;
    std::function<void(platform::ScopedVirtualClock&)> wait;
    const char* cause;  // in the line of a carrier login, which names it
  };
  const Wait waits[] = {
      {"time limit",
       [](platform::ScopedVirtualClock& c) {
         // Stops one second short of the limit. The loop then pumps the grace plus one second,
         // which carries the clock past the limit.
         pumpVirtualTime(c, platform::oauth::kBrowserLoginTimeLimit - 1, 0.5);
       },
       "not finished in time"},
      {"came back",
       [](platform::ScopedVirtualClock& c) {
         // The window loses focus after 20 s and gets it back at 50 s. Only the return starts the
         // grace, so the login must still be open right after the second notification.
         pumpVirtualTime(c, 20, 0.5);
         platform::NotificationCenter::defaultCenter().post(
             platform::kApplicationWindowDidLoseFocusNotification);
         pumpVirtualTime(c, 30, 0.5);
         platform::NotificationCenter::defaultCenter().post(
             platform::kApplicationWindowDidGainFocusNotification);
       },
       "left unfinished"},
  };
  for (const char* partner : {"docomo", "myfitnesspal", "facebook"}) {
    for (const auto& w : waits) {
      SCOPED_TRACE(std::string(partner) + ", " + w.what);
      // `pages` belongs to the fixture and outlives a run, so without this the second of the six
      // runs would count two pages.
      pages.clear();
      std::vector<Ending> endings;
      VXStartPartnerLogin(partner, [&](VXPartnerLoginEnd end, const std::string& line) {
        endings.push_back({end, line});
      });
      // Lets the queued work hand the page to the browser handler before the wait starts to move
      // the clock.
      platform::RunLoop::main().runUntilIdle();
      ASSERT_EQ(pages.size(), 1u) << "the login page went to the browser";
      w.wait(clock);
      EXPECT_TRUE(endings.empty()) << "not before its end";
      // The time limit's last second, or the grace after the user came back.
      pumpVirtualTime(clock, platform::oauth::kBrowserLoginReturnGrace + 1, 0.5);
      // An assertion rather than an expectation, because the lines below read the first element.
      ASSERT_EQ(endings.size(), 1u);
      EXPECT_EQ(endings[0].end, VXPartnerLoginEnd::kFailed) << endings[0].line;
      // The string is built so that the text is compared, not the pointers. The other two partners
      // are checked for the failed end only, not for the wording of its cause.
      if (std::string(partner) == "docomo") {
        EXPECT_NE(endings[0].line.find(w.cause), std::string::npos) << endings[0].line;
      }
      EXPECT_EQ(pages.size(), 1u) << "the login is not tried again by itself";
      // Closing the failure's dialog by its cancel button must not report another ending, which
      // the extra second below would bring to light. It also leaves the next run without old
      // dialogs.
      for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
        dialog->dismissWithClickedButtonIndex(dialog->cancelButtonIndex(), false);
      pumpVirtualTime(clock, 1, 0.5);
      EXPECT_EQ(endings.size(), 1u) << "it ends once";
    }
  }
}

// Facebook answers the login page, but its token exchange fails: the user is told, and the login
// page is not opened a second time.
TEST_F(PartnerLoginEndTest, AFailedFacebookExchangeIsToldAndNotTriedAgainInTheBrowser) {
  // App ID 12345 and suffix pro together give the scheme fb12345pro, which the redirect registered
  // with the server double below has to match.
  platform::facebook::Settings::setDefaultAppID("12345");
  platform::facebook::Settings::setDefaultUrlSchemeSuffix("pro");
  auto defaults = platform::UserDefaults::standardUserDefaults();
  // Both the login page and the token exchange go to the loopback server through these two
  // preferences.
  defaults->setObject(server.baseUrl(), platform::facebook::kDialogBaseURLSettingKey);
  defaults->setObject(server.baseUrl(), platform::facebook::kGraphBaseURLSettingKey);
  OAuthServerDouble facebook{server,
                             {.authorizePath = "/dialog/oauth",
                              .tokenPath = "/oauth/access_token",
                              .clientId = "12345",
                              .registeredRedirect = "fb12345pro://authorize",
                              .tokenMethod = "GET",
                              .extraRedirectFields = {}}};
  // Set after the double, which was given the same token path, so that the exchange gets this 400
  // while the login page is still answered by the double.
  server.get("/oauth/access_token",
             Reply::json(R"({"error":{"message":"Invalid verification code format."}})", 400));
  // The browser agrees at once; its redirect comes back as the link the app is opened with.
  platform::Application::sharedApplication()->registerURLHandler(
      "http", [this](const std::string& url) {
        pages.push_back(url);
        auto back = redirectLocationOf(url);
        // The link is handed over inside the handler, so the session has its answer before the
        // opening of the page returns.
        if (auto session = platform::facebook::Session::activeSession(); back && session)
          session->handleOpenURL(*platform::URL::parse(*back));
        return true;
      });
  std::vector<Ending> endings;
  VXStartPartnerLogin("facebook", [&](VXPartnerLoginEnd end, const std::string& line) {
    endings.push_back({end, line});
  });
  ASSERT_TRUE(waitFor([&] { return !endings.empty(); }));
  // Work still queued after the first ending, such as another login page or alert, gets its chance
  // to run before the counts are checked.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(endings[0].end, VXPartnerLoginEnd::kFailed);
  EXPECT_EQ(facebook.authorizations().size(), 1u);
  EXPECT_EQ(pages.size(), 1u) << "no second login page";
  std::vector<std::string> told;
  // Other kinds of dialog are skipped by the cast; comparing the whole list then requires one
  // alert, with exactly this message.
  for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
    if (auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialog))
      told.push_back(alert->message());
  EXPECT_EQ(told, std::vector<std::string>{
                      "Facebook did not complete the login. Please try again later."});
  // The standard defaults are shared beyond this test, so the loopback addresses are taken out
  // again.
  defaults->removeObjectForKey(platform::facebook::kDialogBaseURLSettingKey);
  defaults->removeObjectForKey(platform::facebook::kGraphBaseURLSettingKey);
}

}  // namespace
}  // namespace kv::test
