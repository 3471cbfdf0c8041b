/*
 * Times the blur of the login start screen at one phone size. The size is set on the main screen
 * and in the device info before the controller is created, and the run loop is drained before the
 * timing, so the passes blur a screen that is already laid out.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/foundation/device.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "src/screens/login/vx_main_login_view_controller.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/temp_dir.h"

namespace {

// The start screen of a 414 x 736 phone blurred behind the try-out pages: a scale-1 snapshot
// on black through the box blur at 0.2, placed over the screen.
void BM_StartScreenBlur414x736(benchmark::State& state) {
  static kv::test::TempDir home("kv-login-blur-bench-home");
  ::setenv("KESTRAVON_HOME", home.path().c_str(), 1);
  kv::test::useBundledFonts();
  VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
  platform::ui::Screen::mainScreen().setSize({414, 736});
  // This is a copy, so the new size takes effect only when it is handed back through setInfo.
  auto info = platform::Device::currentDevice()->info();
  info.screenWidth = 414;
  info.screenHeight = 736;
  platform::Device::currentDevice()->setInfo(info);
  auto screen = std::make_shared<VXMainLoginViewController>();
  auto window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 414, 736));
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  platform::RunLoop::main().runUntilIdle();
  for (auto _ : state) {
    screen->blurCurrentView();
    benchmark::DoNotOptimize(screen->blurredImageView());
  }
  // The screen leaves the window before the locals that hold both are released.
  window->setRootViewController(nullptr);
  window->setHidden(true);
}
BENCHMARK(BM_StartScreenBlur414x736)->Unit(benchmark::kMillisecond);

}  // namespace
