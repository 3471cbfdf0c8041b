#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/core/vx_framework.h"
#include "src/shell/vx_drawer_user_view.h"
#include "src/shell/vx_master_view_controller.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/user/vx_user_module.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::graphics::Rect;

// A home with a logged-in user and `sessions` stored sessions, the user module running.
struct ShellBenchHome {
  explicit ShellBenchHome(int sessions) {
    platform::setAppHome(home.path().string());
    platform::createAppFolders();
    VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
    VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
    user = VXDatabaseUser::createObject();
    user->setGlobalId(4711);
    user->setFirstName("Anna");
    user->save();
    auto info = user->sessionInfo();
    for (int i = 0; i < sessions; ++i) {
      auto session = VXDatabaseSession::createObject();
      session->setStartUnixTimestamp(1700000000000 + std::int64_t{i} * 3600000);
      session->setDistance(1000.0 + i % 9000);
      info->addSession(*session);
    }
    user->save();
    framework = VXFramework::create((home.path() / "states.plist").string());
    users = std::make_shared<VXUserModule>();
    users->setFramework(framework);
    framework->initializeFrameworkWithDelegate(nullptr, {}, {users});
    users->changeCurrentUserTo(user);
  }
  ~ShellBenchHome() {
    framework->shutdown();
    users.reset();
    user.reset();
    platform::RunLoop::main().runUntilIdle();
    VXDatabase::reset();
    VXStyleSheet::setGlobalStyleSheet(nullptr);
    platform::setAppHome({});
  }
  kv::test::TempDir home{"kv-bench-shell"};
  std::shared_ptr<VXDatabaseUser> user;
  std::shared_ptr<VXFramework> framework;
  std::shared_ptr<VXUserModule> users;
};

// One frame of a drag of the drawer: the panel moves and the window (menu with its header,
// the dark layer, the screen under it) is drawn at scale 2.
void BM_DrawerDragFrame(benchmark::State& state) {
  ShellBenchHome home(12);
  auto master = VXMasterViewController::create();
  auto window = std::make_shared<platform::ui::Window>(Rect(0, 0, 375, 667));
  window->setRootViewController(master->drawer());
  window->makeKeyAndVisible();
  master->openAppSection(2, false);
  platform::RunLoop::main().runUntilIdle();
  platform::ui::Renderer renderer(window->bounds().size, 2);
  platform::ui::Window::layoutAllWindows();
  renderer.render(*window->layer());
  double x = -270;
  for (auto _ : state) {
    x = x >= 0 ? -270 : x + 7;
    master->drawer()->setDrawerViewToX(x);
    platform::ui::Window::layoutAllWindows();
    benchmark::DoNotOptimize(renderer.render(*window->layer()));
  }
  window->setRootViewController(nullptr);
  window->setHidden(true);
}
BENCHMARK(BM_DrawerDragFrame)->Unit(benchmark::kMillisecond);

// The header's totals over 10,000 sessions: the aggregate fetch the worker runs.
void BM_HeaderTotalsWorkerFetch(benchmark::State& state) {
  ShellBenchHome home(10000);
  const auto list = home.user->sessionInfo()->coreDataObject()->objectID();
  for (auto _ : state)
    benchmark::DoNotOptimize(VXDrawerUserView::sessionTotalsOfList(list).distance);
}
BENCHMARK(BM_HeaderTotalsWorkerFetch)->Unit(benchmark::kMillisecond);

// The main thread's part of a totals refresh over 10,000 sessions: reading the user and the
// session list's ID and handing it to the worker (a fresh, idle header each time; the worker's
// fetch is not timed).
void BM_HeaderTotalsMainThread(benchmark::State& state) {
  ShellBenchHome home(10000);
  for (auto _ : state) {
    state.PauseTiming();
    auto header = VXDrawerUserView::create(Rect(0, 0, 270, 118));
    state.ResumeTiming();
    header->updateSessionStatsForCurrentUser();
    state.PauseTiming();
    header.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HeaderTotalsMainThread)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
