/*
 * Checks the energy and fluid loss estimates of a workout from the bare formulas up to a synced
 * session. The first tests call the two calculations with fixed inputs, and one more reaches them
 * through the shared calculator that has to be installed first. The fixture then wires real
 * calories and hydration modules to a session driven by a fake clock, so an estimate passes from
 * duration and distance to calories, and at the stop from calories to dehydration. The last tests
 * convert the dehydration to and from the network form and fill it in for sessions that a sync
 * stored without one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_database_trace_points.h"
#include "src/metrics/calories/vx_calories_calculation.h"
#include "src/metrics/calories/vx_calories_module.h"
#include "src/metrics/hydration/vx_hydration_calculation.h"
#include "src/metrics/hydration/vx_hydration_module.h"
#include "src/metrics/vx_metrics_session_calculator.h"
#include "src/network/objects/session.h"
#include "tests/src/session/session_fixture.h"
#include "tests/src/session/sync_fixture.h"

namespace kv::test {
namespace {

// Stands for a missing or broken measurement. NaN fails ordered comparisons, so a check written as
// "too small" would let it through.
constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();
// The hydration tests put these ids into different weather types: running 5, treadmill 1, tennis 2
// and swimming 3.
constexpr std::int64_t kRunning = 1, kTreadmill = 14, kSwimming = 18, kWalking = 19, kTennis = 23;

// Arguments are speed in m/s, seconds, weight in kg, sport type and whether the user is male.
// Running still burns at speed 0, 295.68 kcal in half an hour, while walking gives 253.87 kcal per
// hour at 1.2 and at 4.0 m/s because its speed does not enter the result.
TEST(CaloriesCalculation, Examples) {
  struct Case {
    const char* name;
    std::int64_t sportType;
    float speed, seconds;
    float kcal;
    std::int32_t stored;
  };
  for (const Case& c : std::vector<Case>{
           {"running 10 km/h", kRunning, 2.7777778f, 1800, 354.57f, 355},
           {"running at rest", kRunning, 0, 1800, 295.68f, 296},
           {"walking", kWalking, 1.2f, 3600, 253.87f, 254},
           {"walking any speed", kWalking, 4.0f, 3600, 253.87f, 254},
       }) {
    const float kcal = VXCaloriesCalculation::caloriesForAvgSpeedInMeterPerSeconds(
        c.speed, c.seconds, 70, c.sportType, true);
    EXPECT_NEAR(kcal, c.kcal, 0.01f) << c.name;
    EXPECT_EQ(VXCaloriesCalculation::roundedCalories(kcal), c.stored) << c.name;
  }
  // Ids outside the list use the Other rule.
  const float other =
      VXCaloriesCalculation::caloriesForAvgSpeedInMeterPerSeconds(3, 1800, 70, 5, true);
  // Exact equality is intended: unknown ids must take the same path as id 5, not merely come close
  // to it.
  for (std::int64_t id : {0, 77, 1234})
    EXPECT_EQ(VXCaloriesCalculation::caloriesForAvgSpeedInMeterPerSeconds(3, 1800, 70, id, true),
              other)
        << id;
}

// Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3. NaN has no integer form and
// becomes 0, and values beyond 32 bits stop at the limits, since converting them directly to an
// integer would be undefined behaviour.
TEST(CaloriesCalculation, RoundingNeverLeavesTheStoredRange) {
  struct Case {
    float kcal;
    std::int32_t stored;
  };
  for (const Case& c : std::vector<Case>{
           {2.5f, 3},
           {-2.5f, -3},
           {354.49f, 354},
           {std::numeric_limits<float>::quiet_NaN(), 0},
           {1e12f, std::numeric_limits<std::int32_t>::max()},
           {std::numeric_limits<float>::infinity(), std::numeric_limits<std::int32_t>::max()},
           {-1e12f, std::numeric_limits<std::int32_t>::min()}})
    EXPECT_EQ(VXCaloriesCalculation::roundedCalories(c.kcal), c.stored) << c.kcal;
  // A NaN speed already ends as 0 kcal in the formula, before any rounding.
  EXPECT_EQ(VXCaloriesCalculation::caloriesForAvgSpeedInMeterPerSeconds(
                std::numeric_limits<float>::quiet_NaN(), 1800, 70, kRunning, true),
            0.0f);
}

// Duration is in milliseconds and the result in millilitres. Missing weather and NaN weather both
// fall back to the defaults, which is why 300 kcal in half an hour gives 421.63, half of the
// treadmill's 843.27. The two swimming rows differ by exactly the altitude addition: 555.56 -
// 525.56 = 30 ml for 30 minutes.
TEST(HydrationCalculation, Examples) {
  struct Case {
    const char* name;
    std::int64_t sportType;
    double calories, duration;
    std::optional<double> temperature, humidity;
    double maxElevation;
    double ml;
  };
  for (const Case& c : std::vector<Case>{
           {"running", kRunning, 600, 3600000, 20, 50, 0, 883.67},
           {"treadmill ignores the weather", kTreadmill, 600, 3600000, 20, 50, 0, 843.27},
           {"no weather", kRunning, 300, 1800000, std::nullopt, std::nullopt, 0, 421.63},
           {"weather that is no number", kRunning, 300, 1800000, kNoNumber, kNoNumber, 0, 421.63},
           {"swimming high up", kSwimming, 300, 1800000, 5, 90, 2500, 555.56},
           {"swimming below 2000 m", kSwimming, 300, 1800000, 5, 90, 1999, 525.56},
       }) {
    const auto ml = VXHydrationCalculation::dehydrationForSportType(
        c.sportType, c.calories, c.duration, c.temperature, c.humidity, c.maxElevation);
    ASSERT_TRUE(ml) << c.name;
    EXPECT_NEAR(*ml, c.ml, 0.005) << c.name;
  }
  // A duration of 0.9 ms yields no value while 1.5 ms below does, so callers must be ready for an
  // empty result on very short sessions as well as on negative or NaN ones.
  for (double duration : {0.0, 0.9, -5.0, kNoNumber})
    EXPECT_FALSE(
        VXHydrationCalculation::dehydrationForSportType(kRunning, 300, duration, 20, 50, 0))
        << duration;
  EXPECT_FALSE(
      VXHydrationCalculation::dehydrationForSportType(kRunning, kNoNumber, 1800000, 20, 50, 0));
  EXPECT_TRUE(VXHydrationCalculation::dehydrationForSportType(kRunning, 300, 1.5, 20, 50, 0));
}

// The type decides how measured weather is used. Type 5 takes it within limits, type 2 takes it
// when it is warm enough, and type 3 replaces a measured 5 °C with 26 °C. Ids with no entry, such
// as 0, 79 or -3, give type 0, whose temperature without a measurement is 19 °C.
TEST(HydrationCalculation, WeatherThatCountsPerSportType) {
  using H = VXHydrationCalculation;
  struct Type {
    std::int64_t sportType;
    std::uint64_t type;
  };
  for (const Type& t : std::vector<Type>{{kRunning, 5},
                                         {kTreadmill, 1},
                                         {kTennis, 2},
                                         {5, 2},
                                         {kSwimming, 3},
                                         {50, 3},
                                         {54, 4},
                                         {71, 4},
                                         {39, 0},
                                         {78, 1},
                                         {76, 5},
                                         {0, 0},
                                         {79, 0},
                                         {-3, 0}})
    EXPECT_EQ(H::dehydrationTypeForSportType(t.sportType), t.type) << t.sportType;
  // For type 2 the temperature also decides about the humidity: at 25 °C the measured 80 % counts,
  // at 12 °C both values are replaced, by 19 °C and 40 %.
  EXPECT_FLOAT_EQ(H::temperatureForType(2, 25), 25);
  EXPECT_FLOAT_EQ(H::humidityForType(2, 80, 25), 80);
  EXPECT_FLOAT_EQ(H::temperatureForType(2, 12), 19);
  EXPECT_FLOAT_EQ(H::humidityForType(2, 80, 12), 40);
  EXPECT_FLOAT_EQ(H::humidityForType(2, 80, std::nullopt), 40);  // missing counts as 0 °C
  // Type 5 clamps instead of replacing: -30 °C becomes -15 °C, and humidity stays between 3 and
  // 100 %.
  EXPECT_FLOAT_EQ(H::temperatureForType(5, -30), -15);
  EXPECT_FLOAT_EQ(H::temperatureForType(0, std::nullopt), 19);
  EXPECT_FLOAT_EQ(H::humidityForType(5, 120, 20), 100);
  EXPECT_FLOAT_EQ(H::humidityForType(5, 1, 20), 3);
  EXPECT_FLOAT_EQ(H::temperatureForType(3, 5), 26);
  EXPECT_FLOAT_EQ(H::humidityForType(4, 90, 5), 55);
  // The limit of 2000 m is inclusive, and 30 minutes there add 30 ml.
  EXPECT_FLOAT_EQ(H::altitudeAdditionForSessionWithDurationInMinutes(30, 2000), 30);
  EXPECT_FLOAT_EQ(H::altitudeAdditionForSessionWithDurationInMinutes(30, 1999.9f), 0);
}

TEST(MetricsSessionCalculator, ServesTheImportOnceInstalled) {
  // The calculator is shared by the whole process, so the test clears it first to see the state
  // before installation, where requests return an empty optional.
  VXSessionMetricsCalculator::setSharedCalculator(nullptr);
  EXPECT_FALSE(VXSessionMetricsCalculator::calories(2.7777778f, 1800, 70, kRunning, true));
  VXMetricsSessionCalculator::install();
  auto kcal = VXSessionMetricsCalculator::calories(2.7777778f, 1800, 70, kRunning, true);
  ASSERT_TRUE(kcal);
  EXPECT_NEAR(*kcal, 354.57f, 0.01f);
  auto ml = VXSessionMetricsCalculator::dehydration(kRunning, platform::Value(600),
                                                    platform::Value(3600000), platform::Value(20.0),
                                                    platform::Value(50), platform::Value(0));
  ASSERT_TRUE(ml);
  EXPECT_NEAR(ml->doubleValue(), 883.67, 0.005);
  // Without a duration the optional is filled but holds a null value. That tells "calculated, no
  // result" apart from "no calculator installed", which is an empty optional.
  auto none = VXSessionMetricsCalculator::dehydration(kRunning, platform::Value(600),
                                                      platform::Value(), platform::Value(),
                                                      platform::Value(), platform::Value());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->isNull());
  // Leaves no calculator behind for tests that run later in the same process.
  VXSessionMetricsCalculator::setSharedCalculator(nullptr);
}

// The session module with the calories and hydration modules, a 70 kg man logged in.
class SessionMetricsTest : public SessionModuleTest {
 public:
  // The base has to run first, because the user changed here belongs to its setup.
  void SetUp() override {
    SessionModuleTest::SetUp();
    user->setWeightInKg(70.0f);
    user->setGenderIsMale(true);
  }
  // The base tears down while both modules are still held here; the fixture's own references go
  // afterwards.
  void TearDown() override {
    SessionModuleTest::TearDown();
    calories.reset();
    hydration.reset();
  }
  // Gives both modules the framework and the session module, then links them: calories needs the
  // users for weight and sex, hydration needs the calories module. The static cast is unchecked,
  // so a module added to this list must also derive from VXSessionAwareObject.
  void extraModules(const std::shared_ptr<VXFramework>& fw) override {
    calories = std::make_shared<VXCaloriesModule>();
    hydration = std::make_shared<VXHydrationModule>();
    for (const auto& m : std::initializer_list<VXFrameworkModulePtr>{calories, hydration}) {
      m->setFramework(fw);
      std::static_pointer_cast<VXSessionAwareObject>(m)->setSessionModule(module);
    }
    calories->userModule = users;
    hydration->caloriesModule = calories;
  }
  VXFramework::ModuleList modules() override { return {users, module, calories, hydration}; }

  void startAs(std::int64_t sportType) {
    auto p = parameters();
    p->setSportType(sportType);
    module->startSessionWithParameters(p);
  }
  // The next tick ends at `seconds` of session time with `metres` behind.
  void tickTo(double seconds, float metres) {
    auto session = module->currentSession();
    session->setDuration(static_cast<std::int32_t>(seconds * 1000) - 1000);
    session->setDistance(metres);
    clock.advance(1);
  }
  void addElevation(float metres) {
    auto sample = VXDatabaseElevation::createObject();
    sample->setElevation(metres);
    module->currentSession()->locationInfo()->addElevation(sample);
  }

  std::shared_ptr<VXCaloriesModule> calories;
  std::shared_ptr<VXHydrationModule> hydration;
};

// 5000 m in 1800 s is 2.78 m/s, the running example with 355 kcal. Later estimates may raise the
// session's value but not lower it.
TEST_F(SessionMetricsTest, CaloriesFollowTheClockAndNeverFall) {
  std::vector<std::int64_t> posted;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySessionCaloriesChanged, nullptr, [&](const platform::Notification& n) {
        posted.push_back(notifications::userObject(n).integerValue());
      });
  startAs(kRunning);
  const auto session = module->currentSession();
  tickTo(1800, 5000);  // 10 km/h
  EXPECT_EQ(session->calories(), 355);
  // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
  // posted.
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.back(), 355);
  // Announced later on the main queue.
  posted.clear();
  // The longer distance raises the speed to 3.33 m/s. The direct update stores 413 at once, while
  // the notification waits until the main run loop is drained.
  session->setDistance(6000);
  calories->updateCaloriesOfCurrentSession();
  EXPECT_EQ(session->calories(), 413);
  EXPECT_TRUE(posted.empty());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(posted, (std::vector<std::int64_t>{413}));
  // Standing still from here: the estimate drops to the resting 296, the session keeps 413.
  posted.clear();
  tickTo(1801, 0);
  EXPECT_EQ(session->calories(), 413);
  EXPECT_EQ(calories->calculatedCalories(), 413);
  // caloriesForSession returns the plain estimate for the current numbers, whereas
  // calculatedCalories and the session hold the highest value so far. As nothing rose, nothing is
  // posted either.
  EXPECT_EQ(calories->caloriesForSession(session, user), 296);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(posted.empty());
  // The stop counts the last time in.
  tickTo(3600, 10000);
  module->stopSession();
  // One hour at 10 km/h is twice the half hour: 2 x 354.57 = 709.14, rounded to 709. It replaces
  // 413 because it is higher.
  EXPECT_EQ(session->calories(), 709);
  EXPECT_EQ(calories->caloriesForSession(nullptr, user), 0);
}

// After a restart the module has to begin from the stored calories and not from zero. With the
// distance set to 0 the fresh estimate is the resting one, below 300 kcal, so 355 can only come
// from the stored session.
TEST_F(SessionMetricsTest, ResumedSessionKeepsItsStoredCalories) {
  startAs(kRunning);
  tickTo(1800, 5000);
  ASSERT_EQ(module->currentSession()->calories(), 355);
  clock.advance(5);  // saved with the module states
  shutdownFramework();
  startFramework();
  module->resumeOldSessionAddPauseAsDuration(false);
  module->currentSession()->setDistance(0);
  clock.advance(1);
  EXPECT_EQ(module->currentSession()->calories(), 355);
}

// Of the four samples, -32768 and NaN are no heights and must not affect the maximum, which leaves
// 2500 m.
TEST_F(SessionMetricsTest, StopStoresTheDehydrationWithTheAltitudeAddition) {
  startAs(kSwimming);
  for (float metres : {1200.0f, 2500.0f, -32768.0f, std::numeric_limits<float>::quiet_NaN()})
    addElevation(metres);
  const auto session = module->currentSession();
  session->setDuration(1800000);
  session->additionInfo()->setTemperature(platform::Value(5));
  // The calories module closes the session with its own estimate first.
  module->stopSession();
  // The calories are read after the stop because the stop may still change them, and the
  // dehydration is based on that final number.
  const double expected = *VXHydrationCalculation::dehydrationForSportType(
      kSwimming, session->calories(), 1800000, 5, std::nullopt, 2500);
  EXPECT_NEAR(session->dehydration().doubleValue(), expected, 1e-6);
  // The same session at 0 m lacks the 30 ml that 30 minutes above the limit add; 29.9 leaves room
  // for rounding.
  EXPECT_GT(session->dehydration().doubleValue(),
            *VXHydrationCalculation::dehydrationForSportType(kSwimming, session->calories(),
                                                             1800000, 5, std::nullopt, 0) +
                29.9);
}

// The result is empty without samples and also when the samples hold nothing but the no-value
// marker.
TEST_F(SessionMetricsTest, HighestElevationComesFromTheStoreOrTheTraceFile) {
  startAs(kRunning);
  const auto session = module->currentSession();
  EXPECT_FALSE(VXHydrationModule::maxElevationOfSession(*session));
  addElevation(-32768.0f);
  EXPECT_FALSE(VXHydrationModule::maxElevationOfSession(*session));
  for (float metres : {312.5f, 2104.0f, 870.0f})
    addElevation(metres);
  EXPECT_FLOAT_EQ(*VXHydrationModule::maxElevationOfSession(*session), 2104.0f);
  auto info = session->locationInfo();
  // The order matters: the trace file has to be written while the rows still exist. Once the count
  // is 0, the 2104 m can come from the file alone.
  ASSERT_TRUE(info->writeElevationTraceToDisk());
  ASSERT_TRUE(info->clearTraceDataFromDatabase());
  ASSERT_EQ(info->elevationsCount(), 0u);
  EXPECT_FLOAT_EQ(*VXHydrationModule::maxElevationOfSession(*session), 2104.0f);
}

// No tick has run, so the duration is still 0. The update overwrites the old 12 with null instead
// of leaving a number that no longer fits.
TEST_F(SessionMetricsTest, ZeroDurationLeavesNoDehydration) {
  startAs(kRunning);
  const auto session = module->currentSession();
  session->setDehydration(platform::Value(12));
  hydration->updateDehydrationForSession(session);
  EXPECT_TRUE(session->dehydration().isNull());
}

TEST_F(SessionMetricsTest, DehydrationVolumeTravelsAsAWholeNumber) {
  startAs(kRunning);
  const auto session = module->currentSession();
  VXNetworkSession network;
  hydration->writeDatabaseObject(session, network);
  // While the dehydration is null the key must be left out, whether or not the dictionary itself
  // exists.
  EXPECT_FALSE(network.extendedData && network.extendedData->count("dehydrationVolume"));
  session->setDehydration(platform::Value(883.67));
  hydration->writeDatabaseObject(session, network);
  ASSERT_TRUE(network.extendedData);
  EXPECT_EQ(network.extendedData->at("dehydrationVolume"), platform::Value(884));
  EXPECT_TRUE(network.extendedData->at("dehydrationVolume").isInteger());

  // The rows share one session and depend on their order. Incoming fractions are cut, 421.63 to
  // 421, unlike the outgoing value, which is rounded from 883.67 to 884. Text leaves the earlier
  // 421 in place, and NaN is stored as 0.
  struct Case {
    platform::Value sent;
    platform::Value stored;
  };
  for (const Case& c : std::vector<Case>{{platform::Value(512), platform::Value(512)},
                                         {platform::Value(421.63), platform::Value(421)},
                                         {platform::Value("a lot"), platform::Value(421)},
                                         {platform::Value(kNoNumber), platform::Value(0)}}) {
    VXNetworkSession from;
    from.extendedData = platform::Dictionary{{"dehydrationVolume", c.sent}};
    hydration->writeNetworkObject(from, session);
    EXPECT_EQ(session->dehydration(), c.stored);
  }
  // A message without extended data must leave the stored value alone, here the 0 from the last
  // row.
  VXNetworkSession without;
  without.extendedData.reset();
  hydration->writeNetworkObject(without, session);
  EXPECT_EQ(session->dehydration(), platform::Value(0));
}

TEST_F(SessionMetricsTest, SyncedSessionsWithoutDehydrationGetOne) {
  auto synced = VXDatabaseSession::createObject();
  synced->setSportType(kRunning);
  synced->setCalories(600);
  synced->setDuration(3600000);
  synced->additionInfo()->setTemperature(platform::Value(20));
  synced->additionInfo()->setHumidityInPercent(platform::Value(50));
  // The fill looks the session up by its id, so it must be saved first, and the result shows only
  // in a copy read again from the database.
  ASSERT_TRUE(synced->save());
  hydration->fillDehydrationOfSessionWithIdentifier(synced->objectId());
  auto reread = found(VXDatabaseSession::findByObjectId(synced->objectId()));
  ASSERT_TRUE(reread);
  EXPECT_NEAR(reread->dehydration().doubleValue(), 883.67, 0.005);
  // One the server sent stays.
  reread->setDehydration(platform::Value(700));
  ASSERT_TRUE(reread->save());
  hydration->fillDehydrationOfSessionWithIdentifier(synced->objectId());
  EXPECT_EQ(found(VXDatabaseSession::findByObjectId(synced->objectId()))->dehydration(),
            platform::Value(700));
  // An id that matches no session must simply return.
  hydration->fillDehydrationOfSessionWithIdentifier("not an id");
}

// A sync that stores sessions from the server with the hydration module among its delegates.
class HydrationSyncTest : public SessionSyncTest {
 public:
  // The base setup comes first, as it provides the session module and the sync that are handed
  // over here.
  void SetUp() override {
    SessionSyncTest::SetUp();
    hydration->setSessionModule(module);
    hydration->syncModule = sync;
    hydration->frameworkDidFinishStartup();
    hydration->frameworkDidFinishStartup();  // still one registration
  }
  // Released before the base takes down the sync it was registered with.
  void TearDown() override {
    hydration.reset();
    SessionSyncTest::TearDown();
  }
  // Created with the fixture object, so it already exists when SetUp connects it.
  std::shared_ptr<VXHydrationModule> hydration = std::make_shared<VXHydrationModule>();
};

// Both sessions have the same sport, calories and duration. Session 601 comes without a
// dehydration and must get one, while 602 brings 512, which must survive the step after the sync.
TEST_F(HydrationSyncTest, SessionsFromTheServerGetADehydrationAfterTheSync) {
  fake.setAnswer([](const platform::Value&) {
    return Reply::json(
        R"({"sessions":[)"
        R"({"id":601,"startTime":1500000000000,"endTime":1500003600000,"duration":3600000,)"
        R"("calories":600,"sportTypeId":1},)"
        R"({"id":602,"startTime":1500100000000,"endTime":1500103600000,"duration":3600000,)"
        R"("calories":600,"sportTypeId":1,"extData":{"dehydrationVolume":512}}],)"
        R"("syncedUntil":1600000000000})");
  });
  ASSERT_TRUE(runSync());
  std::map<std::int64_t, platform::Value> dehydration;
  for (const auto& call : delegate->take()) {
    if (!call.starts_with("updated "))
      continue;
    // The 8 characters cut off are the prefix "updated "; the rest is the id under which the
    // session is read again.
    auto session = reload(call.substr(8));
    ASSERT_TRUE(session);
    dehydration[session->globalId()] = session->dehydration();
  }
  // Needed before the lookups, because operator[] on a map would quietly insert an empty value for
  // a missing id.
  ASSERT_EQ(dehydration.size(), 2u);
  // No weather from the server: 19 °C and 40 %.
  EXPECT_NEAR(dehydration[601].doubleValue(), 843.27, 0.005);
  EXPECT_EQ(dehydration[602], platform::Value(512));
}

}  // namespace
}  // namespace kv::test
