/*
 * Registers the database's object classes, from sessions, users and routes to workouts, training
 * plans, records and sport devices, by calling the static registerClass() of each one. Nothing is
 * reported back to the caller. A class takes part only by being named in one of the lists below,
 * so a new one has to be added there by hand.
 */
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_sensor_hardware_info.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_sport_device.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_database_trace_points.h"

namespace {

// The fold over the comma operator calls registerClass() from left to right, so the order of the
// names is the order of registration.
template <typename... Classes>
void registerAll() {
  (Classes::registerClass(), ...);
}

}  // namespace

void VXRegisterDatabaseObjectClasses() {
  registerAll<VXDatabaseSession, VXDatabaseSessionInfo, VXDatabaseAdditionalSessionInfo,
              VXDatabaseLiveTrackingInfo, VXDatabaseGeoImageInfo, VXDatabaseRouteInfo,
              VXDatabaseLocationInfo, VXDatabaseLocation, VXDatabaseElevation, VXDatabaseSpeedInfo,
              VXDatabaseSpeed, VXDatabaseHeartRateInfo, VXDatabaseHeartRate,
              VXDatabaseSensorHardwareInfo>();
  registerAll<VXDatabaseUser, VXDatabaseUserRouteInfo, VXDatabaseRoute, VXDatabaseGeoImage>();
  registerAll<VXDatabaseWorkout, VXDatabaseWorkoutItem, VXDatabaseWorkoutItemConstraint,
              VXDatabaseTrainingPlanCategory, VXDatabaseTrainingPlan, VXDatabaseUserTrainingPlan,
              VXDatabaseTrainingPlanDay, VXDatabaseTrainingPlanWorkout,
              VXDatabaseTrainingPlanWorkoutItemConstraint, VXDatabaseRecordsInfo, VXDatabaseRecord,
              VXDatabaseStoryRunInfo, VXDatabaseSportDevice>();
}
