#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/screens/activity/vx_activity_notifications.h"
#include "src/screens/activity/vx_activity_services.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "tests/src/screens/activity/activity_fixture.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/recording_activity_shell.h"
#include "tests/support/reference_picture.h"

namespace kv::test {

// Screens of the Activity section in a phone-sized window on the virtual clock, with the app's
// style sheet and the bundled fonts.
class ActivityScreenTest : public ActivityTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(kv::test::useBundledFonts()); }
  void SetUp() override {
    ActivityTest::SetUp();
    // The default layout of the live values, whatever an earlier test saved.
    std::error_code ec;
    std::filesystem::remove(
        std::filesystem::path(platform::documentsDirectory()) / kVisibleSessionStatsPlist, ec);
    auto sheet = std::make_shared<VXKestravonStyleSheet>();
    VXStyleSheet::setGlobalStyleSheet(sheet);
    // The bars' look, as the app sets it at launch.
    sheet->styleUIAppearances();
    VXActivityServices::setShell(shell);
    // Every test starts from a fresh rule store, and the first-use prompts stay away unless a
    // test asks for them: the overlay slot is taken.
    removeRuleStore();
    VXOverlayManager::sharedInstance()->registerOverlay(promptBlocker);
  }
  static void removeRuleStore() {
    platform::RunLoop::main().runUntilIdle();
    VXRuleEngine::resetDefaultEngine();
    auto path = VXRuleEventStore::create()->storePath();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(path + suffix, ec);
  }
  void allowPrompts() { VXOverlayManager::sharedInstance()->unregisterOverlay(promptBlocker); }
  void TearDown() override {
    allowPrompts();
    for (auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(-1, false);
    if (window) {
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    window.reset();
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    settle();
    VXDynamicBlurScheduler::sharedInstance().reset();
    platform::ui::NavigationBar::appearanceProxies().reset();
    platform::ui::Toolbar::appearanceProxies().reset();
    VXActivityServices::setShell({});
    ActivityTest::TearDown();
    VXStyleSheet::setGlobalStyleSheet(nullptr);
  }
  void settle(double limitSeconds = 60) {
    auto& loop = platform::RunLoop::main();
    const double limit = clock->monotonic() + limitSeconds;
    loop.runUntilIdle();
    for (;;) {
      double next = loop.nextDeadline();
      if (!std::isfinite(next) || next > limit)
        break;
      clock.advance(std::max(0.0, next - clock->monotonic()));
      loop.runUntilIdle();
    }
  }
  // Advances the virtual clock in small steps, running what comes due.
  void advance(double seconds) {
    const double end = clock->monotonic() + seconds;
    auto& loop = platform::RunLoop::main();
    loop.runUntilIdle();
    while (clock->monotonic() < end) {
      double next = std::min(end, loop.nextDeadline());
      clock.advance(std::max(0.0, next - clock->monotonic()));
      loop.runUntilIdle();
    }
  }
  void show(const std::shared_ptr<platform::ui::ViewController>& root) {
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
  }
  platform::graphics::Bitmap picture() {
    window->layoutIfNeeded();
    return platform::ui::snapshotLayer(*window->layer(), 2)->bitmap();
  }
  static std::shared_ptr<platform::ui::AlertView> topAlert() {
    auto dialogs = platform::ui::Dialog::visibleDialogs();
    return dialogs.empty() ? nullptr
                           : std::dynamic_pointer_cast<platform::ui::AlertView>(dialogs.back());
  }

  std::shared_ptr<platform::Object> promptBlocker = std::make_shared<platform::Object>();
  std::shared_ptr<RecordingActivityShell> shell = std::make_shared<RecordingActivityShell>();
  std::shared_ptr<platform::ui::Window> window;
};

}  // namespace kv::test
