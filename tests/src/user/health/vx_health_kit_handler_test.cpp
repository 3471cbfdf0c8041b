/*
 * Checks which samples a saved session leaves in the health store, depending on its sport, the
 * granted permissions and the setting, and how the permission request answers. A test first calls
 * allow(), which builds the handler over an empty store and gets the scripted permissions
 * answered; the handler does not exist before that. Then write() passes a session to the handler
 * and runs the main loop until the completion comes or the time is up. The results are read back
 * from the store itself, through its workouts and the sample queries.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>

#include "platform/foundation/run_loop.h"
#include "platform/healthkit/health_store.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/user/health/vx_health_kit_handler.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using platform::HealthObjectType;

const char* const kWorkout = platform::kHKWorkoutTypeIdentifier;
const char* const kRunning = platform::kHKQuantityTypeIdentifierDistanceWalkingRunning;
const char* const kCycling = platform::kHKQuantityTypeIdentifierDistanceCycling;
const char* const kEnergy = platform::kHKQuantityTypeIdentifierActiveEnergyBurned;

// The handler over a health store in a temp folder whose permission sheet answers from a
// script, and a real database for the sessions.
class HealthKitHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings and the availability switch are shared by the whole process, so they are set
    // anew here whatever an earlier test left behind.
    VXSettings::clearAll();
    platform::HealthStore::setHealthDataAvailable(true);
    ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
    VXSettings::settings()->set(settings::shouldUpdateHealthKit, true);
  }
  void TearDown() override {
    // The handler goes first, while the database and the settings it was working with are still
    // there.
    handler.reset();
    VXDatabase::reset();
    VXSettings::clearAll();
  }

  // A handler whose store allows sharing exactly these types (and reading all four).
  void allow(std::set<std::string> shared) {
    std::set<std::string> all{kWorkout, kRunning, kCycling, kEnergy};
    sheet = std::make_shared<platform::ScriptedHealthPermissionSheet>(
        platform::HealthPermissionSheet::Answers{shared, all});
    // Every call gets its own file, health-1.sqlite, then health-2.sqlite and so on, so samples
    // from one case never count in the next.
    storePath = (dir.path() / ("health-" + std::to_string(++stores) + ".sqlite")).string();
    // Copies for the factory to capture. The handler can call the factory again later, and must
    // then get the same file and sheet even if allow() has replaced the members.
    auto path = storePath;
    auto s = sheet;
    handler = std::make_shared<VXHealthKitHandler>(
        [path, s] { return std::make_shared<platform::HealthStore>(path, s); });
    handler->init();
    // Atomic because the store works on a queue of its own, so the answer may come from another
    // thread than the one waiting here.
    std::atomic<int> answered{0};
    handler->requestHealthKitPermissionWithCompletion(
        [&](bool, const std::optional<platform::Error>&) { ++answered; });
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return answered.load() > 0; }, 10));
    // Reading is only for the test's look at what was written.
    std::set<HealthObjectType> read;
    for (const auto& id : all)
      read.insert(*HealthObjectType::typeForIdentifier(id));
    std::atomic<bool> readAsked{false};
    // The share set is empty because the handler has already asked for sharing; this request adds
    // only the reading.
    handler->healthStore()->requestAuthorizationToShareTypes(
        {}, read, [&](bool, std::optional<platform::Error>) { readAsked = true; });
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return readAsked.load(); }, 10));
  }

  std::shared_ptr<VXDatabaseSession> session(std::int64_t sportType) {
    auto s = VXDatabaseSession::createObject();
    s->setSportType(sportType);
    // Milliseconds: the two times lie 1,800,000 ms, or 30 minutes, apart. In the store they are
    // expected as seconds, 1700000000 and 1700001800.
    s->setStartUnixTimestamp(1700000000000);
    s->setEndUnixTimestamp(1700001800000);
    s->setCalories(420);
    s->setDistance(5230.5f);
    EXPECT_TRUE(s->save().ok());
    return s;
  }

  // Writes the session and waits for the store's answer; false when nothing was written.
  // expectWrite false gives a write that should not come only a short while to show up.
  bool write(const std::shared_ptr<VXDatabaseSession>& s, bool expectWrite = true) {
    // Shared with the callback rather than a local captured by reference: after a short wait this
    // function may have returned before a late answer arrives.
    auto done = std::make_shared<std::atomic<int>>(0);
    handler->storeSessionDataInHealthKit(
        s, [done](bool, const std::optional<platform::Error>&) { ++*done; });
    bool wrote = platform::RunLoop::main().runUntil([&] { return done->load() > 0; },
                                                    expectWrite ? 10 : 0.3);
    // Looks only at the calls that came during the wait; a completion must not run twice.
    EXPECT_LE(done->load(), 1);
    return wrote;
  }

  size_t samples(const char* identifier) {
    std::atomic<bool> done{false};
    size_t count = 0;
    platform::HealthStore::SampleQuery q{
        *HealthObjectType::typeForIdentifier(identifier), 0, true,
        [&](std::vector<platform::HealthQuantitySample> found, std::optional<platform::Error>) {
          // The count is stored before done is set, so the waiting side reads it only when it is
          // final.
          count = found.size();
          done = true;
        }};
    handler->healthStore()->executeQuery(q);
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return done.load(); }, 10));
    return count;
  }

  // Declared before the handler and the sheet, so it is destroyed after them and the folder
  // outlives the store's users.
  TempDir dir{"kv-health"};
  int stores = 0;
  std::string storePath;
  std::shared_ptr<platform::ScriptedHealthPermissionSheet> sheet;
  std::shared_ptr<VXHealthKitHandler> handler;
};

TEST_F(HealthKitHandlerTest, EverySportTypeMapsToItsActivity) {
  // Keyed by the expected activity, with the sport types that lead to it.
  const std::map<std::int64_t, std::vector<std::int64_t>> expected = {
      {37, {1, 14}},
      {52, {2, 19, 39}},
      {13, {3, 4, 15, 22, 36}},
      {39, {6, 37, 41, 54, 72}},
      {24, {7}},
      {40, {8, 9, 10, 13, 53, 55, 56, 57, 60, 61, 62}},
      {16, {16}},
      {35, {17}},
      {46, {18}},
      {17, {20}},
      {21, {21}},
      {48, {23}},
      {4, {24}},
      {43, {25}},
      {57, {26}},
      {22, {27, 74}},
      {28, {28}},
      {38, {29}},
      {45, {30, 42, 43}},
      {15, {31, 73}},
      {9, {32}},
      {20, {34}},
      {51, {35}},
      {41, {38}},
      {50, {40, 46}},
      {31, {44, 76}},
      {6, {45}},
      {55, {48, 50}},
      {11, {49, 69}},
      {47, {51}},
      {23, {52}},
      {12, {58, 59}},
      {1, {67}},
      {5, {68}},
      {14, {70}},
      {25, {71}},
      {36, {75}},
  };
  // Turns the table round for lookup by sport: the row {37, {1, 14}} becomes 1 -> 37 and 14 -> 37.
  // A sport listed twice would keep the later activity.
  std::map<std::int64_t, std::int64_t> bySport;
  for (const auto& [activity, sports] : expected)
    for (auto sport : sports)
      bySport[sport] = activity;
  std::vector<std::int64_t> ids;
  // Runs past both ends of the mapped ids, 1 to 76, and through the gaps between them, such as 5,
  // 12 and 47. An id without an entry must give 0.
  for (std::int64_t id = -1; id <= 80; ++id)
    ids.push_back(id);
  ids.push_back(1234);
  ids.push_back(1337);
  for (auto id : ids) {
    SCOPED_TRACE(id);
    auto it = bySport.find(id);
    EXPECT_EQ(VXHealthKitHandler::workoutActivityTypeForSportType(id),
              it == bySport.end() ? 0 : it->second);
  }
}

TEST_F(HealthKitHandlerTest, ASessionWritesTheAuthorizedSamplesOfItsSport) {
  struct Case {
    const char* name;
    std::int64_t sport;
    std::set<std::string> allowed;
    // The number of entries expected in the store for each type, in the order the rows below give
    // them.
    size_t workouts, energy, running, cycling;
  };
  const std::set<std::string> all{kWorkout, kRunning, kCycling, kEnergy};
  // Each type is filtered on its own, so with energy only the workout is left out but the energy
  // sample still comes. The sport picks the distance type: 1 and 16 count as running distance, 46
  // as cycling, and 18 writes neither although both are allowed.
  const Case cases[] = {
      {"running, all", 1, all, 1, 1, 1, 0},
      {"running, energy only", 1, {kEnergy}, 0, 1, 0, 0},
      {"swimming", 18, all, 1, 1, 0, 0},
      {"elliptical", 16, all, 1, 1, 1, 0},
      {"spinning", 46, all, 1, 1, 0, 1},
      {"road biking, no cycling distance", 22, {kWorkout, kEnergy}, 1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    allow(c.allowed);
    ASSERT_TRUE(write(session(c.sport)));
    auto workouts = handler->healthStore()->workouts();
    ASSERT_EQ(workouts.size(), c.workouts);
    // The energy-only case has no workout to look at.
    if (!workouts.empty()) {
      // Compared through the mapping function, whose table has its own test above.
      EXPECT_EQ(workouts[0].workoutActivityType,
                VXHealthKitHandler::workoutActivityTypeForSportType(c.sport));
      EXPECT_EQ(workouts[0].startDate.secondsSince1970, 1700000000.0);
      EXPECT_EQ(workouts[0].endDate.secondsSince1970, 1700001800.0);
      EXPECT_DOUBLE_EQ(workouts[0].totalEnergyBurned->doubleValueForUnit(
                           platform::HealthUnit::kilocalorieUnit()),
                       420);
      // Also holds for road biking without the cycling permission: the workout carries the total
      // distance even though no distance sample is written.
      EXPECT_NEAR(workouts[0].totalDistance->doubleValueForUnit(platform::HealthUnit::meterUnit()),
                  5230.5, 1e-3);
    }
    EXPECT_EQ(samples(kEnergy), c.energy);
    EXPECT_EQ(samples(kRunning), c.running);
    EXPECT_EQ(samples(kCycling), c.cycling);
  }
}

TEST_F(HealthKitHandlerTest, UnmappedSportsAndTheSwitchedOffSettingWriteNothing) {
  allow({kWorkout, kRunning, kCycling, kEnergy});
  // Everything is permitted, so only the missing mapping can stop these writes. 12 and 5 are gaps
  // among the mapped ids, the other two lie far beyond them.
  for (std::int64_t sport : {12, 5, 1234, 1337}) {
    SCOPED_TRACE(sport);
    EXPECT_FALSE(write(session(sport), false));
  }
  VXSettings::settings()->set(settings::shouldUpdateHealthKit, false);
  // Sport 1 is mapped and permitted, so here only the setting can stop the write.
  EXPECT_FALSE(write(session(1), false));
  // A completion that never came does not prove that nothing was written, so the store is checked
  // as well.
  EXPECT_TRUE(handler->healthStore()->workouts().empty());
  EXPECT_TRUE(VXSettings::settings()->get(settings::shouldUpdateHealthKit) == false);
}

TEST_F(HealthKitHandlerTest, WithNothingAuthorizedTheSettingSwitchesOff) {
  allow({});
  EXPECT_FALSE(write(session(1), false));
  // SetUp turned the setting on and this test never touches it, so it was the handler that
  // switched it off.
  EXPECT_FALSE(VXSettings::settings()->get(settings::shouldUpdateHealthKit));
}

TEST_F(HealthKitHandlerTest, ThePermissionCompletionRunsExactlyOnce) {
  struct Case {
    const char* name;
    // Each failing row turns off exactly one of the three preconditions, so each is shown to be
    // enough on its own.
    bool available, setting, hasStore, success;
  } cases[] = {
      {"allowed", true, true, true, true},
      {"setting off", true, false, true, false},
      {"no store", true, true, false, false},
      {"no health data", false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::HealthStore::setHealthDataAvailable(c.available);
    VXSettings::settings()->set(settings::shouldUpdateHealthKit, c.setting);
    auto path = (dir.path() / (std::string("perm-") + c.name + ".sqlite")).string();
    // The script would allow the workout type, so a failure can only come from the precondition
    // the case turned off.
    auto scripted = std::make_shared<platform::ScriptedHealthPermissionSheet>(
        platform::HealthPermissionSheet::Answers{{kWorkout}, {}});
    bool hasStore = c.hasStore;
    auto h = std::make_shared<VXHealthKitHandler>(
        [path, scripted, hasStore]() -> std::shared_ptr<platform::HealthStore> {
          return hasStore ? std::make_shared<platform::HealthStore>(path, scripted) : nullptr;
        });
    h->init();
    std::atomic<int> calls{0};
    std::atomic<bool> success{false};
    h->requestHealthKitPermissionWithCompletion(
        [&](bool ok, const std::optional<platform::Error>&) {
          // Stored before the counter rises, because the wait below ends on the counter and
          // success is read after it.
          success = ok;
          ++calls;
        });
    // The result is not checked here: if no answer comes, the count stays 0 and the check for
    // exactly one call fails.
    platform::RunLoop::main().runUntil([&] { return calls.load() > 0; }, 5);
    // Give a second call every chance to arrive.
    if (h->healthStore()) {
      std::atomic<bool> drained{false};
      // Placed behind the work already on the store's queue. The main loop then runs until idle,
      // for anything that work has posted there.
      h->healthStore()->queue()->async([&] { drained = true; });
      platform::RunLoop::main().runUntil([&] { return drained.load(); }, 5);
    }
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(success.load(), c.success);
    // The sheet may appear only when the request can succeed; the failing cases have to give up
    // before asking the user.
    EXPECT_EQ(scripted->timesShown(), c.success ? 1 : 0);
  }
  // The last case leaves the switch off, and TearDown does not set it back.
  platform::HealthStore::setHealthDataAvailable(true);
}

TEST_F(HealthKitHandlerTest, TurningTheSettingOffDropsTheStore) {
  allow({kWorkout});
  auto before = handler->healthStore();
  VXSettings::settings()->set(settings::shouldUpdateHealthKit, false);
  // Lets the reaction to switching off run before the setting comes back on; otherwise the handler
  // might see no change.
  platform::RunLoop::main().runUntilIdle();
  VXSettings::settings()->set(settings::shouldUpdateHealthKit, true);
  // The next read goes through the factory again, which gives a new store object over the same
  // file.
  EXPECT_NE(handler->healthStore(), before);
}

}  // namespace
}  // namespace kv::test
