#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/foundation/locale.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/framework/localization/vx_localization.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/workouts/vx_workout_helper.h"
#include "tests/src/workouts/workout_fixture.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/fake_session_start_handler.h"
#include "tests/support/reference_picture.h"

namespace kv::test {

inline constexpr const char* kWorkoutPictures = "screens/workout";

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
    VXWorkoutModule::setupDefaultSettingsValue();
    VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
    VXSessionStartHandlerInterface::setSharedInstance(startHandler);
  }
  void TearDown() override {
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
    VXStyleSheet::setGlobalStyleSheet(nullptr);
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
  // The app's texts and numbers in German from here on.
  void useGerman() {
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::array({platform::Value("de")}), "AppleLanguages");
    platform::Locale::overrideCurrent("de_DE");
    VXWorkoutHelper::sharedInstance()->clearFormatterCache();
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
};

}  // namespace kv::test
