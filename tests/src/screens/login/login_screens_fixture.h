/*
 * Shows the start screen alone, without a coordinator or server, and records the screen names it
 * reports. A test picks language and screen size, sets the strategy's answers, shows the screen
 * and taps its views. Size and device have to be chosen before showing, because the window takes
 * its bounds when it is made. The tear-down clears the tracker, the defaults and the device
 * settings that tests share through process-wide objects.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/analytics/analytics_fake.h"
#include "platform/foundation/device.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/screen.h"
#include "src/analytics/google/vx_google_analytics_tracker.h"
#include "src/analytics/vx_usage_analytics_tracker.h"
#include "src/screens/login/vx_main_login_view_controller.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/idle_probe.h"

namespace kv::test {

// A strategy that answers what a test sets.
class ScriptedStartStrategy : public VXLoginStrategy {
 public:
  void loginDidFinishWithUser(const UserPtr&) override {}
  platform::Value loginNumberOfTimesAppStarted() override { return platform::Value(1); }
  std::optional<std::vector<std::shared_ptr<platform::ui::View>>> loginTryoutContentViews()
      override {
    // No answer and an empty answer differ: -1 gives nullopt, while 0 gives a list with no pages.
    if (pageCount < 0)
      return std::nullopt;
    std::vector<std::shared_ptr<platform::ui::View>> pages;
    for (int i = 0; i < pageCount; ++i) {
      // Each call builds new views, so pages from an earlier call are not shared with a later one.
      auto page = std::make_shared<platform::ui::View>();
      page->setBackgroundColor(platform::graphics::Color::white(0, 0));
      pages.push_back(page);
    }
    return pages;
  }
  std::optional<bool> loginShouldShowTryoutButton() override { return showTryoutButton; }

  int pageCount = 3;  // below 0: no try-out content
  // Empty until a test sets it, which passes on "no answer" rather than false.
  std::optional<bool> showTryoutButton;
};

// The app's sheet, fonts and bundle on the virtual clock with recorded screen views; the screen,
// device, language and defaults go back as they were.
class LoginScreensTest : public UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    // Taken before a test can call useScreen, which overwrites the shared device info.
    savedDevice = platform::Device::currentDevice()->info();
    // The fake is in place before the tracker starts, so that its calls can be recorded from the
    // beginning.
    analytics.install();
    VXGoogleAnalyticsTracker::startWithTrackingId("UA-TEST-1", "Kestravon");
    // As the app hands it over at start-up.
    VXAnalyticsTracking::setTracker(std::make_shared<VXUsageAnalyticsTracker>());
    VXMainLoginViewController::resetFirstAppearanceForTesting();
    useLanguage("en");
    // The flag lives in the user defaults and would otherwise outlast the test that set it.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        kUserDefaultsDidSeeAdvantagesAlready);
  }
  void TearDown() override {
    UikitTest::TearDown();
    VXAnalyticsTracking::setTracker(nullptr);
    platform::analytics::Services::reset();
    platform::Device::currentDevice()->setInfo(savedDevice);
    // The size returns to a fixed 375 x 667, whereas the device info returns to the saved copy.
    platform::ui::Screen::mainScreen().setSize({375, 667});
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey("AppleLanguages");
    defaults->removeObjectForKey(kUserDefaultsDidSeeAdvantagesAlready);
  }
  void useLanguage(const std::string& language) {
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::array({platform::Value(language)}), "AppleLanguages");
  }
  // Sets the screen and the device info together so that the two agree; useScreen(768, 1024, true)
  // gives a pad of that size. A window already shown is not resized here.
  void useScreen(double width, double height, bool pad = false) {
    platform::ui::Screen::mainScreen().setSize({width, height});
    auto info = platform::Device::currentDevice()->info();
    info.idiom = pad ? platform::UserInterfaceIdiom::Pad : platform::UserInterfaceIdiom::Phone;
    info.screenWidth = width;
    info.screenHeight = height;
    platform::Device::currentDevice()->setInfo(info);
  }
  // A shown window of the main screen's size holding the controller.
  void showOnScreen(const std::shared_ptr<platform::ui::ViewController>& root) {
    // Replaces the fixture's window, which tapView later sends its touches to.
    window = std::make_shared<platform::ui::Window>(platform::ui::Screen::mainScreen().bounds());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
  }
  // A start screen with the strategy, shown and settled.
  std::shared_ptr<VXMainLoginViewController> showStartScreen(
      const std::shared_ptr<VXLoginStrategy>& s) {
    auto screen = std::make_shared<VXMainLoginViewController>();
    // Set before the screen is shown, so that its first layout can already ask the strategy.
    screen->setStrategy(s);
    showOnScreen(screen);
    settle();
    return screen;
  }
  // Taps the middle of the view.
  void tapView(const platform::ui::View& v) {
    // Converting to nullptr gives window coordinates, which the synthesizer needs. A view at (20,
    // 100) sized 200 x 40 is tapped at (120, 120).
    auto frame = v.convertRectToView(v.bounds(), nullptr);
    platform::ui::TouchSynthesizer(*window).tap(
        {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    settle();
  }

  // The screen names the web analytics received, in order.
  std::vector<std::string> screenViews() const {
    std::vector<std::string> names;
    // Sends without a string screen name are skipped, and so are calls of other clients. Repeated
    // names stay in the list, so a test can count visits.
    for (const auto& call : analytics.calls())
      if (call.client == "web" && call.call == "send" &&
          call.fields[platform::analytics::kGAIScreenName].isString())
        names.push_back(call.fields[platform::analytics::kGAIScreenName].asString());
    return names;
  }

  platform::DeviceInfo savedDevice;
  platform::analytics::FakeAnalytics analytics;
  // Not attached by the set-up: a test passes it to showStartScreen, usually after setting its
  // answers.
  std::shared_ptr<ScriptedStartStrategy> strategy = std::make_shared<ScriptedStartStrategy>();
};

}  // namespace kv::test
