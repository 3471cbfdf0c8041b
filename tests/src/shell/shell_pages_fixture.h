#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/analytics/analytics_fake.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/motion_effect.h"
#include "platform/ui/screen.h"
#include "src/analytics/vx_usage_analytics_tracker.h"
#include "src/shell/vx_parallax_scroll_view_controller.h"
#include "src/user/login/vx_login_screens.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace kv::test {

// The app's sheet, fonts and bundle on the virtual clock, recording analytics; the screen,
// the language, the tilt and the container's registration go back as they were.
class ShellPagesTest : public UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    analytics.install();
    // As the app hands it over at start-up.
    VXAnalyticsTracking::setTracker(std::make_shared<VXUsageAnalyticsTracker>());
    useLanguage("en");
  }
  void TearDown() override {
    UikitTest::TearDown();
    platform::ui::MotionEffect::setViewerOffset({0, 0});
    platform::ui::Screen::mainScreen().setSize({375, 667});
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    VXAnalyticsTracking::setTracker(nullptr);
    platform::analytics::Services::reset();
  }
  void useLanguage(const std::string& language) {
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::array({platform::Value(language)}), "AppleLanguages");
  }
  // A shown window of the main screen's size holding the controller.
  void showOnScreen(const std::shared_ptr<platform::ui::ViewController>& root) {
    auto size = platform::ui::Screen::mainScreen().bounds();
    window = std::make_shared<platform::ui::Window>(size);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
  }
  // The screens reported to the session analytics, in order.
  std::vector<std::string> trackedScreens() const {
    std::vector<std::string> screens;
    for (auto& call : analytics.summary("session"))
      if (call.starts_with("screen:"))
        screens.push_back(call);
    return screens;
  }

  platform::analytics::FakeAnalytics analytics;
};

// A page that answers what a test sets and records what the container tells it.
class RecordingParallaxPage : public platform::ui::ViewController,
                              public VXParallaxPageViewControllerProtocol {
 public:
  void didAppear() override { calls.push_back("didAppear"); }
  void didScrollToXPosition(double x) override { positions.push_back(x); }
  void didDisappear() override { calls.push_back("didDisappear"); }
  std::optional<bool> shouldShowPageControl() const override { return showsPageControl; }
  std::optional<bool> shouldBeScrollable() const override { return scrollable; }
  void willReturnToPageDueToBlockedNextPage() override { calls.push_back("willReturn"); }
  std::optional<double> backgroundOffsetForXPosition(double x) override { return backgroundOffset; }

  std::optional<bool> showsPageControl;
  std::optional<bool> scrollable;
  std::optional<double> backgroundOffset;
  std::vector<std::string> calls;
  std::vector<double> positions;
};

// A delegate that refuses the pages a test names.
class RecordingParallaxDelegate : public VXParallaxScrollViewControllerDelegate {
 public:
  bool parallaxScrollViewControllerShouldGoToPage(size_t page) override {
    asked.push_back(page);
    return page != refused;
  }
  void parallaxScrollViewControllerDidGoToPage(size_t page) override { entered.push_back(page); }

  size_t refused = static_cast<size_t>(-1);
  std::vector<size_t> asked;
  std::vector<size_t> entered;
};

}  // namespace kv::test
