#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/location/location_gpx.h"
#include "platform/location/location_manager.h"
#include "platform/location/location_options.h"
#include "platform/location/location_scripted.h"
#include "platform/location/region.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

constexpr double kStart = 1700000000.0;
constexpr double kSmallTrackStart = 1714550400.0;  // first point of small_track.gpx

std::filesystem::path smallTrack() {
  return kv::test::testDataDir() / "location" / "small_track.gpx";
}

std::filesystem::path demoTrack() {
  return kv::test::testDataDir().parent_path().parent_path() / "resources" / kDemoTrackResource;
}

struct Recorder : LocationManagerDelegate {
  std::vector<std::string> events;
  std::vector<Location> fixes;
  std::vector<double> wallTimes;  // clock time at each fix
  std::vector<Error> errors;
  std::vector<AuthorizationStatus> statuses;
  std::vector<Heading> headings;
  std::function<void(LocationManager&, const Location&)> onFix;

  void locationManagerDidUpdateLocations(LocationManager& m,
                                         const std::vector<Location>& locations) override {
    for (const auto& l : locations) {
      events.push_back("fix");
      fixes.push_back(l);
      wallTimes.push_back(Clock::current().now());
      if (onFix)
        onFix(m, l);
    }
  }
  void locationManagerDidFailWithError(LocationManager&, const Error& e) override {
    events.push_back("fail " + std::to_string(e.code));
    errors.push_back(e);
  }
  void locationManagerDidChangeAuthorizationStatus(LocationManager&,
                                                   AuthorizationStatus s) override {
    events.push_back("auth " + std::to_string(static_cast<int>(s)));
    statuses.push_back(s);
  }
  void locationManagerDidPauseLocationUpdates(LocationManager&) override {
    events.push_back("pause");
  }
  void locationManagerDidResumeLocationUpdates(LocationManager&) override {
    events.push_back("resume");
  }
  void locationManagerDidUpdateHeading(LocationManager&, const Heading& h) override {
    events.push_back("heading");
    headings.push_back(h);
  }
};

// Implements only the older one-fix callback, as the GPS module does.
struct OldStyleRecorder : LocationManagerDelegate {
  std::vector<std::pair<Location, std::optional<Location>>> calls;
  void locationManagerDidUpdateToLocationFromLocation(
      LocationManager&,
      const Location& newLocation,
      const std::optional<Location>& oldLocation) override {
    calls.emplace_back(newLocation, oldLocation);
  }
};

Location fixAt(double latitude, double longitude, double speed = -1) {
  return Location({latitude, longitude}, 30, 5, 8, -1, speed, Date());
}

class LocationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { LocationServices::shared().reset(); }
  void TearDown() override {
    LocationServices::shared().reset();
    RunLoop::main().runUntilIdle();
  }

  // An authorized manager with a recorder as delegate, updating.
  std::shared_ptr<LocationManager> startManager(std::shared_ptr<LocationManagerDelegate> delegate) {
    auto manager = LocationManager::create();
    manager->setDelegate(delegate);
    manager->requestAlwaysAuthorization();
    manager->startUpdatingLocation();
    RunLoop::main().runUntilIdle();
    return manager;
  }

  std::shared_ptr<GpxLocationSource> installGpx(ReplayOptions options = {}) {
    auto source = GpxLocationSource::open(smallTrack(), options);
    EXPECT_TRUE(source.ok());
    LocationServices::shared().setSource(*source);
    return *source;
  }

  // A held replay of the small track, a manager updating from it with a recorder, and the count
  // of the replay's finishes.
  struct HeldReplay {
    std::shared_ptr<GpxLocationSource> source;
    Result<GpxTrack> track;
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<LocationManager> manager;
    std::shared_ptr<int> finishes;
  };
  HeldReplay startHeldReplay() {
    ReplayOptions options;
    options.held = true;
    auto source = installGpx(options);
    auto finishes = std::make_shared<int>(0);
    source->setFinishHandler([finishes] { ++*finishes; });
    auto recorder = std::make_shared<Recorder>();
    auto manager = startManager(recorder);
    return {source, readGpxFile(smallTrack()), recorder, manager, finishes};
  }

  ScopedVirtualClock clock_{kStart};
};

