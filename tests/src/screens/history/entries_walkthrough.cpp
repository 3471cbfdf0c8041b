// What the user enters in the built app's window is kept, or left without a trace when cancelled:
// a manual entry cancelled after its values were turned, and a profile left with one field failing
// its check. Every check reads the store after the app quit and started again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "tests/support/app_window.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/store_query.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

std::string storeValue(const std::filesystem::path& home,
                       const std::string& table,
                       const std::string& sql) {
  return queryStore(home, table, sql).value_or("(none)");
}

// The rows every store keeps for sessions: annotations, track, speeds, heart rates, pictures, live
// tracking, route and story run.
int sessionRecordRows(const std::filesystem::path& home) {
  int rows = 0;
  for (const char* table :
       {"VXCoreDataAdditionalSessionInfo", "VXCoreDataLocationInfo", "VXCoreDataSpeedInfo",
        "VXCoreDataHeartRateInfo", "VXCoreDataGeoImageInfo", "VXCoreDataLiveTrackingInfo",
        "VXCoreDataSessionRouteInfo", "VXDatabaseStoryRunInfo"})
    if (auto count = queryStore(home, table, std::string("SELECT COUNT(*) FROM ") + table))
      rows += std::stoi(*count);
  return rows;
}

// The home of a user who has looked at a session's enlarged map before: the detail's coach mark
// that teaches it stays away.
void markMapDetailsSeen(const std::filesystem::path& home) {
  platform::setAppHome(home.string());
  VXRuleEngine::resetDefaultEngine();
  VXRuleEngine::defaultEngine()->reportEvent(kSessionDetailOpenedMapDetailsEvent);
  platform::RunLoop::main().runUntilIdle();
  VXRuleEngine::defaultEngine()->eventStore()->flush();
  VXRuleEngine::resetDefaultEngine();
  platform::setAppHome({});
}

class EntriesWalkthrough : public LoggedInWindowTest {
 protected:
  // Clicks the text field showing `shown` and replaces what it holds (`shown` itself when
  // `holdsShown`, nothing when it shows its placeholder) by what is typed.
  // The field named `field`: `erase` characters taken from its end, then `text` typed.
  static bool retype(AppWindow& app,
                     const std::string& field,
                     size_t erase,
                     const std::string& text) {
    if (!app.clickControl(field, "text-field"))
      return false;
    app.key("End");
    for (size_t i = 0; i < erase; ++i)
      app.key("BackSpace");
    if (!text.empty())
      app.type(text);
    return app.waitForRestOrLoop();
  }
};

// A manual entry cancelled after its duration was turned leaves no session and no records; a
// profile left with one field failing its check keeps the other and names the failing one.
TEST_F(EntriesWalkthrough, CancelledEntryAndProfileEditsAfterARestart) {
  const std::string sessionsSql = "SELECT COUNT(*) FROM VXCoreDataSession";
  const std::string sessionsBefore = storeValue(home(), "VXCoreDataSession", sessionsSql);
  auto app = start();
  ASSERT_TRUE(openDrawerSection(*app, "History")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXHistoryViewController")) << app->report();

  // The first visit's hint at manual entry goes with a tap on it.
  ASSERT_TRUE(tapAwayHint(*app, "Manual entry")) << app->report();
  // What the stores hold once History has shown its sessions.
  const int recordsBefore = sessionRecordRows(home());
  // A manual entry: its duration turned, then Cancel.
  ASSERT_TRUE(app->clickControl("Add Session", "bar-button")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXManualActivityViewController")) << app->report();
  ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
  ASSERT_TRUE(app->scrollOn("Duration", -3, "picker")) << app->report();
  ASSERT_TRUE(app->clickControl("Cancel", "bar-button")) << app->report();
  ASSERT_TRUE(app->waitForScreenGone("VXManualActivityViewController")) << app->report();

  // The profile, from the drawer's header: a last name typed and the form left by the drawer
  // (kept), then the first name changed and the last name emptied and the form left again: the
  // first name is kept, the last name keeps its stored value, and an alert names it.
  ASSERT_TRUE(openDrawerSection(*app, "Profile", "button")) << app->report();
  ASSERT_TRUE(retype(*app, "Last Name", 0, "Berg")) << app->report();
  ASSERT_TRUE(openDrawerSection(*app, "History")) << app->report();
  ASSERT_TRUE(openDrawerSection(*app, "Profile", "button")) << app->report();
  ASSERT_TRUE(retype(*app, "First Name", 4, "Anja")) << app->report();
  ASSERT_TRUE(retype(*app, "Last Name", 4, "")) << app->report();
  ASSERT_TRUE(openDrawerSection(*app, "History")) << app->report();
  ASSERT_TRUE(app->waitForControl("Some changes were not saved")) << app->report();
  bool named = false;
  for (const auto& c : app->controls())
    named = named || c.label.find("last name") != std::string::npos;
  EXPECT_TRUE(named) << "the alert names the last name: " << app->report();
  ASSERT_TRUE(app->clickControl("OK")) << app->report();
  ASSERT_TRUE(app->waitUntil([&] {
    return app->waitForRestOrLoop() && !app->control("Some changes were not saved");
  })) << app->report();

  app->close();
  ASSERT_EQ(app->waitForExit(), 0) << app->process().errors();
  app = start();
  EXPECT_EQ(storeValue(home(), "VXCoreDataUser", "SELECT firstName FROM VXCoreDataUser"), "Anja");
  EXPECT_EQ(storeValue(home(), "VXCoreDataUser", "SELECT lastName FROM VXCoreDataUser"), "Berg");
  EXPECT_EQ(storeValue(home(), "VXCoreDataSession", sessionsSql), sessionsBefore);
  EXPECT_EQ(sessionRecordRows(home()), recordsBefore) << "the cancelled entry left records";
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

// A note typed on a session's Pictures tab keeps its last key however the tab is left at once,
// without a pause after the typing: by another tab, by Back or Escape out of the session, by
// quitting (which adds to the note the first way left).
TEST_F(EntriesWalkthrough, ANotesLastKeyIsKeptHoweverThePageIsLeft) {
  struct Way {
    std::string name;
    size_t row;  // of History's sessions, top to bottom
    std::string typed;
  };
  const std::vector<Way> ways{{"Map", 0, "Left by Map"},
                              {"Back", 1, "Left by Back"},
                              {"Escape", 2, "Left by Escape"},
                              {"Quit", 0, ", then quit"}};
  const std::vector<std::string> notes{"Left by Map, then quit", "Left by Back", "Left by Escape"};
  markMapDetailsSeen(home());
  auto app = start();
  ASSERT_TRUE(openDrawerSection(*app, "History")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXHistoryViewController")) << app->report();
  // The first visit's hint at manual entry goes with a tap on it.
  ASSERT_TRUE(tapAwayHint(*app, "Manual entry")) << app->report();
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    std::vector<ControlInfo> rows;
    for (const auto& c : app->controls())
      if (c.kind == "cell" && c.y > 64)
        rows.push_back(c);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    ASSERT_GT(rows.size(), way.row) << app->report();
    app->click(rows[way.row].centerX(), rows[way.row].centerY());
    ASSERT_TRUE(app->waitForScreen("VXSessionDetailMainViewController")) << app->report();
    ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
    ASSERT_TRUE(app->clickControl("Pictures", "button")) << app->report();
    ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
    ASSERT_TRUE(app->clickControl("Note", "text-view")) << app->report();
    ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
    app->key("End");
    app->type(way.typed);
    if (way.name == "Quit") {
      app->close();
      ASSERT_EQ(app->waitForExit(), 0) << app->process().errors();
      break;
    }
    if (way.name == "Back") {
      auto back = app->control("Back", "bar-button");
      ASSERT_TRUE(back) << app->report();
      app->click(back->centerX(), back->centerY());
    } else if (way.name == "Escape") {
      // The first Escape may end the typing only; the next goes back.
      app->key("Escape");
      if (!app->waitForScreenGone("VXSessionDetailMainViewController", std::chrono::seconds(5)))
        app->key("Escape");
    } else {
      auto tab = app->control(way.name);
      ASSERT_TRUE(tab) << app->report();
      app->click(tab->centerX(), tab->centerY());
      ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
      ASSERT_TRUE(app->clickControl("Back", "bar-button")) << app->report();
    }
    ASSERT_TRUE(app->waitForScreenGone("VXSessionDetailMainViewController")) << app->report();
    ASSERT_TRUE(app->waitForRestOrLoop()) << app->report();
  }

  app = start();
  for (const auto& note : notes)
    EXPECT_EQ(storeValue(home(), "VXCoreDataAdditionalSessionInfo",
                         "SELECT COUNT(*) FROM VXCoreDataAdditionalSessionInfo WHERE note = '" +
                             note + "'"),
              "1")
        << note;
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

}  // namespace
}  // namespace kv::test
