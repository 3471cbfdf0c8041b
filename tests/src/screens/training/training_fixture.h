#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/foundation/application.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/localization/vx_localization.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/workouts/vx_workout_helper.h"
#include "tests/src/workouts/workout_fixture.h"
#include "tests/support/app_appearance.h"
#include "tests/support/bar_taps.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/fake_session_start_handler.h"
#include "tests/support/reference_picture.h"

namespace kv::test {

inline constexpr const char* kWorkoutPictures = "screens/workout";

// The intensities of the workout's items, in order.
inline std::vector<std::int64_t> itemIntensities(const VXDatabaseWorkout& workout) {
  std::vector<std::int64_t> out;
  for (const auto& item : workout.workoutItems())
    out.push_back(item->intensity());
  return out;
}
// How many workout items the store holds.
inline size_t storedWorkoutItemCount() {
  auto all = VXDatabaseWorkoutItem::findAll();
  return all ? all->size() : 0;
}

// The root controller as the workout screens see it: the sections asked for and drawer opens.
class RecordingNavigation : public VXTrainingNavigation {
 public:
  void openAppSection(int section, bool, const platform::Value& object) override {
    sections.push_back({section, object.isNumber() ? object.integerValue() : -1});
  }
  void openDrawer() override { ++drawerOpens; }
  std::vector<std::pair<int, std::int64_t>> sections;
  int drawerOpens = 0;
};

// The workout engine over a fresh store with a logged-in user, the app's style sheet, the
// bundled fonts, the default zone speeds and a fake start handler; a window of the phone's size
// for the screen under test.
class TrainingScreenTest : public WorkoutTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(useBundledFonts()); }
  void SetUp() override {
    WorkoutTest::SetUp();
    // The rule engine opens its store in the home it first meets: this test's home.
    VXRuleEngine::resetDefaultEngine();
    VXWorkoutModule::setupDefaultSettingsValue();
    kv::test::useAppAppearance();
    VXSessionStartHandlerInterface::setSharedInstance(startHandler);
  }
  void TearDown() override {
    tokens.clear();
    if (window) {
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    window.reset();
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    settle(5);
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    platform::Locale::overrideCurrent(std::nullopt);
    // The workout texts' formatters are kept for the process; they follow the language anew.
    VXWorkoutHelper::sharedInstance()->clearFormatterCache();
    VXSessionStartHandlerInterface::setSharedInstance(nullptr);
    kv::test::dropAppAppearance();
    // Its store is closed while the home and any test disk it was opened through still exist.
    VXRuleEngine::resetDefaultEngine();
    WorkoutTest::TearDown();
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
  void show(const std::shared_ptr<platform::ui::ViewController>& root) {
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
  }
  // The session setup stand-in at the root of a navigation stack, its back item titled in the
  // user's language, with the screen pushed.
  void showPushed(const std::shared_ptr<platform::ui::ViewController>& screen) {
    setup = std::make_shared<platform::ui::ViewController>();
    VXTrainingSetLocalizedBackItem(*setup);
    navigation = std::make_shared<platform::ui::NavigationController>(setup);
    show(navigation);
    navigation->pushViewController(screen, false);
    settle();
  }
  // A list of the app section (context 0) as the root of its own navigation stack; in the other
  // contexts pushed on the session setup.
  void showInContext(const std::shared_ptr<platform::ui::ViewController>& list, long context) {
    if (context == 0) {
      navigation = std::make_shared<platform::ui::NavigationController>(list);
      show(navigation);
      settle();
    } else {
      showPushed(list);
    }
  }
  // A tap in the middle of the row, scrolled into view first.
  void tapRow(platform::ui::TableView& table, platform::ui::IndexPath p) {
    table.scrollToRowAtIndexPath(p, platform::ui::TableViewScrollPosition::None, false);
    window->layoutIfNeeded();
    auto rect = table.convertRectToView(table.rectForRowAtIndexPath(p), nullptr);
    platform::ui::TouchSynthesizer(*window).tap(
        {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2});
    settle();
  }
  // Keeps each post of the notifications in `posted`, as "name" or "name(object)" for a text
  // or number object.
  void recordNotifications(std::initializer_list<const char*> names) {
    for (const char* name : names)
      tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, name](const platform::Notification& n) {
            const auto& o = notifications::userObject(n);
            posted.push_back(std::string(name) + (o.isString() ? "(" + o.stringValue() + ")"
                                                  : o.isNumber()
                                                      ? "(" + std::to_string(o.integerValue()) + ")"
                                                      : ""));
          }));
  }
  // The recorded posts whose text begins with the prefix, taken out of `posted`.
  std::vector<std::string> take(const std::string& prefix) {
    std::vector<std::string> out, rest;
    for (auto& p : posted)
      (p.rfind(prefix, 0) == 0 ? out : rest).push_back(p);
    posted = rest;
    return out;
  }
  // The app's texts and numbers in German from here on.
  void useGerman() {
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::array({platform::Value("de")}), "AppleLanguages");
    platform::Locale::overrideCurrent("de_DE");
    VXWorkoutHelper::sharedInstance()->clearFormatterCache();
  }
  // A tap on a bar button item of the top navigation bar, where the bar draws it.
  void tapBarItem(const std::shared_ptr<platform::ui::BarButtonItem>& item) {
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(tapBarButtonItem(*window, *navigation->navigationBar(), item));
    settle();
  }
  // A tap on the navigation bar's back button.
  void tapBack() {
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(tapBackButton(*window, *navigation->navigationBar()));
    settle();
  }
  // The app quits and starts again: what was not saved is gone, the stores are read anew.
  void restartApp() {
    // What the app's end tells the screens (the application object ends only once a process).
    platform::NotificationCenter::defaultCenter().post(
        platform::kUIApplicationWillTerminateNotification);
    platform::RunLoop::main().runUntilIdle();
    shutdownFramework();
    workouts.reset();
    audio.reset();
    dropStack();
    if (window) {
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    window.reset();
    navigation.reset();
    setup.reset();
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    settle(5);
    ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
    auto users = VXDatabaseUser::findAll();
    ASSERT_TRUE(users && !users->empty());
    user = users->front();
    startFramework();
  }
  platform::graphics::Bitmap picture() {
    window->layoutIfNeeded();
    return platform::ui::snapshotLayer(*window->layer(), 2)->bitmap();
  }
  // A saved interval workout of (item type, value, intensity) items.
  static std::shared_ptr<VXDatabaseWorkout> intervalOf(
      std::initializer_list<std::tuple<std::int64_t, double, std::int64_t>> items) {
    return interval(items);
  }

  std::shared_ptr<FakeSessionStartHandler> startHandler =
      std::make_shared<FakeSessionStartHandler>();
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<platform::ui::ViewController> setup;
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::vector<platform::ObserverToken> tokens;
  std::vector<std::string> posted;
};

}  // namespace kv::test
