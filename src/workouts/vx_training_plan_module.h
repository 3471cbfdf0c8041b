#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "src/network/client/vx_network_engine.h"
#include "src/session/vx_session_aware_object.h"
#include "src/user/vx_user_module.h"

namespace platform::coredata {
class FetchedResultsController;
}

class VXDatabaseTrainingPlan;
class VXDatabaseTrainingPlanCategory;
class VXDatabaseTrainingPlanWorkout;
class VXDatabaseUserTrainingPlan;
class VXDatabaseWorkout;
class VXDatabaseWorkoutItem;

// Posted with the module as object and no user info. The WillBegin names come on the caller's
// thread, DidFinish and DidFail on the main thread.
inline constexpr const char* kNotifyVXTrainingPlanModuleShopTrainingPlanSyncWillBegin =
    "kNotifyVXTrainingPlanModuleShopTrainingPlanSyncWillBegin";
inline constexpr const char* kNotifyVXTrainingPlanModuleShopTrainingPlanSyncDidFinish =
    "kNotifyVXTrainingPlanModuleShopTrainingPlanSyncDidFinish";
inline constexpr const char* kNotifyVXTrainingPlanModuleShopTrainingPlanSyncDidFail =
    "kNotifyVXTrainingPlanModuleShopTrainingPlanSyncDidFail";
inline constexpr const char* kNotifyVXTrainingPlanModuleUserTrainingPlanSyncWillBegin =
    "kNotifyVXTrainingPlanModuleUserTrainingPlanSyncWillBegin";
inline constexpr const char* kNotifyVXTrainingPlanModuleUserTrainingPlanSyncDidFinish =
    "kNotifyVXTrainingPlanModuleUserTrainingPlanSyncDidFinish";
inline constexpr const char* kNotifyVXTrainingPlanModuleUserTrainingPlanSyncDidFail =
    "kNotifyVXTrainingPlanModuleUserTrainingPlanSyncDidFail";

// Keeps the plan catalogue and the user's plans in step with the server (results stored on its
// own serial queue), answers the plan queries, marks a plan workout accomplished when its
// session stops and carries the plan workout's identity through session upload and download.
// Syncs are started only by callers, on the main thread; the sync flags live on the main
// thread.
class VXTrainingPlanModule : public VXSessionAwareObject {
  VX_MODULE(VXTrainingPlanModule, VX_DEPENDENCY(networkEngine), VX_DEPENDENCY(userModule))

 public:
  static constexpr const char* kQueueLabel = "com.kestravon.iphone.trainingplan.queue";

  VXTrainingPlanModule();
  ~VXTrainingPlanModule() override;
  bool setSharedModule(const std::shared_ptr<VXFrameworkModule>& instance) override {
    return setSharedInstance(instance);
  }

  std::weak_ptr<VXNetworkEngine> networkEngine;
  std::weak_ptr<VXUserModule> userModule;

  bool checkForCorrectConfiguration() override;
  void frameworkDidFinishStartup() override;

  void requestShopTrainingPlans();
  void requestUserTrainingPlans();

  std::vector<std::shared_ptr<VXDatabaseUserTrainingPlan>> findAllActiveTrainingPlans();
  std::vector<std::shared_ptr<VXDatabaseUserTrainingPlan>> findAllAccomplishedTrainingPlans();
  std::vector<std::shared_ptr<VXDatabaseUserTrainingPlan>> findAllExpiredTrainingPlans();
  std::vector<std::shared_ptr<VXDatabaseTrainingPlanCategory>> findAllShopCategories();
  // Catalogue plans of the category by sortOrder, without sections, kept current with the
  // calling thread's context; nullptr (logged) when the store cannot be read.
  std::shared_ptr<platform::coredata::FetchedResultsController>
  fetchShopTrainingPlansForCategoryId(std::int64_t categoryGlobalId);
  std::shared_ptr<VXDatabaseTrainingPlan> shopTrainingPlanForProductId(std::int64_t productId);
  std::shared_ptr<VXDatabaseUserTrainingPlan> userTrainingPlanForReferenceId(
      std::int64_t referenceId);
  // Any accomplished workout of the plan's last training day accomplishes the plan.
  static bool checkForAccomplishedUserTrainingPlanWithTrainingPlanWorkout(
      const VXDatabaseTrainingPlanWorkout& planWorkout);

  void sessionDidStop(const platform::Notification& n) override;
  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                           VXNetworkSession& network) override;
  void writeNetworkObject(const VXNetworkSession& network,
                          const std::shared_ptr<VXDatabaseSession>& database) override;
  void writeAdditionalInfoFromNetworkObject(const VXNetworkSession& network,
                                            const std::shared_ptr<VXDatabaseSession>& database) {
    writeNetworkObject(network, database);
  }
  void onUserChanged();

  bool categoriesAreSyncing() const { return categoriesAreSyncing_; }
  bool userPlansAreSyncing() const { return userPlansAreSyncing_; }
  bool syncRequestFromUserTrainingPlan() const { return syncRequestFromUserTrainingPlan_; }
  // Runs work after everything handed to the plan queue so far (tests, shutdown).
  void waitForQueue();

 private:
  // A chained sync runs once even when the catalogue stored no category.
  void requestUserTrainingPlans(bool chained);
  void storeCategories(std::shared_ptr<VXNTrainingPlanCategorySuccessResponse> response);
  void storeUserPlans(std::shared_ptr<VXNTrainingPlanDetailsSuccessResponse> response,
                      const std::string& userObjectId);
  // Accomplishment dates and session links of the answer's training activities.
  void applyTrainingActivities(const VXNTrainingPlanDetailsSuccessResponse& response);
  void post(const char* name);
  std::string currentUserObjectId() const;

  bool categoriesAreSyncing_ = false;
  bool userPlansAreSyncing_ = false;
  bool syncRequestFromUserTrainingPlan_ = false;
  platform::DispatchQueuePtr queue_;
};

// The plan's training days by week and day, one section per week (named by its weekNumber),
// kept current with the calling thread's context; nullptr (logged) when the store cannot be read.
std::shared_ptr<platform::coredata::FetchedResultsController> fetchWeeksFromTrainingDays(
    const VXDatabaseUserTrainingPlan& plan);

// The plan workout's items with every repetition of a group folded away: one array per group
// number from 0 to the highest, each holding one run of its group.
std::vector<std::vector<std::shared_ptr<VXDatabaseWorkoutItem>>> foldedWorkoutItemGroups(
    const VXDatabaseWorkout& workout);
