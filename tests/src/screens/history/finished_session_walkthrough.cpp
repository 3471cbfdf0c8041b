// A finished session's road in the built app's window, driven with xdotool: a session is
// recorded, the after-session screen takes a feeling and the weather, Done uploads it to the
// server double; History opens its detail, whose map enlarges and shrinks and whose tabs each
// show; a change on the pictures tab is uploaded on leaving; a manually entered session opens
// its own page, and its change reaches the server too.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/src/screens/history/signed_in_home.h"
#include "tests/support/app_window.h"
#include "tests/support/server_double.h"
#include "tests/support/store_query.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_session_steps.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

class FinishedSessionWalkthrough : public ::testing::Test {
 protected:
  // The road's pictures (KV_WALKTHROUGH_PICTURES) are named "road-<step>".
  static void keep(AppWindow& app, const std::string& name) {
    keepWalkthroughPicture(app, "road-" + name);
  }
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    // The server's side of the session sync: uploads are stored under new server ids and
    // confirmed; a later upload of the same session comes with its server id.
    server.setFallback([this](const RecordedRequest& r) {
      if (r.method != "POST" || r.path != "/webapps/services/runsessions/v3/sync")
        return Reply::withStatus(404);
      const platform::Value body = r.json();
      platform::Array confirmed;
      std::lock_guard lock(mutex);
      for (const auto& upload : body["uploadSessions"].asArray()) {
        if (!upload.contains("startTime"))
          continue;
        std::int64_t id = upload["oldSessionId"].integerValue();
        if (id == 0)
          id = nextId++;
        platform::Value session = upload;
        session.remove("oldSessionId");
        session.set("id", id);
        uploads[id].push_back(upload);
        confirmed.push_back(session);
      }
      return Reply::jsonValue(platform::Value::dictionary(
          {{"sessions", platform::Value(confirmed)}, {"syncedUntil", 1700000000000}}));
    });
    seedSignedInHome(home(), true);
    // The oldest seeded session was entered by hand.
    changeStoredSessions(home(), [](VXDatabaseSession& session) {
      if (session.startUnixTimestamp() == 1700000000000)
        session.setManuallyEntered(true);
    });
  }
  std::filesystem::path home() const { return dir.path() / "home"; }
  // The uploads of each server id, in arrival order.
  std::map<std::int64_t, std::vector<platform::Value>> uploaded() {
    std::lock_guard lock(mutex);
    return uploads;
  }
  // The newest upload of the session with that server id (null when none).
  platform::Value lastUpload(std::int64_t id) {
    auto all = uploaded();
    auto it = all.find(id);
    return it == all.end() || it->second.empty() ? platform::Value() : it->second.back();
  }
  std::string requestPaths() const {
    std::string out;
    for (const auto& r : server.requests())
      out += r.method + " " + r.path + " " + r.body.substr(0, 400) + "\n";
    return out;
  }
  // Waits until the window settles after an input.
  static void settled(AppWindow& app) { ASSERT_TRUE(app.waitForStillWindow()); }

  TempDir dir;
  ServerDouble server;
  std::mutex mutex;
  std::map<std::int64_t, std::vector<platform::Value>> uploads;
  std::int64_t nextId = 5000;
};

