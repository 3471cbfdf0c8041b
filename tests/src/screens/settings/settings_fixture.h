#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/analytics/analytics_fake.h"
#include "platform/foundation/application.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "platform/healthkit/health_store.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/analytics/google/vx_google_analytics_tracker.h"
#include "src/analytics/vx_usage_analytics_tracker.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/settings/vx_settings_heart_rate_view_controller.h"
#include "src/screens/settings/vx_settings_main_view_controller.h"
#include "src/screens/settings/vx_settings_notifications.h"
#include "src/screens/settings/vx_settings_storyboards.h"
#include "src/screens/settings/vx_settings_tarvo_view_controller.h"
#include "src/sharing/social/vxs_logins.h"
#include "src/shell/vx_master_view_controller.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/src/sharing/fake_facebook_kit.h"
#include "tests/src/user/user_module_fixture.h"
#include "tests/support/app_appearance.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/idle_probe.h"
#include "tests/support/reference_picture.h"

namespace kv::test {

inline constexpr const char* kSettingsPictures = "screens/settings";

// The settings screens over a started user module, the loopback server double and real stores,
// with the app's sheet and fonts, on the virtual clock. Links open through recording handlers;
// posted notifications and opened links land in one log, in order.
class SettingsScreenTest : public UserModuleTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(useBundledFonts()); }
  void SetUp() override {
    UserModuleTest::SetUp();
    // The defaults the app writes at launch.
    setDefaultSettings(false);
    // A metric user unless a test says otherwise.
    VXSettings::settings()->set(settings::isMetric, true);
    VXSettings::settings()->set(settings::weightUnit, std::uint64_t{0});
    VXSettings::settings()->set(settings::isCelsius, true);
    // The style sheet and the bars' look, as the app sets them at launch.
    kv::test::useAppAppearance();
    VXRegisterSettingsScreens();
    VXRegisterSettingsScreens2();
    VXSettingsMainViewController::setEnvironment(
        {[this] { return appStore; }, [this] { return autoPauseSupported; }, [] { return 568.0; }});
    // The tracker page learns of Bluetooth LE from here, so no test pins the process-wide
    // Bluetooth helper to a radio that goes away with it.
    VXSettingsTarvoEnvironment tarvo;
    tarvo.isBTLESupported = [] { return true; };
    tarvo.deviceSizeClass = [] { return 2; };
    VXSettingsTarvoViewController::setEnvironment(tarvo);
    platform::HealthStore::setHealthDataAvailable(false);
    VXSFacebookKit::setShared(kit);
    analytics.install();
    VXGoogleAnalyticsTracker::startWithTrackingId("UA-TEST-1", "Kestravon");
    // As the app hands it over at start-up.
    VXAnalyticsTracking::setTracker(std::make_shared<VXUsageAnalyticsTracker>());
    auto app = platform::Application::sharedApplication();
    for (const char* scheme : {"https", "http", "fb"}) {
      if (std::string(scheme) == "fb" && !facebookApp)
        continue;
      app->registerURLHandler(scheme, [this](const std::string& url) {
        std::lock_guard lock(logMutex);
        log.push_back("open " + url);
        return true;
      });
    }
    for (const char* name : {kNotifyExternalLinkWillOpen, kNotifySettingsSocialAccountConnected,
                             kNotifySettingsRatedApp, kNotifySettingsLikedKestravonOnSocial}) {
      settingsObservers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this](const platform::Notification& n) {
            std::string line = n.name;
            if (n.userInfo["screenName"].isString())
              line += " " + n.userInfo["screenName"].stringValue() + " " +
                      n.userInfo["url"].stringValue();
            if (!platform::isMainThread())
              line += " (off main)";
            std::lock_guard lock(logMutex);
            log.push_back(line);
          }));
    }
  }
  void TearDown() override {
    settingsObservers.clear();
    // A fade still running is timed on this test's clock; the next test's clock starts
    // earlier again, so it would outlast that test's idle checks.
    EXPECT_EQ(kv::test::endAnimations(clock), "") << "animations that outlive the screen";
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(dialog->cancelButtonIndex(), false);
    if (window) {
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    navigation.reset();
    window.reset();
    // Screens that reach the root controller make one on first use; it must not outlive the
    // test, or it answers later tests' notifications.
    VXMasterViewController::setSharedInstance(nullptr);
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    settle();
    auto app = platform::Application::sharedApplication();
    for (const char* scheme : {"https", "http", "fb"})
      app->unregisterURLHandler(scheme);
    VXAnalyticsTracking::setTracker(nullptr);
    platform::analytics::Services::reset();
    VXSFacebookKit::setShared(nullptr);
    VXSettingsMainViewController::setEnvironment({});
    VXSettingsTarvoViewController::setEnvironment({});
    platform::HealthStore::setHealthDataAvailable(true);
    platform::HealthStore::setHasSystemHealthApp(false);
    platform::ui::NavigationBar::appearanceProxies().reset();
    platform::ui::Toolbar::appearanceProxies().reset();
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey("AppleLanguages");
    platform::Locale::overrideCurrent(std::nullopt);
    kv::test::dropAppAppearance();
    UserModuleTest::TearDown();
  }

  // Runs posted work and every deadline of the next seconds (animations end).
  void settle(double limitSeconds = 5) {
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
  // Texts and numbers in German from here on.
  void useGerman() {
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::array({platform::Value("de")}), "AppleLanguages");
    platform::Locale::overrideCurrent("de_DE");
  }
  // The scene of a settings storyboard as the top of a navigation stack in a phone window:
  // a screen below the settings list is pushed over it, as the app shows it (with its
  // back button).
  template <typename Screen>
  std::shared_ptr<Screen> showScene(const char* storyboard, const char* scene) {
    auto board = platform::ui::Storyboard::storyboardWithName(storyboard);
    EXPECT_TRUE(board);
    auto screen = std::dynamic_pointer_cast<Screen>(
        board ? board->instantiateViewControllerWithIdentifier(scene) : nullptr);
    EXPECT_TRUE(screen);
    if (!screen)
      return nullptr;
    const bool root = std::string(scene) == VXSettingsMainViewController::kSceneName;
    std::shared_ptr<platform::ui::ViewController> list;
    if (!root)
      if (auto main = platform::ui::Storyboard::storyboardWithName(kVXSettingsStoryboardName))
        list =
            main->instantiateViewControllerWithIdentifier(VXSettingsMainViewController::kSceneName);
    navigation = std::make_shared<platform::ui::NavigationController>(list ? list : screen);
    if (list)
      navigation->pushViewController(screen, false);
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    window->layoutIfNeeded();
    settle();
    return screen;
  }
  std::shared_ptr<VXSettingsMainViewController> showRootList() {
    return showScene<VXSettingsMainViewController>(kVXSettingsStoryboardName,
                                                   VXSettingsMainViewController::kSceneName);
  }
  platform::graphics::Bitmap picture() {
    window->layoutIfNeeded();
    return platform::ui::snapshotLayer(*window->layer(), 2)->bitmap();
  }
  // Taps the middle of a row of the table.
  void tapRow(platform::ui::TableView& table, int section, int row) {
    const auto index = platform::ui::IndexPath::forRow(row, section);
    table.scrollToRowAtIndexPath(index, platform::ui::TableViewScrollPosition::None, false);
    window->layoutIfNeeded();
    auto rect = table.convertRectToView(table.rectForRowAtIndexPath(index), nullptr);
    platform::ui::TouchSynthesizer(*window).tap(
        {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2});
    settle();
  }
  // Taps the middle of a view on screen.
  void tapView(const platform::ui::View& v) {
    auto frame = v.convertRectToView(v.bounds(), nullptr);
    platform::ui::TouchSynthesizer(*window).tap(
        {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    settle();
  }
  template <typename Cell = VXLabelCell>
  std::shared_ptr<Cell> cellAt(platform::ui::TableView& table, int section, int row) {
    const auto index = platform::ui::IndexPath::forRow(row, section);
    table.scrollToRowAtIndexPath(index, platform::ui::TableViewScrollPosition::None, false);
    window->layoutIfNeeded();
    return std::dynamic_pointer_cast<Cell>(table.cellForRowAtIndexPath(index));
  }
  std::vector<std::string> takeLog() {
    std::lock_guard lock(logMutex);
    return std::exchange(log, {});
  }
  // Title and message of the alerts on screen.
  static std::vector<std::string> alerts() {
    std::vector<std::string> texts;
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      if (auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialog))
        texts.push_back(alert->title() + " | " + alert->message());
    return texts;
  }
  static void dismissAlerts() {
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(dialog->cancelButtonIndex(), false);
  }
  // Web analytics events as "category/action/label".
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& call : analytics.calls())
      if (call.client == "web" && call.call == "send" && call.fields["&t"].stringValue() == "event")
        out.push_back(call.fields["&ec"].stringValue() + "/" + call.fields["&ea"].stringValue() +
                      "/" + call.fields["&el"].stringValue());
    return out;
  }
  std::vector<std::string> screenViews() const {
    std::vector<std::string> names;
    for (const auto& call : analytics.calls())
      if (call.client == "web" && call.call == "send" &&
          call.fields["&t"].stringValue() == "screenview")
        names.push_back(call.fields[platform::analytics::kGAIScreenName].stringValue());
    return names;
  }

  bool appStore = false;
  bool autoPauseSupported = true;
  bool facebookApp = false;  // set before SetUp: an "fb" handler is installed
  std::shared_ptr<FakeFacebookKit> kit = std::make_shared<FakeFacebookKit>();
  platform::analytics::FakeAnalytics analytics;
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::shared_ptr<platform::ui::Window> window;
  std::vector<platform::ObserverToken> settingsObservers;
  std::mutex logMutex;
  std::vector<std::string> log;
};

}  // namespace kv::test
