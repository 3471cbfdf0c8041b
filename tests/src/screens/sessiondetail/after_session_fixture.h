#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/screens/sessiondetail/vx_after_session_view_controller.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "tests/src/session/sync_fixture.h"
#include "tests/support/app_appearance.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/idle_probe.h"
#include "tests/support/reference_picture.h"
#include "tests/support/screen_reports.h"

namespace kv::test {

// How the screen's delegate saw it close.
class RecordingAfterSessionDelegate : public VXAfterSessionViewControllerDelegate {
 public:
  int closes = 0;
  std::vector<std::function<void()>> completions;
  void afterSessionScreenClosedWithSession(VXAfterSessionViewController&,
                                           const std::shared_ptr<VXDatabaseSession>&,
                                           std::function<void()> completion) override {
    ++closes;
    completions.push_back(std::move(completion));
  }
};

// A stored session of the logged-in user in a real store of a temp home, the sync on the
// server double, and the after-session screen for it in a phone-sized window.
class AfterSessionTest : public SessionSyncTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(useBundledFonts()); }
  void SetUp() override {
    SessionSyncTest::SetUp();
    platform::RunLoop::main().runUntilIdle();
    VXRuleEngine::resetDefaultEngine();
    removeRuleStoreFiles();
    kv::test::useAppAppearance();
    VXRegisterSessionDetailNibs();
    sync->setSharedInstance(sync);
    VXSettings::settings()->set(settings::isMetric, true);
    VXSettings::settings()->set(settings::isCelsius, true);
    VXSettings::settings()->set(settings::showShareViewAutomatically, false);
    useGerman(false);
  }
  void TearDown() override {
    if (window) {
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    window.reset();
    screen.reset();
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    platform::RunLoop::main().runUntilIdle();
    // What left with the window (a hint's fade out) ends on this test's clock.
    EXPECT_EQ(endAnimations(clock), "") << "animations that outlive the screen";
    sync->setSharedInstance(nullptr);
    platform::ui::NavigationBar::appearanceProxies().reset();
    kv::test::dropAppAppearance();
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    platform::Locale::overrideCurrent(std::nullopt);
    VXRuleEngine::resetDefaultEngine();
    removeRuleStoreFiles();
    SessionSyncTest::TearDown();
  }
  // The rule engine's memory of earlier screens starts empty.
  static void removeRuleStoreFiles() {
    auto path = VXRuleEventStore::create()->storePath();
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(path + suffix);
  }
  // The screen is gone and another one appears, as after the next session.
  void closeScreen() {
    window->setRootViewController(nullptr);
    window->setHidden(true);
    window.reset();
    screen.reset();
    platform::RunLoop::main().runUntilIdle();
  }
  // The stores closed without what is still pending and opened again, as at the app's next
  // start.
  static void reopenStores() {
    dropStack();
    ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  }
  void useGerman(bool german) {
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::array({platform::Value(german ? "de" : "en")}), "AppleLanguages");
    platform::Locale::overrideCurrent(german ? "de_DE" : "en_US");
  }

  // A finished run of 5,230 m in 30:45.6 with a heart-rate average and maximum.
  std::shared_ptr<VXDatabaseSession> finishedRun(double avg = 142.5, int max = 171) {
    auto session = storedSession(1400000000999);
    session->setDistance(5230);
    session->setDuration(1845600);
    session->heartRateInfo()->setAvgHeartRate(static_cast<float>(avg));
    session->heartRateInfo()->setMaxHeartRate(max);
    EXPECT_TRUE(session->save());
    return session;
  }

  void showScreen(const std::shared_ptr<VXDatabaseSession>& session) {
    screen = std::make_shared<VXAfterSessionViewController>();
    screen->setSession(session);
    screen->delegate = closer;
    auto nav = std::make_shared<platform::ui::NavigationController>(screen);
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    settle();
    // The photo row reads the session's photos on a worker, which needs the main
    // thread: let it finish before anything waits on the store.
    auto photos = std::dynamic_pointer_cast<VXAfterSessionGeoImageCell>(
        screen->collectionView()->cellForItemAtIndexPath(platform::ui::IndexPath::forItem(0, 0)));
    ASSERT_NE(photos, nullptr);
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return !photos->sessionGeoImagesLoopIsRunning(); }, 30));
    settle();
  }

  void settle(double limitSeconds = 300) {
    auto& loop = platform::RunLoop::main();
    const double limit = clock->monotonic() + limitSeconds;
    window->layoutIfNeeded();
    loop.runUntilIdle();
    for (;;) {
      double next = loop.nextDeadline();
      if (!std::isfinite(next) || next > limit)
        break;
      clock.advance(std::max(0.0, next - clock->monotonic()));
      loop.runUntilIdle();
    }
    window->layoutIfNeeded();
  }

  // A tap on the item, as a finger would, at its centre on screen.
  void tapItem(int item, int section) {
    auto& view = *screen->collectionView();
    auto attributes =
        view.layoutAttributesForItemAtIndexPath(platform::ui::IndexPath::forItem(item, section));
    ASSERT_TRUE(attributes);
    view.scrollRectToVisible(attributes->frame, false);
    window->layoutIfNeeded();
    const auto centre =
        view.convertPointToView({attributes->frame.midX(), attributes->frame.midY()}, nullptr);
    platform::ui::TouchSynthesizer(*window).tap(centre);
    settle();
  }

  // The note's text view, its cell scrolled into sight.
  std::shared_ptr<platform::ui::TextView> noteTextView() {
    const auto path = platform::ui::IndexPath::forItem(0, 2);
    screen->collectionView()->scrollToItemAtIndexPath(path, 0, false);
    settle();
    auto cell = std::dynamic_pointer_cast<VXAdditionalInfoNoteCell>(
        screen->collectionView()->cellForItemAtIndexPath(path));
    return cell ? cell->textView.lock() : nullptr;
  }

  platform::graphics::Bitmap picture() {
    window->layoutIfNeeded();
    return platform::ui::snapshotLayer(*window->layer(), 2)->bitmap();
  }

  std::shared_ptr<RecordingAfterSessionDelegate> closer =
      std::make_shared<RecordingAfterSessionDelegate>();
  std::shared_ptr<VXAfterSessionViewController> screen;
  std::shared_ptr<platform::ui::Window> window;
  // The screens' first appearances reach the rule engine, as in the app.
  ScreenReportsToRuleEngine screenReports;
};

}  // namespace kv::test
