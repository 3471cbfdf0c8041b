#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/location/location_manager.h"
#include "platform/location/location_scripted.h"
#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/core/vx_framework.h"
#include "src/session/vx_auto_pause_module.h"
#include "src/session/vx_distance_module.h"
#include "src/session/vx_gps_module.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_speed_module.h"
#include "src/user/vx_user_module.h"
#include "tests/support/fake_elevation_module.h"
#include "tests/support/recording_secret_store.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kFixes = 5400;  // three hours, a fix every 2 s
constexpr double kFixInterval = 2.0;

// A 3-hour run: 2.5 m/s north-east with a little wobble, every 2 s.
std::vector<platform::TimedFix> threeHourTrack() {
  std::vector<platform::TimedFix> script;
  script.reserve(kFixes);
  double lat = 52.5, lon = 13.4;
  for (int i = 0; i < kFixes; ++i) {
    lat += 5.0 / 111250.0;
    lon += (1.0 + std::sin(i * 0.1)) / 67700.0;
    platform::Location fix({lat, lon}, 40, 5, 8, -1, 2.5, platform::Date(0));
    script.push_back({i * kFixInterval, fix});
  }
  return script;
}

// The recording modules in a framework over a fresh app home, on the virtual clock.
class Recording {
 public:
  Recording() : home_("kv-bench-session") {
    platform::setAppHome(home_.path().string());
    platform::secrets::SecretStore::setShared(std::make_shared<kv::test::RecordingSecretStore>());
    (void)VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
    platform::LocationServices::shared().reset();
    source_ = std::make_shared<platform::ScriptedLocationSource>(threeHourTrack());
    platform::LocationServices::shared().setSource(source_);
    framework_ = VXFramework::create((home_.path() / "states.plist").string());
    users = std::make_shared<VXUserModule>();
    session = std::make_shared<VXSessionModule>();
    distance = std::make_shared<VXDistanceModule>();
    speed = std::make_shared<VXSpeedModule>();
    gps = std::make_shared<VXGPSModule>();
    autoPause = std::make_shared<VXAutoPauseModule>();
    for (const auto& m : std::initializer_list<VXFrameworkModulePtr>{users, session, distance,
                                                                     speed, gps, autoPause})
      m->setFramework(framework_);
    session->userModule = users;
    distance->sessionModule = session;
    speed->distanceModule = distance;
    gps->distanceModule = distance;
    gps->speedModule = speed;
    gps->elevationModule = elevation;
    auto user = VXDatabaseUser::createObject();
    (void)user->save();
    users->changeCurrentUserTo(user);
    framework_->initializeFrameworkWithDelegate(nullptr, {},
                                                {users, session, distance, speed, gps, autoPause});
  }
  ~Recording() {
    framework_->shutdown();
    gps.reset();
    platform::LocationServices::shared().reset();
    VXDatabase::reset();
    platform::secrets::SecretStore::setShared(nullptr);
    platform::setAppHome({});
  }

  platform::ScopedVirtualClock clock{1700000000.0};
  std::shared_ptr<kv::test::FakeElevationModule> elevation =
      std::make_shared<kv::test::FakeElevationModule>();
  std::shared_ptr<VXUserModule> users;
  std::shared_ptr<VXSessionModule> session;
  std::shared_ptr<VXDistanceModule> distance;
  std::shared_ptr<VXSpeedModule> speed;
  std::shared_ptr<VXGPSModule> gps;
  std::shared_ptr<VXAutoPauseModule> autoPause;
  const std::shared_ptr<VXFramework>& framework() const { return framework_; }

