/*
 * Adds distance deltas to the current session, leaving out GPS deltas while a speed sensor is
 * connected.
 */
#include "src/session/vx_distance_module.h"

#include <cmath>

#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/session/vx_gps_notifications.h"
#include "src/session/vx_speed_module.h"

bool VXDistanceModule::checkForCorrectConfiguration() {
  speedModule = VXSpeedModule::sharedModule();
  return speedModule.lock() && sessionModule.lock();
}

void VXDistanceModule::newDistanceDelta(float metres, std::int64_t type) {
  if (type == VXDistanceDeltaTypeGPS) {
    if (auto speed = speedModule.lock(); speed && speed->isSpeedSensorConnected())
      return;
  }
  // Falls back to the shared module when the injected pointer is empty or expired.
  auto session = sessionModule.lock();
  if (!session)
    session = VXSessionModule::sharedModule();
  // A delta that is not a number would spoil the session's distance for good.
  if (session && session->currentSession() && std::isfinite(metres)) {
    auto& current = *session->currentSession();
    current.setDistance(current.distance() + metres);
  }
  // Posted even if no session took the delta; a GPS delta dropped for the sensor returns before
  // this.
  notifications::postNotificationName(kNotifyDistanceHasChanged);
}