TEST_F(LocationManagerTest, GpxReplayDeliversFixesAtTrackTimesUnderVirtualClock) {
  auto source = installGpx();
  auto recorder = std::make_shared<Recorder>();
  auto manager = startManager(recorder);
  auto track = readGpxFile(smallTrack());
  ASSERT_TRUE(track.ok());

  ASSERT_EQ(recorder->fixes.size(), 1u);  // the first point is due at once
  clock_.advance(3.0);
  EXPECT_EQ(recorder->fixes.size(), 3u);  // 0, 1, 2 s
  clock_.advance(10.0);
  ASSERT_EQ(recorder->fixes.size(), 7u);
  EXPECT_TRUE(source->finished());

  double offsets[] = {0, 1, 2, 4, 5, 5.5, 7};
  for (size_t i = 0; i < 7; ++i) {
    const Location& fix = recorder->fixes[i];
    const Location& point = track->points[i];
    EXPECT_DOUBLE_EQ(recorder->wallTimes[i], kStart + offsets[i]) << i;
    // Stamped with the time of delivery, so the app sees fresh fixes.
    EXPECT_DOUBLE_EQ(fix.timestamp.timeIntervalSince1970(), kStart + offsets[i]) << i;
    EXPECT_EQ(fix.coordinate, point.coordinate) << i;
    EXPECT_EQ(fix.horizontalAccuracy, point.horizontalAccuracy) << i;
    EXPECT_EQ(fix.verticalAccuracy, point.verticalAccuracy) << i;
    EXPECT_EQ(fix.speed, point.speed) << i;
    EXPECT_EQ(fix.course, point.course) << i;
  }
  EXPECT_EQ(recorder->fixes[3].horizontalAccuracy, 7.5);
  EXPECT_EQ(recorder->fixes[2].speed, 3.5);
  EXPECT_EQ(manager->location(), recorder->fixes.back());
}

TEST_F(LocationManagerTest, SpeedFactorAndOriginalTimes) {
  ReplayOptions options;
  options.speed = 2.0;
  options.stampWithClock = false;
  installGpx(options);
  auto recorder = std::make_shared<Recorder>();
  auto manager = startManager(recorder);
  clock_.advance(3.5);
  ASSERT_EQ(recorder->fixes.size(), 7u);  // a 7 s track in 3.5 s
  double offsets[] = {0, 1, 2, 4, 5, 5.5, 7};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_DOUBLE_EQ(recorder->wallTimes[i], kStart + offsets[i] / 2) << i;
    EXPECT_DOUBLE_EQ(recorder->fixes[i].timestamp.timeIntervalSince1970(),
                     kSmallTrackStart + offsets[i]);
  }
}

TEST_F(LocationManagerTest, LoopingReplayStartsOverAfterOneAverageStep) {
  ReplayOptions options;
  options.loop = true;
  auto source = installGpx(options);
  auto recorder = std::make_shared<Recorder>();
  auto manager = startManager(recorder);
  // 7 points over 7 s: the average step is 7/6 s, so the second lap starts at 8.1667 s.
  clock_.advance(8.1);
  EXPECT_EQ(recorder->fixes.size(), 7u);
  clock_.advance(0.1);
  EXPECT_EQ(recorder->fixes.size(), 8u);
  EXPECT_EQ(recorder->fixes[7].coordinate, recorder->fixes[0].coordinate);
  EXPECT_FALSE(source->finished());
}

// A receiver switched off for a while loses no fix: the replay stands while stopped and goes on
// from there, each fix stamped with the time it falls due.
TEST_F(LocationManagerTest, StoppedUpdatesResumeWhereTheReplayStood) {
  auto source = installGpx();
  auto recorder = std::make_shared<Recorder>();
  auto manager = startManager(recorder);
  clock_.advance(2.0);
  ASSERT_EQ(recorder->fixes.size(), 3u);

  manager->stopUpdatingLocation();
  EXPECT_FALSE(source->isRunning());
  clock_.advance(3.0);
  EXPECT_EQ(recorder->fixes.size(), 3u);
  EXPECT_EQ(source->playedSeconds(), 2.0);

  manager->startUpdatingLocation();
  RunLoop::main().runUntilIdle();
  clock_.advance(5.0);  // the rest of the track: 4, 5, 5.5 and 7 s, three seconds late
  auto track = readGpxFile(smallTrack());
  ASSERT_EQ(recorder->fixes.size(), track->points.size());
  for (size_t i = 0; i < track->points.size(); ++i)
    EXPECT_EQ(recorder->fixes[i].coordinate, track->points[i].coordinate) << i;
  EXPECT_DOUBLE_EQ(recorder->fixes[3].timestamp.timeIntervalSince1970(), kStart + 7.0);
  EXPECT_TRUE(source->finished());
}

