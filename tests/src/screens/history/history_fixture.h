#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_server.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/screens/history/vx_history_statistics.h"
#include "src/screens/history/vx_history_view_controller.h"
#include "src/screens/history/vx_statistics_helper.h"
#include "src/shell/vx_shell_screens.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "tests/src/session/sync_fixture.h"
#include "tests/support/app_appearance.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/reference_picture.h"
#include "tests/support/screen_reports.h"

namespace kv::test {

enum class HistoryLanguage { English, German };

// A logged-in user with stored sessions in a real store of a temp home, the sync on the server
// double, the app's style sheet and fonts, a fixed calendar (UTC, the language's locale) and the
// virtual clock.
class HistoryTest : public SessionSyncTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(useBundledFonts()); }
  void SetUp() override {
    SessionSyncTest::SetUp();
    platform::RunLoop::main().runUntilIdle();
    VXRuleEngine::resetDefaultEngine();
    removeRuleStoreFiles();
    kv::test::useAppAppearance();
    sync->setSharedInstance(sync);
    users->setSharedInstance(users);
    platform::TimeZone::setDefault(*platform::TimeZone::named("UTC"));
    setDefaultSettings(false);  // as the app writes them at launch
    adServer->fills = false;    // a user without ads unless a test fills the banner
    platform::ads::AdServer::setCurrent(adServer);
    VXSettings::settings()->set(settings::isMetric, true);
    VXSettings::settings()->set(settings::currentHistoryViewFilterType, 3);
    useLanguage(HistoryLanguage::English);
  }
  void TearDown() override {
    closeWindow();
    VXHistoryViewController::setCalendarProviderForTesting(nullptr);
    VXStatisticsHelper::sharedInstance()->setCalendarProvider(nullptr);
    sync->setSharedInstance(nullptr);
    users->setSharedInstance(nullptr);
    platform::ui::NavigationBar::appearanceProxies().reset();
    VXDynamicBlurScheduler::sharedInstance().reset();
    kv::test::dropAppAppearance();
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    platform::Locale::overrideCurrent(std::nullopt);
    platform::TimeZone::setDefault(std::nullopt);
    platform::ads::AdServer::setCurrent(nullptr);
    VXRuleEngine::resetDefaultEngine();
    removeRuleStoreFiles();
    SessionSyncTest::TearDown();
  }
  static void removeRuleStoreFiles() {
    auto path = VXRuleEventStore::create()->storePath();
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(path + suffix);
  }
  void useLanguage(HistoryLanguage language) {
    const bool german = language == HistoryLanguage::German;
    const std::string locale = german ? "de_DE" : "en_US";
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::array({platform::Value(german ? "de" : "en")}), "AppleLanguages");
    platform::Locale::overrideCurrent(locale);
    useCalendar(locale);
  }
  // Sections and periods in this locale's week rules, in UTC.
  static void useCalendar(const std::string& locale) {
    auto make = [locale] {
      return platform::Calendar(platform::Locale(locale), *platform::TimeZone::named("UTC"));
    };
    VXHistoryViewController::setCalendarProviderForTesting(make);
    VXStatisticsHelper::sharedInstance()->setCalendarProvider(make);
  }
  static const char* suffix(HistoryLanguage language) {
    return language == HistoryLanguage::German ? "_de" : "_en";
  }

  // A stored session of the user; values as given.
  std::shared_ptr<VXDatabaseSession> session(std::int64_t start,
                                             std::int32_t duration = 1800000,
                                             float distance = 5000,
                                             std::int64_t sportType = 1) {
    auto s = VXDatabaseSession::createObject();
    s->setStartUnixTimestamp(start);
    s->setEndUnixTimestamp(start + duration);
    s->setDuration(duration);
    s->setDistance(distance);
    s->setCalories(300);
    s->setSportType(sportType);
    user->sessionInfo()->addSession(*s);
    EXPECT_TRUE(s->save());
    return s;
  }

  // The history screen in a navigation controller in a phone-sized window.
  std::shared_ptr<VXHistoryViewController> showHistory() {
    history = std::make_shared<VXHistoryViewController>();
    navigation = std::make_shared<platform::ui::NavigationController>(history);
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    settle();
    waitForSums();
    return history;
  }
  void showController(const std::shared_ptr<platform::ui::ViewController>& root) {
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    settle();
  }
  void closeWindow() {
    if (window) {
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    window.reset();
    navigation.reset();
    history.reset();
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    platform::RunLoop::main().runUntilIdle();
  }
  // The stores closed without what is still pending and opened again, as at the app's next start.
  static void reopenStores() {
    dropStack();
    ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  }
  // Runs posted work and the deadlines of the next virtual minutes.
  void settle(double limitSeconds = 120) {
    auto& loop = platform::RunLoop::main();
    const double limit = clock->monotonic() + limitSeconds;
    if (window)
      window->layoutIfNeeded();
    loop.runUntilIdle();
    for (;;) {
      double next = loop.nextDeadline();
      if (!std::isfinite(next) || next > limit)
        break;
      clock.advance(std::max(0.0, next - clock->monotonic()));
      loop.runUntilIdle();
    }
    if (window)
      window->layoutIfNeeded();
  }
  // The sums are fetched on a worker, which needs the main thread to serve the store.
  void waitForSums() {
    if (!history)
      return;
    auto view = history->sectionStatisticsView();
    settle();  // fades run on the virtual clock
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !view->isComputing(); }, 30));
    settle();
  }
  platform::graphics::Bitmap picture() {
    window->layoutIfNeeded();
    return platform::ui::snapshotLayer(*window->layer(), 2)->bitmap();
  }
  ::testing::AssertionResult matches(const std::string& name) {
    return matchesReference(picture(), "history", name + ".png", 6);
  }
  // Milliseconds of a UTC date and time.
  static std::int64_t utc(int year, int month, int day, int hour = 12, int minute = 0) {
    platform::Calendar calendar(platform::Locale("en_US"), *platform::TimeZone::named("UTC"));
    platform::DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = 0;
    return static_cast<std::int64_t>(calendar.dateFromComponents(c)->timeIntervalSince1970()) *
           1000;
  }

  std::shared_ptr<platform::ads::ScriptedAdServer> adServer =
      std::make_shared<platform::ads::ScriptedAdServer>();
  std::shared_ptr<VXHistoryViewController> history;
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::shared_ptr<platform::ui::Window> window;
  // The screens' first appearances reach the rule engine, as in the app.
  ScreenReportsToRuleEngine screenReports;
};

}  // namespace kv::test
