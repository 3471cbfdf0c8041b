// The friend invite in the built app's window: Settings, Kestravon, "Invite Friends" logs in to
// Facebook (the token a login left in the home) and shows the friend picker with the friends the
// Graph API on the server double lists, iOS users first.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/facebook/facebook.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/date.h"
#include "platform/foundation/user_defaults.h"
#include "platform/secrets/secret_store.h"
#include "tests/src/sharing/window/share_window_home.h"
#include "tests/support/app_window.h"
#include "tests/support/server_double.h"
#include "tests/support/window_session_steps.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

namespace fb = platform::facebook;

// Two friends, the one on an iPhone listed last by Graph and first by the picker.
constexpr const char* kFriends =
    R"({"data":[)"
    R"({"id":"11","name":"Ben Adler","first_name":"Ben","last_name":"Adler",)"
    R"("picture":{"data":{"is_silhouette":true,"url":""}}},)"
    R"({"id":"12","name":"Cara Zeller","first_name":"Cara","last_name":"Zeller",)"
    R"("picture":{"data":{"is_silhouette":true,"url":""}},)"
    R"("devices":[{"os":"iOS","hardware":"iPhone"}]}]})";

class InviteWindowWalkthrough : public ShareWindowTest {
 protected:
  void SetUp() override {
    ShareWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    share.server.get("/me/friends", Reply::json(kFriends));
    ASSERT_NO_FATAL_FAILURE(keepFacebookLogin());
  }

  // A Facebook login's token in the home's secret file, and Facebook's Graph API on the double,
  // as the app's preferences name it.
  void keepFacebookLogin() {
    auto bundle = platform::Bundle::mainBundle();
    ASSERT_TRUE(bundle);
    const std::string appId = bundle->objectForInfoDictionaryKey("FacebookAppID").stringValue();
    ASSERT_FALSE(appId.empty());
    platform::setAppHome(home().string());
    fb::TokenCache::setSecretStoreForTesting(
        platform::secrets::FileSecretStore::open(platform::secrets::defaultSecretsFilePath()));
    fb::AccessTokenData token;
    token.accessToken = "fb-token-4711";
    token.expirationDate = platform::Date::now().millis() + 30LL * 86400000;
    token.permissions = {"email", "user_birthday"};
    EXPECT_TRUE(fb::TokenCache::defaultCache().cacheTokenInformation(token, appId));
    fb::TokenCache::setSecretStoreForTesting(nullptr);
    platform::UserDefaults::resetStandardUserDefaults();
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject(share.server.url(""), fb::kGraphBaseURLSettingKey);
    defaults->synchronize();
    platform::UserDefaults::resetStandardUserDefaults();
    platform::setAppHome({});
  }
};

TEST_F(InviteWindowWalkthrough, InviteFriendsInSettingsShowsTheFriendPicker) {
  auto app = start();
  ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
  ASSERT_TRUE(app->waitForScreen("VXMainPageViewController")) << app->report();
  ASSERT_TRUE(startControlRests(*app));
  ASSERT_TRUE(openDrawerSection(*app, "Settings")) << app->report();
  ASSERT_TRUE(app->clickControl("Kestravon", "cell")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXSettingsKestravonViewController")) << app->report();
  ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
  ASSERT_TRUE(app->clickControl("Invite Friends", "cell")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXSInviteFriendsPickerViewController")) << app->report();
  ASSERT_TRUE(app->waitUntil([&] {
    app->waitForRestOrLoop();
    return app->control("Ben Adler") && app->control("Cara Zeller");
  })) << app->report();
  keepWalkthroughPicture(*app, "invite-friend-picker");
  // The iPhone user first, then the others by last name.
  EXPECT_LT(app->control("Cara Zeller")->y, app->control("Ben Adler")->y) << app->report();
  // The friends were asked for with the login's token, in the request's header.
  const auto asked = share.server.requestsTo("/me/friends");
  ASSERT_EQ(asked.size(), 1u) << share.requestPaths();
  EXPECT_EQ(asked[0].header("Authorization"), "OAuth fb-token-4711");
  EXPECT_EQ(asked[0].path.find("fb-token-4711"), std::string::npos) << asked[0].path;
  // Ticking a friend brings the invite button, with the count; unticking takes it away.
  EXPECT_FALSE(app->control("Invite (0)")) << app->report();
  ASSERT_TRUE(app->clickControl("Cara Zeller")) << app->report();
  ASSERT_TRUE(app->waitForControl("Invite (1)", "button")) << app->report();
  keepWalkthroughPicture(*app, "invite-friend-ticked");
  ASSERT_TRUE(app->clickControl("Cara Zeller")) << app->report();
  ASSERT_TRUE(app->waitUntil([&] {
    return app->waitForRestOrLoop() && !app->control("Invite (1)") && !app->control("Invite (0)");
  })) << app->report();
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

}  // namespace
}  // namespace kv::test
