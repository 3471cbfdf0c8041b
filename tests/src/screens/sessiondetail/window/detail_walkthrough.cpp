// A finished session's pages in the built app's window, driven as a user drives them: the status
// bar over a session's full-screen map, and the note of a session entered by hand typed while
// its weather picker is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "tests/support/app_window.h"
#include "tests/support/homes/signed_in_home.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/store_query.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

double luminance(std::uint32_t p) {
  return (0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF)) / 255;
}

// The ink of the status bar's clock: the luminance of its darkest and lightest pixels, and of
// what lies around it.
struct ClockInk {
  double darkest = 1, lightest = 0;
};
ClockInk clockInk(const WindowGrab& grab) {
  ClockInk ink;
  for (int y = 3; y < 17; ++y)
    for (int x = grab.width / 2 - 30; x < grab.width / 2 + 30; ++x) {
      const double l = luminance(grab.at(x, y));
      ink.darkest = std::min(ink.darkest, l);
      ink.lightest = std::max(ink.lightest, l);
    }
  return ink;
}

class DetailWindowTest : public LoggedInWindowTest {
 protected:
  void SetUp() override {
    LoggedInWindowTest::SetUp();
    if (IsSkipped())
      return;
    // A user who has looked at a session's enlarged map before: its coach mark stays away.
    platform::setAppHome(home().string());
    VXRuleEngine::resetDefaultEngine();
    VXRuleEngine::defaultEngine()->reportEvent(kSessionDetailOpenedMapDetailsEvent);
    platform::RunLoop::main().runUntilIdle();
    VXRuleEngine::defaultEngine()->eventStore()->flush();
    VXRuleEngine::resetDefaultEngine();
    platform::setAppHome({});
  }
  // History, its first-visit hint tapped away, then the session of that row (top to bottom).
  static void openSession(AppWindow& app, size_t row) {
    ASSERT_TRUE(openDrawerSection(app, "History")) << app.report();
    ASSERT_TRUE(app.waitForScreen("VXHistoryViewController")) << app.report();
    ASSERT_TRUE(tapAwayHint(app, "Manual entry")) << app.report();
    ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
    std::vector<ControlInfo> rows;
    for (const auto& c : app.controls())
      if (c.kind == "cell" && c.y > 64)
        rows.push_back(c);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    ASSERT_GT(rows.size(), row) << app.report();
    app.click(rows[row].centerX(), rows[row].centerY());
    ASSERT_TRUE(app.waitForScreen("VXSessionDetailMainViewController")) << app.report();
    ASSERT_TRUE(app.waitForScreenGone("VXHistoryViewController")) << app.report();
    ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
  }
};

// The seeded sessions have no trace: their enlarged map is a light, empty map, and its clock
// must be drawn dark on it. The detail's bar above wants light text; the map filling the screen
// takes the status bar over, and gives it back when it shrinks.
TEST_F(DetailWindowTest, TheStatusBarOverAnUntracedFullScreenMapIsDark) {
  auto app = start();
  ASSERT_NO_FATAL_FAILURE(openSession(*app, 0));
  ASSERT_TRUE(app->waitForControl("Enlarge Map")) << app->report();
  auto grab = app->grabAtRest();
  ASSERT_TRUE(grab) << app->report();
  const ClockInk onBar = clockInk(*grab);
  EXPECT_GT(onBar.lightest, 0.9) << "white clock on the blue bar";

  ASSERT_TRUE(app->clickControl("Enlarge Map")) << app->report();
  ASSERT_TRUE(app->waitForControl("Map Type", "button")) << app->report();
  // The colour hint pulses under the map on its first opening: the status bar holds still.
  ASSERT_TRUE(app->waitForStillArea(0, 0, 375, 20)) << app->report();
  grab = app->grab();
  ASSERT_TRUE(grab) << app->report();
  const ClockInk onMap = clockInk(*grab);
  keepWalkthroughPicture(*app, "detail-untraced-map-full-screen");
  EXPECT_LT(onMap.darkest, 0.25) << "the clock is drawn dark";
  EXPECT_GT(onMap.lightest, 0.75) << "on the light map";

  ASSERT_TRUE(app->clickControl("Close", "button")) << app->report();
  ASSERT_TRUE(app->waitForControl("Enlarge Map")) << app->report();
  grab = app->grabAtRest();
  ASSERT_TRUE(grab) << app->report();
  EXPECT_GT(clockInk(*grab).lightest, 0.9) << "white again on the bar";
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

// The manual page with its weather picker open: a click on the note closes the picker and the
// keys typed next are the note, drawn as typed and stored after the app quit and started again.
TEST_F(DetailWindowTest, ANoteTypedWhileThePickerIsOpenIsDrawnAndKept) {
  // The oldest seeded session (History's last row) was entered by hand.
  changeStoredSessions(home(), [](VXDatabaseSession& session) {
    session.setManuallyEntered(session.startUnixTimestamp() == 1700000000000);
  });
  auto app = start();
  ASSERT_TRUE(openDrawerSection(*app, "History")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXHistoryViewController")) << app->report();
  ASSERT_TRUE(tapAwayHint(*app, "Manual entry")) << app->report();
  ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
  std::optional<ControlInfo> last;
  for (const auto& c : app->controls())
    if (c.kind == "cell" && (!last || c.y > last->y))
      last = c;
  ASSERT_TRUE(last) << app->report();
  app->click(last->centerX(), last->centerY());
  ASSERT_TRUE(app->waitForScreen("VXSessionDetailManualViewController")) << app->report();
  ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();

  ASSERT_TRUE(app->clickControl("Weather", "cell")) << app->report();
  ASSERT_TRUE(app->waitForControl("Weather", "picker")) << app->report();
  ASSERT_TRUE(app->clickControl("Note", "text-view")) << app->report();
  ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
  EXPECT_FALSE(app->control("Weather", "picker")) << "the click closed the picker\n"
                                                  << app->report();
  app->type("Hill repeats");
  ASSERT_TRUE(app->waitForControl("Hill repeats", "label")) << "the typed note is drawn\n"
                                                            << app->report();
  keepWalkthroughPicture(*app, "manual-note-typed");
  app->close();
  ASSERT_EQ(app->waitForExit(), 0) << app->process().errors();
  EXPECT_EQ(queryStore(home(), "VXCoreDataAdditionalSessionInfo",
                       "SELECT COUNT(*) FROM VXCoreDataAdditionalSessionInfo WHERE note = "
                       "'Hill repeats'"),
            "1");

  // Started again, the page shows the note.
  app = start();
  ASSERT_TRUE(openDrawerSection(*app, "History")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXHistoryViewController")) << app->report();
  ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
  last.reset();
  for (const auto& c : app->controls())
    if (c.kind == "cell" && (!last || c.y > last->y))
      last = c;
  ASSERT_TRUE(last) << app->report();
  app->click(last->centerX(), last->centerY());
  ASSERT_TRUE(app->waitForScreen("VXSessionDetailManualViewController")) << app->report();
  ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
  ASSERT_TRUE(app->scrollOn("Note", -5, "text-view")) << app->report();
  EXPECT_TRUE(app->waitForControl("Hill repeats", "label")) << app->report();
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

}  // namespace
}  // namespace kv::test