TEST_F(FinishedSessionWalkthrough, RecordedAnnotatedUploadedAndShownInItsDetail) {
  AppWindow app(home(), {"--server", server.url(""), "--gpx-speed", "5"}, signedInAppEnvironment());
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.process().errors();
  const bool idleStart = startControlRests(app);
  if (!idleStart)
    keep(app, "main-page-not-still");
  ASSERT_TRUE(idleStart) << app.screens();

  // Record as a user does (see the activity walkthrough).
  ASSERT_NO_FATAL_FAILURE(recordASession(app));

  // The after-session screen: the second feeling, then the weather cell opens its picker and
  // a tap on the next row picks it. The preset depends on the hour (a night start is preset to
  // Night, the last row), so the tap goes to the row under the shown one, or above the last.
  auto annotating = app.waitForStillWindow();
  ASSERT_TRUE(annotating);
  keep(app, "0-after-session");
  app.click(116, 291);
  ASSERT_TRUE(app.waitUntil([&] {
    auto now = app.grab();
    return now && now->differsIn(*annotating, 90, 270, 50, 45);
  })) << "the feeling is marked";
  settled(app);
  const auto preset = queryStore(home(), "VXCoreDataAdditionalSessionInfo",
                                 "SELECT IFNULL(weather, 0) FROM VXCoreDataAdditionalSessionInfo "
                                 "ORDER BY Z_PK DESC LIMIT 1");
  ASSERT_TRUE(preset) << "the session's annotations are stored";
  // Without a weather the wheel shows the first one (Sunny, 1).
  const std::int64_t shown = std::max<std::int64_t>(std::stoll(*preset), 1);
  const std::int64_t picked = shown < 5 ? shown + 1 : shown - 1;
  app.click(250, 455);
  settled(app);
  keep(app, "1-weather-picker");
  // The weather wheel's band lies at y 516 under its icons; a row is 44 points.
  app.click(79, shown < 5 ? 560 : 472);
  settled(app);
  keep(app, "2-weather-picked");

  // Done stores and uploads; Close on the share screen leads to History.
  const size_t before = server.requestsTo("/webapps/services/runsessions/v3/sync").size();
  app.click(340, 42);
  ASSERT_TRUE(app.waitForScreen("VXShareViewController")) << app.screens();
  ASSERT_TRUE(app.waitForStillArea(0, 20, 375, 44));
  app.click(30, 42);
  ASSERT_TRUE(app.waitForScreenGone("VXAfterSessionViewController")) << app.screens();
  ASSERT_TRUE(app.waitUntil([&] { return uploaded().count(5000) == 1; })) << requestPaths();
  EXPECT_GT(server.requestsTo("/webapps/services/runsessions/v3/sync").size(), before);
  const platform::Value annotated = lastUpload(5000);
  // The second feeling is code 5; the weather is the row tapped.
  EXPECT_EQ(annotated["additionalInfoData"]["feelingId"].integerValue(), 5) << requestPaths();
  EXPECT_EQ(annotated["additionalInfoData"]["weatherId"].integerValue(), picked) << requestPaths();
  // History opens the new session's detail on the map tab.
  ASSERT_TRUE(app.waitForScreenGone("VXShareViewController")) << app.screens();
  ASSERT_TRUE(app.waitForScreen("VXSessionDetailDataViewController")) << app.screens();
  ASSERT_TRUE(app.waitForScreenGone("VXHistoryViewController")) << app.screens();
  auto detail = app.waitForStillWindow();
  ASSERT_TRUE(detail);
  keep(app, "3-detail");

  // A tap on the header map enlarges it over the page (its colour hint pulses below); the
  // close button shrinks it back into the header.
  app.click(187, 170);
  ASSERT_TRUE(app.waitUntil([&] {
    auto now = app.grab();
    return now && now->differsIn(*detail, 0, 64, 375, 44);
  })) << "the map covers the tabs";
  ASSERT_TRUE(app.waitForStillArea(0, 64, 375, 400));
  keep(app, "4-map-enlarged");
  app.click(348, 86);
  ASSERT_TRUE(app.waitUntil([&] {
    auto now = app.grab();
    return now && !now->differsIn(*detail, 0, 360, 375, 300);
  })) << "the values show again under the header map";
  settled(app);
  keep(app, "5-map-shrunk");

  // Every tab: pictures, splits and graphs, heart rate (its promotion: no monitor yet).
  app.click(141, 86);
  ASSERT_TRUE(app.waitForScreen("VXSessionDetailAdditionalInfoViewController")) << app.screens();
  settled(app);
  keep(app, "6-pictures");
  app.click(234, 86);
  ASSERT_TRUE(app.waitForScreen("VXSessionDetailGraphViewController")) << app.screens();
  settled(app);
  keep(app, "7-splits");
  app.click(328, 86);
  settled(app);
  keep(app, "8-heart-rate");

  // On the pictures tab the feeling cell widens to its five choices; the last one is picked.
  app.click(141, 86);
  ASSERT_TRUE(app.waitForStillArea(0, 330, 375, 100));
  app.click(94, 381);
  ASSERT_TRUE(app.waitForStillArea(0, 330, 375, 100));
  keep(app, "9-feelings");
  app.click(337, 381);
  ASSERT_TRUE(app.waitForStillArea(0, 330, 375, 100));
  keep(app, "10-feeling-picked");
  // Leaving the detail after a change uploads the session again, under its server id.
  app.click(15, 42);
  ASSERT_TRUE(app.waitForScreen("VXHistoryViewController")) << app.screens();
  ASSERT_TRUE(app.waitUntil([&] { return uploaded()[5000].size() == 2; })) << requestPaths();
  EXPECT_EQ(lastUpload(5000)["oldSessionId"].integerValue(), 5000);
  EXPECT_EQ(lastUpload(5000)["additionalInfoData"]["feelingId"].integerValue(), 4)
      << requestPaths();
  // The first visit's manual-entry hint pulses until a tap dismisses it.
  app.click(290, 110);
  settled(app);
  keep(app, "11-history");

  // The session entered by hand (the last row) opens its own single page.
  app.click(200, 541);
  ASSERT_TRUE(app.waitForScreen("VXSessionDetailMainViewController")) << app.screens();
  ASSERT_TRUE(app.waitForScreenGone("VXHistoryViewController")) << app.screens();
  settled(app);
  ASSERT_TRUE(app.waitForScreen("VXSessionDetailManualViewController")) << app.screens();
  keep(app, "12-manual");

  // Its feeling cell widens the same way; the second choice is picked, and leaving uploads it
  // under its server id (seeded from its start day).
  app.click(47, 351);
  ASSERT_TRUE(app.waitForStillArea(0, 320, 375, 60));
  keep(app, "13-manual-feelings");
  app.click(112, 351);
  ASSERT_TRUE(app.waitForStillArea(0, 320, 375, 60));
  keep(app, "14-manual-feeling-picked");
  const std::int64_t manualId = 9000 + 1700000000000LL / 86400000LL % 1000;
  app.click(15, 42);
  ASSERT_TRUE(app.waitForScreen("VXHistoryViewController")) << app.screens();
  ASSERT_TRUE(app.waitUntil([&] { return uploaded()[manualId].size() == 1; })) << requestPaths();
  EXPECT_EQ(lastUpload(manualId)["oldSessionId"].integerValue(), manualId);
  EXPECT_EQ(lastUpload(manualId)["additionalInfoData"]["feelingId"].integerValue(), 5)
      << requestPaths();
  // Nothing else was uploaded on the way.
  EXPECT_EQ(uploaded().size(), 2u) << requestPaths();
  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

}  // namespace
}  // namespace kv::test
