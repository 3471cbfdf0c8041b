// Posts from the built app's window: a Twitter account kept by the desktop is connected on the
// share screen, Share sends the post, and the server double (the maker's server and Twitter's
// API) receives the upload, the post texts and the tweet. Once after a recorded session, once
// from a session in History.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/app_home.h"
#include "platform/foundation/user_defaults.h"
#include "platform/secrets/secret_store.h"
#include "platform/social/accounts.h"
#include "platform/social/social_request.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "tests/src/session/sync_fixture.h"
#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_session_steps.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

constexpr const char* kSessionTextsPath = "/webapps/services/socialMedia/v2/sportSession";
constexpr const char* kTweetPath = "/1.1/statuses/update";

// The maker's server as far as a share needs it: the session sync keeps what is uploaded under
// new server ids, the post texts name the session, and Twitter takes the tweet.
class ShareServer {
 public:
  ShareServer() {
    server.post(kSessionTextsPath,
                Reply::json(R"({"generalShareMessage":"ran 5.23 km in 30:45",)"
                            R"("twitter":{"message":"Anna ran 5.23 km #kestravon"},)"
                            R"("facebook":{"url":"https://www.kestravon.com/s/1","post":{}},)"
                            R"("gplus":{"message":"Anna ran 5.23 km"}})"));
    // The tweet goes to "update.json", or to "update_with_media.json" with a picture.
    server.setFallback([](const RecordedRequest& r) {
      if (r.method == "POST" && r.path.rfind(kTweetPath, 0) == 0)
        return Reply::json(R"({"id_str":"1"})");
      return Reply::withStatus(404);
    });
  }
  std::vector<RecordedRequest> tweets() const {
    std::vector<RecordedRequest> out;
    for (const auto& r : server.requests())
      if (r.path.rfind(kTweetPath, 0) == 0)
        out.push_back(r);
    return out;
  }
  std::string requestPaths() const {
    std::string out;
    for (const auto& r : server.requests())
      out += r.method + " " + r.path + "\n";
    return out;
  }

  ServerDouble server;
  // The session sync: uploads are kept under new server ids.
  FakeSyncServer sync{server};
};

// The desktop's Twitter account as its owner adds it (the secret store of the home, as no
// keyring answers here) and the desktop's Twitter settings: the API on the server double.
void addTwitterAccount(const std::filesystem::path& home, const std::string& api) {
  platform::setAppHome(home.string());
  auto secrets =
      platform::secrets::FileSecretStore::open(platform::secrets::defaultSecretsFilePath());
  ASSERT_TRUE(secrets->setSecretString(
      std::string("social.") + platform::social::kAccountTypeIdentifierTwitter, "anna_runs",
      R"({"oauth_token":"tw-token","oauth_token_secret":"tw-secret"})", "Twitter"));
  platform::UserDefaults::resetStandardUserDefaults();
  auto defaults = platform::UserDefaults::standardUserDefaults();
  const std::string service = platform::social::kServiceTypeTwitter;
  defaults->setObject(api, "SocialAPIBaseURL." + service);
  defaults->setObject("kestravon-desktop", "SocialConsumerKey." + service);
  defaults->setObject("not-secret-on-a-desktop", "SocialConsumerSecret." + service);
  defaults->synchronize();
  platform::UserDefaults::resetStandardUserDefaults();
  platform::setAppHome({});
}

// The seeded user as a login leaves it (the server's access token in the home's secret file)
// and its sessions as a recording leaves them: finished, 30 minutes long.
void completeSeededHome(const std::filesystem::path& home) {
  platform::setAppHome(home.string());
  platform::secrets::SecretStore::setShared(
      platform::secrets::FileSecretStore::open(platform::secrets::defaultSecretsFilePath()));
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto users = VXDatabaseUser::findAll();
  ASSERT_TRUE(users && !users->empty());
  users->front()->setKestravonAccessToken("kv-token-4711");
  ASSERT_TRUE(users->front()->save());
  auto sessions = VXDatabaseSession::findAll();
  ASSERT_TRUE(sessions);
  for (const auto& session : *sessions) {
    session->setEndUnixTimestamp(session->startUnixTimestamp() + 1800000);
    session->setDuration(1800000);
    session->setSportType(1);
    ASSERT_TRUE(session->save());
  }
  VXDatabase::closeStores();
  platform::secrets::SecretStore::setShared(nullptr);
  platform::setAppHome({});
}

