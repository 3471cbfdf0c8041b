#pragma once

// A window test of the built app on a home of a logged-in user (see seedLoggedInHome), with the
// maker's server a double that knows nothing (404). Skipped where no window can run.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {

class LoggedInWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    if (!std::filesystem::exists(AppProcess::executable()))
      GTEST_SKIP() << "no built app at " << AppProcess::executable();
    server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
    seedLoggedInHome(home());
  }
  std::filesystem::path home() const { return dir.path() / "home"; }
  // The app started on the home, once its Activity page shows.
  std::unique_ptr<AppWindow> start() {
    auto app = std::make_unique<AppWindow>(home(), std::vector<std::string>{"--server",
                                                                             server.url("")});
    EXPECT_TRUE(app->waitForWindow()) << app->process().errors();
    EXPECT_TRUE(app->waitForScreen("VXMainPageViewController")) << app->report();
    return app;
  }

  TempDir dir;
  ServerDouble server;
};

}  // namespace kv::test
