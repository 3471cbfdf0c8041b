#pragma once

// What the sharing window tests share: the maker's server and Twitter on one double, a seeded
// home whose user is logged in with finished sessions, and the desktop's Twitter account.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
#include "tests/support/logged_in_window_test.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {

// The control labelled `label` in the same row as the one labelled `row` (the share screen has a
// Connect button in the Facebook row and one in the Twitter row).
inline std::optional<ControlInfo> controlInRow(AppWindow& app,
                                               const std::string& row,
                                               const std::string& label,
                                               const std::string& kind = "") {
  const auto controls = app.controls();
  std::optional<ControlInfo> title;
  for (const auto& c : controls)
    if (c.label == row)
      title = c;
  if (!title)
    return std::nullopt;
  std::optional<ControlInfo> best;
  for (const auto& c : controls) {
    if (c.label != label || (!kind.empty() && c.kind != kind))
      continue;
    if (c.y <= title->centerY() && title->centerY() <= c.y + c.height * 2 &&
        (!best ||
         std::abs(c.centerY() - title->centerY()) < std::abs(best->centerY() - title->centerY())))
      best = c;
  }
  return best;
}

// The first cell of the list on screen, from the top.
inline std::optional<ControlInfo> topCell(AppWindow& app) {
  std::optional<ControlInfo> top;
  for (const auto& c : app.controls())
    if (c.kind == "cell" && c.y >= 64 && (!top || c.y < top->y))
      top = c;
  return top;
}

inline bool clickInRow(AppWindow& app, const std::string& row, const std::string& label) {
  if (!app.waitUntil([&] { return app.waitForRestOrLoop() && controlInRow(app, row, label); }))
    return false;
  const auto control = controlInRow(app, row, label);
  app.click(control->centerX(), control->centerY());
  return true;
}

// The share screen shows the server's text (ShareServer's). It grows the message area above the
// networks and the note field with a short animation, moving them down: a click aimed before
// the text is shown lands on the row above.
inline bool waitForShownShareText(AppWindow& app) {
  return app.waitUntil([&] {
    return std::ranges::any_of(app.controls(), [](const ControlInfo& c) {
      return c.kind == "label" && c.label.find("ran 5.23 km in 30:45") != std::string::npos;
    });
  });
}

inline constexpr const char* kSessionTextsPath = "/webapps/services/socialMedia/v2/sportSession";
inline constexpr const char* kTweetPath = "/1.1/statuses/update";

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

// The desktop's Twitter account as a Connect leaves it (the secret store of the home, as no
// keyring answers here) and the API on the server double. The app's consumer key and secret
// come from the environment (twitterConsumerEnvironment).
inline void addTwitterAccount(const std::filesystem::path& home, const std::string& api) {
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
  defaults->synchronize();
  platform::UserDefaults::resetStandardUserDefaults();
  platform::setAppHome({});
}

// The seeded user as a login leaves it (the server's access token in the home's secret file)
// and its sessions as a recording leaves them: finished, 30 minutes long.
inline void completeSeededHome(const std::filesystem::path& home) {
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

// The environment of an app that may sign requests to the server and to Twitter: no keyring
// (the home's secret file), the server's signing secret and the app's Twitter consumer pair.
inline std::vector<std::string> shareWindowEnvironment() {
  return {"DBUS_SESSION_BUS_ADDRESS=", "KESTRAVON_APP_SECRET=walkthrough-signing-secret",
          "KESTRAVON_TWITTER_CONSUMER_KEY=kestravon-desktop",
          "KESTRAVON_TWITTER_CONSUMER_SECRET=not-in-the-preferences"};
}

// Whether a preferences file of the home holds the text (no secret may sit there).
inline bool preferencesHold(const std::filesystem::path& home, const std::string& text) {
  const auto folder = home / "Library" / "Preferences";
  if (!std::filesystem::is_directory(folder))
    return false;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    if (content.find(text) != std::string::npos)
      return true;
  }
  return false;
}

// A window test of the built app on a home ready to share (see completeSeededHome), the desktop's
// Twitter account connected and the maker's server and Twitter on the double. Skipped where no
// window can run.
class ShareWindowTest : public LoggedInWindowTest {
 protected:
  void SetUp() override {
    LoggedInWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    completeSeededHome(home());
    addTwitterAccount(home(), share.server.url(""));
  }
  // No keyring: the app keeps its secrets in the home's file, where the account is. The server
  // requests are signed, as the desktop build's are; so are the tweets.
  std::unique_ptr<AppWindow> start(std::vector<std::string> extraArgs = {},
                                   std::vector<std::string> extraEnv = {}) {
    std::vector<std::string> args{"--server", share.server.url("")};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    auto env = shareWindowEnvironment();
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return std::make_unique<AppWindow>(home(), args, env);
  }

  ShareServer share;
};

}  // namespace kv::test
