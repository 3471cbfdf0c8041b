/*
 * Drives a scripted workout second by second on a virtual clock and checks which sentences the
 * coach says, in what order and at which session second. The first fixture wires the coach to a
 * heart-rate module, listens for the spoken-text notification and keeps the text in lines and,
 * paired with its time, in at. Tests choose settings, call start(), feed in distance, points,
 * pauses or readings, and compare those two records. A second fixture also builds the voice module
 * and checks the sounds that come out instead of the text. The phrase helper is tested without a
 * session.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_database_trace_points.h"
#include "src/metrics/heartrate/vx_heart_rate_module.h"
#include "src/session/vx_battery_module.h"
#include "src/session/vx_session_pause.h"
#include "src/session/vx_session_settings.h"
#include "src/voice/vx_outdoor_voice_feedback_controller.h"
#include "src/voice/vx_voice_feedback_controller_helper.h"
#include "tests/src/session/session_fixture.h"
#include "tests/src/voice/vocabulary_check.h"
#include "tests/src/voice/voice_fixture.h"

namespace kv::test {
namespace {

using Lines = std::vector<std::string>;

// A scripted session on the virtual clock, with the coach and the heart-rate module as the
// framework makes them; what the coach says is recorded (and spoken only where a test builds
// the voice modules).
class CoachTest : public SessionModuleTest, public VoiceRig {
 protected:
  void SetUp() override {
    setUpVoice();
    // Metric goes into the app defaults, while set() writes to settings(), so a single test can
    // still switch to miles.
    VXSettings::appDefaults()->set(settings::isMetric, true);
    SessionModuleTest::SetUp();
    // The sentence can arrive when there is no current session, and it is then filed under second
    // 0. Durations are in milliseconds, so the division drops a started second.
    said_ = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyVoiceFeedbackTextWithObject, nullptr, [this](const platform::Notification& n) {
          const auto duration = module->currentSession() ? module->currentSession()->duration() : 0;
          lines.push_back(notifications::userObject(n).stringValue());
          at.emplace_back(notifications::userObject(n).stringValue(), duration / 1000);
        });
  }
  void TearDown() override {
    // The handler captures this and reads module, so it is disconnected before the session fixture
    // and the modules are taken down.
    said_.reset();
    SessionModuleTest::TearDown();
    coach.reset();
    heartRate.reset();
    tearDownVoice();
  }
  platform::ScopedVirtualClock& voiceClock() override { return clock; }

  // The coach gets a voice module only if vfb already exists, so a fixture that wants sound has to
  // build it before the session fixture is set up. Without it the coach still posts its text,
  // which is what CoachTest records.
  void extraModules(const std::shared_ptr<VXFramework>& fw) override {
    heartRate = std::make_shared<VXHeartRateModule>();
    heartRate->userModule = users;
    heartRate->setFramework(fw);
    coach = std::make_shared<VXOutdoorVoiceFeedbackController>();
    coach->setFramework(fw);
    coach->heartrateModule = heartRate;
    if (vfb)
      coach->vfbModule = vfb;
  }
  VXFramework::ModuleList modules() override { return {users, module, heartRate, coach}; }

  // Seconds of running at a speed: the distance grows (and a GPS point is stored) each second.
  void run(int seconds, float metresPerSecond) {
    // Needs a started session, since currentSession() is used unchecked. Distance and point are
    // written before the clock moves, so the tick that follows already sees them. That is why the
    // point is stamped one second ahead: at 4 m/s the 250th pass stores 1000 m with 250 s, and the
    // clock then reaches 250 s.
    for (int i = 0; i < seconds; ++i) {
      auto session = module->currentSession();
      session->setDistance(session->distance() + metresPerSecond);
      addPoint(session->distance(), session->duration() + 1000);
      clock.advance(1.0);
      platform::RunLoop::main().runUntilIdle();
    }
  }
  // Pauses and resumes with the same trigger. The wait is a single clock step, and the run loop is
  // drained after it and again after the resume, so the sentences are recorded before the caller
  // goes on.
  void pauseFor(int seconds, VXSessionPauseTrigger trigger) {
    module->pauseSessionByTrigger(trigger);
    clock.advance(seconds);
    platform::RunLoop::main().runUntilIdle();
    module->resumeSessionByTrigger(trigger);
    platform::RunLoop::main().runUntilIdle();
  }
  // The distance is in metres and the duration in milliseconds, both counted from the start of the
  // session. The coach's pace and speed tests depend on these points, not just on the session
  // totals.
  void addPoint(float distance, std::int32_t duration) {
    auto point = VXDatabaseLocation::createObject();
    point->setSessionDistance(distance);
    point->setSessionDuration(duration);
    module->currentSession()->locationInfo()->addLocation(point);
  }
  // Feeds one value from a sensor marked as connected. A test that never calls this gets no
  // heart-rate sentence, which keeps its expected lines short.
  void heartRateReading(float bpm) {
    auto sensor = std::make_shared<VXSensor>();
    sensor->setSensorStatus(VXSensorStatusConnected);
    sensor->setCurrentSensorValue(bpm);
    heartRate->notifyNewDataForSensor(sensor);
    platform::RunLoop::main().runUntilIdle();
  }
  // The session seconds at which a sentence starting with the prefix was said.
  std::vector<int> when(const std::string& prefix) const {
    // rfind with position 0 can match only at the start of the line, so "distance" does not find
    // the short form "1.0 kilometer".
    std::vector<int> out;
    for (const auto& [line, second] : at)
      if (line.rfind(prefix, 0) == 0)
        out.push_back(second);
    return out;
  }
  template <typename T, typename V>
  void set(const VXSettingsKey<T>& key, V value) {
    VXSettings::settings()->set(key, value);
  }

  std::shared_ptr<VXHeartRateModule> heartRate;
  std::shared_ptr<VXOutdoorVoiceFeedbackController> coach;
  // The sentences in the order said. Tests clear it to look at one stretch by itself; at is not
  // cleared along with it.
  Lines lines;
  // Each sentence with the session second it was said at. Session time stands still in a pause, so
  // a pause and its resume carry the same second.
  std::vector<std::pair<std::string, int>> at;
  platform::ObserverToken said_;
};

TEST_F(CoachTest, DefaultsGiveDistanceDurationAndHeartRateEveryKilometre) {
  start();
  heartRateReading(142);
  run(260, 4.0f);  // 1 km after 250 s
  EXPECT_EQ(lines, (Lines{"sessionStarted", "distance 1.0 kilometer",
                          "duration 4 minutes 10 seconds", "heartrate 142"}));
  // The run now totals 510 s and 2040 m, so the second kilometre falls at 500 s.
  run(250, 4.0f);
  EXPECT_EQ(when("distance"), (std::vector<int>{250, 500}));
  EXPECT_EQ(when("beep"), std::vector<int>{});
  module->stopSession();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(lines.back(), "sessionCompleted");
  EXPECT_FALSE(coach->isFeedbackActive());
}

TEST_F(CoachTest, HalfKilometreStepsAndBeeps) {
  set(settings::vfbDistanceBetweenFeedback, 0.0f);
  set(settings::vfbPlayBeepOnDistanceInterval, true);
  set(settings::vfbSayTime, false);
  start();
  // A distance setting of 0 means half-kilometre steps: 500 m at 4 m/s take 125 s. The 1600 m run
  // passes three of them, but the beep comes only at the full kilometre, at 250 s.
  run(400, 4.0f);
  EXPECT_EQ(when("distance"), (std::vector<int>{125, 250, 375}));
  EXPECT_EQ(when("beep"), (std::vector<int>{250}));
  EXPECT_EQ(when("duration"), std::vector<int>{});
}

TEST_F(CoachTest, ImperialStepsAreMiles) {
  set(settings::isMetric, false);
  set(settings::vfbSayTime, false);
  start();
  run(420, 4.0f);  // a mile (1609 m) at 402.25 s
  EXPECT_EQ(lines, (Lines{"sessionStarted", "distance 1.0 mile"}));
  // After 402 s the distance is 1608 m, just short of a mile. The next tick brings 1612 m, so the
  // feedback is said at 403 s.
  EXPECT_EQ(when("distance"), (std::vector<int>{403}));
}

TEST_F(CoachTest, TheTimeGridIsKeptAcrossAPause) {
  set(settings::vfbTimeBetweenFeedback, 5.0f);
  set(settings::vfbDistanceBetweenFeedback, -1.0f);
  set(settings::vfbSayDistance, false);
  start();
  run(240, 3.0f);
  pauseFor(120, VXSessionPauseTriggerUser);
  run(420, 3.0f);
  // 240 s before the pause and 420 s after it make 660 s of session time. The 120 s of waiting do
  // not count, so the five-minute marks stay at 300 and 600.
  EXPECT_EQ(when("duration"), (std::vector<int>{300, 600}));
  EXPECT_EQ(when("sessionPaused"), (std::vector<int>{240}));
  EXPECT_EQ(when("sessionResumed"), (std::vector<int>{240}));
  // Index 3 follows the start, pause and resume sentences. The trailing space is part of the
  // phrase when no seconds follow.
  EXPECT_EQ(lines[3], "duration 5 minutes ");
}

TEST_F(CoachTest, ResumingAt2Point3KilometresGivesTheNextFeedbackAt3) {
  set(settings::vfbSayTime, false);
  start();
  run(230, 10.0f);  // 2.3 km
  pauseFor(60, VXSessionPauseTriggerAutoPause);
  // The last step is held at the full 2000 m, not at the 2300 m where the pause began. Counting on
  // from 2300 m would put the next feedback at 3.3 km, or 330 s, instead of 300 s.
  EXPECT_EQ(coach->lastDistance(), 2000.0f);
  run(100, 10.0f);
  EXPECT_EQ(when("distance"), (std::vector<int>{100, 200, 300}));
  EXPECT_EQ(when("automaticallyPaused"), (std::vector<int>{230}));
}

TEST_F(CoachTest, BothTriggersInOneSecondGiveTwoFeedbacks) {
  set(settings::vfbTimeBetweenFeedback, 1.0f);
  set(settings::vfbDistanceBetweenFeedback, 0.5f);
  set(settings::vfbSayTime, false);
  start();
  run(61, 500.0f / 60.0f);  // 500 m at exactly 60 s
  // The one-minute step and the half-kilometre step fall due on the same tick, and neither
  // swallows the other, so the distance is said twice.
  EXPECT_EQ(when("distance"), (std::vector<int>{60, 60}));
}

TEST_F(CoachTest, StepsThatCannotWorkSwitchFeedbackOff) {
  // Pairs of minutes and distance. Zero minutes switches the time step off, whereas a distance of
  // 0 would mean half kilometres, so the distances here are all negative.
  const std::vector<std::pair<float, float>> offs{{0.0f, -1.0f}, {-5.0f, -2.0f}, {-1.0f, -0.5f}};
  for (const auto& [minutes, distance] : offs) {
    set(settings::vfbTimeBetweenFeedback, minutes);
    set(settings::vfbDistanceBetweenFeedback, distance);
    lines.clear();
    start();
    // Two minutes and 1200 m are enough to pass a one-minute or a one-kilometre step, so silence
    // after the start sentence shows that neither is running.
    run(120, 10.0f);
    EXPECT_EQ(lines, (Lines{"sessionStarted"})) << minutes << " " << distance;
    module->stopSession();
    platform::RunLoop::main().runUntilIdle();
  }
}

TEST_F(CoachTest, ShortFeedbackAndAllParts) {
  set(settings::vfbShortFeedbackEnabled, true);
  set(settings::vfbSayPace, true);
  set(settings::vfbSaySpeed, true);
  set(settings::vfbSayKCal, true);
  start();
  heartRateReading(150);
  module->currentSession()->setCalories(57);
  run(250, 4.0f);
  // 1000 m in 250 s is 4 m/s, which gives 14.4 kph and 4 minutes 10 seconds per kilometre. The
  // short form drops the leading words but not the heart-rate one, and the spaces at the edges of
  // the speed and calorie texts are part of them.
  EXPECT_EQ(lines, (Lines{"sessionStarted", "1.0 kilometer", "4 minutes 10 seconds",
                          "4 minutes 10 seconds per kilometer", " 14.4 kph", "57 kCal ",
                          "heartrate 150"}));
}

TEST_F(CoachTest, PaceAndSpeedUseTheLastUnit) {
  set(settings::vfbSayPace, true);
  start();
  // 800 m slowly, then 1000 m at 4 m/s: at 1.8 km the last kilometre is the fast one (the
  // whole session's average would say 2.8 m/s).
  run(400, 2.0f);
  run(250, 4.0f);
  // The last kilometre runs from the point at 800 m and 400 s to the one at 1800 m and 650 s: 1000
  // m in 250 s. The most recent sentence is still the one from 1 km, reached after 400 + 50 = 450
  // s, hence 7 minutes 30 seconds.
  EXPECT_FLOAT_EQ(coach->calculateSpeedForSession(module->currentSession()), 4.0f);
  // At 1 km the last kilometre reaches back to the first point.
  EXPECT_EQ(lines.back(), "pace 7 minutes 30 seconds");
  run(50, 4.0f);
  // At 2 km and 700 s the window starts at the 1 km point, stored at 450 s, so the pace is again
  // 250 s.
  EXPECT_EQ(lines.back(), "pace 4 minutes 10 seconds");
  // No points or no time: no speed.
  set(settings::vfbSayPace, false);
  // Points and time are unchanged since the 4.0 above; with pace switched off the result is 0.
  EXPECT_EQ(coach->calculateSpeedForSession(module->currentSession()), 0.0f);
}

TEST_F(CoachTest, SummaryOfAFinishedSession) {
  start();
  run(10, 1.0f);
  auto session = module->currentSession();
  // The totals are overwritten after the short run, and the summary follows them rather than the
  // stored points: 5300 m in 1800 s is 10.6 kph. The pace of 339.6 s is cut to 5 minutes 39
  // seconds, while a heart rate of 141.5 is rounded up to 142.
  session->setDistance(5300);
  session->setDuration(1800000);
  session->setCalories(350);
  session->heartRateInfo()->setAvgHeartRate(141.5f);
  lines.clear();
  coach->playSessionSummaryForSession(session);
  EXPECT_EQ(lines, (Lines{"sumSummary", "sumTotalDistance 5.3 kilometers",
                          "sumTotalTime 30 minutes ", "sumAvgPace 5 minutes 39 seconds",
                          "sumAvgSpeed 10.6 kph", "350 kCal burned", "sumAvgHeartrate 142"}));
  // Without heart rate and speed those sentences are left out; switched off, nothing.
  session->heartRateInfo()->setAvgHeartRate(0);
  // With no time, the speed sentence disappears, but time and pace are still said as 0 seconds.
  session->setDuration(0);
  lines.clear();
  coach->playSessionSummaryForSession(session);
  EXPECT_EQ(lines, (Lines{"sumSummary", "sumTotalDistance 5.3 kilometers", "sumTotalTime 0 seconds",
                          "sumAvgPace 0 seconds", "350 kCal burned"}));
  set(settings::vfbSessionSummaryEnabled, false);
  lines.clear();
  coach->playSessionSummaryForSession(session);
  EXPECT_TRUE(lines.empty());
}

// Every sentence the coach builds, with the heart-rate zone cue and the battery warning, in
// both unit systems, long and short, with small and large numbers: each word of it has a
// recording in every built-in voice.
TEST_F(CoachTest, EveryWordOfEverySentenceHasARecordingInEachBuiltInVoice) {
  std::set<std::string> sentences;
  // Moves what was said so far into the set, where repeated sentences collapse into one, and
  // empties lines for the next stretch.
  auto collect = [&] {
    sentences.insert(lines.begin(), lines.end());
    lines.clear();
  };
  // Six bounds make five zones, and the readings below, from 110 to 190, sit in the middle of one
  // zone each.
  user->setHeartRateZones({100, 120, 140, 160, 180, 200});
  set(settings::vfbSayPace, true);
  set(settings::vfbSaySpeed, true);
  set(settings::vfbSayKCal, true);
  set(settings::vfbPlayBeepOnDistanceInterval, true);
  set(VXSettingsKey<bool>{"vfbSayHeartrateZoneEvents"}, true);
  set(settings::vfbSaySystemEvents, true);
  // The battery handler is not in the fixture's module list, so it is made here and has to stay
  // alive until the low-battery notification is posted.
  auto battery = std::make_shared<VXBatteryLevelHandler>();
  battery->setSessionModule(module);
  start();
  run(260, 4.0f);  // a beep and a kilometre
  pauseFor(5, VXSessionPauseTriggerUser);
  pauseFor(5, VXSessionPauseTriggerAutoPause);
  notifications::postNotificationName(VXBatteryModuleLowBatteryLevelNotification);
  // Each zone, long and short.
  for (bool brief : {false, true}) {
    set(settings::vfbShortFeedbackEnabled, brief);
    for (float bpm : {110.0f, 130.0f, 150.0f, 170.0f, 190.0f}) {
      clock.advance(11);
      heartRateReading(bpm);
    }
  }
  struct Values {
    float metres;
    std::int32_t seconds;
    std::int32_t kcal;
    float bpm;
  };
  auto session = module->currentSession();
  // Points go on from the run's last one, so each case has a speed of its own.
  float pointMetres = session->distance();
  // Four rounds of the table add about 101 million milliseconds, well inside 32 bits.
  std::int32_t pointMillis = session->duration();
  for (bool metric : {true, false}) {
    for (bool brief : {false, true}) {
      set(settings::isMetric, metric);
      set(settings::vfbShortFeedbackEnabled, brief);
      // The rows aim at different wordings: exactly one kilometre and one mile for the singular,
      // 3601 s for an hour and a second with no minutes, and large distances and calorie counts
      // for long numbers.
      for (const Values& v : std::vector<Values>{{1000, 250, 1, 61},
                                                 {1609.344f, 3601, 57, 142},
                                                 {5300, 1800, 350, 100},
                                                 {42195, 12345, 2890, 178},
                                                 {123456, 7322, 12345, 99}}) {
        session->setDistance(v.metres);
        session->setDuration(v.seconds * 1000);
        session->setCalories(v.kcal);
        session->heartRateInfo()->setAvgHeartRate(v.bpm);
        // The session totals jump to the row's values, but the points must keep growing, so the
        // row is added to the last point instead of replacing it.
        pointMetres += v.metres;
        pointMillis += v.seconds * 1000;
        addPoint(pointMetres, pointMillis);
        coach->giveFeedback();
        coach->playSessionSummaryForSession(session);
      }
    }
  }
  collect();
  module->stopSession();
  platform::RunLoop::main().runUntilIdle();
  // Collected again because the completion sentence is said only when the session stops.
  collect();
  // The sentences cover what the test is about.
  for (const char* needed :
       {"sessionStarted", "sessionPaused", "automaticallyPaused", "sessionResumed",
        "sessionCompleted", "beep", "lowBattery", "heartrateZone 1", "heartrateZone 5", "zone 1",
        "zone 5", "sumSummary"})
    EXPECT_TRUE(sentences.count(needed)) << needed;
  // The checks above matter for this one: a cue that was never said could not show up here as
  // lacking a recording.
  EXPECT_EQ(wordsWithoutRecording(sentences), std::vector<std::string>{});
}

TEST(VoiceFeedbackControllerHelper, Phrases) {
  // Units that are zero are left out, and hours or minutes at the end keep their trailing space.
  // Zero and negative durations both give "0 seconds".
  const std::vector<std::pair<int, const char*>> durations{{3725, "1 hour 2 minutes 5 seconds"},
                                                           {120, "2 minutes "},
                                                           {0, "0 seconds"},
                                                           {1, "1 second"},
                                                           {61, "1 minute 1 second"},
                                                           {3600, "1 hour "},
                                                           {7200, "2 hours "},
                                                           {-5, "0 seconds"}};
  for (const auto& [seconds, text] : durations)
    EXPECT_EQ(VXVoiceFeedbackControllerHelper::getDurationText(seconds), text) << seconds;
  EXPECT_EQ(VXVoiceFeedbackControllerHelper::getDistanceText(5300, true), "5.3 kilometers");
  EXPECT_EQ(VXVoiceFeedbackControllerHelper::getDistanceText(1000, true), "1.0 kilometer");
  EXPECT_EQ(VXVoiceFeedbackControllerHelper::getDistanceText(1609.344f, false), "1.0 mile");
  // Zero takes the plural; the singular is for 1.0.
  EXPECT_EQ(VXVoiceFeedbackControllerHelper::getDistanceText(0, false), "0.0 miles");
}

// The whole way: a session coached through the built-in English voice and the null sink.
class CoachedSessionTest : public CoachTest {
 protected:
  // Replaces CoachTest's set-up without calling it, so no text observer is registered and lines
  // and at stay empty. The voice module is made before the session fixture, so that extraModules
  // can hand it to the coach.
  void SetUp() override {
    setUpVoice();
    makeVoiceModule();
    VXSettings::settings()->set(settings::vfbVoiceId, 0);
    VXSettings::appDefaults()->set(settings::isMetric, true);
    SessionModuleTest::SetUp();
  }
  void runAndSpeak(int seconds, float metresPerSecond) {
    for (int i = 0; i < seconds; ++i) {
      // Half-way between two ticks, away from the clock steps' rounding.
      advance(0.5);
      auto session = module->currentSession();
      session->setDistance(session->distance() + metresPerSecond);
      advance(0.5);
    }
  }
};

TEST_F(CoachedSessionTest, StartKilometreCompletionAndSummaryAreHeardInOrder) {
  start();
  runAndSpeak(252, 4.0f);
  // The session is kept in a local before stopping, because the summary is asked for afterwards.
  auto session = module->currentSession();
  module->stopSession();
  // Start, kilometre and completion are spoken to the end before the summary is requested, which
  // fixes the order of the sounds compared below.
  speakAll();
  coach->playSessionSummaryForSession(session);
  speakAll();
  // 252 s at 4 m/s is 1008 m, so one kilometre is announced and the total is also spoken as "1".
  // Only the opening of the summary is listed; later sounds are not compared.
  const std::vector<std::string> expected{"sessionStarted",   "pause", "distance",   "1",
                                          "kilometer",        "pause", "duration",   "4",
                                          "minutes",          "10",    "seconds",    "pause",
                                          "sessionCompleted", "pause", "sumSummary", "pause",
                                          "sumTotalDistance", "1",     "kilometer",  "pause"};
  const auto sounds = heard();
  // Stops the test if too little was heard, since the range below would otherwise run past the end
  // of sounds.
  ASSERT_GE(sounds.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(sounds.begin(), sounds.begin() + expected.size()), expected);
  // One sound at a time.
  const auto entries = timeline();
  // Each entry may start no earlier than the one before it ended; touching is allowed.
  for (std::size_t i = 1; i < entries.size(); ++i)
    EXPECT_GE(std::get<1>(entries[i]), std::get<2>(entries[i - 1]));
}

}  // namespace
}  // namespace kv::test