// Held, the replay stands at its place and tells where that is at every start, standing; released
// it plays on from there. A non-looping replay says once when it has played its last fix.
TEST_F(LocationManagerTest, AHeldReplayShowsWhereItStandsAndPlaysOnWhenReleased) {
  auto [source, track, recorder, manager, finishes] = startHeldReplay();
  ASSERT_EQ(recorder->fixes.size(), 1u);
  EXPECT_EQ(recorder->fixes[0].coordinate, track->points[0].coordinate);
  EXPECT_EQ(recorder->fixes[0].speed, 0.0);
  EXPECT_EQ(source->deliveredCount(), 0u);  // the place shown is no fix of the track played
  EXPECT_FALSE(source->nextFixDue());
  clock_.advance(60.0);
  EXPECT_EQ(recorder->fixes.size(), 1u);

  source->setHeld(false);
  RunLoop::main().runUntilIdle();
  clock_.advance(2.0);  // 0, 1 and 2 s of the track
  ASSERT_EQ(recorder->fixes.size(), 4u);
  EXPECT_DOUBLE_EQ(recorder->fixes[1].timestamp.timeIntervalSince1970(), kStart + 60.0);

  // Held again (the user pauses) and restarted meanwhile: the place is the last fix played.
  source->setHeld(true);
  manager->stopUpdatingLocation();
  clock_.advance(30.0);
  manager->startUpdatingLocation();
  RunLoop::main().runUntilIdle();
  ASSERT_EQ(recorder->fixes.size(), 5u);
  EXPECT_EQ(recorder->fixes[4].coordinate, track->points[2].coordinate);
  EXPECT_EQ(recorder->fixes[4].speed, 0.0);
  EXPECT_EQ(*finishes, 0);

  source->setHeld(false);
  clock_.advance(10.0);
  EXPECT_EQ(recorder->fixes.size(), 5u + 4u);
  EXPECT_EQ(source->deliveredCount(), track->points.size());
  EXPECT_EQ(*finishes, 1);
  EXPECT_EQ(recorder->fixes.back().coordinate, track->points.back().coordinate);
}

// Stood at a fix of the track (a session goes on where its stored path ends), the replay shows
// that fix, plays it first once released, and what fell due in the seconds run past it before
// comes at once; the last fix stood at still finishes the track.
TEST_F(LocationManagerTest, AReplayStoodAtAFixPlaysOnFromIt) {
  auto [source, track, recorder, manager, finishes] = startHeldReplay();
  ASSERT_EQ(recorder->fixes.size(), 1u);

  source->standAt(3);  // 4 s into the track
  RunLoop::main().runUntilIdle();
  ASSERT_EQ(recorder->fixes.size(), 2u);
  EXPECT_EQ(recorder->fixes[1].coordinate, track->points[3].coordinate);
  EXPECT_EQ(recorder->fixes[1].speed, 0.0);
  EXPECT_DOUBLE_EQ(source->playedSeconds(), 4.0);
  clock_.advance(30.0);
  EXPECT_EQ(recorder->fixes.size(), 2u);  // held

  source->release(1.2);  // the track ran 1.2 s past the fix before
  RunLoop::main().runUntilIdle();
  ASSERT_EQ(recorder->fixes.size(), 4u);  // the fix itself, and the one 1 s after it
  EXPECT_EQ(recorder->fixes[2].coordinate, track->points[3].coordinate);
  EXPECT_EQ(recorder->fixes[3].coordinate, track->points[4].coordinate);
  EXPECT_DOUBLE_EQ(recorder->fixes[2].timestamp.timeIntervalSince1970(), kStart + 30.0 - 1.2);
  clock_.advance(0.3);  // 5.5 s of the track
  ASSERT_EQ(recorder->fixes.size(), 5u);
  EXPECT_EQ(recorder->fixes[4].coordinate, track->points[5].coordinate);

  // Between two fixes it stands on the line from one to the other: half-way, 6.25 s in.
  clock_.advance(0.75);
  source->setHeld(true);
  source->tellPosition();
  ASSERT_EQ(recorder->fixes.size(), 6u);
  const auto& from = track->points[5].coordinate;
  const auto& to = track->points[6].coordinate;
  EXPECT_DOUBLE_EQ(recorder->fixes[5].coordinate.latitude, (from.latitude + to.latitude) / 2);
  EXPECT_DOUBLE_EQ(recorder->fixes[5].coordinate.longitude, (from.longitude + to.longitude) / 2);
  EXPECT_EQ(recorder->fixes[5].speed, 0.0);
  EXPECT_DOUBLE_EQ(recorder->fixes[5].timestamp.timeIntervalSince1970(), kStart + 31.05);

  // Stood at the last fix, the track ends as soon as that fix is played.
  source->standAt(99);
  source->release(0);
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(recorder->fixes.back().coordinate, track->points.back().coordinate);
  EXPECT_EQ(*finishes, 1);
  EXPECT_TRUE(source->finished());
}

