/*
 * Checks the sums over a list of sessions and the view that shows them. The first three tests call
 * the static helper directly, for its duration text and for totals compared with worked figures or
 * with a plain loop. The next two put a lambda in place of the view's fetch, so they can count
 * queries, hold a result back or let it fail, and run the main loop before they read the texts.
 * The last moves the scroll view and the page control and records which page changes are
 * announced.
 */
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/screens/history/vx_history_statistics.h"
#include "tests/src/screens/history/history_fixture.h"

namespace kv::test {
namespace {

using Sums = HistoryTest;

// The day form takes over at 360,000 s, which is 4 days (345,600 s) and 4 hours (14,400 s). For
// 400,000 s, 4 days leave 54,400 s, 15 hours leave 400 s, and that is 6 minutes with 40 s dropped.
TEST_F(Sums, DayFormDropsSecondsAndStartsAtOneHundredHours) {
  struct Case {
    std::int64_t milliseconds;
    const char* text;
  };
  const Case cases[] = {
      {359999999, "99:59:59"},    // the clock form up to the last millisecond
      {360000000, "4d 04h 00m"},  // 100 hours
      {400000000, "4d 15h 06m"},  // 400,000 s: seconds never show
      {0, "00:00:00"},
  };
  VXDurationFormatter formatter(1, true);
  // The division cuts to whole seconds: 359,999,999 ms becomes 359,999 s, so the last millisecond
  // before the limit still reads 99:59:59 and is not rounded up into the day form.
  for (const auto& c : cases)
    EXPECT_EQ(VXHistoryStatisticsHelper::durationText(c.milliseconds / 1000, formatter), c.text)
        << c.milliseconds;
  EXPECT_EQ(VXHistoryStatisticsHelper::durationStringFromSeconds(400000), "4d 15h 06m");
}

TEST_F(Sums, StoreSumsKeepEveryMillisecondAndSkipBrokenDistances) {
  // Two sessions together 359,999,999 ms: a float sum would round to 360,000,000.
  auto a = session(utc(2023, 11, 1), 179999999, 1000.5f);
  // A single NaN added to a total makes the whole total NaN. This session must therefore be left
  // out of the distance while its duration and its place in the count stay: 1000.5 + 250.25 =
  // 1250.75 over three sessions.
  auto b = session(utc(2023, 11, 2), 180000000, std::nanf(""));
  auto c = session(utc(2023, 11, 3), 0, 250.25f);
  a->locationInfo()->setElevationGain(100.5f);
  a->locationInfo()->setElevationLoss(20.25f);
  ASSERT_TRUE(a->save());
  a->liveTrackingInfo()->setNumberOfCheers(platform::Value(7));
  ASSERT_TRUE(a->save());
  auto sums = VXHistoryStatisticsHelper::calculateStatisticsForSessions({a, b, c});
  EXPECT_EQ(sums.numberOfSessions, 3u);
  EXPECT_EQ(sums.duration, 359999999);
  EXPECT_DOUBLE_EQ(sums.distance, 1250.75);
  EXPECT_DOUBLE_EQ(sums.elevationGain, 100.5);
  EXPECT_DOUBLE_EQ(sums.elevationLoss, 20.25);
  EXPECT_EQ(sums.numberOfCheers, 7);
  EXPECT_DOUBLE_EQ(sums.calories, 900);
}

TEST_F(Sums, FiveThousandSessionsInAllEqualAPlainSum) {
  std::vector<std::shared_ptr<VXDatabaseSession>> all;
  std::int64_t duration = 0;
  double distance = 0;
  for (int i = 0; i < 5000; ++i) {
    auto s = VXDatabaseSession::createObject();
    // The LL suffix makes the product 64 bits wide. In a 32-bit int it would overflow from i = 597
    // on, long before the last start at 4999 hours.
    s->setStartUnixTimestamp(utc(2020, 1, 1) + i * 3600000LL);
    s->setDuration(1000000 + i * 37);
    s->setDistance(3000.0f + static_cast<float>(i % 97) * 1.25f);
    s->setSportType(1);
    user->sessionInfo()->addSession(*s);
    // The expected totals read the values back from the session, so they add up what it holds
    // after the setters and not the formulas above.
    duration += s->duration();
    distance += s->distance();
    all.push_back(s);
  }
  ASSERT_TRUE(user->save());
  auto sums = VXHistoryStatisticsHelper::calculateStatisticsForSessions(all);
  EXPECT_EQ(sums.numberOfSessions, 5000u);
  EXPECT_EQ(sums.duration, duration);
  EXPECT_NEAR(sums.distance, distance, 1e-6);
}

TEST_F(Sums, EmptyUpdateShowsZerosWithoutAQuery) {
  auto view = std::make_shared<VXHistoryStatisticsView>(platform::graphics::Rect(0, 0, 375, 131));
  view->initialize();
  int queries = 0;
  view->setSummerForTesting([&](const VXHistorySessionKeys&) {
    ++queries;
    // An empty optional stands for a failed fetch, so the zeros expected below cannot have come
    // from here.
    return std::optional<VXHistoryStatisticsModel>();
  });
  view->updateStatisticsWithSessions({}, false);
  settle();
  EXPECT_EQ(queries, 0);
  EXPECT_EQ(view->valueTextForIndex(0), "0.0");
  EXPECT_EQ(view->valueTextForIndex(1), "00:00:00");
  EXPECT_EQ(view->valueTextForIndex(3), "0");
  EXPECT_EQ(view->infoTextForIndex(0), "Distance (km)");
  EXPECT_EQ(view->infoTextForIndex(4), "Elevation Gain (m)");
  // An index with no value behind it gives an empty text.
  EXPECT_EQ(view->infoTextForIndex(9), "");
}

// The first update's fetch is held until the second one has shown its sums: the late result
// must not replace them.
TEST_F(Sums, StaleResultIsDroppedAndAFailedFetchKeepsTheTexts) {
  auto first = session(utc(2023, 10, 1), 600000);
  auto second = session(utc(2023, 11, 1), 7200000);
  auto view = std::make_shared<VXHistoryStatisticsView>(platform::graphics::Rect(0, 0, 375, 131));
  view->initialize();
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  // The fetch runs off the main thread: its first call blocks until the main thread sets the
  // release flag. The counter is atomic because both threads use it.
  std::atomic<int> started{0};
  bool fail = false;
  view->setSummerForTesting(
      [&](const VXHistorySessionKeys& keys) -> std::optional<VXHistoryStatisticsModel> {
        ++started;
        VXHistoryStatisticsModel model;
        model.numberOfSessions = keys.ids.size();
        if (fail)
          return std::nullopt;
        // The two updates are told apart by the first object id in the keys; the one for the first
        // session is held back.
        if (keys.objectIds.front() == first->objectId()) {
          std::unique_lock lock(mutex);
          // The predicate covers a wake-up without cause, and also a release that comes before the
          // wait has begun.
          released.wait(lock, [&] { return release; });
          model.duration = 600000;
        } else {
          model.duration = 7200000;
        }
        return model;
      });
  view->updateStatisticsWithSessions({first}, false);
  // The first fetch must be inside the lambda before the second update starts. Otherwise there
  // might be no late result to drop.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return started == 1; }, 10));
  view->updateStatisticsWithSessions({second}, false);
  // The first fetch is still blocked here, so the view's computing state has to follow the latest
  // update and not every fetch under way.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !view->isComputing(); }, 10));
  EXPECT_EQ(view->valueTextForIndex(1), "02:00:00");
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  // The held fetch ends and posts its result, which must find a later update in place.
  platform::RunLoop::main().runUntil([] { return false; }, 0.3);
  settle();
  // The late result carries 600,000 ms and would have shown 00:10:00.
  EXPECT_EQ(view->valueTextForIndex(1), "02:00:00");

  fail = true;
  // The same keys do not block this time, since the lambda returns its failure before it reaches
  // the wait.
  view->updateStatisticsWithSessions({first}, false);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !view->isComputing(); }, 10));
  EXPECT_EQ(view->valueTextForIndex(1), "02:00:00") << "a failed fetch keeps what was shown";
}

