// The history and statistics sections in the built app's window, driven with xdotool: the
// drawer opens History, the filter switches to weeks, a session opens and closes, a row is
// swiped away (the deletion reaches the server double), a pull syncs with it, a manual entry opens;
// the drawer opens Statistics, the Year tab shows and a page is shared.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "tests/support/app_window.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/server_double.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

class HistoryWalkthrough : public LoggedInWindowTest {
 protected:
  HistoryWalkthrough() : LoggedInWindowTest(SignedIn{.synced = true}) {}
  void SetUp() override {
    LoggedInWindowTest::SetUp();
    if (IsSkipped())
      return;
    // The sync at the double: every body is kept; deletions are confirmed as the server does.
    server.setFallback([this](const RecordedRequest& r) {
      if (r.method != "POST" || r.path != "/webapps/services/runsessions/v3/sync")
        return Reply::withStatus(404);
      const platform::Value body = r.json();
      platform::Array confirmed;
      for (const auto& upload : body["uploadSessions"].asArray())
        if (!upload.contains("startTime")) {
          std::lock_guard lock(mutex);
          deleted.insert(upload["oldSessionId"].integerValue());
          confirmed.push_back(
              platform::Value::dictionary({{"id", upload["oldSessionId"].integerValue()},
                                           {"deletedAt", upload["deletedAt"].integerValue()}}));
        }
      ++syncs;
      return Reply::jsonValue(platform::Value::dictionary(
          {{"sessions", platform::Value(confirmed)}, {"syncedUntil", 1700000000000}}));
    });
  }
  std::set<std::int64_t> deletedAtServer() {
    std::lock_guard lock(mutex);
    return deleted;
  }
  std::string requestPaths() const {
    std::string out;
    for (const auto& r : server.requests())
      out += r.method + " " + r.path + "\n";
    return out;
  }
  std::atomic<int> syncs{0};
  std::mutex mutex;
  std::set<std::int64_t> deleted;
};

TEST_F(HistoryWalkthrough, HistoryAndStatisticsFromTheDrawer) {
  auto launched = launch();
  AppWindow& app = *launched;
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.report();

  // Drawer, History.
  ASSERT_TRUE(openDrawerSection(app, "History")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXHistoryViewController")) << app.report();
  // The first visit points at manual entry with a pulsing hint; a tap on it dismisses it.
  ASSERT_TRUE(tapAwayHint(app, "Manual entry")) << app.report();
  ASSERT_TRUE(app.waitForRest()) << app.report();

  // The calendar button shows the filter; Week regroups and hides it again.
  ASSERT_TRUE(app.clickControl("Calendar", "bar-button")) << app.report();
  ASSERT_TRUE(app.waitForControl("Week", "button")) << app.report();
  keepWalkthroughPicture(app, "0-filter");
  ASSERT_TRUE(app.clickControl("Week", "button")) << app.report();
  ASSERT_TRUE(app.waitForRest()) << app.report();
  keepWalkthroughPicture(app, "1-weeks");
  EXPECT_FALSE(app.control("Week", "button")) << app.report();
  ASSERT_TRUE(app.control("3 Activities", "label")) << app.report();
  auto header = app.control("3 Activities", "label");
  bool namesAWeek = false;
  for (const auto& c : app.controls())
    namesAWeek =
        namesAWeek || (c.kind == "label" && c.y == header->y && c.label.rfind("Week ", 0) == 0);
  EXPECT_TRUE(namesAWeek) << "the header names a week\n" << app.report();

  // A row opens the session's detail; back returns to the list.
  auto topRow = [&] {
    std::optional<ControlInfo> top;
    for (const auto& c : app.controls())
      if (c.kind == "cell" && (!top || c.y < top->y))
        top = c;
    return top;
  };
  auto row = topRow();
  ASSERT_TRUE(row) << app.report();
  ASSERT_TRUE(app.clickControl(row->label, "cell")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXSessionDetailMainViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("Back", "bar-button")) << app.report();
  ASSERT_TRUE(app.waitForScreenGone("VXSessionDetailMainViewController")) << app.report();
  ASSERT_TRUE(app.waitForRest()) << app.report();

  // A swipe to the left offers Delete; its tap removes the row (the list counts one less).
  row = topRow();
  ASSERT_TRUE(row) << app.report();
  app.drag(row->x + row->width - 45, row->centerY(), row->x + 80, row->centerY());
  ASSERT_TRUE(app.waitForControl("Delete")) << app.report();
  keepWalkthroughPicture(app, "2-swiped");
  ASSERT_TRUE(app.clickControl("Delete")) << app.report();
  ASSERT_TRUE(app.waitForControl("2 Activities", "label")) << "the count of the section changed\n"
                                                           << app.report();
  keepWalkthroughPicture(app, "3-deleted");
  EXPECT_FALSE(app.control(row->label, "cell")) << app.report();
  // The deletion reaches the server with the session's server id.
  ASSERT_TRUE(app.waitUntil([&] { return deletedAtServer().size() == 1; })) << requestPaths();
  EXPECT_GE(*deletedAtServer().begin(), 9000);
  ASSERT_TRUE(app.waitForRest()) << app.report();
  const int syncsBeforePull = syncs;

  // A pull beyond the release point starts the refresh: the rows move down under the header.
  row = topRow();
  ASSERT_TRUE(row) << app.report();
  app.drag(200, row->y + 10, 200, row->y + 10 + 220, 24);
  keepWalkthroughPicture(app, "4-pulled");
  // The pull runs a sync at the server double.
  ASSERT_TRUE(app.waitUntil([&] { return syncs > syncsBeforePull; })) << requestPaths();
  ASSERT_TRUE(app.waitForRest()) << app.report();

  // The add button opens the manual entry; Cancel closes it.
  ASSERT_TRUE(app.clickControl("Add Session", "bar-button")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXManualActivityViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("Cancel", "bar-button")) << app.report();
  ASSERT_TRUE(app.waitForScreenGone("VXManualActivityViewController")) << app.report();
  ASSERT_TRUE(app.waitForRest()) << app.report();

  // Drawer, Statistics, Year, share.
  ASSERT_TRUE(openDrawerSection(app, "Statistics")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXStatisticsViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("Year", "button")) << app.report();
  ASSERT_TRUE(app.waitForRest()) << app.report();
  // Share hands the Year page to the share screen, over the statistics.
  ASSERT_TRUE(app.clickControl("Share", "bar-button")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXShareViewController")) << app.report();
  EXPECT_NE(app.screens().find("VXStatisticDetailViewController"), std::string::npos);

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

}  // namespace
}  // namespace kv::test