// A replay that dates its recording stamps its fixes with the recording's date, and the device's
// speed still follows them; the clock's own date stays where it was.
TEST_F(LocationManagerTest, FixesOfADatedRecordingCarryItsDate) {
  auto source = installGpx();
  const double recording = kStart - 86400.0 * 400;  // dated well before the clock's date
  RecordingClock::setDate(recording);
  auto recorder = std::make_shared<Recorder>();
  auto manager = startManager(recorder);
  clock_.advance(4.0);
  ASSERT_EQ(recorder->fixes.size(), 4u);
  EXPECT_DOUBLE_EQ(recorder->fixes[3].timestamp.timeIntervalSince1970(), recording + 4.0);
  EXPECT_DOUBLE_EQ(recorder->wallTimes[3], kStart + 4.0);
  EXPECT_GT(LocationServices::shared().currentSpeed(), 0.0);
  RecordingClock::reset();
}

// Fixes are stamped with the time they fell due, also when the main loop runs late: a busy loop
// does not bunch them up into one instant.
TEST_F(LocationManagerTest, FixesCarryTheTimeTheyFellDue) {
  auto source = installGpx();
  auto recorder = std::make_shared<Recorder>();
  auto manager = startManager(recorder);
  clock_->jump(10.0);  // the loop was busy: everything falls due at once
  RunLoop::main().runUntilIdle();
  ASSERT_EQ(recorder->fixes.size(), 7u);
  double offsets[] = {0, 1, 2, 4, 5, 5.5, 7};
  for (size_t i = 0; i < 7; ++i)
    EXPECT_DOUBLE_EQ(recorder->fixes[i].timestamp.timeIntervalSince1970(), kStart + offsets[i])
        << i;
}

// The device's speed is the last fix's while fixes keep coming, and 0 once they stop.
TEST_F(LocationManagerTest, CurrentSpeedIsTheLastFreshFixes) {
  auto source = std::make_shared<ScriptedLocationSource>();
  LocationServices::shared().setSource(source);
  auto recorder = std::make_shared<Recorder>();
  auto manager = startManager(recorder);
  auto& services = LocationServices::shared();
  EXPECT_EQ(services.currentSpeed(), 0.0);
  source->push(Location({52.5, 13.4}, 30, 5, 8, 90, 3.5, Date::now()));
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(services.currentSpeed(), 3.5);
  clock_.advance(3.0);
  EXPECT_EQ(services.currentSpeed(), 3.5);
  clock_.advance(0.5);
  EXPECT_EQ(services.currentSpeed(), 0.0);
  source->push(Location({52.5, 13.4}, 30, 5, 8, -1, -1, Date::now()));  // speed unknown
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(services.currentSpeed(), 0.0);
}

TEST_F(LocationManagerTest, RestartingInsideTheCallbackDeliversEachFixOnce) {
  installGpx();
  auto recorder = std::make_shared<Recorder>();
  // The GPS module's restart timer does exactly this: stop, then start.
  recorder->onFix = [](LocationManager& m, const Location&) {
    m.stopUpdatingLocation();
    m.startUpdatingLocation();
  };
  auto manager = startManager(recorder);
  clock_.advance(10.0);
  EXPECT_EQ(recorder->fixes.size(), 7u);
}

