/*
 * Drives the history screen's actions from the outside and checks what reaches the table, the
 * store and the server double. One group of tests deletes rows, runs a failing sync, opens details
 * and adopts sessions stored without a login. The other works the pull-to-refresh header on a bare
 * table, without a history screen. Sessions have to be stored before the screen is shown, and
 * waiting for the sync comes before settling, because settling only advances the virtual clock and
 * the posted work.
 */
#include "platform/ui/controls/alert_view.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/framework/reachability/vx_reachability.h"
#include "src/screens/history/vx_history_notifications.h"
#include "src/screens/history/vx_history_pull_to_refresh_view.h"
#include "src/screens/history/vx_history_sync_refresh.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"
#include "tests/src/screens/history/history_fixture.h"
#include "tests/support/notification_names.h"

namespace kv::test {
namespace {

class HistoryActions : public HistoryTest {
 protected:
  // The module exists only in tests that called setOnline. It is taken out of the shared slot
  // before it is released, so the forced state does not carry over into the next test.
  void TearDown() override {
    if (reachability) {
      reachability->setSharedInstance(nullptr);
      reachability.reset();
    }
    HistoryTest::TearDown();
  }
  void setOnline(bool online) {
    if (!reachability) {
      reachability = std::make_shared<VXInternetReachabilityModule>();
      // The notifier is stopped so that the machine's real network state does not overwrite the
      // value the test sets.
      if (reachability->internetReach)
        reachability->internetReach->stopNotifer();
      reachability->setSharedInstance(reachability);
    }
    reachability->setIsInternetReachable(online);
  }
  // Calls the table's commit handler directly, as a confirmed swipe would, so no gesture or
  // animation has to be simulated first.
  void swipeDelete(int row, int section) {
    history->tableSource().tableViewCommitEditingStyleForRowAtIndexPath(
        *history->historyList(), platform::ui::TableViewCellEditingStyle::Delete,
        platform::ui::IndexPath::forRow(row, section));
  }
  // Uploads of deletions the server double received, by server id.
  std::vector<std::int64_t> deletedOnServer() const {
    // A deletion is recognised by its missing startTime, and oldSessionId then carries the server
    // id. Uploads of ordinary sessions are skipped, so an exact comparison with the result also
    // proves that no other session was deleted.
    std::vector<std::int64_t> ids;
    for (const auto& body : fake.bodies())
      for (const auto& upload : body["uploadSessions"].asArray())
        if (!upload.contains("startTime"))
          ids.push_back(upload["oldSessionId"].integerValue());
    return ids;
  }
  std::shared_ptr<VXInternetReachabilityModule> reachability;
};

TEST_F(HistoryActions, DeleteOnlineUploadsTheDeletionAndKeepsTheAnimation) {
  auto kept = storedSession(utc(2023, 11, 10), 501);
  auto gone = storedSession(utc(2023, 11, 12), 502);
  auto old = storedSession(utc(2023, 10, 12), 503);
  showHistory();
  ASSERT_EQ(history->historyListSections().size(), 2u);
  std::vector<std::string> posted;
  auto tokens =
      recordNotificationNames(posted, {kNotifyHistorySessionDeleted, kNotifyHistoryReloaded});
  // Newest first, row 0 of section 0 is the session of 12 November, id 502. The one of 10 November
  // stays in that section and October forms the second, so the section count remains 2.
  swipeDelete(0, 0);
  EXPECT_EQ(posted,
            (std::vector<std::string>{kNotifyHistorySessionDeleted, kNotifyHistoryReloaded}));
  // The flag has to be read before waiting: it is set while the deletion's sync runs and is
  // cleared at its end.
  EXPECT_TRUE(history->syncRefresh().isDeleteSessionSync());
  EXPECT_EQ(history->historyList()->numberOfRowsInSection(0), 1);
  ASSERT_TRUE(waitForEnd());
  settle();
  EXPECT_FALSE(history->syncRefresh().isDeleteSessionSync());
  EXPECT_EQ(deletedOnServer(), (std::vector<std::int64_t>{502}));
  EXPECT_EQ(history->historyListSections().size(), 2u);
  EXPECT_EQ(history->historyListSections()[0].size(), 1u);
}

TEST_F(HistoryActions, DeleteOfflineClearsTheFlagSoAStoppedSessionStillReloads) {
  // Has to come before the swipe, since the deletion decides by reachability whether a sync
  // starts.
  setOnline(false);
  storedSession(utc(2023, 11, 10), 601);
  storedSession(utc(2023, 10, 10), 602);
  showHistory();
  // Makes October current, whose only session is then deleted, so the index 1 would point past the
  // single remaining section.
  history->setCurrentSection(1);
  swipeDelete(0, 1);
  EXPECT_FALSE(history->syncRefresh().isDeleteSessionSync())
      << "no sync started, so nothing would clear it";
  EXPECT_FALSE(sync->isSyncing());
  EXPECT_EQ(history->currentSection(), 0) << "the only session of the current section went";
  auto stored = VXDatabaseSession::findAll();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 2u) << "kept, marked, for the next sync";
  // A session recorded now reaches the table.
  storedSession(utc(2023, 11, 14), 0);
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDidStop);
  waitForSums();
  EXPECT_EQ(history->historyList()->numberOfSections(), 1);
  // The sessions of 10 and 14 November. The deleted October session is still stored at this point
  // but must not come back with the reload.
  EXPECT_EQ(history->historyList()->numberOfRowsInSection(0), 2);
  EXPECT_TRUE(fake.bodies().empty());
}

