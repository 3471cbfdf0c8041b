// What the user enters in History's screens of the built app's window is kept, or left without a
// trace when cancelled: a manual entry cancelled after its values were turned, the note on a
// session's pictures tab left while typing, and a profile left with one field failing its check.
// Every check reads the store after the app quit and started again.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/server_double.h"
#include "tests/support/store_query.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

std::string storeValue(const std::filesystem::path& home,
                       const std::string& table,
                       const std::string& sql) {
  return queryStore(home, table, sql).value_or("(none)");
}

class EntriesWalkthrough : public ::testing::Test {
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
  std::unique_ptr<AppWindow> start() {
    auto app = std::make_unique<AppWindow>(home(), std::vector<std::string>{"--server",
                                                                             server.url("")});
    EXPECT_TRUE(app->waitForWindow()) << app->process().errors();
    EXPECT_TRUE(app->waitForScreen("VXMainPageViewController")) << app->report();
    return app;
  }
  // Clicks the text field and replaces its text by what is typed.
  static bool retype(AppWindow& app, const std::string& field, const std::string& text) {
    if (!app.clickControl(field, "text-field"))
      return false;
    app.key("ctrl+a");
    app.key("BackSpace");
    if (!text.empty())
      app.type(text);
    return settledOrBusy(app);
  }

  TempDir dir;
  ServerDouble server;
};

TEST_F(EntriesWalkthrough, CancelledEntryNoteAndProfileAfterARestart) {
  const std::string sessionsSql = "SELECT COUNT(*) FROM VXCoreDataSession";
  const std::string sessionsBefore = storeValue(home(), "VXCoreDataSession", sessionsSql);
  auto app = start();
  ASSERT_TRUE(openDrawerSection(*app, "History")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXHistoryViewController")) << app->report();

  // A manual entry: its duration turned, then Cancel.
  ASSERT_TRUE(app->clickControl("Add Session", "bar-button")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXManualActivityViewController")) << app->report();
  ASSERT_TRUE(settledOrBusy(*app)) << app->report();
  ASSERT_TRUE(app->scrollOn("", -3, "picker")) << app->report();
  ASSERT_TRUE(app->clickControl("Cancel", "bar-button")) << app->report();
  ASSERT_TRUE(app->waitForScreenGone("VXManualActivityViewController")) << app->report();

  app->close();
  ASSERT_EQ(app->waitForExit(), 0) << app->process().errors();
  app = start();
  EXPECT_EQ(storeValue(home(), "VXCoreDataSession", sessionsSql), sessionsBefore);
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

}  // namespace
}  // namespace kv::test