TEST_F(LocationManagerTest, PausesAutomaticallyWhenStandingStillAndResumesOnStart) {
  std::vector<TimedFix> script;
  for (int s = 0; s < 30; ++s)
    script.push_back({static_cast<double>(s), fixAt(52.5, 13.4, 0.0)});
  auto source = std::make_shared<ScriptedLocationSource>(script);
  LocationServices::shared().setSource(source);

  auto recorder = std::make_shared<Recorder>();
  auto manager = LocationManager::create();
  manager->setDelegate(recorder);
  manager->setActivityType(ActivityType::kFitness);
  EXPECT_EQ(manager->automaticPauseDelay(), 300.0);
  manager->setAutomaticPauseDelay(10.0);
  manager->requestAlwaysAuthorization();
  manager->startUpdatingLocation();
  RunLoop::main().runUntilIdle();
  clock_.advance(15.0);
  // Fixes 0..10 arrive; the 10th is 10 s after the first at the same spot.
  EXPECT_EQ(recorder->fixes.size(), 11u);
  EXPECT_EQ(recorder->events.back(), "pause");
  EXPECT_TRUE(manager->isLocationUpdatesPaused());
  EXPECT_FALSE(source->isRunning());

  manager->setPausesLocationUpdatesAutomatically(false);
  manager->startUpdatingLocation();
  RunLoop::main().runUntilIdle();
  EXPECT_FALSE(manager->isLocationUpdatesPaused());
  clock_.advance(10.0);
  EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "resume"), 1);
  EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "pause"), 1);
  // Fixes 11..20 of the script: nothing was missed while paused.
  EXPECT_EQ(recorder->fixes.size(), 11u + 10u);
  EXPECT_EQ(recorder->fixes[11].timestamp.timeIntervalSince1970(), kStart + 16.0);
}

TEST_F(LocationManagerTest, DeniedAuthorizationFailsWithCodeOneAndDeliversNothing) {
  installGpx();
  auto& services = LocationServices::shared();
  services.setAuthorizationAnswer(AuthorizationStatus::kDenied);
  auto recorder = std::make_shared<Recorder>();
  auto manager = LocationManager::create();
  manager->setDelegate(recorder);
  EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::kNotDetermined);
  manager->requestWhenInUseAuthorization();
  manager->startUpdatingLocation();
  RunLoop::main().runUntilIdle();
  clock_.advance(10.0);

  EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::kDenied);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"auth 2", "fail 1"}));
  EXPECT_EQ(recorder->errors[0].domain, kCLErrorDomain);
  EXPECT_EQ(recorder->errors[0].code, kCLErrorDenied);
  EXPECT_TRUE(recorder->fixes.empty());
  EXPECT_EQ(manager->location(), std::nullopt);
}

TEST_F(LocationManagerTest, RevokingWhileUpdatingStopsFixes) {
  auto source = installGpx();
  auto recorder = std::make_shared<Recorder>();
  auto manager = startManager(recorder);
  clock_.advance(1.0);
  ASSERT_EQ(recorder->fixes.size(), 2u);
  recorder->events.clear();

  LocationServices::shared().setAuthorizationStatus(AuthorizationStatus::kDenied);
  clock_.advance(10.0);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"auth 2", "fail 1"}));
  EXPECT_FALSE(source->isRunning());

  // Switching location services off reads as denied too.
  LocationServices::shared().setAuthorizationStatus(AuthorizationStatus::kAuthorizedAlways);
  LocationServices::shared().setLocationServicesEnabled(false);
  recorder->events.clear();
  manager->startUpdatingLocation();
  RunLoop::main().runUntilIdle();
  EXPECT_FALSE(LocationManager::locationServicesEnabled());
  EXPECT_EQ(recorder->events.back(), "fail 1");
}

TEST_F(LocationManagerTest, UndeterminedAuthorizationWaitsForTheAnswer) {
  installGpx();
  auto recorder = std::make_shared<Recorder>();
  auto manager = LocationManager::create();
  manager->setDelegate(recorder);
  manager->startUpdatingLocation();
  clock_.advance(3.0);
  EXPECT_TRUE(recorder->events.empty());

  manager->requestWhenInUseAuthorization();
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(recorder->statuses,
            (std::vector<AuthorizationStatus>{AuthorizationStatus::kAuthorizedWhenInUse}));
  // A second request for "always" upgrades once; asking again changes nothing.
  manager->requestAlwaysAuthorization();
  manager->requestAlwaysAuthorization();
  clock_.advance(10.0);
  EXPECT_EQ(recorder->statuses.size(), 2u);
  EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::kAuthorizedAlways);
  EXPECT_FALSE(recorder->fixes.empty());
}

