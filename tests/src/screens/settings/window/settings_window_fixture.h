#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/app_window.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {

// The switch's track left of its knob (`at` is the switch as listed): the tint when on, light
// when off.
inline bool switchLooksOn(const WindowGrab& grab, const ControlInfo& at) {
  const std::uint32_t p = grab.at(static_cast<int>(at.x) + 18, static_cast<int>(at.centerY()));
  const int r = static_cast<int>((p >> 16) & 0xFF);
  const int g = static_cast<int>((p >> 8) & 0xFF);
  const int b = static_cast<int>(p & 0xFF);
  return g > r + 40 && g > b + 40;
}

// The built app in a window over a home with a stored logged-in user; its server is the double
// (404 for anything not routed).
class SettingsWindowFixture : public LoggedInWindowTest {
 protected:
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
        !reached(app->clickControl("Menu", "bar-button"), "drawer button") ||
        !reached(app->waitForScreen("VXDrawerViewController"), "drawer") ||
        !reached(app->clickControl("Settings", "cell"), "drawer's Settings") ||
        !reached(app->waitForScreen("VXSettingsMainViewController"), "settings") ||
        !reached(app->waitForScreenGone("VXDrawerViewController"), "drawer gone") ||
        !reached(app->waitForRest(), "settings at rest"))
      return nullptr;
    return app;
  }
  // Opens a screen from the row of that label, waits until it rests.
  static void open(AppWindow& app, const std::string& row, const std::string& screen) {
    ASSERT_TRUE(app.clickControl(row, "cell")) << app.report();
    ASSERT_TRUE(app.waitForScreen(screen)) << app.report();
    ASSERT_TRUE(app.waitForRest()) << app.report();
  }
  // The bar's back button, then the screen below rests.
  static void back(AppWindow& app, const std::string& screen) {
    ASSERT_TRUE(app.clickControl("Back", "bar-button")) << app.report();
    ASSERT_TRUE(app.waitForScreenGone(screen)) << app.report();
    ASSERT_TRUE(app.waitForRest()) << app.report();
  }
  // The switch of that label, at rest: on as drawn.
  static bool switchOn(AppWindow& app, const std::string& label) {
    auto grab = app.grabAtRest();
    auto sw = app.control(label, "switch");
    EXPECT_TRUE(sw && grab) << label << "\n" << app.report();
    return sw && grab && switchLooksOn(*grab, *sw);
  }
  static void quit(std::unique_ptr<AppWindow> app) {
    app->close();
    EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
  }
};

}  // namespace kv::test
