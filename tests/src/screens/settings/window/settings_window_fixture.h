#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {

// The switch's track left of its knob: the tint when on, light when off.
inline bool switchLooksOn(const WindowGrab& grab, int x, int y) {
  const std::uint32_t p = grab.at(x, y);
  const int r = static_cast<int>((p >> 16) & 0xFF);
  const int g = static_cast<int>((p >> 8) & 0xFF);
  const int b = static_cast<int>(p & 0xFF);
  return g > r + 40 && g > b + 40;
}

// The built app in a window over a home with a stored logged-in user; its server is the double
// (404 for anything not routed).
class SettingsWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
    seedLoggedInHome(home());
  }
  std::filesystem::path home() const { return dir.path() / "home"; }

  // Starts the app and opens Settings from the drawer (the item above More Apps at the bottom
  // of the menu); nullptr (with the failure recorded) when it does not get there.
  std::unique_ptr<AppWindow> openSettings(std::vector<std::string> args,
                                          std::vector<std::string> env = {}) {
    auto app = std::make_unique<AppWindow>(home(), std::move(args), std::move(env));
    auto reached = [&](bool ok, const char* step) {
      if (!ok)
        ADD_FAILURE() << step << " | screens: " << app->screens()
                      << " | errors: " << app->process().errors();
      return ok;
    };
    if (!reached(app->waitForWindow(), "window") ||
        !reached(app->waitForScreen("VXMainPageViewController"), "main page") ||
        !reached(app->waitForStillWindow().has_value(), "main page still"))
      return nullptr;
    app->click(18, 42);
    if (!reached(app->waitForScreen("VXDrawerViewController"), "drawer") ||
        !reached(app->waitForStillWindow().has_value(), "drawer still"))
      return nullptr;
    app->click(100, 547);
    if (!reached(app->waitForScreen("VXSettingsMainViewController"), "settings") ||
        !reached(app->waitForScreenGone("VXDrawerViewController"), "drawer gone") ||
        !reached(app->waitForStillWindow().has_value(), "settings still"))
      return nullptr;
    return app;
  }
  // Opens a screen from a row, waits until it stands still. A click that lands while a loaded
  // machine still finishes the last transition is dropped by the app; then the row is clicked
  // again (only while nothing happened, so a slow click is never doubled).
  static void open(AppWindow& app, double x, double y, const std::string& screen) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      app.click(x, y);
      if (app.waitForScreen(screen, std::chrono::seconds(20)))
        break;
      ASSERT_TRUE(app.waitForStillWindow());
    }
    ASSERT_TRUE(app.waitForScreen(screen)) << app.screens();
    ASSERT_TRUE(app.waitForStillWindow());
  }
  // The bar's back button, then the screen below stands still; clicked again as above.
  static void back(AppWindow& app, const std::string& screen) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      app.click(20, 42);
      if (app.waitForScreenGone(screen, std::chrono::seconds(20)))
        break;
      ASSERT_TRUE(app.waitForStillWindow());
    }
    ASSERT_TRUE(app.waitForScreenGone(screen)) << app.screens();
    ASSERT_TRUE(app.waitForStillWindow());
  }
  static void quit(std::unique_ptr<AppWindow> app) {
    app->close();
    EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
  }

  TempDir dir;
  ServerDouble server;
};

}  // namespace kv::test
