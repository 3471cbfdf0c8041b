/*
 * Times two costly workout operations on a real database in a temporary home: storing a long
 * training plan, and the progress tick that ends a ghost race. The plan is stored once through the
 * plan queue and once directly on the calling thread, so the two results can be compared. All
 * three benchmarks set the iteration time by hand, which leaves the building of plans and sessions
 * out of the figures. Each needs its Store alive first, because the database objects rely on the
 * stack it sets up.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/workouts/vx_training_plan_module.h"
#include "src/workouts/vx_training_plan_objects_transformer.h"
#include "src/workouts/vx_workout_module.h"
#include "src/workouts/vx_workout_progress_controller.h"
#include "tests/support/recording_secret_store.h"
#include "tests/support/temp_dir.h"

namespace {

// A fresh app home with the stores set up.
class Store {
 public:
  // The home and the secret store are put in place before the database stack is set up, so the
  // setup already runs against the temporary ones.
  Store() : home_("kv-bench-workouts") {
    platform::setAppHome(home_.path().string());
    platform::secrets::SecretStore::setShared(std::make_shared<kv::test::RecordingSecretStore>());
    (void)VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
  }
  // Undoes the setup in reverse, with the database first. The temporary directory is a member, so
  // it is destroyed after this body and still exists while the database is reset.
  ~Store() {
    VXDatabase::reset();
    platform::secrets::SecretStore::setShared(nullptr);
    platform::setAppHome({});
  }

 private:
  kv::test::TempDir home_;
};

// 16 weeks of 4 workouts; each workout a warm-up, a pair run 14 times and a cool-down: 30
// stored items from 4 sent ones, every fast item with a pace constraint.
VXNetworkTrainingPlan sixteenWeekPlan(std::int64_t reference) {
  VXNetworkTrainingPlan plan;
  plan.productId = 1;
  plan.referenceId = reference;
  plan.name = "Marathon";
  plan.startedAtString = "2026-01-05";
  plan.validToString = "2026-06-01";
  plan.sumTrainingWeeks = 16;
  plan.sumTrainingDays = 64;
  // One constraint object is shared by the plan's dictionary and by every fast item, not copied
  // for each.
  auto pace = std::make_shared<VXNetworkTrainingIntervalConstraint>();
  pace->constraintGlobalId = 1;
  pace->minValue = 300000;
  pace->maxValue = 360000;
  plan.constraintsDict[1] = pace;
  // Each day takes two ids, one for itself and one for its workout, so a plan uses 128. Plan 1 has
  // 10001 to 10128 and plan 2 starts at 20001, so ids of successive plans do not collide.
  std::int64_t next = reference * 10000;
  for (int week = 1; week <= 16; ++week) {
    for (int d = 1; d <= 4; ++d) {
      VXNetworkTrainingDay day;
      day.trainingDayReferenceId = ++next;
      day.weekNumber = week;
      // The four workouts fall on days 1, 3, 5 and 7 of the week.
      day.dayNumber = d * 2 - 1;
      // Counts through the whole plan from 1: week 2 with d = 1 gives 5, and week 16 with d = 4
      // gives 64, the last day.
      day.trainingDayNumber = (week - 1) * 4 + d;
      day.isLastTrainingDay = day.trainingDayNumber == 64;
      day.scheduledAtString = "2026-02-01";
      VXNetworkWorkout workout;
      workout.trainingActivityReferenceId = ++next;
      workout.name = "Intervals";
      auto item = [](std::int32_t group, std::int32_t order, std::int32_t repeat,
                     std::int64_t intensity, std::uint64_t base, double value) {
        VXNetworkWorkoutItem i;
        i.groupNumber = group;
        i.sortOrder = order;
        i.groupRepeatCount = repeat;
        i.intensity = intensity;
        i.base = base;
        i.value = value;
        return i;
      };
      workout.workoutItems.push_back(item(0, 0, 1, 3, 1, 600000));
      // This item and the next share group 1 and the count 14, which makes them one repeated pair;
      // the order 0 and 1 sets which comes first.
      workout.workoutItems.push_back(item(1, 0, 14, 2, 0, 400));
      workout.workoutItems.back().constraints.push_back(pace);
      workout.workoutItems.push_back(item(1, 1, 14, 0, 1, 90000));
      workout.workoutItems.push_back(item(2, 0, 1, 4, 1, 600000));
      day.workouts.push_back(std::move(workout));
      plan.trainingDays.push_back(std::move(day));
    }
  }
  return plan;
}

void BM_StoreSixteenWeekPlanOnThePlanQueue(benchmark::State& state) {
  Store store;
  auto user = VXDatabaseUser::createObject();
  (void)user->save();
  auto queue = platform::DispatchQueue::createSerial(VXTrainingPlanModule::kQueueLabel);
  std::int64_t reference = 1;
  for (auto _ : state) {
    // A new reference gives every iteration a plan with ids not used before. It is built before
    // the clock starts.
    const std::vector<VXNetworkTrainingPlan> plans{sixteenWeekPlan(reference++)};
    const auto start = std::chrono::steady_clock::now();
    // As the module does it: the answer is stored on the plan queue while the main thread runs
    // its loop (the queue's context is a child of the main context).
    bool done = false;
    queue->async([&] {
      VXTrainingPlanObjectsTransformer::transformNetworkTrainingPlansToDatabaseUserTrainingPlans(
          plans, user->objectId());
      // The flag is set by a task on the main queue, so it is written and read on the same thread
      // and needs no lock. The measured time therefore includes the hop back to the main thread.
      platform::DispatchQueue::main()->async([&] { done = true; });
    });
    if (!platform::RunLoop::main().runUntil([&] { return done; }, 120))
      state.SkipWithError("the plan was not stored");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // Worked out from the plan's shape, 1920 items, and not counted in the database.
  state.counters["storedItems"] = 16 * 4 * 30;
}
BENCHMARK(BM_StoreSixteenWeekPlanOnThePlanQueue)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The same on the main thread's context, to tell the store's cost from the queue's.
void BM_StoreSixteenWeekPlanOnTheMainContext(benchmark::State& state) {
  Store store;
  auto user = VXDatabaseUser::createObject();
  (void)user->save();
  std::int64_t reference = 1;
  for (auto _ : state) {
    const std::vector<VXNetworkTrainingPlan> plans{sixteenWeekPlan(reference++)};
    // No queue or run loop is involved here: the clock covers the one call and stops when it
    // returns.
    const auto start = std::chrono::steady_clock::now();
    VXTrainingPlanObjectsTransformer::transformNetworkTrainingPlansToDatabaseUserTrainingPlans(
        plans, user->objectId());
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_StoreSixteenWeekPlanOnTheMainContext)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The ghost has 850 parts of distance 50 and duration 15000, in total 42500 and 12750000. The
// controller and session are reused, and each iteration starts the race again.
void BM_TickEndingAMarathonGhostRun(benchmark::State& state) {
  Store store;
  VXWorkoutModule::setupDefaultSettingsValue();
  auto ghost = VXDatabaseWorkout::createWorkoutForType(200);
  for (int i = 0; i < 850; ++i)
    ghost->addWorkoutItem(
        VXDatabaseWorkoutItem::createDistanceAndDurationWorkoutItemWithDistance(50, 15000));
  (void)ghost->save();
  auto session = VXDatabaseSession::createObject();
  (void)session->setWorkout(ghost);
  (void)session->save();
  auto controller = VXWorkoutProgressController::create();
  for (auto _ : state) {
    controller->sessionWillStart(session);
    // An early tick, not timed, puts the race under way: after 30000 the ghost has covered two
    // parts, 100, against the runner's 90.
    session->setDuration(30000);
    session->setDistance(90);
    controller->calculateProgress();
    // Now the time is 1000 past the ghost's total while the runner is still 100 short of the
    // distance, so this one tick has to deal with the rest of the race and its end.
    session->setDuration(850 * 15000 + 1000);
    session->setDistance(42400);
    const auto start = std::chrono::steady_clock::now();
    controller->calculateProgress();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!controller->currentProgress()->isWorkoutDone())
      state.SkipWithError("the race did not end");
    // Whatever the tick posted to the main loop runs here, after the time is taken, so it does not
    // spill into the next iteration.
    platform::RunLoop::main().runUntilIdle();
  }
}
BENCHMARK(BM_TickEndingAMarathonGhostRun)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