TEST_F(LocationManagerTest, OlderCallbackGetsEachFixWithItsPredecessor) {
  auto source = std::make_shared<ScriptedLocationSource>();
  LocationServices::shared().setSource(source);
  auto recorder = std::make_shared<OldStyleRecorder>();
  auto manager = startManager(recorder);
  source->push(fixAt(1.0, 1.0));
  source->push(fixAt(1.001, 1.0));
  RunLoop::main().runUntilIdle();
  ASSERT_EQ(recorder->calls.size(), 2u);
  EXPECT_EQ(recorder->calls[0].second, std::nullopt);
  EXPECT_EQ(recorder->calls[1].second, recorder->calls[0].first);
}

TEST_F(LocationManagerTest, DistanceFilterDropsNearbyFixes) {
  auto source = std::make_shared<ScriptedLocationSource>();
  LocationServices::shared().setSource(source);
  auto recorder = std::make_shared<Recorder>();
  auto manager = startManager(recorder);
  manager->setDistanceFilter(10.0);
  double metre = 1.0 / metersPerDegreeLatitude(50.0);
  for (double north : {0.0, 3.0, 12.0, 20.0, 23.0})
    source->push(fixAt(50.0 + north * metre, 8.0));
  RunLoop::main().runUntilIdle();
  ASSERT_EQ(recorder->fixes.size(), 3u);  // 0, 12, 23 m
  EXPECT_NEAR(recorder->fixes[2].coordinate.latitude, 50.0 + 23.0 * metre, 1e-12);
  // Every fix still updates the device's last location.
  EXPECT_NEAR(manager->location()->coordinate.latitude, 50.0 + 23.0 * metre, 1e-12);
}

TEST_F(LocationManagerTest, SourceFailuresReachTheDelegate) {
  auto recorder = std::make_shared<Recorder>();
  {
    // No source at all.
    auto manager = startManager(recorder);
    EXPECT_EQ(recorder->events.back(), "fail 0");
  }
  auto source = std::make_shared<ScriptedLocationSource>();
  source->setStartError(Error(kCLErrorDomain, kCLErrorLocationUnknown, "receiver off"));
  LocationServices::shared().setSource(source);
  auto manager = startManager(recorder);
  ASSERT_FALSE(recorder->errors.empty());
  EXPECT_EQ(recorder->errors.back().localizedDescription(), "receiver off");

  source->setStartError(std::nullopt);
  manager->stopUpdatingLocation();
  manager->startUpdatingLocation();
  source->fail(Error(kCLErrorDomain, kCLErrorLocationUnknown, "signal lost"));
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(recorder->errors.back().localizedDescription(), "signal lost");
}

TEST_F(LocationManagerTest, LastLocationIsSharedAndManagersStopTheSourceWhenGone) {
  auto source = installGpx();
  auto recorder = std::make_shared<Recorder>();
  auto manager = startManager(recorder);
  clock_.advance(1.0);
  auto other = LocationManager::create();
  EXPECT_EQ(other->location(), recorder->fixes.back());
  manager.reset();
  EXPECT_FALSE(source->isRunning());

  // A delegate that went away is not called.
  manager = startManager(recorder);
  recorder.reset();
  clock_.advance(5.0);
}

TEST_F(LocationManagerTest, HeadingUpdatesWithFilter) {
  auto recorder = std::make_shared<Recorder>();
  auto manager = LocationManager::create();
  manager->setDelegate(recorder);
  EXPECT_FALSE(LocationManager::headingAvailable());
  manager->startUpdatingHeading();
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"fail 3"}));

  auto compass = std::make_shared<ScriptedHeadingSource>();
  LocationServices::shared().setHeadingSource(compass);
  EXPECT_TRUE(LocationManager::headingAvailable());
  manager->setHeadingFilter(5.0);
  manager->startUpdatingHeading();
  EXPECT_TRUE(compass->isRunning());
  for (double degrees : {358.0, 1.0, 2.0, 200.0})
    compass->push(Heading{degrees, degrees, 10, 0, 0, 0, Date::now()});
  RunLoop::main().runUntilIdle();
  // 1 and 2 lie within 5 degrees of 358 across north.
  ASSERT_EQ(recorder->headings.size(), 2u);
  EXPECT_EQ(recorder->headings[1].magneticHeading, 200.0);
  EXPECT_EQ(manager->heading()->magneticHeading, 200.0);
  manager->stopUpdatingHeading();
  EXPECT_FALSE(compass->isRunning());
}

