// A finished session's road in the built app's window, driven with xdotool: a session is
// recorded, the after-session screen takes a feeling and the weather, Done uploads it to the
// server double; History opens its detail, whose map enlarges and shrinks and whose tabs each
// show; a change on the pictures tab is uploaded on leaving; a manually entered session opens
// its own page, and its change reaches the server too.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "src/database/objects/vx_database_session_records.h"
#include "tests/support/app_window.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/server_double.h"
#include "tests/support/store_query.h"
#include "tests/support/window_session_steps.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

class FinishedSessionWalkthrough : public LoggedInWindowTest {
 protected:
  FinishedSessionWalkthrough() : LoggedInWindowTest(SignedIn{.synced = true}) {}
  // The road's pictures (KV_WALKTHROUGH_PICTURES) are named "road-<step>".
  static void keep(AppWindow& app, const std::string& name) {
    keepWalkthroughPicture(app, "road-" + name);
  }
  void SetUp() override {
    LoggedInWindowTest::SetUp();
    if (IsSkipped())
      return;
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
    // The oldest seeded session was entered by hand.
    changeStoredSessions(home(), [](VXDatabaseSession& session) {
      if (session.startUnixTimestamp() == 1700000000000)
        session.setManuallyEntered(true);
    });
  }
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

  std::mutex mutex;
  std::map<std::int64_t, std::vector<platform::Value>> uploads;
  std::int64_t nextId = 5000;
};

