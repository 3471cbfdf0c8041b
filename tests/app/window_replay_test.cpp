// The window's replay dates a session by its track without moving the app's clock, and a session
// left open goes on where its stored path and times end.
#include "app/core/vx_window_replay.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "app/core/vx_framework_manager.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/time_zone.h"
#include "platform/location/gpx.h"
#include "platform/location/location_gpx.h"
#include "platform/location/location_manager.h"
#include "platform/ui/application.h"
#include "platform/ui/status_bar.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/screens/training/vx_training_plan_progress.h"
#include "src/session/vx_distance_module.h"
#include "src/session/vx_gps_module.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_session_pause.h"
#include "src/session/vx_speed_module.h"
#include "src/user/vx_user_module.h"
#include "tests/app/app_home_fixture.h"
#include "tests/app/test_tracks.h"

namespace {

using platform::Location;
using platform::TimedFix;

// A track of fixes `step` metres apart going north, one every `seconds`, from 52.5°N.
std::vector<TimedFix> northwardTrack(int fixes, double step = 10.0, double seconds = 2.0) {
  std::vector<TimedFix> track;
  for (int i = 0; i < fixes; ++i)
    track.push_back({i * seconds, Location(52.5 + i * step / 111250.0, 13.4)});
  return track;
}

// An oval walked twice: every place of the first lap is passed again in the second.
std::vector<TimedFix> twoLaps(int perLap) {
  std::vector<TimedFix> track;
  for (int i = 0; i <= 2 * perLap; ++i) {
    const double angle = 2 * 3.14159265358979 * i / perLap;
    track.push_back({static_cast<double>(i), Location(52.5 + 300 * std::sin(angle) / 111250.0,
                                                      13.4 + 500 * std::cos(angle) / 67800.0)});
  }
  return track;
}

// The session's last stored location made of the track's fix `i`, as the GPS module stores it
// (coordinates as floats), at the recording's date `unixMs` and the session's duration then.
VXStoredSessionEnd::Fix storedFixOf(const std::vector<TimedFix>& track,
                                    std::size_t i,
                                    std::int64_t unixMs,
                                    std::int32_t sessionDurationMs,
                                    float sessionDistance) {
  return {static_cast<float>(track[i].location.coordinate.latitude),
          static_cast<float>(track[i].location.coordinate.longitude), unixMs, sessionDurationMs,
          sessionDistance};
}

double lengthUpTo(const std::vector<TimedFix>& track, std::size_t i) {
  double along = 0;
  for (std::size_t k = 1; k <= i; ++k)
    along += track[k - 1].location.distanceFromLocation(track[k].location);
  return along;
}

TEST(ReplayResumePointTest, GoesOnWhereTheStoredRecordsEnd) {
  const auto track = northwardTrack(50);
  const auto laps = twoLaps(40);
  const std::int64_t start = 1714806000000;  // the recording's start, Unix ms
  struct Case {
    const char* name;
    std::vector<TimedFix> track;
    VXStoredSessionEnd end;
    double date;  // seconds after the start
    std::size_t fix;
    double into;
  };
  const std::vector<Case> cases{
      {"no location stored yet: from the track's start, at the last save",
       track,
       {start, 4000, start / 1000.0 + 5.2, std::nullopt},
       5.2,
       0,
       0},
      {"the last save is where the records end; the replay ran 1.2 s past the last fix",
       track,
       {start, 31000, start / 1000.0 + 31.2, storedFixOf(track, 15, start + 30000, 30000, 150)},
       31.2,
       15,
       1.2},
      {"a duration stored after the last save counts up to its end",
       track,
       {start, 33500, start / 1000.0 + 31.2, storedFixOf(track, 16, start + 32000, 32000, 160)},
       33.5,
       16,
       1.5},
      {"after a pause the dates run ahead of start and duration",
       track,
       {start, 30000, start / 1000.0 + 50.0, storedFixOf(track, 24, start + 48000, 28000, 240)},
       50.0,
       24,
       2.0},
      {"a fix stored after the last save",
       track,
       {start, 30000, start / 1000.0 + 30.0, storedFixOf(track, 17, start + 34000, 30000, 170)},
       34.0,
       17,
       0},
      {"the second lap, found by the way run",
       laps,
       {start, 52000, start / 1000.0 + 52.5,
        storedFixOf(laps, 50, start + 50000, 50000, static_cast<float>(lengthUpTo(laps, 50)))},
       52.5,
       50,
       2.5},
      {"the first lap, at the same place",
       laps,
       {start, 12000, start / 1000.0 + 12.5,
        storedFixOf(laps, 10, start + 10000, 10000, static_cast<float>(lengthUpTo(laps, 10)))},
       12.5,
       10,
       2.5},
      {"a fix of another track: this one plays from its start",
       track,
       {start, 20000, start / 1000.0 + 21.0,
        VXStoredSessionEnd::Fix{51.0, 7.0, start + 20000, 20000, 200.0f}},
       21.0,
       0,
       0},
      {"saved past the track's last fix: nothing is left to run",
       track,
       {start, 120000, start / 1000.0 + 120.0, storedFixOf(track, 49, start + 98000, 98000, 490)},
       120.0,
       49,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto point = VXReplayResumePointFor(c.end, c.track);
    EXPECT_NEAR(point.date, start / 1000.0 + c.date, 1e-6);
    EXPECT_EQ(point.fix, c.fix);
    EXPECT_NEAR(point.into, c.into, 1e-6);
  }
}

// The app in a fresh home with the user and session modules, on the virtual clock at a real
// date years after the track's.
class WindowReplayTest : public kv::test::AppHomeFixture {
 protected:
  // 2027-01-15 08:00:00 UTC.
  static constexpr double kRealNow = 1800000000.0;
  // The track: a fix every 2 s, from 2024-05-04 07:00 UTC.
  static constexpr int kFixes = 40;
  static constexpr double kTrackStart = 1714806000.0;

  // The track's way from its first fix to its last, metres.
  double trackLength() const {
    double length = 0;
    const auto& script = source_->script();
    for (std::size_t i = 1; i < script.size(); ++i)
      length += script[i - 1].location.distanceFromLocation(script[i].location);
    return length;
  }

  WindowReplayTest() : AppHomeFixture("kv-window-replay") {}
  void SetUp() override {
    AppHomeFixture::SetUp();
    clock->setWallTime(kRealNow);
    platform::LocationServices::shared().reset();
    ASSERT_TRUE(VXStartApp({server.baseUrl()}));
    VXFrameworkManager::sharedInstance()->setupFrameworkWithModuleClasses(
        vxModuleClasses<VXUserModule, VXSessionModule, VXDistanceModule, VXSpeedModule,
                        VXGPSModule>());
    VXUserModule::sharedModule()->loginAnonymously();
    kv::test::writeTrack(dir.path() / "run.gpx", {.fixes = kFixes});
    auto source = platform::GpxLocationSource::open(dir.path() / "run.gpx");
    ASSERT_TRUE(source);
    source_ = *source;
    platform::LocationServices::shared().setSource(source_);
    replay_ = std::make_unique<VXWindowReplay>(source_, true);
  }
  void TearDown() override {
    replay_.reset();
    platform::LocationServices::shared().reset();
    AppHomeFixture::TearDown();
  }

  std::shared_ptr<platform::GpxLocationSource> source_;
  std::unique_ptr<VXWindowReplay> replay_;
};

// A replay of a dated track dates the session and its fixes by the track; the app's own date,
// which the status bar, the plans' "today", the widget and History read, stays the real one.
TEST_F(WindowReplayTest, ADatedReplayLeavesTheAppsDateReal) {
  platform::ScopedCurrentLocale german("de_DE");
  platform::TimeZone::setDefault(platform::TimeZone::gmt());
  auto manager = platform::LocationManager::create();
  std::vector<Location> fixes;
  struct Sink : platform::LocationManagerDelegate {
    std::vector<Location>* into;
    void locationManagerDidUpdateLocations(platform::LocationManager&,
                                           const std::vector<Location>& locations) override {
      into->insert(into->end(), locations.begin(), locations.end());
    }
  };
  auto sink = std::make_shared<Sink>();
  sink->into = &fixes;
  manager->setDelegate(sink);
  manager->requestAlwaysAuthorization();
  manager->startUpdatingLocation();
  platform::RunLoop::main().runUntilIdle();

  auto sessions = VXSessionModule::sharedModule();
  auto parameters = std::make_shared<VXSessionStartParameters>();
  sessions->startSessionWithParameters(parameters);
  clock->advance(30.0);
  auto session = sessions->currentSession();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->startUnixTimestamp(), 1714806000000);  // the track's first time
  ASSERT_GE(fixes.size(), 15u);
  EXPECT_NEAR(fixes.back().timestamp.timeIntervalSince1970(), 1714806000.0 + 30, 1.0);

  EXPECT_DOUBLE_EQ(platform::Date::now().timeIntervalSince1970(), kRealNow + 30);
  EXPECT_EQ(platform::ui::Application::shared().statusBar()->timeText(), "08:00");
  // A plan's day two days before the real now is behind the user, not ahead of the track's date.
  auto day = VXDatabaseTrainingPlanDay::createObject();
  ASSERT_TRUE(day);
  day->setScheduledAt(platform::Date(kRealNow - 2 * 86400));
  EXPECT_EQ(VXClassifyTrainingDay(*day, platform::Date::now()), VXTrainingDayClass::Missed);

  sessions->stopSession();
  EXPECT_LE(session->endUnixTimestamp(), 1714806000000 + 31000);
  EXPECT_EQ(session->endUnixTimestamp() - session->startUnixTimestamp(),
            session->duration() + session->pause());
  manager->stopUpdatingLocation();
  platform::TimeZone::setDefault(std::nullopt);
}

// The user pauses half-way between two fixes and resumes half a minute later. After the user's
// pause the session measures its way afresh from the first fix it takes, so the replay, which
// stood where the athlete stopped, tells that place at once, as a receiver would: only the way
// from the last fix before the pause to that place goes, not the way on to the next fix. The
// track's own time is kept.
TEST_F(WindowReplayTest, AUserPauseLosesOnlyTheWayToWhereTheAthleteStopped) {
  auto sessions = VXSessionModule::sharedModule();
  sessions->startSessionWithParameters(std::make_shared<VXSessionStartParameters>());
  clock->advance(21.0);  // fix 10 came at 20 s, fix 11 is due at 22 s
  ASSERT_TRUE(sessions->pauseSessionByTrigger(VXSessionPauseTriggerUser));
  clock->advance(30.0);
  ASSERT_TRUE(sessions->resumeSessionByTrigger(VXSessionPauseTriggerUser));
  // The track's end pauses the session.
  clock->advance(2.0 * kFixes);
  ASSERT_TRUE(sessions->sessionIsPaused());
  auto session = sessions->currentSession();
  sessions->stopSession();

  const auto& script = source_->script();
  const double halfStep = script[10].location.distanceFromLocation(script[11].location) / 2;
  EXPECT_NEAR(session->distance(), trackLength() - halfStep, 0.05);
  EXPECT_EQ(session->duration(), (kFixes - 1) * 2000);
  EXPECT_EQ(session->startUnixTimestamp(), static_cast<std::int64_t>(kTrackStart * 1000));
  EXPECT_EQ(session->pause(), 30000);
}

}  // namespace