class SharePostWalkthrough : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    if (!std::filesystem::exists(AppProcess::executable()))
      GTEST_SKIP() << "no built app at " << AppProcess::executable();
    seedLoggedInHome(home());
    completeSeededHome(home());
    addTwitterAccount(home(), share.server.url(""));
  }
  std::filesystem::path home() const { return dir.path() / "home"; }
  std::unique_ptr<AppWindow> start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--server", share.server.url("")};
    args.insert(args.end(), extra.begin(), extra.end());
    // No keyring: the app keeps its secrets in the home's file, where the account is. The
    // server requests are signed, as the desktop build's are.
    return std::make_unique<AppWindow>(
        home(), args,
        std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=",
                                 "KESTRAVON_APP_SECRET=walkthrough-signing-secret"});
  }

  // On a shown share screen: its text arrives, Connect on the Twitter row finds the desktop's
  // account, which turns Share on; Share sends the tweet.
  void connectTwitterAndShare(AppWindow& app, const std::string& textsPath) {
    ASSERT_TRUE(app.waitUntil([&] { return !share.server.requestsTo(textsPath).empty(); }))
        << share.requestPaths();
    ASSERT_TRUE(app.waitForStillArea(0, 64, 375, 400));
    auto before = app.grab();
    ASSERT_TRUE(before);
    keepWalkthroughPicture(app, "share-0-not-connected");
    app.click(305, 262);
    // Share (the bar's right item) turns from dim to white.
    ASSERT_TRUE(app.waitUntil([&] {
      auto now = app.grab();
      return now && now->differsIn(*before, 300, 30, 70, 25);
    })) << app.process().errors();
    ASSERT_TRUE(app.waitForStillArea(0, 20, 375, 44));
    keepWalkthroughPicture(app, "share-1-connected");
    app.click(345, 42);
    ASSERT_TRUE(app.waitForScreenGone("VXShareViewController")) << app.screens();
    ASSERT_TRUE(app.waitUntil([&] { return !share.tweets().empty(); }, std::chrono::seconds(90)))
        << share.requestPaths() << app.process().errors();
    keepWalkthroughPicture(app, "share-2-posted");
    const auto tweet = share.tweets().front();
    std::string status;
    for (const auto& field : tweet.formFields)
      if (field.name == "status")
        status = field.content;
    if (tweet.formFields.empty())
      status = tweet.body;
    EXPECT_NE(status.find("Anna"), std::string::npos) << status.substr(0, 300);
    EXPECT_NE(status.find("kestravon"), std::string::npos) << status.substr(0, 300);
    EXPECT_NE(tweet.header("authorization").find("oauth_token=\"tw-token\""), std::string::npos);
  }

  TempDir dir;
  ShareServer share;
};

// A session recorded in the window: Done on the after-session screen offers the share; the
// session is uploaded before its post texts are asked for.
TEST_F(SharePostWalkthrough, AfterSessionShareReachesTwitter) {
  auto app = start({"--gpx-speed", "5"});
  ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
  ASSERT_TRUE(app->waitForScreen("VXMainPageViewController")) << app->process().errors();
  ASSERT_TRUE(startControlRests(*app));
  auto idle = app->grab();
  ASSERT_TRUE(idle);
  // Start, No to live tracking, a tap through the countdown, Slide to Pause, Finish, Save.
  app->click(187, 641);
  ASSERT_TRUE(waitForLiveTrackingQuestion(*app, *idle)) << app->screens();
  auto running = passCountdown(*app);
  ASSERT_TRUE(running) << app->screens();
  ASSERT_TRUE(pauseFinishAndSave(*app, *running)) << app->screens();
  ASSERT_TRUE(app->waitForScreen("VXAfterSessionViewController")) << app->screens();
  ASSERT_TRUE(app->waitForStillWindow());

  app->click(340, 42);
  ASSERT_TRUE(app->waitForScreen("VXShareViewController")) << app->screens();
  connectTwitterAndShare(*app, kSessionTextsPath);
  EXPECT_FALSE(share.sync.stored().empty());
  // The texts of the post were asked for the uploaded session, by its new server id.
  const auto texts = share.server.requestsTo(kSessionTextsPath);
  ASSERT_FALSE(texts.empty());
  EXPECT_TRUE(texts.back().json()["parameters"].contains("sportSessionId")) << texts.back().body;
  ASSERT_TRUE(app->waitForScreenGone("VXAfterSessionViewController")) << app->screens();

  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

// History, a session, the bar's share button.
TEST_F(SharePostWalkthrough, HistorySessionShareReachesTwitter) {
  auto app = start();
  ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
  ASSERT_TRUE(app->waitForScreen("VXMainPageViewController")) << app->screens();
  ASSERT_TRUE(startControlRests(*app));
  ASSERT_TRUE(openDrawerRow(*app, 1)) << app->screens();
  ASSERT_TRUE(app->waitForScreen("VXHistoryViewController")) << app->screens();
  ASSERT_TRUE(app->waitForScreenGone("VXDrawerViewController")) << app->screens();
  // The first visit's hint at manual entry goes with a tap on it.
  app->click(290, 110);
  ASSERT_TRUE(app->waitForStillWindow());
  keepWalkthroughPicture(*app, "history-0-list");
  app->click(200, 64 + 157 + 41);
  ASSERT_TRUE(app->waitForScreen("VXSessionDetailMainViewController")) << app->screens();
  ASSERT_TRUE(app->waitForStillWindow());
  keepWalkthroughPicture(*app, "history-1-detail");
  app->click(356, 42);
  ASSERT_TRUE(app->waitForScreen("VXShareViewController")) << app->screens();
  connectTwitterAndShare(*app, kSessionTextsPath);
  EXPECT_NE(app->screens().find("VXSessionDetailMainViewController"), std::string::npos);

  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

}  // namespace
}  // namespace kv::test
