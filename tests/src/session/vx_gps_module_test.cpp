/*
 * Checks the way of a GPS fix through the module: the gate that accepts or rejects it, the rows,
 * distance and speed it adds to the session, and the move of those rows into trace files when the
 * session stops. Most tests call processLocation() directly with fixes placed a number of metres
 * north of one start point; the replay test lets a scripted source deliver them. The clock has to
 * move between fixes, because the gate compares their times. Other tests cover switching the
 * hardware on and off, sessions restored after a restart, denied access, and the network form of a
 * stopped session.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_database_trace.h"
#include "src/session/vx_gps_notifications.h"
#include "tests/src/session/gps_fixture.h"

namespace kv::test {
namespace {

using Names = std::vector<std::string>;

// One row of the gate table. The spacing and north values are measured from the earlier fix and
// matter only when there is one. A negative age dates the fix in the future. The elevation list
// holds the calls expected at the fixture's elevation recorder.
struct GateCase {
  const char* name;
  bool session;
  bool previous;   // a fix was processed before, at the start point
  double spacing;  // seconds after the previous fix
  double north;    // metres north of the previous fix
  double accuracy;
  double age;
  Names posted;
  Names elevation;
};

TEST_F(GpsModuleTest, FixGateInItsOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Names valid{kNotifyGpsUnfiltered, kNotifyGpsDataValid};
  const Names invalid{kNotifyGpsUnfiltered, kNotifyGpsDataInvalid};
  // The outcomes show which check decides. Too soon after the last used fix gives neither valid
  // nor invalid; too close, too old or from the future is invalid without an elevation call; bad
  // accuracy or no session is invalid but still asks for a raw elevation. The limits of 2.0 s, 1.0
  // m and 163.0 are themselves accepted. The NaN row matters because every ordered comparison with
  // NaN is false, so a lone test for too large a value would let it through.
  const std::vector<GateCase> cases{
      {"first fix", true, false, 0, 0, 5, 0, valid, {"session"}},
      {"1.9 s after the last", true, true, 1.9, 2, 5, 0, {kNotifyGpsUnfiltered}, {}},
      {"2.0 s but 0.5 m", true, true, 2.0, 0.5, 5, 0, invalid, {}},
      {"2.0 s and 1.0 m", true, true, 2.0, 1.0, 5, 0, valid, {"session"}},
      {"accuracy 163.0", true, true, 2.0, 2, 163.0, 0, valid, {"session"}},
      {"accuracy 163.1", true, true, 2.0, 2, 163.1, 0, invalid, {"raw"}},
      {"accuracy 0", true, true, 2.0, 2, 0, 0, invalid, {"raw"}},
      {"accuracy -1", true, true, 2.0, 2, -1, 0, invalid, {"raw"}},
      {"accuracy NaN", true, true, 2.0, 2, nan, 0, invalid, {"raw"}},
      {"180.9 s old", true, false, 0, 0, 5, 180.9, valid, {"session"}},
      {"181 s old", true, false, 0, 0, 5, 181, invalid, {}},
      {"far future", true, false, 0, 0, 5, -1e12, invalid, {}},
      {"no session", false, false, 0, 0, 5, 0, invalid, {"raw"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.session)
      start();
    if (c.previous) {
      gps->processLocation(fix(0));
      // Moves only the date and fires no timers. The fix under test is built afterwards, so its
      // time lies the wanted spacing after the earlier one.
      clock->setWallTime(clock->now() + c.spacing);
    }
    // Cleared here, so that the earlier fix does not show up among the calls of the case.
    elevation->calls.clear();
    Names posted;
    auto tokens =
        record(posted, {kNotifyGpsUnfiltered, kNotifyGpsDataInvalid, kNotifyGpsDataValid});
    gps->processLocation(fix(c.north, c.accuracy, c.age));
    EXPECT_EQ(posted, c.posted);
    EXPECT_EQ(elevation->calls, c.elevation);
    tokens.clear();
    module->stopSession();
  }
}

TEST_F(GpsModuleTest, PositionsOffTheGlobeAreRejected) {
  start();
  for (auto [lat, lon] :
       std::vector<std::pair<double, double>>{{std::numeric_limits<double>::quiet_NaN(), 13},
                                              {95, 13},
                                              {52, 181},
                                              {std::numeric_limits<double>::infinity(), 0}}) {
    Names posted;
    auto tokens = record(posted, {kNotifyGpsDataInvalid, kNotifyGpsDataValid});
    // Built by hand, since these positions cannot be given as metres north of the start. Time and
    // accuracy are good, which leaves the coordinate as the only reason for the rejection:
    // latitude must stay within 90 degrees and longitude within 180.
    platform::Location bad({lat, lon}, 0, 5, 5, platform::Date(clock->now()));
    gps->processLocation(bad);
    EXPECT_EQ(posted, Names{kNotifyGpsDataInvalid}) << lat << "," << lon;
  }
  EXPECT_EQ(module->currentSession()->locationInfo()->locationsCount(), 0u);
  EXPECT_TRUE(elevation->calls.empty());
}

TEST_F(GpsModuleTest, SecondFixAddsDistanceSpeedAndStopDetection) {
  start();
  auto session = module->currentSession();
  gps->processLocation(fix(0));
  // A single fix has nothing to be measured against, so it adds a row but no distance, no speed
  // and no stop detection.
  EXPECT_EQ(session->distance(), 0);
  EXPECT_EQ(session->speedInfo()->speedsCount(), 0u);
  EXPECT_FALSE(gps->hasStopDetectionTimer());
  clock.advance(2.0);
  // 1 m/s: a plausible start.
  const auto second = fix(2);
  gps->processLocation(second);
  const double geodesic = fix(0).distanceFromLocation(second);
  EXPECT_NEAR(session->distance(), geodesic, 0.01);
  EXPECT_EQ(session->speedInfo()->speedsCount(), 1u);
  EXPECT_TRUE(gps->hasStopDetectionTimer());
  auto rows = session->locationInfo()->locations();
  ASSERT_EQ(rows.size(), 2u);
  // Each row carries the running total of the session, and the duration is in milliseconds: 2 s
  // after the start gives 2000.
  EXPECT_FLOAT_EQ(rows[1]->sessionDistance(), session->distance());
  EXPECT_FLOAT_EQ(rows[1]->elevation(), 34.5f);
  EXPECT_EQ(rows[1]->sessionDuration(), 2000);

  // Slow average speed: the standstill point follows after 20 s without fixes.
  Names posted;
  auto tokens = record(posted, {kNotifyGpsDataValid});
  // Checked on both sides of the limit: nothing at 19.9 s, the standstill point at 20.1 s.
  clock.advance(19.9);
  EXPECT_TRUE(posted.empty());
  clock.advance(0.2);
  EXPECT_EQ(posted, Names{kNotifyGpsDataValid});
  rows = session->locationInfo()->locations();
  ASSERT_EQ(rows.size(), 3u);
  // The standstill point has speed 0, its own speed type and the distance of the row before it, so
  // standing adds no way.
  EXPECT_EQ(rows[2]->speedType(), 2);
  EXPECT_EQ(rows[2]->speed(), 0);
  EXPECT_FLOAT_EQ(rows[2]->sessionDistance(), rows[1]->sessionDistance());
  clock.advance(60.0);
  // The point comes once per standstill; another minute without fixes adds no second one.
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(GpsModuleTest, CourseOnThePlane) {
  struct Case {
    double dLat, dLon;
    int course;
  };
  // The course runs clockwise from north in whole degrees, and the fraction is cut off, not
  // rounded: for (-2, -1) the angle is 206.57 and the result 206. Two equal points have no
  // direction and give -1.
  for (const Case& c : std::vector<Case>{{1, 0, 0},
                                         {0, 1, 90},
                                         {-1, 0, 180},
                                         {0, -1, 270},
                                         {1, 2, 63},
                                         {-2, -1, 206},
                                         {0, 0, -1}}) {
    platform::Location a(0, 0), b(c.dLat, c.dLon);
    EXPECT_EQ(VXGPSModule::calcCourseFromLocation(a, b), c.course) << c.dLat << "," << c.dLon;
  }
}

TEST_F(GpsModuleTest, LongManualPauseSwitchesTheHardwareOff) {
  auto source = std::make_shared<platform::ScriptedLocationSource>();
  platform::LocationServices::shared().setSource(source);
  start();
  ASSERT_TRUE(gps->locationManager());
  module->pauseSessionByTrigger(VXSessionPauseTriggerAutoPause);
  // Longer than the 30 s after which a user's pause switches the hardware off. An auto-pause must
  // keep it on, since fixes are needed to notice that the athlete moves again.
  clock.advance(31.0);
  EXPECT_TRUE(gps->locationManager());
  module->resumeSessionByTrigger(VXSessionPauseTriggerAutoPause);
  module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
  clock.advance(29.9);
  EXPECT_TRUE(gps->locationManager());
  // Now 30.1 s into the user's pause: the manager is released and the source stops with it.
  clock.advance(0.2);
  EXPECT_FALSE(gps->locationManager());
  EXPECT_FALSE(source->isRunning());
  module->resumeSessionByTrigger(VXSessionPauseTriggerUser);
  EXPECT_TRUE(gps->locationManager());
  EXPECT_TRUE(source->isRunning());
  // While capturing, disabling does nothing.
  gps->disableGPS();
  EXPECT_TRUE(gps->locationManager());
}

// A replay switched off before the session (the Activity page left the screen) gives the session
// every fix of the way from its start on, and updates never pause while the session records,
// however long the athlete stands.
TEST_F(GpsModuleTest, EveryFixOfAReplayReachesTheSession) {
  std::vector<platform::TimedFix> script;
  const double metresPerDegree = 111250.0;
  for (int s = 0; s <= 400; s += 2)  // 400 s at the start, then 3 m/s north for 2 minutes
    script.push_back({static_cast<double>(s), fix(0)});
  const int moving = 60;
  for (int i = 1; i <= moving; ++i) {
    auto f = fix(0);
    // Turns 6 m into degrees of latitude. One such step every 2 s is 3 m/s, and sixty of them make
    // 360 m in 120 s.
    f.coordinate.latitude += 6.0 * i / metresPerDegree;
    script.push_back({400.0 + 2.0 * i, f});
  }
  for (int s = 2; s <= 400; s += 2) {  // and stands again at the end, inside the session
    // Copied by value before the push, because growing the vector may move the element it was read
    // from.
    auto f = script.back().location;
    script.push_back({400.0 + 2.0 * moving + s, f});
  }
  auto source = std::make_shared<platform::ScriptedLocationSource>(script);
  platform::LocationServices::shared().setSource(source);
  gps->enableGPS();
  clock.advance(100.0);
  gps->disableGPS();
  EXPECT_FALSE(source->isRunning());
  // Longer than the rest of the standing and the whole way together. If the replay ran on while
  // switched off, it would already be past the way and the session would get no distance.
  clock.advance(600.0);

  start();
  // The preview used 100 of the 400 s at the start, so 300 s are left, then 120 s of way and 400 s
  // of standing, with 10 s to spare.
  clock.advance(300.0 + 2.0 * moving + 400.0 + 10.0);
  EXPECT_TRUE(source->isRunning());
  EXPECT_TRUE(source->finished());
  // The replay went on from where it stood: the rest of the standing, the whole way, then the
  // standing at the end (standstill points there, no more distance).
  EXPECT_NEAR(module->currentSession()->distance(), 6.0 * moving, 1.0);
  module->stopSession();
}

TEST_F(GpsModuleTest, ResumedOldSessionBridgesTheGap) {
  start();
  gps->processLocation(fix(0));
  clock.advance(2.0);
  gps->processLocation(fix(2));
  const float before = module->currentSession()->distance();
  shutdownFramework();
  startFramework();
  ASSERT_EQ(module->currentState(), VXSessionModuleStateOldSessionStillActive);
  // The resume only marks the session. The next fix uses the mark to measure from the stored last
  // location and then clears it.
  module->resumeOldSessionAddPauseAsDuration(true);
  EXPECT_TRUE(gps->sessionWasResumedFromOld());
  clock.advance(2.0);
  Names posted;
  auto tokens = record(posted, {kNotifyDistanceHasChanged});
  gps->processLocation(fix(52));
  // Measured from the stored (single-precision) last location.
  EXPECT_NEAR(module->currentSession()->distance(), before + 50, 0.5);
  // The bridged distance goes into the total without a distance notification.
  EXPECT_TRUE(posted.empty());
  EXPECT_FALSE(gps->sessionWasResumedFromOld());
}

TEST_F(GpsModuleTest, StopMovesRowsIntoTraceFiles) {
  start();
  auto session = module->currentSession();
  for (int i = 0; i < 5; ++i) {
    gps->processLocation(fix(i * 2.0));
    clock.advance(2.0);
  }
  module->stopSession();
  auto info = session->locationInfo();
  ASSERT_TRUE(info->locationTrace());
  // Five fixes and the end point.
  EXPECT_EQ(info->locationTrace()->traceCount(), 6u);
  EXPECT_EQ(info->locationsCount(), 0u);
  ASSERT_TRUE(info->lastLocation());
  // The last location stays readable after the rows are gone, and it is the end point, stamped
  // with the end of the session.
  EXPECT_EQ(info->lastLocation()->unixTimestamp(), session->endUnixTimestamp());
  auto speedInfo = session->speedInfo();
  ASSERT_TRUE(speedInfo->speedTrace());
  // A speed needs two fixes, so five fixes give four speeds; the end point adds a location but no
  // speed.
  EXPECT_EQ(speedInfo->speedTrace()->traceCount(), 4u);
  EXPECT_EQ(speedInfo->speedsCount(), 0u);
  EXPECT_FALSE(gps->capturingEnabled());
  EXPECT_FALSE(gps->lastUsedLocation());
}

// A session restored from an earlier run and stopped before any new fix: its rows are read only
// now, after the end point (a copy of the last one) joined them. The trace has each point once,
// and the rows go.
TEST_F(GpsModuleTest, ARestoredSessionStoppedAtOnceGetsOneEndPoint) {
  start();
  for (int i = 0; i < 4; ++i) {
    gps->processLocation(fix(i * 5.0));
    clock.advance(2.0);
  }
  clock.advance(6.0);  // saved
  const std::string id = module->currentSession()->objectId();
  shutdownFramework();
  dropStack();
  // Opening the database afresh forces the rows to be read from the store, not from objects still
  // in memory.
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  startFramework();
  ASSERT_EQ(module->currentState(), VXSessionModuleStateOldSessionStillActive);
  module->stopSession();

  auto session = found(VXDatabaseSession::findByObjectId(id));
  ASSERT_TRUE(session);
  auto info = session->locationInfo();
  EXPECT_EQ(info->locationsCount(), 0u);
  ASSERT_TRUE(info->locationTrace());
  auto points = info->locationTrace()->locations();
  ASSERT_TRUE(points);
  ASSERT_EQ(points->size(), 5u);  // four fixes and the end point
  // The fixes lie 2 s apart, so the fourth is 6 s after the start. The fifth point carries the end
  // time, so the copied end point did not replace or repeat a fix.
  EXPECT_EQ((*points)[3]->unixTimestamp(), 1700000006000);
  EXPECT_EQ((*points)[4]->unixTimestamp(), session->endUnixTimestamp());
}

class RecordingGpsDelegate : public VXGPSModuleDelegate {
 public:
  explicit RecordingGpsDelegate(std::shared_ptr<VXDatabaseSession> session)
      : session_(std::move(session)) {}
  void sessionDidStopWillMoveLocationDataToDisk() override { calls.push_back("will " + seen()); }
  void sessionDidStopDidMoveLocationDataToDisk() override { calls.push_back("did " + seen()); }
  // Rows stored and records in the trace file.
  std::string seen() const {
    // Read at the moment of the call, so each entry keeps what was on disk and in the rows when
    // the delegate was told.
    auto info = session_->locationInfo();
    return std::to_string(info->locationsCount()) + " rows, " +
           std::to_string(info->locationTraceCount()) + " in the file";
  }
  std::vector<std::string> calls;

 private:
  std::shared_ptr<VXDatabaseSession> session_;
};

// The delegates (the records, which may save the session and so store its end) find the trace
// file written; the rows stay until the session module has stored the end.
TEST_F(GpsModuleTest, DelegatesAreToldAroundTheMove) {
  start();
  gps->processLocation(fix(0));
  auto session = module->currentSession();
  auto delegate = std::make_shared<RecordingGpsDelegate>(session);
  gps->addDelegate(delegate);
  module->stopSession();
  // One fix and the end point make two. Both calls already see them in the file and still see the
  // rows, which are gone only after stopSession() has returned.
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"will 2 rows, 2 in the file", "did 2 rows, 2 in the file"}));
  EXPECT_EQ(session->locationInfo()->locationsCount(), 0u);
}

TEST_F(GpsModuleTest, DeniedAccessIsPostedOnceUntilForeground) {
  Names posted;
  auto tokens = record(posted, {kNotifyGpsUserDeniedLocationAccess});
  auto manager = platform::LocationManager::create();
  const platform::Error denied(platform::kCLErrorDomain, platform::kCLErrorDenied, "denied");
  const platform::Error unknown(platform::kCLErrorDomain, platform::kCLErrorLocationUnknown, "?");
  // An unknown location is a passing failure and posts nothing, nor does it use up the one
  // notification for denied access.
  gps->locationManagerDidFailWithError(*manager, unknown);
  gps->locationManagerDidFailWithError(*manager, denied);
  gps->locationManagerDidFailWithError(*manager, denied);
  EXPECT_EQ(posted.size(), 1u);
  // Coming to the foreground arms the notification again, since the user may have changed the
  // permission meanwhile.
  gps->applicationWillEnterForeground();
  gps->locationManagerDidFailWithError(*manager, denied);
  EXPECT_EQ(posted.size(), 2u);
}

TEST_F(GpsModuleTest, TransformerSendsTheLocationTrace) {
  start();
  auto session = module->currentSession();
  for (int i = 0; i < 3; ++i) {
    gps->processLocation(fix(i * 2.0));
    clock.advance(2.0);
  }
  session->locationInfo()->setElevationGain(12.5f);
  module->stopSession();
  auto network = module->networkSessionForDatabaseSession(session);
  ASSERT_TRUE(network->locationTraceData);
  // Three fixes and the end point give four locations, but only the two steps between fixes give
  // speeds.
  EXPECT_EQ(network->locationTraceData->traceCount, 4);
  EXPECT_EQ(network->locationTraceData->traceVersion, 1);
  EXPECT_FLOAT_EQ(*network->locationTraceData->latitude, static_cast<float>(kStartLatitude));
  // The gain of 12.5 m is sent as a whole number and rounded up to 13.
  EXPECT_EQ(network->upwardInMeter, 13);
  ASSERT_TRUE(network->speedTraceData);
  EXPECT_EQ(network->speedTraceData->traceCount, 2);
  EXPECT_FALSE(network->elevationTraceData);
}

}  // namespace
}  // namespace kv::test
