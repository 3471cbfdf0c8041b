/*
 * Exercises a health store backed by a database file in a temporary directory, with a scripted
 * permission sheet in place of a person answering. The fixture turns the store's asynchronous
 * calls into synchronous ones: each helper posts a request, then drains the store's queue, so the
 * result is complete when it returns. Tests first request authorization, since that is what moves
 * a type out of the undetermined state, then save and query. The sheet is shared between the
 * fixture and the stores, which lets a test count how often it was shown.
 */
#include "platform/healthkit/health_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// The identifier must be a known one, since the lookup's result is dereferenced unchecked.
HealthObjectType type(const char* identifier) { return *HealthObjectType::typeForIdentifier(identifier); }

HealthUnit unit(const char* text) { return *HealthUnit::unitFromString(text); }

// The defaults are chosen so that a completion that never ran is noticed: calls stays 0 and
// onMainThread stays true. Only request() fills in onMainThread; after save() it still holds the
// default.
struct Outcome {
  int calls = 0;
  bool success = false;
  std::optional<Error> error;
  bool onMainThread = true;
};

class HealthStoreTest : public testing::Test {
 protected:
  // The first set of answers holds the types granted for sharing, the second those granted for
  // reading. A type that is asked for but not listed counts as refused. Each call replaces sheet_,
  // so timesShown() covers only stores made since the last open().
  std::shared_ptr<HealthStore> open(HealthPermissionSheet::Answers answers) {
    sheet_ = std::make_shared<ScriptedHealthPermissionSheet>(std::move(answers));
    return std::make_shared<HealthStore>(path_, sheet_);
  }

  // An empty block run synchronously returns only after the work queued before it, completions
  // included. Without it the helpers would read their results too early.
  static void drain(HealthStore& store) { store.queue()->sync([] {}); }

  Outcome request(HealthStore& store, std::set<HealthObjectType> share, std::set<HealthObjectType> read) {
    // Held by shared pointer and captured by value, so a completion that came late would still
    // write to live memory.
    auto outcome = std::make_shared<Outcome>();
    store.requestAuthorizationToShareTypes(share, read, [outcome](bool ok, std::optional<Error> e) {
      outcome->calls++;
      outcome->success = ok;
      outcome->error = std::move(e);
      outcome->onMainThread = isMainThread();
    });
    drain(store);
    return *outcome;
  }

  Outcome save(HealthStore& store, std::vector<HealthObject> objects) {
    auto outcome = std::make_shared<Outcome>();
    store.saveObjects(std::move(objects), [outcome](bool ok, std::optional<Error> e) {
      outcome->calls++;
      outcome->success = ok;
      outcome->error = std::move(e);
    });
    drain(store);
    return *outcome;
  }

  // The completion writes to a local by reference, so the drain must come before the return. The
  // query's error is dropped: an empty result means "nothing stored" only if the test was granted
  // reading of that type.
  std::vector<HealthQuantitySample> latest(HealthStore& store, const char* identifier, size_t limit = 1) {
    std::vector<HealthQuantitySample> results;
    store.executeQuery({type(identifier), limit, true,
                        [&](std::vector<HealthQuantitySample> r, std::optional<Error>) { results = std::move(r); }});
    drain(store);
    return results;
  }

  kv::test::TempDir dir_{"kv-health"};
  // Initialised from dir_, so it must stay declared after it.
  std::string path_ = (dir_ / "Health" / "HealthStore.sqlite").string();
  std::shared_ptr<ScriptedHealthPermissionSheet> sheet_;
};

const std::set<HealthObjectType> kWriteTypes = {
    HealthObjectType::workoutType(), type(kHKQuantityTypeIdentifierDistanceWalkingRunning),
    type(kHKQuantityTypeIdentifierDistanceCycling), type(kHKQuantityTypeIdentifierActiveEnergyBurned)};

