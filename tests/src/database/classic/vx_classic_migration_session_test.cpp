/*
 * Runs the import on a version-36 file and checks the sessions that arrive in the new database
 * with their infos, traces, workout copies and reported errors. The fixture fixes the clock, since
 * the choice of sessions and a missing end time depend on now, and installs a fake metrics
 * calculator that records its arguments. Tests load and alter the old file first, run the handler
 * to its end and then look sessions up by start time. The calculator is shared state, set before
 * the run and reset in TearDown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/clock.h"
#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/database/classic/vx_session_metrics_calculator.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/traces/vx_database_trace.h"
#include "src/metrics/vx_metrics_session_calculator.h"
#include "tests/src/database/classic/classic_fixture.h"

namespace kv::test {
namespace {

// Answers fixed values and records what it was asked.
struct FakeMetrics : VXSessionMetricsCalculator {
  // The arguments are kept as floats in call order, with the sport type converted and the sex as 1
  // or 0, so a test can compare a whole call with one vector. The answer ends in .5 to show how
  // the import rounds it.
  float caloriesForAvgSpeedInMeterPerSeconds(float speed,
                                             float seconds,
                                             float weight,
                                             std::int64_t sportType,
                                             bool male) const override {
    std::lock_guard lock(mutex);
    calorieCalls.push_back(
        {speed, seconds, weight, static_cast<float>(sportType), male ? 1.f : 0.f});
    return 123.5f;
  }
  // Twice the calories is easy to recognise in the stored session: 700 kcal must come back as
  // 1400. The last recorded value, at index 5, is the highest altitude.
  platform::Value dehydrationForSportType(std::int64_t sportType,
                                          const platform::Value& calories,
                                          const platform::Value& duration,
                                          const platform::Value& temperature,
                                          const platform::Value& humidity,
                                          const platform::Value& maxElevation) const override {
    std::lock_guard lock(mutex);
    dehydrationCalls.push_back(
        {platform::Value(sportType), calories, duration, temperature, humidity, maxElevation});
    return platform::Value(calories.doubleValue() * 2);
  }
  // The mutex guards both lists, and tests take it too before reading them. All three are mutable
  // because the overrides are const.
  mutable std::mutex mutex;
  mutable std::vector<std::vector<float>> calorieCalls;
  mutable std::vector<std::vector<platform::Value>> dehydrationCalls;
};

// The half second makes rounding visible wherever now is stored as an end time.
constexpr double kNow = 1700000000.5;  // 14 November 2023
// Seven days before the clock, in milliseconds, which makes an uploaded session recent enough to
// be imported.
constexpr std::int64_t kRecentStartMs = (1700000000 - 7 * 86400) * 1000LL;

class ClassicSessionImportTest : public ClassicImportTest {
 protected:
  void SetUp() override {
    ClassicImportTest::SetUp();
    VXSessionMetricsCalculator::setSharedCalculator(metrics);
  }
  void TearDown() override {
    // The calculator is shared beyond this fixture, so leaving the fake in place would let it
    // answer in later tests.
    VXSessionMetricsCalculator::setSharedCalculator(nullptr);
    ClassicImportTest::TearDown();
  }
  // The version-36 file, with a recent uploaded session (14) and an uploaded one from three
  // months ago (15) added.
  void loadV36() {
    loadFixture("classic_v36.sql");
    // At 36 the ladder's marked steps have nothing left to do, so the tests see the import alone.
    defaults()->setInteger(36, "version");
    // Both sessions carry a global id, which marks them as uploaded, and last ten minutes. Apart
    // from that id they differ only in their start, 90 days apart, so their age alone decides
    // which one is imported.
    exec(
        "INSERT INTO session_data (session_id, fk_runner_id, fk_sporttype_id, "
        "global_session_id, is_active, start_timestamp, end_timestamp, distance, duration, kCal) "
        "VALUES (14, 1, 1, 1234, 0, " +
        std::to_string(kRecentStartMs) + ", " + std::to_string(kRecentStartMs + 600000) +
        ", 2000, 600000, 150), (15, 1, 1, 4321, 0, " +
        std::to_string(kRecentStartMs - 90LL * 86400 * 1000) + ", " +
        std::to_string(kRecentStartMs - 90LL * 86400 * 1000 + 600000) + ", 2000, 600000, 150)");
  }
  void runDefault() {
    handler = VXClassicMigrationHandler::create();
    runToEnd(handler);
  }
  // Returns null when no session has this start and also when several do, so a session imported
  // twice fails a test just as a lost one does.
  static VXDatabaseSession::Ptr sessionStartingAt(std::int64_t ms) {
    auto all =
        found(VXDatabaseSession::findAllByProperty("startUnixTimestamp", platform::Value(ms)));
    return all.size() == 1 ? all[0] : nullptr;
  }

  // As a member the clock is in place before SetUp runs and stays until the fixture is destroyed,
  // so the whole import sees the same now.
  platform::ScopedVirtualClock clock{kNow};
  std::shared_ptr<FakeMetrics> metrics = std::make_shared<FakeMetrics>();
  std::shared_ptr<VXClassicMigrationHandler> handler;
};

TEST_F(ClassicSessionImportTest, SelectsNeverUploadedAndRecentSessionsWithValidStarts) {
  loadV36();
  runDefault();
  EXPECT_EQ(delegate->succeeded, 1);
  EXPECT_TRUE(delegate->errors.empty());
  // The three are the old sessions 10, 13 and 14 from the table below.
  EXPECT_EQ(found(VXDatabaseSession::findAll()).size(), 3u);
  const struct {
    std::int64_t oldId;
    bool imported;
  } cases[] = {
      {10, true},   // old, never uploaded
      {11, false},  // old, uploaded
      {12, false},  // start 0: nothing is created for it
      {13, true},   // text in numeric columns
      {14, true},   // last week, uploaded
      {15, false},  // three months ago, uploaded
  };
  for (const auto& c : cases) {
    // An empty id means the handler has no new object for this old row. For the imported ones the
    // id must also lead to a stored session.
    const auto id = handler->migratedObjectId(VXMigrationInfoDBSessionIds, c.oldId);
    EXPECT_EQ(!id.empty(), c.imported) << c.oldId;
    if (c.imported) {
      auto session = VXDatabaseSession::findByObjectId(id);
      // The lookup result is checked twice, first for a failed query and then for an object that
      // was not found.
      EXPECT_TRUE(session && *session) << c.oldId;
    }
  }
  EXPECT_EQ(sessionStartingAt(kRecentStartMs)->globalId(), 1234);
}

TEST_F(ClassicSessionImportTest, RowValuesBecomeTheSessionAndItsInfos) {
  loadV36();
  runDefault();
  auto users = found(VXDatabaseUser::findAll());
  ASSERT_EQ(users.size(), 2u);
  // The order of the users is not relied on; the email tells which one is Anna, and the other is
  // the local user.
  auto anna = users[0]->email() == "anna@example.org" ? users[0] : users[1];
  auto local = users[0] == anna ? users[1] : users[0];

  auto park = sessionStartingAt(1388534400000);
  ASSERT_TRUE(park);
  EXPECT_EQ(park->endUnixTimestamp(), 1388538000000);  // a stored end stays
  EXPECT_EQ(park->sportType(), 1);
  EXPECT_EQ(park->globalId(), 0);
  EXPECT_FLOAT_EQ(park->distance(), 10000.0f);
  EXPECT_EQ(park->duration(), 3600000);
  EXPECT_EQ(park->calories(), 700);
  EXPECT_EQ(park->userObjectId(), anna->objectId());
  EXPECT_EQ(park->additionInfo()->temperature().integerValue(), 22);
  EXPECT_EQ(park->additionInfo()->feeling(), 3);
  EXPECT_EQ(park->additionInfo()->surface(), 1);
  EXPECT_EQ(park->additionInfo()->weather(), 2);
  EXPECT_EQ(park->additionInfo()->note(), "Park");
  EXPECT_FALSE(park->liveTrackingInfo()->liveTrackingEnabled().boolValue());
  // The fake doubles the calories it is given, so 1400 proves that the stored 700 were passed on.
  EXPECT_DOUBLE_EQ(park->dehydration().doubleValue(), 1400.0);

  // NULL and text read as 0 or none; no end becomes now, rounded up to a second.
  auto live = sessionStartingAt(1388707200000);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->endUnixTimestamp(), 1700000001000);
  EXPECT_EQ(live->sportType(), 0);
  EXPECT_EQ(live->distance(), 0.0f);
  EXPECT_EQ(live->duration(), 0);
  EXPECT_TRUE(live->additionInfo()->temperature().isNull());
  EXPECT_EQ(live->userObjectId(), local->objectId());
  // No stored calories: estimated for the user (default weight of a man).
  EXPECT_EQ(live->calories(), 124);
  std::lock_guard lock(metrics->mutex);
  // Only this session lacks stored calories, so it is the only one to ask for an estimate. Fluid
  // loss is asked for once per imported session, which gives three calls.
  ASSERT_EQ(metrics->calorieCalls.size(), 1u);
  // Speed 0, duration 0, weight 75, sport type 0 and 1 for male.
  EXPECT_EQ(metrics->calorieCalls[0], (std::vector<float>{0, 0, 75, 0, 1}));
  ASSERT_EQ(metrics->dehydrationCalls.size(), 3u);
}

// Two runs of an hour, alike but for their altitudes: one over a 2,000 m pass, one in the
// lowlands; a third has no GPS rows. The undefined-altitude marker is no altitude.
class ClassicHillySessionTest : public ClassicSessionImportTest {
 protected:
  void loadHillyAndFlat() {
    loadFixture("classic_v36.sql");
    // The fixture's own sessions and samples are removed, so the number and order of the
    // calculator's calls depend on the three rows below alone.
    exec("DELETE FROM session_data; DELETE FROM gps_data; DELETE FROM heartrate");
    exec(
        "INSERT INTO session_data (session_id, fk_runner_id, fk_sporttype_id, global_session_id, "
        "is_active, start_timestamp, end_timestamp, distance, duration, kCal, temperature) VALUES "
        "(20, 1, 1, 0, 0, 1388534400000, 1388538000000, 10000, 3600000, 600, 19), "
        "(21, 1, 1, 0, 0, 1388620800000, 1388624400000, 10000, 3600000, 600, 19), "
        "(22, 1, 1, 0, 0, 1388707200000, 1388710800000, 10000, 3600000, 600, 19)");
    // The highest point of session 20 is its second of four, so taking the first or last altitude
    // would give 1850 or 2040 and not 2757.5. Session 22 gets no rows here.
    exec(
        "INSERT INTO gps_data (session_id, longitude, latitude, altitude, unix_timestamp) VALUES "
        "(20, 10.45, 46.52, 1850, 1388534400000), (20, 10.46, 46.53, 2757.5, 1388535600000), "
        "(20, 10.47, 46.54, -32768, 1388536800000), (20, 10.48, 46.55, 2040, 1388538000000), "
        "(21, 13.40, 52.50, 34, 1388620800000), (21, 13.41, 52.51, 61.25, 1388624400000)");
  }
};

TEST_F(ClassicHillySessionTest, FluidLossGetsTheHighestAltitudeOfTheTrace) {
  loadHillyAndFlat();
  runDefault();
  EXPECT_TRUE(delegate->errors.empty());
  std::lock_guard lock(metrics->mutex);
  ASSERT_EQ(metrics->dehydrationCalls.size(), 3u);
  // Sessions are imported in row order.
  EXPECT_EQ(metrics->dehydrationCalls[0][5], platform::Value(2757.5));
  EXPECT_EQ(metrics->dehydrationCalls[1][5], platform::Value(61.25));
  EXPECT_TRUE(metrics->dehydrationCalls[2][5].isNull());
}

TEST_F(ClassicHillySessionTest, SessionOverTwoThousandMetresLosesMoreFluid) {
  // The real calculator replaces the fake, so this test covers the way from the GPS rows to the
  // stored fluid loss.
  VXSessionMetricsCalculator::setSharedCalculator(std::make_shared<VXMetricsSessionCalculator>());
  loadHillyAndFlat();
  runDefault();
  EXPECT_TRUE(delegate->errors.empty());
  auto hilly = sessionStartingAt(1388534400000);
  auto flat = sessionStartingAt(1388620800000);
  auto noTrace = sessionStartingAt(1388707200000);
  ASSERT_TRUE(hilly && flat && noTrace);
  ASSERT_TRUE(hilly->dehydration().isNumber());
  ASSERT_TRUE(flat->dehydration().isNumber());
  // An hour above 2,000 m adds a millilitre a minute.
  EXPECT_NEAR(hilly->dehydration().doubleValue() - flat->dehydration().doubleValue(), 60.0, 1e-3);
  // An unknown altitude adds nothing, so this run ends with the same loss as the one in the
  // lowlands.
  EXPECT_DOUBLE_EQ(noTrace->dehydration().doubleValue(), flat->dehydration().doubleValue());
  // The stored trace carries the altitudes the estimate saw.
  auto points = hilly->locationInfo()->locationTrace()->locations();
  // The point with the undefined altitude is ignored for the maximum but stays in the trace, which
  // is why four points are expected.
  ASSERT_TRUE(points && points->size() == 4u);
  EXPECT_EQ((*points)[1]->elevation(), 2757.5f);
}

TEST_F(ClassicSessionImportTest, ConversionTable) {
  loadFixture("classic_v36.sql");
  exec("DELETE FROM session_data");
  // The old values are SQL fragments pasted into the INSERT as they stand, so 'x' brings its own
  // quotes and lands as text in a numeric column.
  const struct {
    const char* temperature;
    const char* feeling;
    const char* surface;
    const char* avgHeartRate;
    const char* maxHeartRate;
    const char* live;
    // Exactly -1000 means no temperature. Other values are rounded to the nearest whole number,
    // with halves going away from zero: 21.5 gives 22, -3.5 gives -4, and -999.99 gives -1000 as a
    // real value.
    std::optional<std::int64_t> wantTemperature;
    // Both move up by one, so that 0 can stand for none: feeling 2 becomes 3 and -1 becomes 0. A
    // feeling of 7 is out of range and also gives 0. Text reads as 0, so a surface of 'x' becomes
    // 1.
    std::int64_t wantFeeling, wantSurface;
    // The average keeps its fraction, 141.5 staying 141.5, and -1 becomes 0.
    float wantAvg;
    // The maximum loses its fraction and is not rounded: 180.9 gives 180 and 0.5 gives 0.
    std::int32_t wantMax;
    // Only a stored 1 counts as live tracking; 2 and text do not.
    bool wantLive;
  } cases[] = {
      {"-1000", "-1", "-1", "-1", "-1", "0", std::nullopt, 0, 0, 0, 0, false},
      {"21.5", "2", "0", "141.5", "180.9", "1", 22, 3, 1, 141.5f, 180, true},
      {"-3.5", "7", "3", "0", "0.5", "2", -4, 0, 4, 0, 0, false},
      {"-999.99", "4", "'x'", "'x'", "1", "'x'", -1000, 5, 1, 0, 1, false},
  };
  std::int64_t start = 1388534400000;
  for (const auto& c : cases) {
    exec(std::string("INSERT INTO session_data (global_session_id, start_timestamp, "
                     "end_timestamp, temperature, feeling, surface, avg_heart_rate, "
                     "max_heart_rate, isLiveTracking) VALUES (0, ") +
         std::to_string(start) + ", " + std::to_string(start + 1000) + ", " + c.temperature + ", " +
         c.feeling + ", " + c.surface + ", " + c.avgHeartRate + ", " + c.maxHeartRate + ", " +
         c.live + ")");
    // The starts lie one day apart and serve as keys: the second loop counts up in the same way to
    // find the session of each case.
    start += 86400000;
  }
  // Only the session worker runs, so no user or workout has been imported that a session could
  // refer to.
  handler = VXClassicMigrationHandler::createWithWorkers(
      {VXClassicMigrationWorker<VXClassicMigrationWorkerDBSession>()});
  runToEnd(handler);
  start = 1388534400000;
  for (const auto& c : cases) {
    auto s = sessionStartingAt(start);
    start += 86400000;
    ASSERT_TRUE(s) << c.temperature;
    const auto temperature = s->additionInfo()->temperature();
    EXPECT_EQ(temperature.isNull() ? std::nullopt : std::optional(temperature.integerValue()),
              c.wantTemperature)
        << c.temperature;
    EXPECT_EQ(s->additionInfo()->feeling(), c.wantFeeling) << c.feeling;
    EXPECT_EQ(s->additionInfo()->surface(), c.wantSurface) << c.surface;
    EXPECT_EQ(s->heartRateInfo()->avgHeartRate(), c.wantAvg) << c.avgHeartRate;
    EXPECT_EQ(s->heartRateInfo()->maxHeartRate(), c.wantMax) << c.maxHeartRate;
    EXPECT_EQ(s->liveTrackingInfo()->liveTrackingEnabled().boolValue(), c.wantLive) << c.live;
    EXPECT_EQ(s->userObjectId(), "");  // its user was not imported
  }
}

TEST_F(ClassicSessionImportTest, TracesAreWrittenAsTheRecorderWritesThemWithValuesClamped) {
  loadV36();
  runDefault();
  auto park = sessionStartingAt(1388534400000);
  ASSERT_TRUE(park);
  auto location = park->locationInfo();
  auto trace = location->locationTrace();
  ASSERT_TRUE(trace);
  EXPECT_EQ(trace->traceCount(), 2);
  auto bytes = trace->traceData();
  ASSERT_TRUE(bytes);
  // The data is a head of four bytes followed by 38 bytes per point, which makes 80 for the two
  // points. The offsets below count from the start of the first point.
  ASSERT_EQ(bytes->size(), 4u + 2 * 38u);
  // h_accuracy 300 is the poorest accuracy there is; v_accuracy -5 is an unknown one.
  EXPECT_EQ((*bytes)[4 + 20], 0xFF);
  EXPECT_EQ((*bytes)[4 + 21], 0xFE);
  auto points = trace->locations();
  ASSERT_TRUE(points);
  ASSERT_EQ(points->size(), 2u);
  const auto& a = *(*points)[0];
  const auto& b = *(*points)[1];
  EXPECT_EQ(a.unixTimestamp(), 1388534400000);
  EXPECT_EQ(a.longitude(), 13.4f);
  EXPECT_EQ(a.latitude(), 52.5f);
  EXPECT_EQ(a.elevation(), 34.5f);
  EXPECT_EQ(b.unixTimestamp(), 1388534700000);
  // Five minutes after the first point, which matches the difference between the two timestamps.
  EXPECT_EQ(b.sessionDuration(), 300000);
  EXPECT_NEAR(b.speed(), 2.5f, 1e-5);
  EXPECT_EQ(b.sessionDistance(), 813.0f);
  EXPECT_EQ(b.sessionElevationGain(), 6.0f);
  EXPECT_EQ(b.sessionElevationLoss(), 1.0f);
  EXPECT_EQ(b.gpsHorizontalAccuracy(), 5.0f);
  EXPECT_EQ(b.gpsVerticalAccuracy(), 7.0f);
  // The start and last locations are those of the first and the last GPS row.
  ASSERT_TRUE(location->startLocation());
  EXPECT_EQ(location->startLocation()->latitude(), 52.5f);
  EXPECT_EQ(location->startLocation()->longitude(), 13.4f);
  EXPECT_EQ(location->lastLocation()->latitude(), 52.51f);
  EXPECT_EQ(location->lastLocation()->longitude(), 13.41f);

  auto heart = park->heartRateInfo()->heartRateTrace();
  ASSERT_TRUE(heart);
  auto beats = heart->heartRates();
  ASSERT_TRUE(beats);
  ASSERT_EQ(beats->size(), 2u);
  EXPECT_EQ((*beats)[0]->unixTimestamp(), 1388534400250);  // a quarter second, truncated
  EXPECT_EQ((*beats)[0]->heartRate(), 121);
  EXPECT_FLOAT_EQ((*beats)[0]->signalStrength(), 0.98f);
  EXPECT_EQ((*beats)[0]->sessionDistance(), 1.0f);
  // Cutting 300 to one byte would give 44, a believable but wrong pulse; clamping gives 255.
  EXPECT_EQ((*beats)[1]->heartRate(), 255);  // 300, not its low byte
  EXPECT_EQ((*beats)[1]->sessionDuration(), 60000);
  EXPECT_EQ((*beats)[1]->sessionDistance(), 202.0f);

  // No rows, no trace and no ends.
  auto live = sessionStartingAt(1388707200000);
  EXPECT_FALSE(live->locationInfo()->locationTrace());
  EXPECT_FALSE(live->locationInfo()->startLocation());
  EXPECT_FALSE(live->heartRateInfo()->heartRateTrace());
}

TEST_F(ClassicSessionImportTest, EachSessionRunsItsOwnCopyOfItsWorkoutWithSpeedRanges) {
  loadV36();
  auto s = VXSettings::settings();
  // The import reads these four bounds from the settings during the run, so they have to be set
  // before it starts.
  s->setObject(platform::Value(2.0), "slowLowBoundSpeed");
  s->setObject(platform::Value(2.5), "slowHighBoundSpeed");
  s->setObject(platform::Value(4.0), "fastLowBoundSpeed");
  s->setObject(platform::Value(4.5), "fastHighBoundSpeed");
  runDefault();
  auto park = sessionStartingAt(1388534400000);
  auto workout = park->workout();
  ASSERT_TRUE(workout && *workout);
  auto copy = *workout;
  EXPECT_EQ(copy->workoutType(), 100);
  EXPECT_FALSE(copy->isDefault());
  const auto originalId = handler->migratedObjectId(VXMigrationInfoDBWorkoutIds, 3);
  // The copy must be an object of its own, because the speed limits added to it would otherwise
  // appear in the user's workout.
  EXPECT_NE(copy->objectId(), originalId);
  auto items = copy->workoutItems();
  ASSERT_EQ(items.size(), 8u);
  for (const auto& item : items) {
    const auto constraints = item->constraints();
    // Slow items, intensity 0, get the slow bounds, and fast ones, intensity 2, get the fast
    // bounds. Each has exactly one constraint, with the lower bound as minimum and the upper bound
    // as maximum.
    switch (item->intensity()) {
      case 0:
        ASSERT_EQ(constraints.size(), 1u);
        EXPECT_EQ(constraints[0]->constraintType(), 3);
        EXPECT_EQ(constraints[0]->minValue(), 2.0);
        EXPECT_EQ(constraints[0]->maxValue(), 2.5);
        break;
      case 2:
        ASSERT_EQ(constraints.size(), 1u);
        EXPECT_EQ(constraints[0]->minValue(), 4.0);
        EXPECT_EQ(constraints[0]->maxValue(), 4.5);
        break;
      default:  // warm-up and cool-down
        EXPECT_TRUE(constraints.empty());
    }
  }
  // The user's own workout is left as it was.
  auto original = VXDatabaseWorkout::findByObjectId(originalId);
  ASSERT_TRUE(original && *original);
  for (const auto& item : (*original)->workoutItems())
    EXPECT_TRUE(item->constraints().empty());
  EXPECT_EQ(found(VXDatabaseWorkout::findAll()).size(), 5u);  // four imported, one copy
}

TEST_F(ClassicSessionImportTest, ManySessionsAllReachTheStoresAcrossBatches) {
  loadFixture("classic_v36.sql");
  defaults()->setInteger(36, "version");
  // 120 more sessions of user 1, each with one GPS row: two full batches and a part.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
      "INSERT INTO session_data (session_id, fk_runner_id, fk_sporttype_id, global_session_id, "
      "is_active, start_timestamp, end_timestamp, distance, duration, kCal, description) "
      "SELECT 1000 + i, 1, 1, 0, 0, 1400000000000 + i * 86400000, "
      "1400000000000 + i * 86400000 + 1800000, 5000, 1800000, 300, 'run ' || i FROM n");
  // The condition matches only the added sessions, numbered 1001 to 1120, and leaves the fixture's
  // own without further rows.
  exec(
      "INSERT INTO gps_data (session_id, longitude, latitude, unix_timestamp) "
      "SELECT session_id, 13.0, 52.0, start_timestamp FROM session_data WHERE session_id > 1000");
  runDefault();
  EXPECT_EQ(delegate->succeeded, 1);
  // Closing and reopening the stack makes the checks read what was really written, not objects
  // still held in memory.
  dropStack();  // as after a restart
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto sessions = found(VXDatabaseSession::findAll());
  // The 120 added sessions and the fixture's two that were never uploaded. The recent uploaded one
  // is missing because loadV36 was not used.
  EXPECT_EQ(sessions.size(), 122u);
  int withTrace = 0;
  for (const auto& s : sessions) {
    // Turns the start back into i. The fixture's own sessions started earlier and give negative
    // numbers, such as -132 for the one starting at 1388534400000, so they are skipped.
    const auto i = (s->startUnixTimestamp() - 1400000000000) / 86400000;
    if (i < 1 || i > 120)
      continue;
    EXPECT_EQ(s->additionInfo()->note(), "run " + std::to_string(i));
    EXPECT_EQ(s->calories(), 300);
    EXPECT_FALSE(s->userObjectId().empty());
    // Traces are counted and not asserted one by one; the total after the loop shows whether a
    // batch lost any.
    if (auto trace = s->locationInfo()->locationTrace(); trace && trace->traceCount() == 1)
      ++withTrace;
  }
  EXPECT_EQ(withTrace, 120);
}

// Numbers no field can hold end at the field's nearest end; nothing is cut to its low bits.
TEST_F(ClassicSessionImportTest, AbsurdNumbersAreClampedToTheirFields) {
  loadFixture("classic_v36.sql");
  exec("DELETE FROM session_data; DELETE FROM gps_data; DELETE FROM heartrate;");
  // Each number is far beyond its field in one direction, so a plain cast would give an arbitrary
  // or undefined result.
  exec("INSERT INTO session_data (session_id, global_session_id, start_timestamp, end_timestamp, "
       "distance, duration, max_speed, temperature, max_heart_rate, kCal) VALUES (1, 0, "
       "1388534400000, 1388538000000, 1e300, 1e20, -1e300, 1e300, 1e12, 1e15)");
  exec("INSERT INTO gps_data (session_id, longitude, latitude, altitude, distanceInMeter, "
       "session_timestamp, speedInMeterPerSecond, upward_in_meter, downward_in_meter, "
       "unix_timestamp, h_accuracy, v_accuracy) VALUES (1, 1e300, -1e300, 'x', 1e300, -1e300, "
       "1e300, 1e6, -1e6, 'y', 1e300, NULL)");
  exec("INSERT INTO heartrate (session_id, timestamp, heartrate, signal_strength, duration, "
       "distance) VALUES (1, 1e300, -1e300, 1e300, 1e300, -1e300)");
  handler = VXClassicMigrationHandler::createWithWorkers(
      {VXClassicMigrationWorker<VXClassicMigrationWorkerDBSession>()});
  runToEnd(handler);
  EXPECT_TRUE(delegate->errors.empty());
  auto s = sessionStartingAt(1388534400000);
  ASSERT_TRUE(s);
  // 1e20 milliseconds end at the largest 32-bit number, and the distance of 1e300 at the largest
  // float.
  EXPECT_EQ(s->duration(), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(s->distance(), std::numeric_limits<float>::max());
  EXPECT_EQ(s->calories(), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(s->heartRateInfo()->maxHeartRate(), std::numeric_limits<std::int32_t>::max());
  auto gps = s->locationInfo()->locationTrace()->locations();
  ASSERT_TRUE(gps && gps->size() == 1u);
  const auto& p = *gps->front();
  EXPECT_EQ(p.longitude(), std::numeric_limits<float>::max());
  // Text in the altitude and timestamp columns reads as 0 and does not make the import drop the
  // point.
  EXPECT_EQ(p.elevation(), 0.0f);
  EXPECT_EQ(p.unixTimestamp(), 0);
  // The distance is limited as a 32-bit integer and then read as a float, so the expected value
  // takes the same route.
  EXPECT_EQ(p.sessionDistance(), static_cast<float>(std::numeric_limits<std::int32_t>::max()));
  EXPECT_EQ(p.sessionDuration(), std::numeric_limits<std::int32_t>::min());
  // Gain and loss end at the limits of a signed 16-bit number: 1e6 gives 32767 and -1e6 gives
  // -32768.
  EXPECT_EQ(p.sessionElevationGain(), 32767.0f);
  EXPECT_EQ(p.sessionElevationLoss(), -32768.0f);
  // A known accuracy stops at 254, so even 1e300 stays distinct from an unknown one, which the
  // NULL below turns into -1.
  EXPECT_EQ(p.gpsHorizontalAccuracy(), 254.0f);
  EXPECT_EQ(p.gpsVerticalAccuracy(), -1.0f);  // none
  auto beats = s->heartRateInfo()->heartRateTrace()->heartRates();
  ASSERT_TRUE(beats && beats->size() == 1u);
  EXPECT_EQ(beats->front()->unixTimestamp(), 0);
  // The pulse has no negative range, so -1e300 ends at 0, just as 300 ends at 255 in the trace
  // test.
  EXPECT_EQ(beats->front()->heartRate(), 0);
  EXPECT_EQ(beats->front()->signalStrength(), 2.55f);
}

TEST_F(ClassicSessionImportTest, WithoutMetricsCaloriesComeOnlyFromTheOldFile) {
  // Takes away the fake that SetUp installed, before the import can ask for it.
  VXSessionMetricsCalculator::setSharedCalculator(nullptr);
  loadV36();
  runDefault();
  EXPECT_EQ(delegate->succeeded, 1);
  EXPECT_TRUE(delegate->errors.empty());
  auto park = sessionStartingAt(1388534400000);
  EXPECT_EQ(park->calories(), 700);
  EXPECT_TRUE(park->dehydration().isNull());
  // This session has no stored calories, and without an estimate it stays at 0; the missing
  // calculator is not an error.
  EXPECT_EQ(sessionStartingAt(1388707200000)->calories(), 0);
}

// A query that cannot be prepared is reported with its code; the rest goes on, and the run is
// done but ends with a failure listing the errors.
TEST_F(ClassicSessionImportTest, QueryFailuresAreReportedAndTheRestIsImported) {
  const struct {
    // SQL that breaks one table or column, followed by the first error expected and by the number
    // of objects that must still arrive.
    const char* damage;
    const char* message;
    size_t sessions, workouts, photos;
  } cases[] = {
      {"DROP TABLE geoimagedata", "Error selecting Geo Images: no such table: geoimagedata", 3, 5,
       0},
      {"DROP TABLE session_data", "Error selecting sessions: no such table: session_data", 0, 4, 0},
      {"ALTER TABLE gps_data RENAME COLUMN h_accuracy TO h_acc",
       "Error selecting gps_data: no such column: h_accuracy", 3, 5, 1},
      {"ALTER TABLE heartrate RENAME COLUMN signal_strength TO strength",
       "Error selecting heartrate_data: no such column: signal_strength", 3, 5, 1},
      {"DROP TABLE workout", "Error selecting workouts: no such table: workout", 3, 0, 1},
      // Both interval workouts go; the pace and distance workouts stay.
      {"ALTER TABLE Workout_Interval RENAME COLUMN sortOrder TO sorting",
       "Error selecting workouts: no such column: sortOrder", 3, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    // Every case needs an empty new database, so the fixture is taken down and set up again by
    // hand. The framework's own SetUp comes before the first pair and its TearDown after the last,
    // so the calls stay balanced.
    TearDown();
    SetUp();
    delegate = std::make_shared<RecordingMigrationDelegate>();
    loadV36();
    // The damage is done after loading, because the fixture and the added sessions need the intact
    // tables.
    exec(c.damage);
    runDefault();
    // One call, once the run is complete, listing what failed.
    EXPECT_EQ(delegate->succeeded, 0);
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].code, 10);
    const auto& listed = delegate->errors[0].userInfo["errors"].asArray();
    // Guards the access to the first entry on the next line.
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front().asString(), c.message);
    // The run counts as done in spite of the errors, so the import's version is stored as after a
    // success.
    EXPECT_EQ(VXSettings::settings()->objectForKey("kestravonClassicMigrationVersion").intValue(),
              1);
    // The counts show what hangs together. Without sessions there are 4 workouts and not 5, since
    // no copy is made, and no photos. Without workouts the 3 sessions still arrive, and so does
    // the photo.
    EXPECT_EQ(found(VXDatabaseSession::findAll()).size(), c.sessions);
    EXPECT_EQ(found(VXDatabaseWorkout::findAll()).size(), c.workouts);
    EXPECT_EQ(found(VXDatabaseGeoImage::findAll()).size(), c.photos);
  }
}

}  // namespace
}  // namespace kv::test