TEST_F(FinishedSessionWalkthrough, RecordedAnnotatedUploadedAndShownInItsDetail) {
  auto launched = launch({"--gpx-speed", "5"});
  AppWindow& app = *launched;
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.process().errors();
  const bool idleStart = startControlRests(app);
  if (!idleStart)
    keep(app, "main-page-not-still");
  ASSERT_TRUE(idleStart) << app.report();

  // Record as a user does (see the activity walkthrough).
  ASSERT_NO_FATAL_FAILURE(recordASession(app));

  // The after-session screen: the second feeling, then the weather cell opens its picker and
  // a tap on the next row picks it. The preset depends on the hour (a night start is preset to
  // Night, the last row), so the tap goes to the row under the shown one, or above the last.
  ASSERT_TRUE(app.waitForScreen("VXAfterSessionViewController")) << app.report();
  keep(app, "0-after-session");
  ASSERT_TRUE(app.clickControl("Good", "button")) << app.report();
  ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
  const auto preset = queryStore(home(), "VXCoreDataAdditionalSessionInfo",
                                 "SELECT IFNULL(weather, 0) FROM VXCoreDataAdditionalSessionInfo "
                                 "ORDER BY Z_PK DESC LIMIT 1");
  ASSERT_TRUE(preset) << "the session's annotations are stored";
  // Without a weather the wheel shows the first one (Sunny, 1).
  const std::int64_t shown = std::max<std::int64_t>(std::stoll(*preset), 1);
  const std::int64_t picked = shown < 5 ? shown + 1 : shown - 1;
  ASSERT_TRUE(app.clickControl("Weather", "cell")) << app.report();
  ASSERT_TRUE(app.waitForControl("Weather", "picker")) << app.report();
  keep(app, "1-weather-picker");
  // The wheel's band lies across its middle; a row is 44 points.
  const auto wheel = app.control("Weather", "picker");
  app.click(wheel->centerX(), wheel->centerY() + (shown < 5 ? 44 : -44));
  ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
  keep(app, "2-weather-picked");

  // Done stores and uploads; Close on the share screen leads to History.
  const size_t before = server.requestsTo("/webapps/services/runsessions/v3/sync").size();
  ASSERT_TRUE(doneThenCloseTheShareScreen(app)) << app.report();
  ASSERT_TRUE(app.waitUntil([&] { return uploaded().count(5000) == 1; })) << requestPaths();
  EXPECT_GT(server.requestsTo("/webapps/services/runsessions/v3/sync").size(), before);
  const platform::Value annotated = lastUpload(5000);
  // The second feeling is code 5; the weather is the row tapped.
  EXPECT_EQ(annotated["additionalInfoData"]["feelingId"].integerValue(), 5) << requestPaths();
  EXPECT_EQ(annotated["additionalInfoData"]["weatherId"].integerValue(), picked) << requestPaths();
  // History opens the new session's detail on the map tab.
  ASSERT_TRUE(app.waitForScreenGone("VXShareViewController")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXSessionDetailDataViewController")) << app.report();
  ASSERT_TRUE(app.waitForScreenGone("VXHistoryViewController")) << app.report();
  ASSERT_TRUE(app.waitForControl("Enlarge Map")) << app.report();
  keep(app, "3-detail");

  // A tap on the header map enlarges it over the page, tabs and bar (its colour hint pulses
  // below); the close button shrinks it back into the header.
  ASSERT_TRUE(app.clickControl("Enlarge Map")) << app.report();
  ASSERT_TRUE(app.waitForControl("Map Type", "button")) << app.report();
  EXPECT_FALSE(app.control("Pictures", "button")) << "the map covers the tabs\n" << app.report();
  keep(app, "4-map-enlarged");
  ASSERT_TRUE(app.clickControl("Close", "button")) << app.report();
  ASSERT_TRUE(app.waitForControl("Enlarge Map")) << app.report();
  EXPECT_TRUE(app.control("Average Speed", "cell"))
      << "the values show again under the header map\n"
      << app.report();
  keep(app, "5-map-shrunk");

  // Every tab: pictures, splits and graphs, heart rate (its promotion: no monitor yet).
  ASSERT_TRUE(app.clickControl("Pictures", "button")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXSessionDetailAdditionalInfoViewController")) << app.report();
  ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
  keep(app, "6-pictures");
  ASSERT_TRUE(app.clickControl("Splits and Graphs", "button")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXSessionDetailGraphViewController")) << app.report();
  ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
  keep(app, "7-splits");
  ASSERT_TRUE(app.clickControl("Heart Rate", "button")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXHeartRateUpsellingViewController")) << app.report();
  ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
  keep(app, "8-heart-rate");

  // On the pictures tab the feeling cell widens to its five choices; the last one is picked.
  ASSERT_TRUE(app.clickControl("Pictures", "button")) << app.report();
  ASSERT_TRUE(app.clickControl("Good", "button")) << app.report();
  ASSERT_TRUE(app.waitForControl("Injured", "button")) << app.report();
  keep(app, "9-feelings");
  ASSERT_TRUE(app.clickControl("Injured", "button")) << app.report();
  ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
  EXPECT_FALSE(app.control("Good", "button")) << app.report();
  keep(app, "10-feeling-picked");
  // Leaving the detail after a change uploads the session again, under its server id.
  ASSERT_TRUE(app.clickControl("Back", "bar-button")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXHistoryViewController")) << app.report();
  ASSERT_TRUE(app.waitUntil([&] { return uploaded()[5000].size() == 2; })) << requestPaths();
  EXPECT_EQ(lastUpload(5000)["oldSessionId"].integerValue(), 5000);
  EXPECT_EQ(lastUpload(5000)["additionalInfoData"]["feelingId"].integerValue(), 4)
      << requestPaths();
  // The first visit's manual-entry hint pulses until a tap dismisses it.
  ASSERT_TRUE(tapAwayHint(app, "Manual entry")) << app.report();
  ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
  keep(app, "11-history");

  // The session entered by hand (the last row) opens its own single page.
  std::optional<ControlInfo> last;
  for (const auto& c : app.controls())
    if (c.kind == "cell" && (!last || c.y > last->y))
      last = c;
  ASSERT_TRUE(last) << app.report();
  ASSERT_TRUE(app.clickControl(last->label, "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXSessionDetailMainViewController")) << app.report();
  ASSERT_TRUE(app.waitForScreenGone("VXHistoryViewController")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXSessionDetailManualViewController")) << app.report();
  ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
  keep(app, "12-manual");

  // Its feeling cell widens the same way; the second choice is picked, and leaving uploads it
  // under its server id (seeded from its start day).
  // Its feeling was entered with it: So-so.
  ASSERT_TRUE(app.clickControl("So-so", "button")) << app.report();
  ASSERT_TRUE(app.waitForControl("Good", "button")) << app.report();
  keep(app, "13-manual-feelings");
  ASSERT_TRUE(app.clickControl("Good", "button")) << app.report();
  ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
  EXPECT_FALSE(app.control("So-so", "button")) << app.report();
  keep(app, "14-manual-feeling-picked");
  const std::int64_t manualId = 9000 + 1700000000000LL / 86400000LL % 1000;
  ASSERT_TRUE(app.clickControl("Back", "bar-button")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXHistoryViewController")) << app.report();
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