TEST_F(HealthStoreTest, AuthorizationMatrixIsAnsweredOnceAndRemembered) {
  auto store = open({{kHKWorkoutTypeIdentifier, kHKQuantityTypeIdentifierActiveEnergyBurned},
                     {kHKCharacteristicTypeIdentifierBiologicalSex}});
  for (const auto& t : kWriteTypes) {
    EXPECT_EQ(store->authorizationStatusForType(t), HealthAuthorizationStatus::NotDetermined);
  }
  Outcome first = request(*store, kWriteTypes, {type(kHKCharacteristicTypeIdentifierBiologicalSex),
                                                type(kHKCharacteristicTypeIdentifierDateOfBirth)});
  EXPECT_EQ(first.calls, 1);
  EXPECT_TRUE(first.success);
  EXPECT_FALSE(first.onMainThread);

  struct Row {
    const char* identifier;
    int raw;
  };
  // Granted types read 2, types asked for but refused read 1, and body mass, which was never asked
  // for, stays at 0.
  const Row expected[] = {{kHKWorkoutTypeIdentifier, 2},
                          {kHKQuantityTypeIdentifierActiveEnergyBurned, 2},
                          {kHKQuantityTypeIdentifierDistanceWalkingRunning, 1},
                          {kHKQuantityTypeIdentifierDistanceCycling, 1},
                          {kHKQuantityTypeIdentifierBodyMass, 0}};
  // A second store on the same file shows that the answers are read back from disk and not just
  // remembered by the first object.
  auto reopened = std::make_shared<HealthStore>(path_, sheet_);
  for (const auto* s : {store.get(), reopened.get()}) {
    for (const auto& row : expected) {
      SCOPED_TRACE(row.identifier);
      EXPECT_EQ(static_cast<int>(s->authorizationStatusForType(type(row.identifier))), row.raw);
    }
  }
  // Answered types are not asked again.
  EXPECT_TRUE(request(*reopened, kWriteTypes, {}).success);
  EXPECT_EQ(sheet_->timesShown(), 1);
  ASSERT_TRUE(reopened->setBiologicalSex(HealthBiologicalSex::Male));
  ASSERT_TRUE(reopened->setDateOfBirth(Date(315532800)));
  auto sex = reopened->biologicalSexWithError();
  ASSERT_TRUE(sex.ok());
  EXPECT_EQ(*sex, HealthBiologicalSex::Male);
  auto birth = reopened->dateOfBirthWithError();  // reading refused
  ASSERT_FALSE(birth.ok());
  EXPECT_EQ(birth.error().code, HealthStore::kErrorAuthorizationDenied);
}

TEST_F(HealthStoreTest, RequestsThatCannotBeAskedFailWithoutShowingTheSheet) {
  auto store = open({{kHKCharacteristicTypeIdentifierBiologicalSex}, {}});
  // The script would grant this type, but a characteristic cannot be shared, so the request fails
  // before the script matters.
  Outcome invalid = request(*store, {type(kHKCharacteristicTypeIdentifierBiologicalSex)}, {});
  EXPECT_EQ(invalid.calls, 1);
  EXPECT_FALSE(invalid.success);
  EXPECT_EQ(invalid.error->code, HealthStore::kErrorInvalidArgument);
  // The switch is static and affects every store. request() drains before returning, so the flag
  // is still off while the request is handled, and it is restored before any check.
  HealthStore::setHealthDataAvailable(false);
  Outcome unavailable = request(*store, kWriteTypes, {});
  HealthStore::setHealthDataAvailable(true);
  EXPECT_EQ(unavailable.calls, 1);
  EXPECT_EQ(unavailable.error->code, HealthStore::kErrorHealthDataUnavailable);
  EXPECT_EQ(sheet_->timesShown(), 0);
}

TEST_F(HealthStoreTest, ASaveWithOneRefusedTypeWritesNothing) {
  auto store = open({{kHKWorkoutTypeIdentifier, kHKQuantityTypeIdentifierActiveEnergyBurned},
                     {kHKQuantityTypeIdentifierActiveEnergyBurned}});
  request(*store, kWriteTypes, {type(kHKQuantityTypeIdentifierActiveEnergyBurned)});
  Date start(1700000000), end(1700003600);
  HealthWorkout workout{37, start, end, HealthQuantity::quantityWithUnit(unit("kcal"), 500),
                        HealthQuantity::quantityWithUnit(unit("m"), 10000)};
  HealthQuantitySample energy{type(kHKQuantityTypeIdentifierActiveEnergyBurned),
                              HealthQuantity::quantityWithUnit(unit("kcal"), 500), start, end};
  HealthQuantitySample distance{type(kHKQuantityTypeIdentifierDistanceWalkingRunning),
                                HealthQuantity::quantityWithUnit(unit("m"), 10000), start, end};
  // Energy may be shared here, so it is the mass unit alone that makes this sample invalid.
  HealthQuantitySample wrongUnit{type(kHKQuantityTypeIdentifierActiveEnergyBurned),
                                 HealthQuantity::quantityWithUnit(unit("kg"), 1), start, end};

  Outcome refused = save(*store, {workout, energy, distance});
  EXPECT_EQ(refused.calls, 1);
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.error->code, HealthStore::kErrorAuthorizationDenied);
  // The valid sample comes first in the list, and the checks below show that it was not stored
  // either.
  Outcome badUnit = save(*store, {energy, wrongUnit});
  EXPECT_EQ(badUnit.error->code, HealthStore::kErrorInvalidArgument);
  EXPECT_TRUE(store->workouts().empty());
  EXPECT_TRUE(latest(*store, kHKQuantityTypeIdentifierActiveEnergyBurned).empty());

  Outcome saved = save(*store, {workout, energy});
  EXPECT_TRUE(saved.success);
  ASSERT_EQ(store->workouts().size(), 1u);
  EXPECT_EQ(store->workouts()[0].workoutActivityType, 37);
  EXPECT_DOUBLE_EQ(store->workouts()[0].totalEnergyBurned->doubleValueForUnit(unit("kcal")), 500);
  ASSERT_EQ(latest(*store, kHKQuantityTypeIdentifierActiveEnergyBurned).size(), 1u);
}

