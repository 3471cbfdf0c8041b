/*
 * Runs the training plan module against a server double and a test database. A request goes
 * through the network engine, the JSON answer is turned into stored plans, days, workouts and
 * constraints, and the module posts begin, finish and fail notifications, which the fixture keeps
 * as short event names. Tests start a sync, wait for a number of ends, then check events, stored
 * objects and requests. User plan syncs need the catalogue, so a first one fetches both. Later
 * tests call the object transformer and the date helper directly, without the server.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "platform/coredata/fetched_results_controller.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/network/client/vx_network_engine.h"
#include "src/workouts/vx_training_plan_helper.h"
#include "src/workouts/vx_training_plan_module.h"
#include "src/workouts/vx_training_plan_objects_transformer.h"
#include "tests/src/session/session_fixture.h"
#include "tests/src/network/client/test_engine.h"
#include "tests/support/server_double.h"

namespace kv::test {
namespace {

// The engine gets this base as its server address. The two paths below repeat it because the
// server double matches whole paths.
constexpr const char* kBase = "/webapps/services";
constexpr const char* kCataloguePath = "/webapps/services/products/list/trainingplans/category";
constexpr const char* kDetailsPath = "/webapps/services/users/me/trainingplans/details";

// The sort orders run against the order in the answer, Walking before Running and Half before 10K,
// so a list kept in arrival order fails the tests.
const char* kCatalogue = R"({"categorizedTrainingPlans":[
  {"categoryId":1,"categoryName":"Running","imageURL":"http://x/{image_width}.png","sortOrder":2,
   "trainingPlans":[{"id":7,"name":"10K","author":"Coach","sortOrder":1,"sumTrainingWeeks":16},
                    {"id":8,"name":"Half","sortOrder":0}]},
  {"categoryId":2,"categoryName":"Walking","sortOrder":1,"trainingPlans":[{"id":9,"name":"Walk"}]}
]})";

// Group 0 (A fast 400 m with both constraints, B slow minute) three times, then group 1 (C).
std::string details(const std::string& name = "10K", const std::string& activities = "[]") {
  // Only the plan's name and the list of accomplished activities vary. The last interval of group
  // 0 comes after group 1 in the JSON, so the stored order has to come from group and sort
  // numbers. Constraint 2 has a type and interval 2 an intensity that the stored form marks with
  // -1. Activity 7001 lies on the last day, which matters for accomplishing the plan.
  return R"({"trainingPlans":[{"id":7,"referenceId":70,"name":")" + name +
         R"(","author":"Coach","startedAt":"2014-03-30","validTo":"2099-01-01",
    "sumTrainingWeeks":16,"sumTrainingDays":2,"categoryId":1,
    "intervalConstraints":[{"id":1,"type":"pace","min":300000,"max":360000},
                           {"id":2,"type":"heart","min":100,"max":150},
                           {"id":3,"type":"pace","max":330000}],
    "days":[{"referenceId":700,"trainingDayNumber":1,"dayNumber":1,"weekNumber":1,
             "scheduledAt":"2014-03-30","activities":[{"id":5,"referenceId":7000,"name":"Run",
      "intervals":[
        {"id":1,"sortOrder":0,"groupNumber":0,"groupRepeatCount":3,"intensityLevel":"fast",
         "distance":400,"intervalConstraintIds":[1,2]},
        {"id":3,"sortOrder":0,"groupNumber":1,"groupRepeatCount":1,"intensityLevel":"cool_down",
         "duration":300000,"intervalConstraintIds":[3]},
        {"id":2,"sortOrder":1,"groupNumber":0,"groupRepeatCount":3,"intensityLevel":"sprint",
         "duration":60000}]}]},
            {"referenceId":701,"trainingDayNumber":2,"dayNumber":3,"weekNumber":1,
             "scheduledAt":"2014-04-01","activities":[{"id":6,"referenceId":7001,"name":"Last",
      "intervals":[{"id":9,"sortOrder":0,"groupNumber":0,"intensityLevel":"slow","distance":1000}]}]}]}],
  "trainingActivities":)" +
         activities + "}";
}

using platform::coredata::FetchedResultsChangeType;
using platform::coredata::FetchedResultsController;
using platform::coredata::FetchedResultsSectionInfo;
using platform::coredata::IndexPath;

// What a results controller reports, as lines like "insert 0:2" and "section insert 1".
class ChangeRecorder : public platform::coredata::FetchedResultsControllerDelegate {
 public:
  void controllerDidChangeSection(FetchedResultsController&,
                                  const FetchedResultsSectionInfo&,
                                  size_t index,
                                  FetchedResultsChangeType type) override {
    lines.push_back("section " + name(type) + " " + std::to_string(index));
  }
  void controllerDidChangeObject(FetchedResultsController&,
                                 const platform::coredata::ManagedObjectPtr&,
                                 std::optional<IndexPath> from,
                                 FetchedResultsChangeType type,
                                 std::optional<IndexPath> to) override {
    // A deleted object has only its old position, so that one is printed; the other kinds print
    // the new one. The optional is read without a check and must be set for its kind.
    const auto& at = type == FetchedResultsChangeType::Delete ? from : to;
    lines.push_back(name(type) + " " + std::to_string(at->section) + ":" +
                    std::to_string(at->row));
  }
  std::vector<std::string> lines;

 private:
  static std::string name(FetchedResultsChangeType type) {
    switch (type) {
      case FetchedResultsChangeType::Insert:
        return "insert";
      case FetchedResultsChangeType::Delete:
        return "delete";
      case FetchedResultsChangeType::Move:
        return "move";
      case FetchedResultsChangeType::Update:
        return "update";
    }
    return "?";
  }
};

std::vector<std::string> planNames(const std::shared_ptr<FetchedResultsController>& results) {
  std::vector<std::string> names;
  EXPECT_TRUE(results);
  // A missing controller has already failed the check above; returning an empty list keeps the
  // caller from going through a null pointer.
  if (!results)
    return names;
  for (const auto& o : results->fetchedObjects()) {
    auto plan = std::dynamic_pointer_cast<VXDatabaseTrainingPlan>(o);
    names.push_back(plan ? plan->name() : "?");
  }
  return names;
}

// "week:day" of each day, one string per section.
std::vector<std::string> weekShape(const FetchedResultsController& results) {
  std::vector<std::string> out;
  for (const auto& section : results.sections()) {
    std::string line = section.name + " =";
    for (const auto& o : section.objects) {
      auto day = std::dynamic_pointer_cast<VXDatabaseTrainingPlanDay>(o);
      line += " " + (day ? std::to_string(day->weekNumber()) + ":" +
                               std::to_string(day->dayNumber())
                         : std::string("?"));
    }
    out.push_back(line);
  }
  return out;
}

class TrainingPlanTest : public SessionModuleTest {
 public:
  // Builds on the session fixture: its user module and session module are handed to the plan
  // module, which is how stopping a session can reach a plan's workout.
  void SetUp() override {
    SessionModuleTest::SetUp();
    engine = makeTestEngine(server.url(kBase));
    engine->setUser(testEmailUser());
    plans = std::make_shared<VXTrainingPlanModule>();
    plans->networkEngine = engine;
    plans->userModule = users;
    plans->setSessionModule(module);
    for (const char* name : {kNotifyVXTrainingPlanModuleShopTrainingPlanSyncWillBegin,
                             kNotifyVXTrainingPlanModuleShopTrainingPlanSyncDidFinish,
                             kNotifyVXTrainingPlanModuleShopTrainingPlanSyncDidFail,
                             kNotifyVXTrainingPlanModuleUserTrainingPlanSyncWillBegin,
                             kNotifyVXTrainingPlanModuleUserTrainingPlanSyncDidFinish,
                             kNotifyVXTrainingPlanModuleUserTrainingPlanSyncDidFail}) {
      tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, name](const platform::Notification&) {
            // Cuts the common prefix, so that a failed catalogue sync is kept as
            // ShopTrainingPlanSyncDidFail. The events stay in the order in which they were posted.
            std::string n = name;
            events.push_back(n.substr(std::string("kNotifyVXTrainingPlanModule").size()));
          }));
    }
  }
  void TearDown() override {
    // Requests are cancelled and the module's queue is drained first, while the objects they use
    // still exist. The observers write into this fixture, so they go before the module and the
    // base fixture's teardown.
    engine->cancelAllRequests();
    if (plans)
      plans->waitForQueue();
    tokens.clear();
    plans.reset();
    SessionModuleTest::TearDown();
  }
  // Runs the main loop until a sync ended (finished or failed) the given number of times.
  void waitForEnds(size_t count) {
    // Counts the ends in events that have not been taken yet, so the number is cumulative: after
    // one finished sync and no take(), the next has to be awaited with 2, while after take() it is
    // 1. A timeout of 20 s fails the test but returns only from this helper. The queue and the
    // main loop are drained afterwards, so that work following the notification is done too.
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] {
          size_t ends = 0;
          for (const auto& e : events)
            ends +=
                e.find("DidFinish") != std::string::npos || e.find("DidFail") != std::string::npos;
          return ends >= count;
        },
        20));
    plans->waitForQueue();
    platform::RunLoop::main().runUntilIdle();
  }
  std::vector<std::string> take() { return std::exchange(events, {}); }

  ServerDouble server;
  std::shared_ptr<VXNetworkEngine> engine;
  std::shared_ptr<VXTrainingPlanModule> plans;
  std::vector<std::string> events;
  std::vector<platform::ObserverToken> tokens;
};

TEST_F(TrainingPlanTest, CatalogueSyncStoresCategoriesOnceAndUpdatesThem) {
  server.post(kCataloguePath, Reply::json(kCatalogue));
  // The second request comes while the first sync is still running. It starts nothing: there is
  // one pair of events and one request on the server.
  plans->requestShopTrainingPlans();
  plans->requestShopTrainingPlans();
  waitForEnds(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"ShopTrainingPlanSyncWillBegin",
                                              "ShopTrainingPlanSyncDidFinish"}));
  EXPECT_EQ(server.requestsTo(kCataloguePath).size(), 1u);
  auto categories = plans->findAllShopCategories();
  ASSERT_EQ(categories.size(), 2u);
  EXPECT_EQ(categories[0]->name(), "Walking");
  auto running = planNames(plans->fetchShopTrainingPlansForCategoryId(1));
  EXPECT_EQ(running, (std::vector<std::string>{"Half", "10K"}));
  EXPECT_EQ(plans->shopTrainingPlanForProductId(7)->authorName(), "Coach");
  // The same catalogue again, now after the first sync has ended. The counts stay at 2 categories
  // and 3 plans, so known ids are matched to the stored objects.
  plans->requestShopTrainingPlans();
  waitForEnds(1);
  EXPECT_EQ(plans->findAllShopCategories().size(), 2u);
  EXPECT_EQ(found(VXDatabaseTrainingPlan::findAll()).size(), 3u);
  EXPECT_FALSE(plans->categoriesAreSyncing());
}

TEST_F(TrainingPlanTest, UserPlanSyncWithoutCatalogueSyncsTheCatalogueFirst) {
  server.post(kCataloguePath, Reply::json(kCatalogue));
  server.post(kDetailsPath, Reply::json(details()));
  plans->requestUserTrainingPlans();
  // Two ends are expected from one request, the catalogue's and then the user plans'. Waiting for
  // one would look at the database before the plan has come.
  waitForEnds(2);
  EXPECT_EQ(take(), (std::vector<std::string>{
                        "ShopTrainingPlanSyncWillBegin", "ShopTrainingPlanSyncDidFinish",
                        "UserTrainingPlanSyncWillBegin", "UserTrainingPlanSyncDidFinish"}));
  auto plan = plans->userTrainingPlanForReferenceId(70);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->userObjectId(), user->objectId());
  EXPECT_EQ(plan->name(), "10K");
  ASSERT_TRUE(plan->category());
  EXPECT_EQ(plan->category()->categoryGlobalId(), 1);
  // The day is kept at noon local time, also on a daylight-saving day.
  ASSERT_TRUE(plan->beginDate());
  const auto begin = static_cast<std::time_t>(plan->beginDate()->timeIntervalSince1970());
  std::tm tm{};
  localtime_r(&begin, &tm);
  EXPECT_EQ(tm.tm_hour, 12);
  EXPECT_EQ(tm.tm_mday, 30);
  // The end follows from the begin and the 16 weeks: 30 March plus 16 * 7 = 112 days is 20 July.
  EXPECT_EQ(VXTrainingPlanHelper::formattedStringFromDate(*plan->endDate()), "2014-07-20");
  // The catalogue plan of the same product is a plan of its own.
  auto shop = plans->shopTrainingPlanForProductId(7);
  ASSERT_TRUE(shop);
  EXPECT_NE(shop->objectId(), plan->objectId());
  EXPECT_EQ(plans->findAllActiveTrainingPlans().size(), 1u);
}

TEST_F(TrainingPlanTest, RepeatedGroupsAreStoredAsCopiesAndFoldBack) {
  server.post(kCataloguePath, Reply::json(kCatalogue));
  server.post(kDetailsPath, Reply::json(details()));
  plans->requestUserTrainingPlans();
  waitForEnds(2);
  auto planWorkout = found(VXDatabaseTrainingPlanWorkout::findAllByProperty(
                               "workoutReferenceId", platform::Value(std::int64_t{7000})))
                         .at(0);
  auto workout = planWorkout->workout();
  ASSERT_TRUE(workout);
  EXPECT_EQ(workout->workoutType(), 100);
  EXPECT_EQ(workout->customTitle(), "Run");
  auto items = workout->workoutItems();
  std::vector<std::string> shape;
  // Each item is written as group:sort order:intensity. Group 0 has two items and repeats three
  // times, group 1 has one, so 3 * 2 + 1 = 7 items are stored. Here fast is 2, cool_down is 4 and
  // the unknown sprint is -1.
  for (const auto& item : items)
    shape.push_back(std::to_string(item->groupNumber()) + ":" + std::to_string(item->sortOrder()) +
                    ":" + std::to_string(item->intensity()));
  EXPECT_EQ(shape, (std::vector<std::string>{"0:0:2", "0:1:-1", "0:0:2", "0:1:-1", "0:0:2",
                                             "0:1:-1", "1:0:4"}));
  // The pace bound is kept in seconds per metre; the unknown kind is not attached; a missing
  // bound stays missing.
  for (size_t i : {0u, 2u, 4u}) {
    auto constraints = items[i]->constraints();
    ASSERT_EQ(constraints.size(), 1u) << i;
    EXPECT_EQ(constraints[0]->constraintType(), 2);
    // The server's 300000 becomes 0.3, that is milliseconds per kilometre divided by a million;
    // 360000 becomes 0.36 in the same way.
    EXPECT_NEAR(*constraints[0]->minValue(), 0.3, 1e-6);
    EXPECT_NEAR(*constraints[0]->maxValue(), 0.36, 1e-6);
  }
  auto cooldown = items[6]->constraints();
  ASSERT_EQ(cooldown.size(), 1u);
  EXPECT_FALSE(cooldown[0]->minValue().has_value());
  EXPECT_NEAR(*cooldown[0]->maxValue(), 0.33, 1e-6);
  // Folding undoes the copies: the six items of group 0 come back as one group of two, and the
  // cool-down as a group of one.
  auto folded = foldedWorkoutItemGroups(*workout);
  ASSERT_EQ(folded.size(), 2u);
  EXPECT_EQ(folded[0].size(), 2u);
  EXPECT_EQ(folded[1].size(), 1u);
  auto plan = plans->userTrainingPlanForReferenceId(70);
  // The constraint of unknown type, which no interval got, still has to be among the plan's own
  // constraints, with its bounds 100 and 150 unconverted.
  bool unknownKept = false;
  for (const auto& c : plan->constraints())
    if (c->constraintType() == -1)
      unknownKept = c->minValue() == 100 && c->maxValue() == 150;
  EXPECT_TRUE(unknownKept);
}

TEST_F(TrainingPlanTest, StoredPlanIsNotUpdatedButActivitiesAreApplied) {
  server.post(kCataloguePath, Reply::json(kCatalogue));
  server.post(kDetailsPath, Reply::json(details()));
  plans->requestUserTrainingPlans();
  waitForEnds(2);
  take();
  // The catalogue's route is gone as well. With a stored catalogue the user sync does not ask for
  // it again, so there is one end to wait for and no shop event.
  server.clearRoutes();
  server.post(
      kDetailsPath,
      Reply::json(details("Renamed", R"([{"referenceId":7001,"accomplishedAt":1396353600000}])")));
  plans->requestUserTrainingPlans();
  waitForEnds(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"UserTrainingPlanSyncWillBegin",
                                              "UserTrainingPlanSyncDidFinish"}));
  auto plan = plans->userTrainingPlanForReferenceId(70);
  EXPECT_EQ(plan->name(), "10K");
  EXPECT_EQ(
      found(VXDatabaseUserTrainingPlan::findAllByPredicate(platform::coredata::Predicate())).size(),
      1u);
  // The activity was on the plan's last day: the plan is accomplished with it.
  ASSERT_TRUE(plan->accomplishedAt());
  EXPECT_DOUBLE_EQ(plan->accomplishedAt()->timeIntervalSince1970(), 1396353600.0);
  EXPECT_EQ(plans->findAllAccomplishedTrainingPlans().size(), 1u);
  EXPECT_TRUE(plans->findAllActiveTrainingPlans().empty());
  // The second request names the stored plan by its reference id, sent as a string.
  auto body = server.requestsTo(kDetailsPath).back().body;
  EXPECT_NE(body.find("\"70\""), std::string::npos) << body;
}

TEST_F(TrainingPlanTest, FailedCatalogueDropsTheWaitingUserSync) {
  // The user sync waits for the catalogue. When that fails the waiting mark has to be cleared
  // along with the syncing one, and the details are never requested, so only one end comes.
  server.post(kCataloguePath, Reply::withStatus(500));
  plans->requestUserTrainingPlans();
  waitForEnds(1);
  EXPECT_EQ(take(), (std::vector<std::string>{"ShopTrainingPlanSyncWillBegin",
                                              "ShopTrainingPlanSyncDidFail"}));
  EXPECT_FALSE(plans->syncRequestFromUserTrainingPlan());
  EXPECT_FALSE(plans->categoriesAreSyncing());
  EXPECT_TRUE(server.requestsTo(kDetailsPath).empty());
}

TEST_F(TrainingPlanTest, EmptyCatalogueRunsTheUserSyncOnce) {
  // A 204 leaves the catalogue empty after its sync. The waiting user sync must go ahead all the
  // same; if it asked for a catalogue again whenever none is stored, the two would take turns
  // forever. One request to each path shows that they do not.
  server.post(kCataloguePath, Reply::withStatus(204));
  server.post(kDetailsPath, Reply::json(R"({"trainingPlans":[]})"));
  plans->requestUserTrainingPlans();
  waitForEnds(2);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(server.requestsTo(kCataloguePath).size(), 1u);
  EXPECT_EQ(server.requestsTo(kDetailsPath).size(), 1u);
  EXPECT_FALSE(plans->userPlansAreSyncing());
}

TEST_F(TrainingPlanTest, AnswerAfterAUserChangeBelongsToTheUserWhoAsked) {
  server.post(kCataloguePath, Reply::json(kCatalogue));
  plans->requestShopTrainingPlans();
  waitForEnds(1);
  server.post(kDetailsPath, Reply::json(details()));
  // The user changes after the request was made and before the main loop has run to deliver an
  // answer. The plan must go to the user who was current at the request.
  plans->requestUserTrainingPlans();
  auto other = VXDatabaseUser::createObject();
  ASSERT_TRUE(other && other->save());
  users->changeCurrentUserTo(other);
  // Waits for 2 because the catalogue's end was not taken and still counts.
  waitForEnds(2);
  auto plan = plans->userTrainingPlanForReferenceId(70);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->userObjectId(), user->objectId());
  EXPECT_TRUE(plans->findAllActiveTrainingPlans().empty()) << "not the new user's plan";
}

TEST_F(TrainingPlanTest, OddAnswersStoreWhatTheyCan) {
  server.post(kCataloguePath, Reply::json(kCatalogue));
  // Most fields have the wrong kind: a text as id and as distance, a number as intensity, a date
  // in another format, a bare 5 as a plan and an object where the activity list belongs. The first
  // entry is still stored, the 5 is skipped, and without a readable begin there is no end date.
  server.post(kDetailsPath,
              Reply::json(R"({"trainingPlans":[{"referenceId":"x","startedAt":"30.03.2014",
      "days":[{"activities":[{"intervals":[{"intensityLevel":42,"distance":"far"}]}]}]}, 5],
      "trainingActivities":{"a":1}})"));
  plans->requestUserTrainingPlans();
  waitForEnds(2);
  auto stored =
      found(VXDatabaseUserTrainingPlan::findAllByPredicate(platform::coredata::Predicate()));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_FALSE(stored[0]->beginDate());
  EXPECT_FALSE(stored[0]->endDate());
}

TEST_F(TrainingPlanTest, StoppedSessionAccomplishesItsPlanWorkout) {
  server.post(kCataloguePath, Reply::json(kCatalogue));
  server.post(kDetailsPath, Reply::json(details()));
  plans->requestUserTrainingPlans();
  waitForEnds(2);
  // Workout 7001 is the only one on the plan's last day. Finishing it accomplishes the day and the
  // plan with it, although the first day's workout is still open.
  auto planWorkout = found(VXDatabaseTrainingPlanWorkout::findAllByProperty(
                               "workoutReferenceId", platform::Value(std::int64_t{7001})))
                         .at(0);
  start();
  ASSERT_TRUE(module->currentSession()->setWorkout(planWorkout->workout()));
  clock.advance(10);
  platform::RunLoop::main().runUntilIdle();
  // Taken before the stop, so that the stored time can be compared with the moment at which the
  // session ended.
  const auto ended = clock->now();
  module->stopSession();
  platform::RunLoop::main().runUntilIdle();
  // Read back from the store.
  auto context = VXDatabaseTrainingPlanWorkout::createNewContext();
  auto again =
      found(VXDatabaseTrainingPlanWorkout::findAllByProperty(
                "workoutReferenceId", platform::Value(std::int64_t{7001}), {}, true, context))
          .at(0);
  ASSERT_TRUE(again->accomplishedAt());
  EXPECT_NEAR(again->accomplishedAt()->timeIntervalSince1970(), ended, 1.0);
  ASSERT_TRUE(again->trainingDay()->accomplishedAt());
  ASSERT_TRUE(again->trainingPlan()->accomplishedAt());
}

// The shop's list of a category follows what later syncs and deletions change, and lists
// catalogue plans only.
TEST_F(TrainingPlanTest, ShopPlansOfACategoryFollowSyncsAndDeletes) {
  server.post(kCataloguePath, Reply::json(kCatalogue));
  plans->requestShopTrainingPlans();
  waitForEnds(1);
  take();
  auto results = plans->fetchShopTrainingPlansForCategoryId(1);
  ASSERT_TRUE(results);
  EXPECT_EQ(results->sections().size(), 1u);
  EXPECT_EQ(planNames(results), (std::vector<std::string>{"Half", "10K"}));
  auto recorder = std::make_shared<ChangeRecorder>();
  // The delegate is set after the first fetch, so the recorder sees only later changes.
  results->setDelegate(recorder);

  server.clearRoutes();
  // The new plan 10 has sort order 2 and lands behind Half and 10K, in section 0 at row 2. The
  // check below looks for that line among the others, since the known plans may be reported as
  // well.
  server.post(kCataloguePath, Reply::json(R"({"categorizedTrainingPlans":[
    {"categoryId":1,"categoryName":"Running","sortOrder":2,
     "trainingPlans":[{"id":7,"name":"10K","sortOrder":1},{"id":8,"name":"Half","sortOrder":0},
                      {"id":10,"name":"5K","sortOrder":2}]}]})"));
  plans->requestShopTrainingPlans();
  waitForEnds(1);
  take();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(planNames(results), (std::vector<std::string>{"Half", "10K", "5K"}));
  EXPECT_NE(std::find(recorder->lines.begin(), recorder->lines.end(), "insert 0:2"),
            recorder->lines.end());

  // The user's plan of the category is no shop plan.
  server.post(kDetailsPath, Reply::json(details()));
  plans->requestUserTrainingPlans();
  waitForEnds(1);
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(plans->userTrainingPlanForReferenceId(70));
  EXPECT_EQ(planNames(results), (std::vector<std::string>{"Half", "10K", "5K"}));

  // Emptied so that the exact comparison below covers the deletion alone.
  recorder->lines.clear();
  auto half = std::dynamic_pointer_cast<VXDatabaseTrainingPlan>(results->objectAtIndexPath({0, 0}));
  ASSERT_TRUE(half);
  ASSERT_TRUE(half->deleteObject());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(planNames(results), (std::vector<std::string>{"10K", "5K"}));
  EXPECT_EQ(recorder->lines, (std::vector<std::string>{"delete 0:0"}));
  EXPECT_EQ(planNames(plans->fetchShopTrainingPlansForCategoryId(2)),
            (std::vector<std::string>{"Walk"}));
  // An unknown category still gives a results controller, only one without plans; planNames would
  // fail on a null one.
  EXPECT_TRUE(planNames(plans->fetchShopTrainingPlansForCategoryId(99)).empty());
}

// A plan's days in weeks: one section per week in week order, days by day number, only this
// plan's days; a day added later opens its week.
TEST_F(TrainingPlanTest, PlanWeeksAreSectionsOfItsDaysAndFollowChanges) {
  // Makes a plan from week and day pairs. The day ids count up from reference * 100, so plan 80
  // gets 8001 to 8004 and plan 81 gets 8101. They must differ, because days with the same id are
  // stored as one object.
  auto plan = [](std::int64_t reference, std::vector<std::pair<int, int>> weekDays) {
    VXNetworkTrainingPlan p;
    p.referenceId = reference;
    p.name = "Plan " + std::to_string(reference);
    std::int64_t next = reference * 100;
    for (const auto& [week, day] : weekDays) {
      VXNetworkTrainingDay d;
      d.trainingDayReferenceId = ++next;
      d.weekNumber = week;
      d.dayNumber = day;
      p.trainingDays.push_back(std::move(d));
    }
    return p;
  };
  // The days of plan 80 are given out of order, to show that the fetch sorts them. Day 2 in week 1
  // belongs to plan 81 and must not turn up between 1:1 and 1:5.
  VXTrainingPlanObjectsTransformer::transformNetworkTrainingPlansToDatabaseUserTrainingPlans(
      {plan(80, {{2, 3}, {1, 5}, {1, 1}, {2, 1}}), plan(81, {{1, 2}})}, user->objectId());
  auto stored = plans->userTrainingPlanForReferenceId(80);
  ASSERT_TRUE(stored);
  auto weeks = fetchWeeksFromTrainingDays(*stored);
  ASSERT_TRUE(weeks);
  EXPECT_EQ(weekShape(*weeks), (std::vector<std::string>{"1 = 1:1 1:5", "2 = 2:1 2:3"}));
  auto recorder = std::make_shared<ChangeRecorder>();
  weeks->setDelegate(recorder);

  auto day = VXDatabaseTrainingPlanDay::createObject();
  ASSERT_TRUE(day);
  // 8099 lies outside the ids made above, so this is a day of its own. It counts for the plan only
  // once it is added and the plan is saved.
  day->setReferenceId(8099);
  day->setWeekNumber(3);
  day->setDayNumber(2);
  stored->addTrainingDay(day);
  ASSERT_TRUE(stored->save());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(weekShape(*weeks),
            (std::vector<std::string>{"1 = 1:1 1:5", "2 = 2:1 2:3", "3 = 3:2"}));
  // The new week is reported as a section first and then the day in it, so a list can open the
  // section before it fills the row.
  EXPECT_EQ(recorder->lines, (std::vector<std::string>{"section insert 2", "insert 2:0"}));
}

// Days and plan workouts are found by their server ids: a day or workout id met again, in the
// same answer or a later plan, names the one stored object.
TEST_F(TrainingPlanTest, DaysAndPlanWorkoutsAreFoundByTheirIds) {
  auto plan = [](std::int64_t reference, std::vector<std::int64_t> dayIds) {
    VXNetworkTrainingPlan p;
    p.referenceId = reference;
    // Each day gets one workout whose id is ten times the day's, such as 9010 for day 901, so a
    // repeated day id repeats the workout id too.
    for (auto id : dayIds) {
      VXNetworkTrainingDay d;
      d.trainingDayReferenceId = id;
      d.weekNumber = 1;
      VXNetworkWorkout w;
      w.trainingActivityReferenceId = id * 10;
      d.workouts.push_back(w);
      p.trainingDays.push_back(std::move(d));
    }
    return p;
  };
  VXTrainingPlanObjectsTransformer::transformNetworkTrainingPlansToDatabaseUserTrainingPlans(
      {plan(90, {901, 902, 901})}, user->objectId());
  EXPECT_EQ(found(VXDatabaseTrainingPlanDay::findAll()).size(), 2u);
  EXPECT_EQ(found(VXDatabaseTrainingPlanWorkout::findAll()).size(), 2u);
  // Day 902 is known from plan 90 and only 903 is new, so the counts go from 2 to 3 and not to 4.
  VXTrainingPlanObjectsTransformer::transformNetworkTrainingPlansToDatabaseUserTrainingPlans(
      {plan(91, {902, 903})}, user->objectId());
  EXPECT_EQ(found(VXDatabaseTrainingPlanDay::findAll()).size(), 3u);
  EXPECT_EQ(found(VXDatabaseTrainingPlanWorkout::findAll()).size(), 3u);
  auto moved = found(VXDatabaseTrainingPlanDay::findAllByProperty(
      "referenceId", platform::Value(std::int64_t{902})));
  // A day has one plan at a time: meeting 902 in plan 91 has moved the stored day there instead of
  // copying it.
  ASSERT_EQ(moved.size(), 1u);
  ASSERT_TRUE(moved[0]->trainingPlan());
  EXPECT_EQ(moved[0]->trainingPlan()->referenceId(), 91);
}

TEST_F(TrainingPlanTest, SessionObjectIdIsFoundByTheServersId) {
  std::vector<std::string> ids;
  // Two sessions are stored so that a lookup which returns just any session fails; 13 belongs to
  // neither.
  for (std::int64_t globalId : {11, 12}) {
    auto session = VXDatabaseSession::createObject();
    ASSERT_TRUE(session);
    session->setGlobalId(globalId);
    ASSERT_TRUE(session->save());
    ids.push_back(session->objectId());
  }
  EXPECT_EQ(VXTrainingPlanHelper::sessionObjectIdForGlobalId(12), ids[1]);
  EXPECT_EQ(VXTrainingPlanHelper::sessionObjectIdForGlobalId(11), ids[0]);
  EXPECT_EQ(VXTrainingPlanHelper::sessionObjectIdForGlobalId(13), "");
  // The id names the stored session on every thread.
  std::string onOtherThread;
  onWorker([&] { onOtherThread = VXTrainingPlanHelper::sessionObjectIdForGlobalId(12); });
  EXPECT_EQ(onOtherThread, ids[1]);
}

TEST(TrainingPlanHelper, DaysAreNoonLocalTime) {
  // The form has to be exact: four, two and two digits with dashes, nothing after them, and a day
  // that exists, which rules out 30 February.
  for (const char* bad : {"", "2014-3-30", "30.03.2014", "2014-02-30", "2014-03-30x", "abcd-ef-gh"})
    EXPECT_FALSE(VXTrainingPlanHelper::dateFromFormattedString(bad)) << bad;
  auto day = VXTrainingPlanHelper::dateFromFormattedString("2014-03-30");
  ASSERT_TRUE(day);
  EXPECT_EQ(VXTrainingPlanHelper::formattedStringFromDate(*day), "2014-03-30");
  // One week is seven days, from 30 March over the end of the month to 6 April. Noon leaves twelve
  // hours to either midnight, so a clock change of an hour in between cannot shift the date.
  EXPECT_EQ(VXTrainingPlanHelper::formattedStringFromDate(
                *VXTrainingPlanHelper::endDateForBeginDate(day, 1)),
            "2014-04-06");
  EXPECT_FALSE(VXTrainingPlanHelper::endDateForBeginDate(std::nullopt, 1));
}

}  // namespace
}  // namespace kv::test