TEST_F(Sums, PagingFollowsTheNearestPageAndReportsDragsOnly) {
  auto view = std::make_shared<VXHistoryStatisticsView>(platform::graphics::Rect(0, 0, 375, 131));
  view->initialize();
  view->layoutIfNeeded();
  std::vector<long long> pages;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyHistoryStatisticsIndexDidChange, nullptr, [&](const platform::Notification& n) {
        pages.push_back(notifications::userObject(n).integerValue());
      });
  auto& scroll = *view->scrollView();
  // A page is 375 wide, so the change falls at an offset of 187.5: 187 still counts as page 0, and
  // 187.5 itself already as page 1.
  scroll.setContentOffset({375 * 0.5 - 0.5, 0});
  EXPECT_EQ(view->pageControl()->currentPage(), 0);
  scroll.setContentOffset({375 * 0.5, 0});
  EXPECT_EQ(view->pageControl()->currentPage(), 1);
  EXPECT_EQ(view->infoLabel()->text(), "Duration");
  // Stands in for a tap on the page control. The label must follow to page 2, yet the recorded
  // pages hold just the 1 from the scrolling.
  view->pageControl()->setCurrentPage(2);
  view->changePage();
  EXPECT_EQ(view->infoLabel()->text(), "Calories");
  settle();
  EXPECT_EQ(pages, (std::vector<long long>{1}));
}

}  // namespace
}  // namespace kv::test
