#pragma once

// A window test of the built app on a home of a logged-in user (see seedLoggedInHome), or of one
// signed in to the server (see seedSignedInHome), with the maker's server a double that knows
// nothing (404) unless the test teaches it more. Skipped where no window can run or no app was
// built (the sanitizer builds of a test program alone).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/homes/signed_in_home.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {

class LoggedInWindowTest : public ::testing::Test {
 protected:
  // The user signed in by e-mail, holding a server token; with `synced` the seeded sessions are
  // ones the server already has.
  struct SignedIn {
    bool synced = true;
  };

  // A fixture for a user who has not seen the Activity page's first-use prompts yet passes false.
  explicit LoggedInWindowTest(bool activityPromptsSeen = true)
      : activityPromptsSeen_(activityPromptsSeen) {}
  explicit LoggedInWindowTest(SignedIn signedIn) : signedIn_(signedIn) {}

  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    if (!std::filesystem::exists(AppProcess::executable()))
      GTEST_SKIP() << "no built app at " << AppProcess::executable();
    server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
    if (signedIn_)
      seedSignedInHome(home(), signedIn_->synced);
    else
      seedLoggedInHome(home(), activityPromptsSeen_);
  }
  std::filesystem::path home() const { return dir.path() / "home"; }
  // The app started on the home against the server double, with more arguments and environment
  // entries (a signed-in user's come first); its window not waited for.
  std::unique_ptr<AppWindow> launch(std::vector<std::string> args = {},
                                    std::vector<std::string> env = {}) {
    args.insert(args.begin(), {"--server", server.url("")});
    if (signedIn_) {
      const auto signedInEnv = signedInAppEnvironment();
      env.insert(env.begin(), signedInEnv.begin(), signedInEnv.end());
    }
    return std::make_unique<AppWindow>(home(), std::move(args), std::move(env));
  }
  // The same, once its Activity page shows.
  std::unique_ptr<AppWindow> start(std::vector<std::string> args = {},
                                   std::vector<std::string> env = {}) {
    auto app = launch(std::move(args), std::move(env));
    EXPECT_TRUE(app->waitForWindow()) << app->process().errors();
    EXPECT_TRUE(app->waitForScreen("VXMainPageViewController")) << app->report();
    return app;
  }

  TempDir dir;
  ServerDouble server;

 private:
  bool activityPromptsSeen_ = true;
  std::optional<SignedIn> signedIn_;
};

}  // namespace kv::test