TEST_F(HistoryActions, DeleteWithoutALoggedInUserRemovesTheSession) {
  // A global id of 0 stands for a user who is not logged in. It is saved before the screen is
  // shown because the screen sets up its pull-to-refresh by it.
  user->setGlobalId(0);
  ASSERT_TRUE(user->save());
  storedSession(utc(2023, 11, 10), 0);
  auto gone = storedSession(utc(2023, 11, 11), 0);
  // The id is copied while the object still exists, as the deletion removes the record and the
  // lookup needs the id afterwards.
  const std::string id = gone->objectId();
  showHistory();
  EXPECT_FALSE(history->syncRefresh().pullToRefresh()) << "no pull-to-refresh without a login";
  swipeDelete(0, 0);
  EXPECT_FALSE(history->syncRefresh().isDeleteSessionSync());
  EXPECT_EQ(reload(id), nullptr);
  EXPECT_EQ(history->sessions().size(), 1u);
  EXPECT_TRUE(fake.bodies().empty());
}

TEST_F(HistoryActions, DeleteOfTheLastSessionShowsThePlaceholder) {
  setOnline(false);
  storedSession(utc(2023, 11, 10), 701);
  showHistory();
  swipeDelete(0, 0);
  settle();
  EXPECT_TRUE(history->historyListSections().empty());
  EXPECT_TRUE(history->emptyTableViewController());
  EXPECT_FALSE(history->calendarButton()->enabled);
}

TEST_F(HistoryActions, FailedSyncOnlyEndsThePull) {
  storedSession(utc(2023, 11, 10), 801);
  fake.setAnswer([](const platform::Value&) { return Reply::withStatus(500); });
  showHistory();
  ASSERT_TRUE(history->syncRefresh().pullToRefresh());
  history->syncRefresh().pullToRefresh()->startRefreshing();
  settle(1.1);  // the start sequence runs the update
  // The answer does not come on the virtual clock, so the loop really waits, for up to 30 seconds,
  // until the sync reports its end. Only then can settling close the header.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return delegate->ended(); }, 30));
  settle();
  EXPECT_FALSE(history->syncRefresh().pullToRefresh()->isRefreshing());
  EXPECT_EQ(history->sessions().size(), 1u);
}

TEST_F(HistoryActions, OpeningASessionGoesThroughTheDetailContainer) {
  auto older = storedSession(utc(2023, 11, 1), 900);
  auto newer = storedSession(utc(2023, 11, 2), 0);
  showHistory();
  // Row 1 is the older session, as the newer one of 2 November is listed first.
  history->tableSource().tableViewDidSelectRowAtIndexPath(*history->historyList(),
                                                          platform::ui::IndexPath::forRow(1, 0));
  settle();
  auto detail =
      std::dynamic_pointer_cast<VXSessionDetailMainViewController>(navigation->topViewController());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->session()->objectId(), older->objectId());
  EXPECT_FALSE(detail->playSessionSummaryVoiceFeedbackOnOpen);
  navigation->popToViewController(history.get(), false);
  settle();
  std::vector<long long> counts;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyHistoryDidUpdateNumberOfShownSessions, nullptr, [&](const platform::Notification& n) {
        counts.push_back(notifications::userObject(n).integerValue());
      });
  // The shell hands over a session: by server id when it has one, else by start time.
  struct Case {
    std::int64_t globalId;
    std::int64_t start;
    std::string expected;
  };
  // The first case's start time, 123, fits no stored session, so only server id 900 can find it.
  // The second has no server id and is found by its start time.
  const Case cases[] = {{900, 123, older->objectId()},
                        {0, newer->startUnixTimestamp(), newer->objectId()}};
  for (const auto& c : cases) {
    auto handed = VXDatabaseSession::createTransientObject();
    handed->setGlobalId(c.globalId);
    handed->setStartUnixTimestamp(c.start);
    // The handed session is only remembered here and the detail opens on the next appearance. The
    // handed object is transient, so comparing object ids shows that the stored session was
    // opened. Afterwards the selection is empty again.
    history->prepareForAppearanceWithObject(handed);
    history->viewWillAppear(false);
    settle();
    auto opened = std::dynamic_pointer_cast<VXSessionDetailMainViewController>(
        navigation->topViewController());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->session()->objectId(), c.expected);
    EXPECT_TRUE(opened->playSessionSummaryVoiceFeedbackOnOpen);
    EXPECT_FALSE(history->selectedSession());
    navigation->popToViewController(history.get(), false);
    settle();
  }
  // Three openings but two sessions: the older one was opened from the list and again by server
  // id, and counts once. Disappearing posts that number.
  EXPECT_EQ(history->viewedSessionDetailObjectIds().size(), 2u);
  history->viewDidDisappear(false);
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back(), 2);
}

