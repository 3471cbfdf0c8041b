#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/voice/vx_audio_session_module.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/workouts/vx_workout_module.h"
#include "tests/src/session/session_fixture.h"

namespace kv::test {

// The workout notifications and every spoken or queue-lock call, as short lines in order:
// "progress", "index(2)", "done(1)", "say(text)", "cue(text)" (priority 1), "lock", "unlock".
class WorkoutRecorder {
 public:
  WorkoutRecorder() {
    auto& center = platform::NotificationCenter::defaultCenter();
    auto add = [&](const char* name, std::function<std::string(const platform::Notification&)> f) {
      tokens_.push_back(center.addObserver(
          name, nullptr, [this, f](const platform::Notification& n) { lines.push_back(f(n)); }));
    };
    add(kNotifyVXWorkoutModuleWorkoutProgressChanged, [](auto&) { return "progress"; });
    add(kNotifyVXWorkoutModuleWorkoutItemIndexChanged, [](auto& n) {
      return "index(" + std::to_string(notifications::userObject(n).integerValue()) + ")";
    });
    add(kNotifyVXWorkoutModuleWorkoutDone, [](auto& n) {
      return "done(" + std::to_string(notifications::userObject(n).boolValue()) + ")";
    });
    add(kNotifyVoiceFeedbackTextWithObject,
        [](auto& n) { return "say(" + notifications::userObject(n).stringValue() + ")"; });
    add(kNotifyVoiceFeedbackTextWithObjectAndPriority, [](auto& n) {
      const auto& info = n.userInfo;
      return (info["priority"].integerValue() == 1 ? "cue(" : "say0(") +
             info["vfbText"].stringValue() + ")";
    });
    add(kNotifyLockVoiceFeedbackQueueForHighPriorityTexts, [](auto&) { return "lock"; });
    add(kNotifyUnlockVoiceFeedbackQueueForHighPriorityTexts, [](auto&) { return "unlock"; });
  }
  std::vector<std::string> take() { return std::exchange(lines, {}); }
  // Only the lines that begin with the prefix.
  std::vector<std::string> take(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& line : take())
      if (line.rfind(prefix, 0) == 0)
        out.push_back(line);
    return out;
  }
  std::vector<std::string> lines;

 private:
  std::vector<platform::ObserverToken> tokens_;
};

// A framework with the session module and the workout module over a fresh store; ticks are
// scripted (duration and distance set, then the session's tick posted) or come from the
// session's own one-second clock.
class WorkoutTest : public SessionModuleTest {
 public:
  void SetUp() override {
    VXSettings::clearAll();
    VXSettings::settings()->set(settings::vfbEnabled, true);
    VXSettings::settings()->set(settings::isMetric, true);
    SessionModuleTest::SetUp();
  }
  void TearDown() override {
    SessionModuleTest::TearDown();
    workouts.reset();
    VXSettings::clearAll();
  }
  void extraModules(const std::shared_ptr<VXFramework>& fw) override {
    workouts = std::make_shared<VXWorkoutModule>();
    workouts->setFramework(fw);
    audio = std::make_shared<VXAudioSessionModule>();
    // Ready-made modules are not injected.
    workouts->audioSessionModule = audio;
  }
  VXFramework::ModuleList modules() override { return {users, module, audio, workouts}; }
  void restart() {
    shutdownFramework();
    workouts.reset();
    audio.reset();
    startFramework();
  }

  // Starts a session with the workout selected.
  void startWith(const std::shared_ptr<VXDatabaseWorkout>& workout) {
    auto p = parameters();
    p->setValue(kStartKeySelectedWorkout, workout);
    module->startSessionWithParameters(p);
    platform::RunLoop::main().runUntilIdle();
    started = recorder.take();
  }
  std::shared_ptr<VXDatabaseSession> session() { return module->currentSession(); }
  // One scripted tick at these session values.
  void tick(std::int32_t durationMs, float metres = 0, std::int32_t kcal = 0) {
    session()->setDuration(durationMs);
    session()->setDistance(metres);
    session()->setCalories(kcal);
    notifications::postNotificationName(kNotifySessionDurationUpdate, platform::Value(durationMs));
    platform::RunLoop::main().runUntilIdle();
  }
  // One second of the session's own clock.
  void second() {
    clock.advance(1.0);
    platform::RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<VXWorkoutProgress> progress() { return workouts->currentProgress(); }

  static std::shared_ptr<VXDatabaseWorkout> interval(
      std::initializer_list<std::tuple<std::int64_t, double, std::int64_t>> items) {
    auto workout = VXDatabaseWorkout::createIntervalWorkout();
    for (const auto& [type, value, intensity] : items)
      workout->addWorkoutItem(
          VXDatabaseWorkoutItem::createWorkoutItemForType(type, value, intensity));
    EXPECT_TRUE(workout->save());
    return workout;
  }

  std::shared_ptr<VXWorkoutModule> workouts;
  std::shared_ptr<VXAudioSessionModule> audio;
  WorkoutRecorder recorder;
  // What the start posted.
  std::vector<std::string> started;
};

}  // namespace kv::test
