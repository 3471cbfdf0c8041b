#include "src/screens/history/vx_history_sync_refresh.h"

#include "src/screens/history/vx_history_pull_to_refresh_view.h"
#include "tests/src/screens/history/history_fixture.h"

namespace kv::test {
namespace {

// The history's sync side alone: how often the list would read the store again, and the
// header on a table of its own.
class HistorySyncRefreshTest : public HistoryTest {
 protected:
  int reloads = 0;
  VXHistorySyncRefresh refresh{[this] { ++reloads; },
                               [](const platform::Date&) { return std::string("Today"); }};
};

// A sync a deletion started brings no reload of its own (the table animated the row away);
// any sync's end, however it ends, leaves the deletion behind.
TEST_F(HistorySyncRefreshTest, ADeletionsSyncReloadsNothingAndEndsWithTheSync) {
  refresh.syncModuleDidFinishPageSync(*sync);
  EXPECT_EQ(reloads, 1);
  refresh.setDeleteSessionSync(true);
  refresh.syncModuleDidFinishPageSync(*sync);
  refresh.syncModuleDidFinishSync(*sync);
  EXPECT_EQ(reloads, 1);
  EXPECT_FALSE(refresh.isDeleteSessionSync());
  refresh.syncModuleDidFinishSync(*sync);
  EXPECT_EQ(reloads, 2);
  for (bool failed : {true, false}) {
    refresh.setDeleteSessionSync(true);
    if (failed)
      refresh.syncModuleDidFailWithError(*sync, platform::Error());
    else
      refresh.syncModuleDidCancelSync(*sync);
    EXPECT_FALSE(refresh.isDeleteSessionSync()) << failed;
  }
  EXPECT_EQ(reloads, 2) << "a failed or cancelled sync brought nothing";
}

TEST_F(HistorySyncRefreshTest, TheHeaderIsPutOnOnceAndTakenOffAgain) {
  auto table = std::make_shared<platform::ui::TableView>(platform::graphics::Rect(0, 0, 375, 600));
  EXPECT_EQ(refresh.lastUpdateText(), "Last Update: Never");
  refresh.showPullToRefresh(table, true);
  auto header = refresh.pullToRefresh();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->superview(), table.get());
  EXPECT_FALSE(header->isRefreshing()) << "no sync is running";
  EXPECT_EQ(header->titleText(), "Pull to update");
  refresh.showPullToRefresh(table, true);
  EXPECT_EQ(refresh.pullToRefresh(), header);
  refresh.removePullToRefresh();
  EXPECT_FALSE(refresh.pullToRefresh());
  EXPECT_EQ(header->superview(), nullptr);
}

}  // namespace
}  // namespace kv::test