TEST_F(LocationManagerTest, CommandLineOptionsChooseTheSource) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string gpx;
    double speed;
    bool gpsd;
  } cases[] = {
      {{}, true, "", 1.0, false},
      {{"--headless", "--gpx", "run.gpx", "--gpx-speed", "4"}, true, "run.gpx", 4.0, false},
      {{"--gpx-speed", "0.5"}, true, "", 0.5, false},
      {{"--gpsd"}, true, "", 1.0, true},
      {{"--gpx"}, false, "", 0, false},
      {{"--gpx-speed", "0"}, false, "", 0, false},
      {{"--gpx-speed", "fast"}, false, "", 0, false},
      {{"--gpx-speed", "2x"}, false, "", 0, false},
      {{"--gpx", "a.gpx", "--gpsd"}, false, "", 0, false},
  };
  for (const auto& c : cases) {
    auto parsed = parseLocationOptions(c.args);
    ASSERT_EQ(parsed.ok(), c.ok) << (c.args.empty() ? "" : c.args[0]);
    if (!c.ok) {
      EXPECT_FALSE(parsed.error().localizedDescription().empty());
      continue;
    }
    EXPECT_EQ(parsed->gpxPath.value_or("").string(), c.gpx);
    EXPECT_EQ(parsed->gpxSpeed, c.speed);
    EXPECT_EQ(parsed->gpsd, c.gpsd);
  }

  auto demo = makeLocationSource({}, demoTrack());
  ASSERT_TRUE(demo.ok()) << demo.error().localizedDescription();
  auto replay = std::dynamic_pointer_cast<GpxLocationSource>(*demo);
  ASSERT_TRUE(replay);
  EXPECT_TRUE(replay->options().loop);

  LocationOptions fromFile;
  fromFile.gpxPath = smallTrack();
  fromFile.gpxSpeed = 3;
  auto file = makeLocationSource(fromFile, demoTrack());
  ASSERT_TRUE(file.ok());
  auto fileReplay = std::dynamic_pointer_cast<GpxLocationSource>(*file);
  EXPECT_FALSE(fileReplay->options().loop);
  EXPECT_EQ(fileReplay->options().speed, 3);
  EXPECT_EQ(fileReplay->name(), "GPX small_track.gpx");

  fromFile.gpxPath = "/nonexistent.gpx";
  auto missing = installLocationSource(fromFile, demoTrack());
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().localizedDescription().find("/nonexistent.gpx"), std::string::npos);
  EXPECT_EQ(LocationServices::shared().source(), nullptr);
}

TEST_F(LocationManagerTest, GpsdOptionSaysWhenTheBuildHasNoGpsd) {
  if (gpsdSupported())
    GTEST_SKIP() << "this build has gpsd (location_gpsd_test.cpp)";
  LocationOptions gpsd;
  gpsd.gpsd = true;
  auto installed = installLocationSource(gpsd, demoTrack());
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error().localizedDescription(), "this build has no gpsd support");
  EXPECT_EQ(LocationServices::shared().source(), nullptr);
}

TEST_F(LocationManagerTest, DemoTrackIsAPlausibleFiveKilometreLoop) {
  auto track = readGpxFile(demoTrack());
  ASSERT_TRUE(track.ok()) << track.error().localizedDescription();
  EXPECT_TRUE(track->timed);
  double metres = 0;
  double maxStep = 0;
  for (size_t i = 1; i < track->points.size(); ++i) {
    double step = track->points[i - 1].distanceFromLocation(track->points[i]);
    metres += step;
    maxStep = std::max(maxStep, step);
    EXPECT_GT(track->points[i].verticalAccuracy, 0);
  }
  EXPECT_NEAR(metres, 5000, 300);
  EXPECT_LT(maxStep, 10);  // a runner's step between fixes a few seconds apart
  EXPECT_LT(track->points.front().distanceFromLocation(track->points.back()), 10);
  double pace = track->duration() / (metres / 1000) / 60;  // minutes per km
  EXPECT_GT(pace, 4);
  EXPECT_LT(pace, 7);
}

}  // namespace
}  // namespace platform
