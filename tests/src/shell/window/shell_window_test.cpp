// The app shell in the built app's window: a stored logged-in user reaches the drawer and the
// History section by clicks, Escape and the window's close; a link opens its section.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/support/app_window.h"
#include "tests/support/logged_in_window_test.h"

namespace kv::test {
namespace {

class ShellWindowTest : public LoggedInWindowTest {};

TEST_F(ShellWindowTest, StoredUserReachesActivityTheDrawerAndHistory) {
  auto app = launch();
  ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
  // Activity's page in the drawer container.
  ASSERT_TRUE(app->waitForScreen("VXDrawer")) << app->process().errors();
  ASSERT_TRUE(app->waitForScreen("VXMainPageViewController")) << app->report();
  ASSERT_TRUE(app->waitForControl("Start", "button")) << app->report();
  auto activity = app->grabAtRest();
  ASSERT_TRUE(activity) << app->report();

  // A click on the drawer button opens the menu.
  ASSERT_TRUE(app->clickControl("Menu", "bar-button")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXDrawerViewController")) << app->report();
  // A click on History shows History and closes the menu.
  ASSERT_TRUE(app->clickControl("History", "cell")) << app->report();
  ASSERT_TRUE(app->waitForScreenGone("VXDrawerViewController")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXHistoryViewController")) << app->report();
  ASSERT_TRUE(app->waitForScreenGone("VXMainPageViewController")) << app->report();
  // History's first visit points at manual entry with a pulsing hint; a tap on it dismisses it.
  ASSERT_TRUE(app->clickControl("Manual entry")) << app->report();
  ASSERT_TRUE(app->waitForRest()) << app->report();
  EXPECT_FALSE(app->control("Manual entry")) << app->report();
  // History is drawn: its bar's items and its sessions are in sight.
  ASSERT_TRUE(app->waitForControl("Add Session", "bar-button")) << app->report();
  auto history = app->grabAtRest();
  ASSERT_TRUE(history) << app->report();
  EXPECT_TRUE(history->differsIn(*activity, 0, 64, 375, 550));

  // A drag from the left edge opens the menu again; a click on the dark area right of it closes
  // it.
  app->drag(2, 400, 250, 400);
  ASSERT_TRUE(app->waitForScreen("VXDrawerViewController")) << app->report();
  ASSERT_TRUE(app->waitForControl("Settings", "cell")) << app->report();
  auto settings = app->control("Settings", "cell");
  app->click((settings->x + settings->width + 375) / 2, 400);
  ASSERT_TRUE(app->waitForScreenGone("VXDrawerViewController")) << app->report();
  ASSERT_TRUE(app->waitForRest()) << app->report();

  // Closing the window ends the app as the phone's termination does.
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

TEST_F(ShellWindowTest, AHistoryLinkOpensHistoryOnceTheAppHasStarted) {
  auto app = launch({"--open-url", "com.kestravon.ios.pro://section.history"});
  ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
  ASSERT_TRUE(app->waitForScreen("VXHistoryViewController")) << app->process().errors();
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

}  // namespace
}  // namespace kv::test
