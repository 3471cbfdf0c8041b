// The Activity page's first-use prompts in the built app's window: the start-setup hint of the
// first opening, and the dimmed page with its demonstration and its Close on the next. Escape
// closes it as Close does, and the page is the user's again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/app_window.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

// A user who has not seen the Activity page's prompts yet.
class FirstUsePromptWindowTest : public LoggedInWindowTest {
 protected:
  FirstUsePromptWindowTest() : LoggedInWindowTest(false) {}
};

// The first start shows a hint bubble at the setup button; the page's second opening (the next
// start) the prompt that shows how to change the page's values, with its Close.
TEST_F(FirstUsePromptWindowTest, EscapeClosesThePromptAsItsCloseDoes) {
  {
    auto first = launch();
    ASSERT_TRUE(first->waitForWindow()) << first->process().errors();
    ASSERT_TRUE(first->waitForScreen("VXMainPageViewController")) << first->report();
    ASSERT_TRUE(first->waitForRestOrLoop()) << first->report();
    first->close();
    ASSERT_EQ(first->waitForExit(), 0) << first->process().errors();
  }
  auto app = launch();
  ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
  ASSERT_TRUE(app->waitForScreen("VXMainPageViewController")) << app->report();
  ASSERT_TRUE(app->waitForControl("Close", "button")) << app->report();
  // The dimmed page takes no click meanwhile: the drawer's button is not there to press.
  EXPECT_FALSE(app->control("Menu", "bar-button")) << app->report();
  keepWalkthroughPicture(*app, "first-use-prompt");
  app->key("Escape");
  ASSERT_TRUE(app->waitUntil([&] {
    return app->waitForRestOrLoop() && !app->control("Close", "button") &&
           app->control("Menu", "bar-button");
  })) << app->report();
  // The page is the user's again: the drawer opens.
  ASSERT_TRUE(openDrawerSection(*app, "History")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXHistoryViewController")) << app->report();
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

// A user who never opened the Activity page: the start-setup hint pulses over the bar's sport-type
// button on the first opening until a tap on its text ends it; then the window comes to rest.
TEST_F(FirstUsePromptWindowTest, FirstOpeningShowsTheStartSetupHintUntilItIsDismissed) {
  AppWindow app(home(), {"--server", server.url("")});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainViewController")) << app.report();
  // The hint pulses around the bar's button: the app keeps drawing, so it never rests.
  ASSERT_TRUE(app.waitForControl("Go, go, go!")) << app.report();
  ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
  EXPECT_FALSE(app.waitForRest(std::chrono::seconds(3))) << "the hint does not pulse";
  auto hint = app.control("Go, go, go!");
  ASSERT_TRUE(hint) << app.report();
  auto withHint = app.grab();
  ASSERT_TRUE(withHint);

  ASSERT_TRUE(app.clickControl("Go, go, go!")) << app.report();
  auto rest = app.grabAtRest();
  ASSERT_TRUE(rest) << "the window keeps changing after the hint was dismissed\n" << app.report();
  EXPECT_FALSE(app.control("Go, go, go!")) << app.report();
  EXPECT_TRUE(rest->differsIn(*withHint, static_cast<int>(hint->x), static_cast<int>(hint->y),
                              static_cast<int>(hint->width), static_cast<int>(hint->height)));
  // A tap on the text only dismisses: the main page stays.
  EXPECT_TRUE(app.control("Start", "button")) << app.report();
  EXPECT_EQ(app.screens().find("VXSessionSetupViewController VXSportTypeChooser"),
            std::string::npos);

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

}  // namespace
}  // namespace kv::test
