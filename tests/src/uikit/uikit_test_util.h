#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/font.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "tests/support/app_appearance.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/reference_picture.h"

namespace kv::test {

// A virtual clock, the bundled fonts, the app's sheet and bars' look as the app
// applies them at start-up; afterwards the run loop runs out, the shared UI state
// goes back as it was.
class UikitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(kv::test::useBundledFonts()); }
  void SetUp() override {
    kv::test::useAppAppearance();
  }
  void TearDown() override {
    if (window) {
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    window.reset();
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    settle();
    VXDynamicBlurScheduler::sharedInstance().reset();
    kv::test::dropAppAppearance();
    settle();
  }
  // Runs posted work and every deadline of the next few virtual minutes.
  void settle(double limitSeconds = 300) {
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
  // A shown window of the phone's size holding the controller, as the app's
  // delegate window.
  void show(const std::shared_ptr<platform::ui::ViewController>& root) {
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
  }
  // The window drawn at scale 2.
  platform::graphics::Bitmap picture() {
    window->layoutIfNeeded();
    return platform::ui::snapshotLayer(*window->layer(), 2)->bitmap();
  }

  platform::ScopedVirtualClock clock;
  std::shared_ptr<platform::ui::Window> window;
};

inline ::testing::AssertionResult matchesUikitReference(const platform::graphics::Bitmap& b,
                                                        const std::string& name) {
  return matchesReference(b, "uikit", name, 6);
}

}  // namespace kv::test