TEST_F(HealthStoreTest, LatestSamplesComeBackInTheUnitAskedFor) {
  auto store = open({{kHKQuantityTypeIdentifierBodyMass, kHKQuantityTypeIdentifierHeight},
                     {kHKQuantityTypeIdentifierBodyMass, kHKQuantityTypeIdentifierHeight}});
  request(*store, {type(kHKQuantityTypeIdentifierBodyMass), type(kHKQuantityTypeIdentifierHeight)},
          {type(kHKQuantityTypeIdentifierBodyMass), type(kHKQuantityTypeIdentifierHeight)});
  struct Case {
    const char* identifier;
    const char* storedUnit;
    double stored;
    HealthUnit readUnit;
    double expected;
  };
  const Case cases[] = {
      {kHKQuantityTypeIdentifierBodyMass, "lb", 154.0, HealthUnit::gramUnitWithMetricPrefix(HealthMetricPrefix::Kilo),
       69.85322498},
      {kHKQuantityTypeIdentifierHeight, "ft", 6.0, HealthUnit::meterUnitWithMetricPrefix(HealthMetricPrefix::Centi),
       182.88},
      {kHKQuantityTypeIdentifierHeight, "in", 70.0, HealthUnit::meterUnitWithMetricPrefix(HealthMetricPrefix::Centi),
       177.8},
  };
  double t = 1700000000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.storedUnit);
    // Each case is later than the one before. Both height cases use one type: 6 ft is stored at
    // 1700000200 and 70 in at 1700000300, so the last query finds 70 in, or 177.8 cm.
    t += 100;
    HealthQuantitySample older{type(c.identifier), HealthQuantity::quantityWithUnit(unit(c.storedUnit), 1), Date(t - 50),
                               Date(t - 50)};
    HealthQuantitySample newer{type(c.identifier), HealthQuantity::quantityWithUnit(unit(c.storedUnit), c.stored),
                               Date(t), Date(t)};
    // The newer sample is saved first, so returning the last one inserted would give the wrong
    // value.
    ASSERT_TRUE(save(*store, {newer, older}).success);
    auto results = latest(*store, c.identifier);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NEAR(results[0].quantity.doubleValueForUnit(c.readUnit), c.expected, 1e-6);
  }
  // Converting between mass and length gives NaN, not zero or an error.
  EXPECT_TRUE(std::isnan(HealthQuantity::quantityWithUnit(unit("kg"), 1).doubleValueForUnit(unit("m"))));
}

TEST_F(HealthStoreTest, CompletionRunsOnceOnTheStoreQueueWhileTheMainThreadMovesOn) {
  auto store = open({{kHKWorkoutTypeIdentifier}, {}});
  // Atomic because the store's queue writes them while the test's thread reads them.
  std::atomic<int> calls{0};
  std::atomic<bool> onStoreQueue{false};
  // Taken before the store is released, as the test still needs the queue to wait on. That wait
  // also keeps the captured locals alive until the completion has run.
  auto queue = store->queue();
  store->requestAuthorizationToShareTypes(kWriteTypes, {}, [&](bool, std::optional<Error>) {
    calls++;
    onStoreQueue = queue->isCurrent() && !isMainThread();
  });
  store.reset();  // the request keeps what it needs
  queue->sync([] {});
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(onStoreQueue);
}

TEST_F(HealthStoreTest, DamagedStoreIsMovedAsideAndLogged) {
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
  {
    std::ofstream out(path_, std::ios::binary);
    // Plain text lacks the SQLite file header, so it cannot be opened as a database.
    out << std::string(4096, 'x');
  }
  std::vector<std::string> lines;
  // Installed before the store is opened, since the damage is found and logged during
  // construction, and removed again because it refers to a local vector.
  setLogSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
  auto store = open({{kHKWorkoutTypeIdentifier}, {}});
  setLogSink({});
  EXPECT_TRUE(std::filesystem::exists(path_ + ".damaged"));
  ASSERT_EQ(lines.size(), 1u);
  // The replacement store must be usable straight away, not merely created.
  EXPECT_TRUE(request(*store, {HealthObjectType::workoutType()}, {}).success);
  EXPECT_EQ(store->authorizationStatusForType(HealthObjectType::workoutType()),
            HealthAuthorizationStatus::SharingAuthorized);
}

}  // namespace
}  // namespace platform
