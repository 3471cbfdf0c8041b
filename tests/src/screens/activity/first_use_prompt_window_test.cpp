// The Activity page's first-use prompt in the built app's window: the dimmed page with its
// demonstration and its Close. Escape closes it as Close does, and the page is the user's again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

class FirstUsePromptWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    if (!std::filesystem::exists(AppProcess::executable()))
      GTEST_SKIP() << "no built app at " << AppProcess::executable();
    server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
    // A user who has not seen the page's prompts yet.
    seedLoggedInHome(home(), false);
  }
  std::filesystem::path home() const { return dir.path() / "home"; }
  std::unique_ptr<AppWindow> start() {
    return std::make_unique<AppWindow>(home(),
                                       std::vector<std::string>{"--server", server.url("")});
  }

  TempDir dir;
  ServerDouble server;
};

// The first start shows a hint bubble at the setup button; the page's second opening (the next
// start) the prompt that shows how to change the page's values, with its Close.
TEST_F(FirstUsePromptWindowTest, EscapeClosesThePromptAsItsCloseDoes) {
  {
    auto first = start();
    ASSERT_TRUE(first->waitForWindow()) << first->process().errors();
    ASSERT_TRUE(first->waitForScreen("VXMainPageViewController")) << first->report();
    ASSERT_TRUE(first->waitForRestOrLoop()) << first->report();
    first->close();
    ASSERT_EQ(first->waitForExit(), 0) << first->process().errors();
  }
  auto app = start();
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

}  // namespace
}  // namespace kv::test