TEST_F(HistoryActions, LocalSessionsAreAdoptedAfterALogin) {
  auto local = VXDatabaseUser::createObject();
  local->setGlobalId(0);
  ASSERT_TRUE(local->save());
  auto a = storedSession(utc(2023, 11, 1), 0, local);
  auto b = storedSession(utc(2023, 11, 2), 0, local);
  showHistory();
  history->checkForUnboundedSessions();
  auto dialogs = platform::ui::Dialog::visibleDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialogs.front());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "2 unbound activities found.");
  // Index 1 is the button that adopts the sessions. Both then move from the local user's list to
  // the logged-in user's, and a sync follows.
  alert->tapButtonAtIndex(1);
  ASSERT_TRUE(waitForEnd());
  settle();
  EXPECT_TRUE(local->sessionInfo()->sessions().empty());
  EXPECT_EQ(user->sessionInfo()->sessions().size(), 2u);
  // Both lists were stored before the sync: a fresh read agrees.
  auto again = VXDatabaseUser::userWithGlobalId(4242);
  ASSERT_TRUE(again && *again);
  EXPECT_EQ((*again)->sessionInfo()->sessions().size(), 2u);
  EXPECT_EQ(history->sessions().size(), 2u);
}

// Pull-to-refresh on a list with the history's top inset.
class PullToRefresh : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    table = std::make_shared<platform::ui::TableView>(platform::graphics::Rect(0, 0, 375, 600));
    table->setContentInset(platform::ui::EdgeInsets{157, 0, -35, 0});
    header = VXHistoryPullToRefreshView::initWithTableView(
        table, [this] { ++updates; }, [this] { ++completions; });
    header->setTitleText("Pull");
    header->setReleaseText("Release");
    header->setLoadingText("Loading...");
  }
  void TearDown() override {
    header.reset();
    table.reset();
    HistoryTest::TearDown();
  }
  // The resting offset is -157, the negated top inset, so pulling by 30 points gives -187. The
  // header is told directly, as the table has no delegate here.
  void pull(double points) {
    table->setContentOffset({0, -157 - points});
    header->scrollViewDidScroll(*table);
  }
  void release() { header->scrollViewDidEndDragging(*table, false); }
  std::shared_ptr<platform::ui::TableView> table;
  std::shared_ptr<VXHistoryPullToRefreshView> header;
  int updates = 0;
  int completions = 0;
};

TEST_F(PullToRefresh, PullShowsProgressAndReleasesPastSixtyPoints) {
  pull(30);
  // 30 of the 60 points are half the way, hence an alpha of 0.5.
  EXPECT_DOUBLE_EQ(header->titleLabel()->alpha(), 0.5);
  EXPECT_DOUBLE_EQ(header->gpsSignalWidth(), 15);
  EXPECT_EQ(header->titleLabel()->text(), "Pull");
  pull(59);
  EXPECT_EQ(header->titleLabel()->text(), "Release");
  // The limit is exclusive: letting go at exactly 60 points starts nothing, while 61 does. The
  // text already changes before the limit, as 59 shows.
  pull(60);
  release();
  EXPECT_FALSE(header->isRefreshing());
  pull(61);
  release();
  EXPECT_TRUE(header->isRefreshing());
  // While refreshing, the top inset grows by 75 points to 232, which keeps the header in view.
  EXPECT_EQ(table->contentInset().top, 157 + 75);
  // A second pull while refreshing does nothing.
  pull(80);
  release();
  settle(1.1);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(header->titleLabel()->text(), "Loading...");
}

// An end request counts only once the circle runs, and it takes effect at the circle's next tick.
// The waits are chosen around that: 0.5 seconds after the request the header is still open, and
// within 3 more it has closed, called the completion once and restored both insets.
TEST_F(PullToRefresh, ClosesAtTheCircleTickAfterTheEndRequest) {
  header->startRefreshing();
  header->endRefreshing();  // before the circle: dropped
  settle(1.1);
  ASSERT_EQ(updates, 1);
  ASSERT_TRUE(header->isCircling());
  settle(1.3);
  EXPECT_TRUE(header->isCircling()) << "the early end request was dropped";
  header->endRefreshing();
  settle(0.5);
  EXPECT_TRUE(header->isRefreshing()) << "ends at the tick, not at once";
  EXPECT_EQ(completions, 0);
  settle(3);
  EXPECT_FALSE(header->isRefreshing());
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(table->contentInset().top, 157);
  EXPECT_EQ(table->contentInset().bottom, -35);
}

}  // namespace
}  // namespace kv::test
