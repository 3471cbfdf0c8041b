/*
 * Times the history screen and its statistics against a store of 5,000 sessions: opening,
 * scrolling, switching the grouping, and computing sums. HistoryHome sets up the process-wide
 * state, namely app home, time zone, database, style sheet and user module, and historyHome keeps
 * one instance for the benchmarks to share. Each benchmark calls historyHome before its loop, so
 * filling the store is not timed. The screen benchmarks open a window with showHistory and must
 * pass it to closeHistory afterwards.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/time_zone.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/history/vx_history_filter_bar.h"
#include "src/screens/history/vx_history_statistics.h"
#include "src/screens/history/vx_history_view_controller.h"
#include "src/screens/history/vx_statistics_helper.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/user/vx_user_module.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::graphics::Rect;

// 5,000 sessions of one user in a real store of a temp home, about three a week for 30 years.
struct HistoryHome {
  HistoryHome() : home("kv-bench-history") {
    // The app home must be set before the database is set up, so that the store lands in the
    // temporary folder.
    platform::setAppHome(home.path().string());
    // A fixed zone keeps the month and week boundaries the same on every machine.
    platform::TimeZone::setDefault(*platform::TimeZone::named("UTC"));
    VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
    VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
    setDefaultSettings(false);
    user = VXDatabaseUser::createObject();
    user->setGlobalId(4711);
    (void)user->save();
    users = std::make_shared<VXUserModule>();
    users->setSharedInstance(users);
    users->changeCurrentUserTo(user);
    auto list = user->sessionInfo();
    const std::int64_t newest = 1700000000000;
    for (int i = 0; i < 5000; ++i) {
      auto s = VXDatabaseSession::createObject();
      // 190,000,000 ms is about 2.2 days. The oldest session, i = 4999, starts about 30.1 years
      // before the newest, at 750,190,000,000 ms, so every timestamp stays positive.
      const std::int64_t start = newest - static_cast<std::int64_t>(i) * 190000000LL;
      s->setStartUnixTimestamp(start);
      // Durations cycle through 40 values from 25 to 64 minutes. The end below is derived from the
      // start and this duration, so the three always agree.
      s->setDuration(1500000 + (i % 40) * 60000);
      s->setEndUnixTimestamp(start + s->duration());
      s->setDistance(4000.0f + static_cast<float>(i % 50) * 150.0f);
      s->setCalories(250 + i % 300);
      // Every seventh session, starting with the first, gets type 3: 715 of the 5,000.
      s->setSportType(i % 7 == 0 ? 3 : 1);
      list->addSession(*s);
    }
    (void)user->save();
  }
  // Takes back the process-wide state while the members are still alive.
  ~HistoryHome() {
    users->setSharedInstance(nullptr);
    VXStyleSheet::setGlobalStyleSheet(nullptr);
    VXDatabase::reset();
    platform::TimeZone::setDefault(std::nullopt);
  }
  // Declared first, so it is destroyed last, after the user objects below have been released.
  kv::test::TempDir home;
  std::shared_ptr<VXDatabaseUser> user;
  std::shared_ptr<VXUserModule> users;
};

HistoryHome& historyHome() {
  // Built on the first call and kept until the process exits, so the cost of filling the store is
  // paid once.
  static HistoryHome home;
  return home;
}

struct ShownHistory {
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<VXHistoryViewController> screen;
};

// Lays out and renders directly, so the first frame is complete on return without waiting for the
// run loop. The caller keeps the window and screen alive through the returned struct.
ShownHistory showHistory(platform::ui::Renderer& renderer) {
  ShownHistory shown;
  shown.screen = std::make_shared<VXHistoryViewController>();
  auto nav = std::make_shared<platform::ui::NavigationController>(shown.screen);
  shown.window = std::make_shared<platform::ui::Window>(Rect(0, 0, 375, 667));
  shown.window->setRootViewController(nav);
  shown.window->makeKeyAndVisible();
  shown.window->layoutIfNeeded();
  renderer.render(*shown.window->layer());
  return shown;
}

// Detaches and hides the window before dropping both references. The run loop is drained last, so
// work queued by the closing does not spill into a later measurement.
void closeHistory(ShownHistory& shown) {
  shown.window->setRootViewController(nullptr);
  shown.window->setHidden(true);
  shown.window.reset();
  shown.screen.reset();
  platform::RunLoop::main().runUntilIdle();
}

// View load, fetch of 5,000 sessions, month sections and the first frame at scale 2.
void BM_HistoryFirstScreen(benchmark::State& state) {
  historyHome();
  platform::ui::Renderer renderer({375, 667}, 2);
  for (auto _ : state) {
    auto shown = showHistory(renderer);
    // Closing is needed between iterations but is not part of opening the screen, so the timer is
    // stopped for it.
    state.PauseTiming();
    closeHistory(shown);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HistoryFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// One frame of scrolling through the month sections: tracking, new rows, the blurred header.
void BM_HistoryScrollFrame(benchmark::State& state) {
  historyHome();
  platform::ui::Renderer renderer({375, 667}, 2);
  auto shown = showHistory(renderer);
  auto& table = *shown.screen->historyList();
  // The first frame is drawn at offset -120 and the 600th at -157 + 600 * 37 = 22043.
  double y = -157;
  double slowest = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    y += 37;
    table.setContentOffset({0, y});
    platform::ui::Window::layoutAllWindows();
    renderer.render(*shown.window->layer());
    // The reported time is an average, which would hide a single slow frame, so the worst one is
    // kept separately.
    slowest = std::max(
        slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                     .count());
  }
  state.counters["slowest_ms"] = slowest;
  // The section index reached at the end shows that the scrolling really moved through the list.
  state.counters["sections_passed"] = static_cast<double>(shown.screen->currentSection());
  closeHistory(shown);
}
BENCHMARK(BM_HistoryScrollFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600)
    ->Repetitions(5)
    ->ComputeStatistics("max", [](const std::vector<double>& v) {
      // The vector holds one value for each of the 5 repetitions, so it is not empty. The
      // statistic is applied to counters too, so for slowest_ms it gives the worst frame of all
      // repetitions.
      return *std::max_element(v.begin(), v.end());
    });

// Switching between week and month sections of 5,000 sessions and drawing the result.
void BM_HistoryFilterSwitch(benchmark::State& state) {
  historyHome();
  platform::ui::Renderer renderer({375, 667}, 2);
  auto shown = showHistory(renderer);
  int index = 1;
  for (auto _ : state) {
    // Goes 2, 1, 2 and so on, so an iteration never selects the index the previous one chose.
    index = index == 1 ? 2 : 1;
    shown.screen->historySegmentViewSelectIndex(*shown.screen->filterBar().view(), index);
    platform::ui::Window::layoutAllWindows();
    renderer.render(*shown.window->layer());
  }
  closeHistory(shown);
}
BENCHMARK(BM_HistoryFilterSwitch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The three aggregate fetches of the sums header over all 5,000 sessions.
void BM_HistorySumsAll(benchmark::State& state) {
  historyHome();
  auto sessions = VXDatabaseSession::findAll();
  // The keys are collected before the loop, so only the sums are timed and not the fetch of the
  // sessions.
  auto keys = VXHistoryStatisticsHelper::keysForSessions(*sessions);
  for (auto _ : state)
    benchmark::DoNotOptimize(VXHistoryStatisticsHelper::calculateStatisticsForSessionKeys(keys));
}
BENCHMARK(BM_HistorySumsAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The statistics page "All" computed off the main thread, as the page does.
void BM_StatisticsAllPage(benchmark::State& state) {
  historyHome();
  auto helper = VXStatisticsHelper::sharedInstance();
  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      benchmark::DoNotOptimize(helper->calculateStatisticsForPeriod(3));
      // Set before the wake-up: the other way round, the loop could wake, still see false and go
      // back to sleep.
      done = true;
      platform::RunLoop::main().wakeUp();
    });
    // The main loop keeps running while the worker computes, for at most 60 seconds.
    platform::RunLoop::main().runUntil([&] { return done.load(); }, 60);
    // The worker refers to the local done, so it must finish before the iteration ends, even when
    // the wait above timed out.
    worker.join();
  }
}
BENCHMARK(BM_StatisticsAllPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
