// The voice coach in the built app's window: Settings → Voice Coach → Language and back, each
// screen letting the window settle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

class VoiceSettingsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
    seedLoggedInHome(dir.path() / "home");
  }
  TempDir dir;
  ServerDouble server;
};

TEST_F(VoiceSettingsWindowTest, SettingsOpensTheVoiceCoachAndItsLanguageScreen) {
  auto app = std::make_unique<AppWindow>(
      dir.path() / "home",
      std::vector<std::string>{"--server", server.url(""), "--simulate-sensors"});
  ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
  ASSERT_TRUE(app->waitForScreen("VXMainPageViewController")) << app->screens();
  ASSERT_TRUE(app->waitForStillWindow());
  app->click(18, 42);
  ASSERT_TRUE(app->waitForScreen("VXDrawerViewController")) << app->screens();
  ASSERT_TRUE(app->waitForStillWindow());
  app->click(100, 547);
  ASSERT_TRUE(app->waitForScreen("VXSettingsMainViewController")) << app->screens();
  ASSERT_TRUE(app->waitForScreenGone("VXDrawerViewController")) << app->screens();
  ASSERT_TRUE(app->waitForStillWindow());
  // The voice-coach row: the first of the coaching section.
  app->click(150, 181);
  ASSERT_TRUE(app->waitForScreen("VXSettingsVoiceFeedbackViewController")) << app->screens();
  ASSERT_TRUE(app->waitForStillWindow());
  // Its language row.
  app->click(150, 191);
  ASSERT_TRUE(app->waitForScreen("VXSettingsVoiceFeedbackLanguageViewController"))
      << app->screens();
  ASSERT_TRUE(app->waitForStillWindow());
  for (const char* screen :
       {"VXSettingsVoiceFeedbackLanguageViewController", "VXSettingsVoiceFeedbackViewController"}) {
    app->click(20, 42);
    ASSERT_TRUE(app->waitForScreenGone(screen)) << app->screens();
    ASSERT_TRUE(app->waitForStillWindow());
  }
  ASSERT_TRUE(app->waitForScreen("VXSettingsMainViewController")) << app->screens();
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

}  // namespace
}  // namespace kv::test
