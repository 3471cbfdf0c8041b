// Posts from the built app's window: a Twitter account kept by the desktop is connected on the
// share screen, Share sends the post, and the server double (the maker's server and Twitter's
// API) receives the upload, the post texts and the tweet. Once after a recorded session, once
// from a session in History.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/src/sharing/window/share_window_home.h"
#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/server_double.h"
#include "tests/support/store_query.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_session_steps.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

class SharePostWalkthrough : public ShareWindowTest {
 protected:
  // On a shown share screen: its text arrives, Connect on the Twitter row finds the desktop's
  // account, which turns Share on; Share sends the tweet.
  void connectTwitterAndShare(AppWindow& app, const std::string& textsPath) {
    ASSERT_TRUE(app.waitUntil([&] { return !share.server.requestsTo(textsPath).empty(); }))
        << share.requestPaths();
    ASSERT_TRUE(waitForShownShareText(app)) << app.report();
    ASSERT_TRUE(app.waitForControl("Twitter")) << app.report();
    ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
    auto before = app.grab();
    ASSERT_TRUE(before);
    keepWalkthroughPicture(app, "share-0-not-connected");
    auto shareItem = app.control("Share", "bar-button");
    ASSERT_TRUE(shareItem) << app.report();
    EXPECT_FALSE(shareItem->enabled) << "nothing to share to yet: " << app.report();
    // Each network's row has its own Connect: the one beside the Twitter title.
    ASSERT_TRUE(clickInRow(app, "Twitter", "Connect")) << app.report();
    // Share (the bar's right item) is enabled and drawn so: from dim to white.
    ASSERT_TRUE(app.waitUntil([&] {
      auto item = app.control("Share", "bar-button");
      return item && item->enabled;
    })) << app.report();
    ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
    auto connected = app.grab();
    ASSERT_TRUE(connected);
    EXPECT_TRUE(connected->differsIn(
        *before, static_cast<int>(shareItem->x), static_cast<int>(shareItem->y),
        static_cast<int>(shareItem->width), static_cast<int>(shareItem->height)))
        << "Share is drawn enabled: " << app.report();
    keepWalkthroughPicture(app, "share-1-connected");
    ASSERT_TRUE(app.clickControl("Share", "bar-button")) << app.report();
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
};

// A session recorded in the window: Done on the after-session screen offers the share; the
// session is uploaded before its post texts are asked for.
TEST_F(SharePostWalkthrough, AfterSessionShareReachesTwitter) {
  auto app = start({"--gpx-speed", "5"});
  ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
  ASSERT_TRUE(app->waitForScreen("VXMainPageViewController")) << app->process().errors();
  ASSERT_NO_FATAL_FAILURE(recordASession(*app));
  ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();

  ASSERT_TRUE(app->clickControl("Done", "bar-button")) << app->report();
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

// With the share screen no longer opened after each activity (switched off in Settings), a note
// typed on the after-session screen, then its Share: the post goes out from the share screen,
// which closes the after-session screen, and the note is stored with the session (read after a
// restart).
TEST_F(SharePostWalkthrough, PostingFromTheShareScreenKeepsTheAfterSessionNote) {
  const std::string note = "Windy along the river";
  auto app = start({"--gpx-speed", "5"});
  ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
  ASSERT_TRUE(app->waitForScreen("VXMainPageViewController")) << app->process().errors();
  ASSERT_TRUE(openDrawerSection(*app, "Settings")) << app->report();
  ASSERT_TRUE(app->clickControl("Social Sharing", "cell")) << app->report();
  const std::string automatic = "Open share view automatically after activity";
  ASSERT_TRUE(app->clickControl(automatic, "switch")) << app->report();
  ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
  ASSERT_TRUE(app->clickControl("Back", "bar-button")) << app->report();
  ASSERT_TRUE(app->waitForScreenGone("VXSettingsSocialSharingViewController")) << app->report();
  ASSERT_TRUE(openDrawerSection(*app, "Activity")) << app->report();
  ASSERT_NO_FATAL_FAILURE(recordASession(*app));
  ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();

  ASSERT_TRUE(app->clickControl("Note", "text-view")) << app->report();
  ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
  app->type(note);
  ASSERT_TRUE(app->clickControl("Share", "bar-button")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXShareViewController")) << app->screens();
  connectTwitterAndShare(*app, kSessionTextsPath);
  ASSERT_TRUE(app->waitForScreenGone("VXAfterSessionViewController")) << app->screens();
  app->close();
  ASSERT_EQ(app->waitForExit(), 0) << app->process().errors();

  app = start();
  ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
  // The annotation of the session just recorded (the newest start), the newest of its rows as the
  // app reads it; not the newest annotation row: a sync that brings the account's older sessions
  // down again may add rows for them. The annotations live in a store file of their own.
  const auto recorded =
      queryStore(home(), "VXCoreDataSession",
                 "SELECT Z_PK FROM VXCoreDataSession ORDER BY startUnixTimestamp DESC LIMIT 1");
  ASSERT_TRUE(recorded);
  EXPECT_EQ(queryStore(home(), "VXCoreDataAdditionalSessionInfo",
                       "SELECT note FROM VXCoreDataAdditionalSessionInfo WHERE sessionObjectId "
                       "LIKE '%/VXCoreDataSession/p" +
                           *recorded + "' ORDER BY Z_PK DESC LIMIT 1")
                .value_or("(none)"),
            note);
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

// History, a session, the bar's share button.
TEST_F(SharePostWalkthrough, HistorySessionShareReachesTwitter) {
  auto app = start();
  ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
  ASSERT_TRUE(app->waitForScreen("VXMainPageViewController")) << app->screens();
  ASSERT_TRUE(startControlRests(*app));
  ASSERT_TRUE(openDrawerSection(*app, "History")) << app->screens();
  ASSERT_TRUE(app->waitForScreen("VXHistoryViewController")) << app->screens();
  ASSERT_TRUE(app->waitForScreenGone("VXDrawerViewController")) << app->screens();
  // The first visit's hint at manual entry goes with a tap on it.
  ASSERT_TRUE(tapAwayHint(*app, "Manual entry")) << app->report();
  keepWalkthroughPicture(*app, "history-0-list");
  // The newest session: the top row.
  auto top = topCell(*app);
  ASSERT_TRUE(top) << app->report();
  ASSERT_TRUE(app->clickControl(top->label, "cell")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXSessionDetailMainViewController")) << app->screens();
  ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
  keepWalkthroughPicture(*app, "history-1-detail");
  ASSERT_TRUE(app->clickControl("Share", "bar-button")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXShareViewController")) << app->screens();
  connectTwitterAndShare(*app, kSessionTextsPath);
  EXPECT_NE(app->screens().find("VXSessionDetailMainViewController"), std::string::npos);

  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
  // The preferences hold neither the user's Twitter token nor the app's consumer secret.
  for (const char* secret : {"tw-token", "tw-secret", "not-in-the-preferences"})
    EXPECT_FALSE(preferencesHold(home(), secret)) << secret;
}

}  // namespace
}  // namespace kv::test