 private:
  kv::test::TempDir home_;
  std::shared_ptr<platform::ScriptedLocationSource> source_;
  std::shared_ptr<VXFramework> framework_;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The pipeline of one fix: gate, stored row, elevation, speed, distance, stop detection and
// auto-pause, fed straight into the GPS module while the clock's timers stand still (so no
// periodic save falls into the measurement).
void BM_FixPipeline(benchmark::State& state) {
  const auto track = threeHourTrack();
  double total = 0;
  for (auto _ : state) {
    Recording recording;
    recording.session->startSessionWithParameters(std::make_shared<VXSessionStartParameters>());
    const double t0 = recording.clock->now();
    const auto start = std::chrono::steady_clock::now();
    for (const auto& timed : track) {
      recording.clock->setWallTime(t0 + timed.offset);
      platform::Location fix = timed.location;
      fix.timestamp = platform::Date(t0 + timed.offset);
      recording.gps->processLocation(fix);
    }
    const double elapsed = secondsSince(start);
    total += elapsed;
    state.SetIterationTime(elapsed);
  }
  state.counters["us_per_fix"] = total * 1e6 / (kFixes * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FixPipeline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Every fix of the track through the location manager on the virtual clock, with the
// session's one-second clock and its save every 5 s (session and module states) in between. The
// saves are in the per-fix figure at the track's own pace of a fix every 2 s; their cost alone is
// BM_PeriodicSaveOneHourIn.
void BM_ThreeHourTrackPerFix(benchmark::State& state) {
  double total = 0;
  std::size_t rows = 0;
  double saves = 0;
  for (auto _ : state) {
    Recording recording;
    recording.session->startSessionWithParameters(std::make_shared<VXSessionStartParameters>());
    auto counted = platform::NotificationCenter::defaultCenter().addObserver(
        kVXDatabaseObjectDidSaveNotification,
        static_cast<const platform::Object*>(
            recording.session->currentSession()->notificationObject().get()),
        [&saves](const platform::Notification&) { ++saves; });
    const auto start = std::chrono::steady_clock::now();
    recording.clock.advance(kFixes * kFixInterval);
    const double elapsed = secondsSince(start);
    total += elapsed;
    state.SetIterationTime(elapsed);
    rows = recording.session->currentSession()->locationInfo()->locationsCount();
    recording.session->stopSession();
  }
  state.counters["us_per_fix"] = total * 1e6 / (kFixes * static_cast<double>(state.iterations()));
  state.counters["rows"] = static_cast<double>(rows);
  // Periodic saves of the session within the figure (one per 5 s of the track).
  state.counters["saves"] = saves / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ThreeHourTrackPerFix)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// What the user pays every 5 s while recording: the periodic save of the session (its store and
// those of its series, each commit synced to the disk) and of the module states, one hour into a
// session. At `max` replay speed the per-fix figures above take a save every 2.5 fixes; on the
// road a save comes every 5 s whatever the fixes cost.
void BM_PeriodicSaveOneHourIn(benchmark::State& state) {
  const auto track = threeHourTrack();
  Recording recording;
  recording.session->startSessionWithParameters(std::make_shared<VXSessionStartParameters>());
  recording.clock.advance(3600);
  const double t0 = recording.clock->now();
  auto session = recording.session->currentSession();
  std::size_t next = 1800;
  double total = 0;
  for (auto _ : state) {
    // The fixes of 5 s, as the app takes them between two saves.
    for (int i = 0; i < 3 && next < track.size(); ++i, ++next) {
      platform::Location fix = track[next].location;
      fix.timestamp = platform::Date(t0 + track[next].offset - 3600);
      recording.clock->setWallTime(fix.timestamp.timeIntervalSince1970());
      recording.gps->processLocation(fix);
    }
    const auto start = std::chrono::steady_clock::now();
    (void)session->save();
    recording.framework()->saveStatesForAllModules();
    const double elapsed = secondsSince(start);
    total += elapsed;
    state.SetIterationTime(elapsed);
  }
  state.counters["ms_per_save"] = total * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PeriodicSaveOneHourIn)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

// The stop of that session: its rows into the location, elevation and speed trace files.
void BM_StopToTraceFiles(benchmark::State& state) {
  for (auto _ : state) {
    Recording recording;
    recording.session->startSessionWithParameters(std::make_shared<VXSessionStartParameters>());
    recording.clock.advance(kFixes * kFixInterval);
    const auto start = std::chrono::steady_clock::now();
    recording.session->stopSession();
    state.SetIterationTime(secondsSince(start));
  }
}
BENCHMARK(BM_StopToTraceFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
