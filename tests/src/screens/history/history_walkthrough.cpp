// The history and statistics sections in the built app's window, driven with xdotool: the
// drawer opens History, the filter switches to weeks, a session opens and closes, a row is
// swiped away, a pull syncs with the server double, a manual entry opens; the drawer opens
// Statistics, the Year tab shows and a page is shared.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/ui/render.h"
#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

class HistoryWalkthrough : public ::testing::Test {
 protected:
  // KV_WALKTHROUGH_PICTURES=<folder> keeps the window's picture at each step there.
  static void keep(AppWindow& app, const std::string& name) {
    const char* folder = std::getenv("KV_WALKTHROUGH_PICTURES");
    auto grab = app.grab();
    if (!folder || !grab)
      return;
    platform::graphics::Bitmap bitmap(grab->width, grab->height);
    for (int y = 0; y < grab->height; ++y)
      for (int x = 0; x < grab->width; ++x)
        bitmap.setPixel(x, y, grab->at(x, y) | 0xff000000u);
    (void)platform::ui::writePng(bitmap, std::string(folder) + "/" + name + ".png");
  }
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    server.setFallback([this](const RecordedRequest& r) {
      if (r.method == "POST" && r.path.find("runsessions") != std::string::npos) {
        ++syncs;
        return Reply::json(R"({"sessions":[],"syncedUntil":1700000000000})");
      }
      return Reply::withStatus(404);
    });
    seedLoggedInHome(dir.path() / "home");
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
};

TEST_F(HistoryWalkthrough, HistoryAndStatisticsFromTheDrawer) {
  AppWindow app(dir.path() / "home", {"--server", server.url("")});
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
  keep(app, "0-filter");
  app.click(47, 645);
  ASSERT_TRUE(app.waitForStillWindow());
  auto weeks = app.grab();
  keep(app, "1-weeks");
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
  keep(app, "2-swiped");
  app.click(340, 64 + 157 + 41);
  ASSERT_TRUE(app.waitForStillWindow());
  keep(app, "3-deleted");
  ASSERT_TRUE(three);
  ASSERT_TRUE(app.waitUntil([&] {
    auto now = app.grab();
    return now && now->differsIn(*three, 250, 64 + 131, 115, 26);
  })) << "the count of the section changed";

  // A pull beyond the release point starts the refresh: the header stays open over the list.
  auto rest = app.grab();
  app.drag(200, 64 + 170, 200, 64 + 170 + 220, 24);
  keep(app, "4-pulled");
  ASSERT_TRUE(rest);
  ASSERT_TRUE(app.waitUntil([&] {
    auto now = app.grab();
    return now && now->differsIn(*rest, 0, 64 + 157, 375, 75);
  })) << requestPaths();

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
