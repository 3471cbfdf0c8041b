// A share's failure paths in the built app's window, against the server double: a refused upload
// is retried by "Try again now" (each session uploaded once, one post), and Connect on a desktop
// with no browser tells the user the address to open by hand while the typed message stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/src/sharing/window/share_window_home.h"
#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_session_steps.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

// The text the user typed, as the post's texts request carried it to the server.
std::string messageOf(const RecordedRequest& request) {
  return request.json()["parameters"]["message"].stringValue();
}

class ShareFailureWalkthrough : public ShareWindowTest {
 protected:
  // History, its newest session, the detail bar's share button: the share screen.
  void openShareScreenOfAHistorySession(AppWindow& app) {
    ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
    ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.report();
    ASSERT_TRUE(startControlRests(app));
    ASSERT_TRUE(openDrawerSection(app, "History")) << app.report();
    ASSERT_TRUE(app.waitForScreen("VXHistoryViewController")) << app.report();
    // The first visit's hint at manual entry goes with a tap on it.
    ASSERT_TRUE(tapAwayHint(app, "Manual entry")) << app.report();
    auto session = topCell(app);
    ASSERT_TRUE(session) << app.report();
    ASSERT_TRUE(app.clickControl(session->label, "cell")) << app.report();
    ASSERT_TRUE(app.waitForScreen("VXSessionDetailMainViewController")) << app.report();
    ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
    ASSERT_TRUE(app.clickControl("Share", "bar-button")) << app.report();
    ASSERT_TRUE(app.waitForScreen("VXShareViewController")) << app.report();
    ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
  }

  // Connect on the Twitter row finds the desktop's account and turns Share on.
  void connectTwitter(AppWindow& app) {
    ASSERT_TRUE(clickInRow(app, "Twitter", "Connect")) << app.report();
    ASSERT_TRUE(app.waitUntil([&] {
      app.waitForRestOrLoop();
      auto share = app.control("Share", "bar-button");
      return share && share->enabled && app.control("@anna_runs");
    })) << app.report();
  }
};

// The session is not on the server and the sync answers 503: Share ends in the sheet at once
// (not after the upload's time limit). The server takes uploads again; "Try again now" uploads
// each session once, then asks for the post texts once and tweets once.
TEST_F(ShareFailureWalkthrough, TryAgainAfterARefusedUploadUploadsOnceAndPostsOnce) {
  share.sync.setAnswer([](const platform::Value&) { return Reply::withStatus(503); });
  auto app = start();
  ASSERT_NO_FATAL_FAILURE(openShareScreenOfAHistorySession(*app));
  ASSERT_NO_FATAL_FAILURE(connectTwitter(*app));
  ASSERT_TRUE(app->clickControl("Share", "bar-button")) << app->report();
  ASSERT_TRUE(app->waitForControl("Try again now", "", std::chrono::seconds(90))) << app->report();
  EXPECT_TRUE(app->control("Sharing could not be completed. Please try again later."))
      << app->report();
  EXPECT_TRUE(share.tweets().empty()) << share.requestPaths();
  EXPECT_TRUE(share.sync.stored().empty());

  share.sync.setAnswer(nullptr);
  const size_t syncsBefore = share.sync.bodies().size();
  const size_t textsBefore = share.server.requestsTo(kSessionTextsPath).size();
  ASSERT_TRUE(app->clickControl("Try again now")) << app->report();
  ASSERT_TRUE(app->waitUntil([&] { return !share.tweets().empty(); }, std::chrono::seconds(90)))
      << share.requestPaths() << app->report();
  // Let the share end: its strip goes once the tweet is answered.
  ASSERT_TRUE(app->waitUntil([&] {
    return app->waitForRestOrLoop() && !app->control("Try again now");
  })) << app->report();

  EXPECT_EQ(share.tweets().size(), 1u) << share.requestPaths();
  // Each session went up once after the server came back.
  std::map<std::string, int> uploads;
  const auto bodies = share.sync.bodies();
  for (size_t i = syncsBefore; i < bodies.size(); ++i)
    for (const auto& upload : bodies[i]["uploadSessions"].asArray())
      if (upload.contains("startTime"))
        ++uploads[upload["clientId"].stringValue()];
  EXPECT_EQ(uploads.size(), 3u) << "the three seeded sessions";
  for (const auto& [client, count] : uploads)
    EXPECT_EQ(count, 1) << client;
  const auto texts = share.server.requestsTo(kSessionTextsPath);
  ASSERT_EQ(texts.size(), textsBefore + 1) << share.requestPaths();
  EXPECT_TRUE(texts.back().json()["parameters"].contains("sportSessionId")) << texts.back().body;

  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

// No xdg-open on the desktop: Connect on the Facebook row shows "No Web Browser" with the
// address of the login page; after OK the message typed before is still there and is what the
// share sends.
TEST_F(ShareFailureWalkthrough, ConnectWithoutABrowserTellsTheAddressAndKeepsTheText) {
  // A PATH with no programs at all: the app finds no xdg-open.
  const auto bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  auto app = start({}, {"PATH=" + bin.string()});
  ASSERT_NO_FATAL_FAILURE(openShareScreenOfAHistorySession(*app));
  ASSERT_TRUE(app->waitUntil([&] { return !share.server.requestsTo(kSessionTextsPath).empty(); }))
      << share.requestPaths();
  ASSERT_TRUE(waitForShownShareText(*app)) << app->report();

  const std::string typed = "Fog on the river path";
  auto field = app->control("", "text-view");
  ASSERT_TRUE(field) << app->report();
  app->click(field->centerX(), field->centerY());
  ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
  app->type(typed);
  ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();

  ASSERT_TRUE(clickInRow(*app, "Facebook", "Connect")) << app->report();
  ASSERT_TRUE(app->waitForControl("No Web Browser", "", std::chrono::seconds(30))) << app->report();
  bool address = false;
  for (const auto& c : app->controls())
    address = address || c.label.find("https://") != std::string::npos;
  EXPECT_TRUE(address) << "the address to open by hand: " << app->report();
  EXPECT_TRUE(app->control("Copy Address")) << app->report();
  ASSERT_TRUE(app->clickControl("OK")) << app->report();
  ASSERT_TRUE(app->waitUntil([&] {
    return app->waitForRestOrLoop() && !app->control("No Web Browser");
  })) << app->report();

  ASSERT_NO_FATAL_FAILURE(connectTwitter(*app));
  ASSERT_TRUE(app->clickControl("Share", "bar-button")) << app->report();
  ASSERT_TRUE(app->waitUntil([&] { return !share.tweets().empty(); }, std::chrono::seconds(90)))
      << share.requestPaths() << app->report();
  const auto texts = share.server.requestsTo(kSessionTextsPath);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(messageOf(texts.back()), typed) << texts.back().body;

  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

}  // namespace
}  // namespace kv::test
