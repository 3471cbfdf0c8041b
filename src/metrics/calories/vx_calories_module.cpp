/*
 * Recomputes the running session's calories on each duration notification, once at the start and
 * once more before the stop, and writes them to the session. The highest result so far is kept as
 * a floor: a start zeroes it and a resume loads it from the session, so both must happen before
 * further updates count.
 */
#include "src/metrics/calories/vx_calories_module.h"

#include <algorithm>

#include "platform/foundation/dispatch_queue.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/metrics/calories/vx_calories_calculation.h"
#include "src/session/vx_session_module.h"

VXCaloriesModule::~VXCaloriesModule() {
  // The observer's lambda captures this, so it has to be gone before the object is.
  notifications::removeObserver(this);
}

void VXCaloriesModule::frameworkDidFinishStartup() {
  notifications::addObserver(
      this, kNotifySessionDurationUpdate,
      [this](const platform::Notification&) { updateCaloriesOfCurrentSession(); });
}

std::shared_ptr<VXDatabaseUser> VXCaloriesModule::currentUser() const {
  auto users = userModule.lock();
  if (!users)
    users = VXUserModule::sharedModule();
  return users ? users->currentUser() : nullptr;
}

std::int64_t VXCaloriesModule::caloriesForSession(const std::shared_ptr<VXDatabaseSession>& session,
                                                  const std::shared_ptr<VXDatabaseUser>& user) {
  if (!session || !user)
    return 0;
  auto speedInfo = session->speedInfo();
  const float speed = speedInfo ? speedInfo->avgSpeed() : 0.0f;
  // The duration is in milliseconds: 90000 becomes 90 s.
  const float seconds = static_cast<float>(session->duration()) * 0.001f;
  return VXCaloriesCalculation::roundedCalories(
      VXCaloriesCalculation::caloriesForAvgSpeedInMeterPerSeconds(
          speed, seconds, user->weightInKgOrDefault(), session->sportType(), user->genderIsMale()));
}

std::int64_t VXCaloriesModule::caloriesForActiveSession(
    const std::shared_ptr<VXDatabaseSession>& session,
    const std::shared_ptr<VXDatabaseUser>& user) {
  // If 120 was reached and a slower average now gives 118, the result stays 120; a missing session
  // or user computes as 0 and so leaves the floor as it is.
  calculatedCalories_ = std::max(caloriesForSession(session, user), calculatedCalories_);
  return calculatedCalories_;
}

void VXCaloriesModule::updateCaloriesOfCurrentSession() {
  auto session = currentSession();
  if (!session)
    return;
  const auto kcal = static_cast<std::int32_t>(caloriesForActiveSession(session, currentUser()));
  // The comparison needs the old value, so it comes before setCalories. The notification is
  // queued, and on the main thread it goes out only after the session holds the new value.
  if (kcal != session->calories()) {
    platform::DispatchQueue::main()->async([kcal] {
      notifications::postNotificationName(kNotifySessionCaloriesChanged, platform::Value(kcal));
    });
  }
  session->setCalories(kcal);
}

void VXCaloriesModule::sessionDidStart(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidStart(n);
  // Must precede the update, or the previous session's maximum would become the floor of the new
  // one.
  calculatedCalories_ = 0;
  updateCaloriesOfCurrentSession();
}

void VXCaloriesModule::sessionDidResumeOld(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidResumeOld(n);
  // After a restart of the app the session's stored calories are the floor.
  if (auto session = currentSession())
    calculatedCalories_ = session->calories();
}

void VXCaloriesModule::sessionWillStop(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillStop(n);
  // Counts the time since the last tick while the session is still current.
  updateCaloriesOfCurrentSession();
}
