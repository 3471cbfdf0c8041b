// The history and statistics sections in the built app's window, driven with xdotool: the
// drawer opens History, the filter switches to weeks, a session opens and closes, a row is
// swiped away (the deletion reaches the server double), a pull syncs with it, a manual entry opens;
// the drawer opens Statistics, the Year tab shows and a page is shared.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "tests/src/screens/history/signed_in_home.h"
#include "tests/support/app_window.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

class HistoryWalkthrough : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    // The sync at the double: every body is kept; deletions are confirmed as the server does.
    server.setFallback([this](const RecordedRequest& r) {
      if (r.method != "POST" || r.path != "/webapps/services/runsessions/v3/sync")
        return Reply::withStatus(404);
      const platform::Value body = r.json();
      platform::Array confirmed;
      for (const auto& upload : body["uploadSessions"].asArray())
        if (!upload.contains("startTime")) {
          std::lock_guard lock(mutex);
          deleted.insert(upload["oldSessionId"].integerValue());
          confirmed.push_back(
              platform::Value::dictionary({{"id", upload["oldSessionId"].integerValue()},
                                           {"deletedAt", upload["deletedAt"].integerValue()}}));
        }
      ++syncs;
      return Reply::jsonValue(platform::Value::dictionary(
          {{"sessions", platform::Value(confirmed)}, {"syncedUntil", 1700000000000}}));
    });
    seedSignedInHome(dir.path() / "home", true);
  }
  std::set<std::int64_t> deletedAtServer() {
    std::lock_guard lock(mutex);
    return deleted;
  }
  std::string requestPaths() const {
    std::string out;
    for (const auto& r : server.requests())
      out += r.method + " " + r.path + "\n";
    return out;
  }
  TempDir dir;
  ServerDouble server;
  std::atomic<int> syncs{0};
  std::mutex mutex;
  std::set<std::int64_t> deleted;
};

TEST_F(HistoryWalkthrough, HistoryAndStatisticsFromTheDrawer) {
  AppWindow app(dir.path() / "home", {"--server", server.url("")}, signedInAppEnvironment());
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.screens();
  ASSERT_TRUE(app.waitForStillWindow());

  // Drawer, History.
  app.click(18, 42);
  ASSERT_TRUE(app.waitForScreen("VXDrawerViewController")) << app.screens();
  ASSERT_TRUE(app.waitForStillWindow());
  app.click(100, 118 + 48 + 24);
  ASSERT_TRUE(app.waitForScreen("VXHistoryViewController")) << app.screens();
  ASSERT_TRUE(app.waitForScreenGone("VXDrawerViewController")) << app.screens();
  // The first visit points at manual entry with a pulsing hint; a tap on it dismisses it.
  app.click(290, 110);
  ASSERT_TRUE(app.waitForStillWindow());

  // The calendar button shows the filter; Week regroups and hides it again.
  auto before = app.grab();
  app.click(327, 42);
  ASSERT_TRUE(app.waitForStillWindow());
  keepWalkthroughPicture(app, "0-filter");
  app.click(47, 645);
  ASSERT_TRUE(app.waitForStillWindow());
  auto weeks = app.grab();
  keepWalkthroughPicture(app, "1-weeks");
  ASSERT_TRUE(before && weeks);
  EXPECT_TRUE(weeks->differsIn(*before, 10, 64 + 131, 150, 26)) << "the header names a week";

  // A row opens the session's detail; back returns to the list.
  app.click(200, 64 + 157 + 41);
  ASSERT_TRUE(app.waitForScreen("VXSessionDetailMainViewController")) << app.screens();
  ASSERT_TRUE(app.waitForStillWindow());
  app.click(15, 42);
  ASSERT_TRUE(app.waitForScreenGone("VXSessionDetailMainViewController")) << app.screens();
  ASSERT_TRUE(app.waitForStillWindow());

  // A swipe to the left offers Delete; its tap removes the row (the list counts one less).
  auto three = app.grab();
  app.drag(330, 64 + 157 + 41, 80, 64 + 157 + 41);
  ASSERT_TRUE(app.waitForStillWindow());
  keepWalkthroughPicture(app, "2-swiped");
  app.click(340, 64 + 157 + 41);
  ASSERT_TRUE(app.waitForStillWindow());
  keepWalkthroughPicture(app, "3-deleted");
  ASSERT_TRUE(three);
  ASSERT_TRUE(app.waitUntil([&] {
    auto now = app.grab();
    return now && now->differsIn(*three, 250, 64 + 131, 115, 26);
  })) << "the count of the section changed";
  // The deletion reaches the server with the session's server id.
  ASSERT_TRUE(app.waitUntil([&] { return deletedAtServer().size() == 1; })) << requestPaths();
  EXPECT_GE(*deletedAtServer().begin(), 9000);
  ASSERT_TRUE(app.waitForStillWindow());
  const int syncsBeforePull = syncs;

  // A pull beyond the release point starts the refresh: the header stays open over the list.
  auto rest = app.grab();
  app.drag(200, 64 + 170, 200, 64 + 170 + 220, 24);
  keepWalkthroughPicture(app, "4-pulled");
  ASSERT_TRUE(rest);
  ASSERT_TRUE(app.waitUntil([&] {
    auto now = app.grab();
    return now && now->differsIn(*rest, 0, 64 + 157, 375, 75);
  })) << requestPaths();
  // The pull runs a sync at the server double.
  ASSERT_TRUE(app.waitUntil([&] { return syncs > syncsBeforePull; })) << requestPaths();
  ASSERT_TRUE(app.waitForStillWindow());

  // The add button opens the manual entry; Cancel closes it.
  app.click(356, 42);
  ASSERT_TRUE(app.waitForScreen("VXManualActivityViewController")) << app.screens();
  ASSERT_TRUE(app.waitForStillWindow());
  app.click(30, 42);
  ASSERT_TRUE(app.waitForScreenGone("VXManualActivityViewController")) << app.screens();
  ASSERT_TRUE(app.waitForStillWindow());

  // Drawer, Statistics, Year, share.
  app.click(18, 42);
  ASSERT_TRUE(app.waitForScreen("VXDrawerViewController")) << app.screens();
  ASSERT_TRUE(app.waitForStillWindow());
  app.click(100, 118 + 48 * 2 + 24);
  ASSERT_TRUE(app.waitForScreen("VXStatisticsViewController")) << app.screens();
  ASSERT_TRUE(app.waitForStillWindow());
  app.click(375 * 5 / 8, 64 + 22);
  ASSERT_TRUE(app.waitForStillWindow());
  // Share hands the Year page to the share screen, over the statistics.
  app.click(356, 42);
  ASSERT_TRUE(app.waitForScreen("VXShareViewController")) << app.screens();
  EXPECT_NE(app.screens().find("VXStatisticDetailViewController"), std::string::npos);

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

}  // namespace
}  // namespace kv::test
