// The ghost-run selection over a history of 3,000 recorded sessions at scale 2: the first
// frame (sessions read, grouped, the visible rows built and drawn; target 150 ms) and one
// scroll frame (the table moved by a finger's step and drawn; target 8 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/core/vx_framework.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/training/vx_select_a_run_view_controller.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/user/vx_user_module.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::graphics::Rect;

// A user with 3,000 recorded runs, one a day, and the user module that names them current.
struct GhostRunHome {
  // The temp home and the other members exist before this body runs. The app home is set before
  // the database stack is built, and the user is created only once that stack is up.
  GhostRunHome() {
    platform::setAppHome(home.path().string());
    (void)kv::test::useBundledFonts();
    VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
    VXSettings::defaults()->set(settings::currentHistoryViewFilterType, 3);
    (void)VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
    user = VXDatabaseUser::createObject();
    user->setGlobalId(4711);
    (void)user->save();
    auto info = user->sessionInfo();
    for (int i = 0; i < 3000; ++i) {
      auto session = VXDatabaseSession::createObject();
      // Session i starts i days before the newest one. The product needs 64 bits, because 25 *
      // 86400000 = 2160000000 already exceeds a 32-bit int.
      const std::int64_t start = 1700000000000 - std::int64_t{i} * 86400000;
      session->setStartUnixTimestamp(start);
      session->setEndUnixTimestamp(start + 3600000);
      // The remainder is taken before the multiplication, so durations run from 1800000 to 3599000
      // ms and stay below the 3600000 ms between start and end. For i = 1801 the result is
      // 1801000.
      session->setDuration(1800000 + i % 1800 * 1000);
      // With i below 3000 the remainder never wraps, so distances run from 1000 to 3999.
      session->setDistance(static_cast<float>(1000 + i % 20000));
      session->setSportType(1 + i % 3);
      info->addSession(*session);
    }
    (void)user->save();
    framework = VXFramework::create((home.path() / "states.plist").string());
    users = std::make_shared<VXUserModule>();
    users->setFramework(framework);
    framework->initializeFrameworkWithDelegate(nullptr, {}, {users});
    users->changeCurrentUserTo(user);
  }
  // The framework shuts down while its user module is still alive. Queued main-loop work is then
  // drained before the database is reset, so that none of it runs against a database that is gone.
  ~GhostRunHome() {
    framework->shutdown();
    users.reset();
    user.reset();
    platform::RunLoop::main().runUntilIdle();
    VXDatabase::reset();
    VXStyleSheet::setGlobalStyleSheet(nullptr);
    platform::setAppHome({});
  }
  // Declared first and so destroyed last, after the members that may still refer to files in it.
  kv::test::TempDir home{"kv-bench-ghost-run"};
  std::shared_ptr<VXDatabaseUser> user;
  std::shared_ptr<VXFramework> framework;
  std::shared_ptr<VXUserModule> users;
};

struct ShownList {
  std::shared_ptr<platform::ui::Window> window =
      std::make_shared<platform::ui::Window>(Rect(0, 0, 375, 667));
  std::shared_ptr<VXSelectARunViewController> screen =
      std::make_shared<VXSelectARunViewController>();
  ShownList() {
    window->setRootViewController(std::make_shared<platform::ui::NavigationController>(screen));
    window->makeKeyAndVisible();
  }
  ~ShownList() {
    window->setRootViewController(nullptr);
    window->setHidden(true);
  }
};

// Each pass builds a new window and screen over the same stored history, so one pass cannot reuse
// rows built by another.
void BM_GhostRunListFirstFrame(benchmark::State& state) {
  GhostRunHome home;
  platform::ui::Renderer renderer({375, 667}, 2);
  for (auto _ : state) {
    ShownList list;
    platform::ui::Window::layoutAllWindows();
    benchmark::DoNotOptimize(renderer.render(*list.window->layer()));
    state.PauseTiming();
    state.counters["sessions"] = static_cast<double>(list.screen->sessions.size());
    state.counters["sections"] = static_cast<double>(list.screen->sectionList.size());
    // The list's destructor runs after timing resumes, so the screen is detached and its queued
    // work drained here, inside the pause. The counters above are read before that.
    list.window->setRootViewController(nullptr);
    platform::RunLoop::main().runUntilIdle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GhostRunListFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_GhostRunListScrollFrame(benchmark::State& state) {
  GhostRunHome home;
  ShownList list;
  platform::ui::Window::layoutAllWindows();
  platform::ui::Renderer renderer({375, 667}, 2);
  // An untimed first frame, which keeps the cost of building the list out of the scroll figure.
  renderer.render(*list.window->layer());
  auto table = list.screen->tableView.lock();
  double y = 0;
  for (auto _ : state) {
    // The offset grows by 13 a frame up to 15384 * 13 = 199992; the next step gives 200005 and
    // starts again from 0.
    y += 13;
    if (y > 200000)
      y = 0;
    table->setContentOffset({0, y});
    // Layout follows the new offset and precedes drawing, so the frame includes the work of
    // bringing rows into view.
    platform::ui::Window::layoutAllWindows();
    benchmark::DoNotOptimize(renderer.render(*list.window->layer()));
  }
}
BENCHMARK(BM_GhostRunListScrollFrame)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace
