/*
 * Turns the old app's session rows into new session records and saves them in batches. Each row is
 * checked for a plausible start, copied into the session and its info records, linked to its
 * workout and user, and then given its traces and computed metrics. The links are looked up
 * through the object ids the handler holds for old ids, so workouts and users have to be migrated
 * before sessions; each migrated session adds its own id there too. Users are cached across rows,
 * and a row that cannot be used is skipped without stopping the run.
 */
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/clock.h"
#include "src/database/classic/vx_classic_migration_helper.h"
#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/database/classic/vx_session_metrics_calculator.h"
#include "src/database/objects/vx_database_sensor_hardware_info.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/framework/settings/vx_settings.h"

namespace {

using H = VXClassicMigrationHelper;

// 1 January 1990 in milliseconds: an earlier start is no real session.
constexpr std::int64_t kEarliestStartMs = 631152000000;
// The old app's "no temperature" was -1000.
constexpr double kNoTemperatureBelow = -999.99;
// Only workout copies of this type get speed constraints from the settings, in linkWorkout.
constexpr std::int64_t kIntervalWorkoutType = 100;
// Speed range constraint of a workout item.
constexpr std::int64_t kSpeedConstraintType = 3;

// Positions in the SELECT of migrateDatabase, so the two must change together. `kZoneBegin` starts
// six zone columns (20 to 25) and `kSensorVendor` four sensor columns (26 to 29), which are read
// by offset.
enum SessionColumn {
  kStart = 0,
  kEnd = 1,
  kSportType = 2,
  kWorkoutId = 3,
  kGlobalId = 4,
  kDistance = 5,
  kDuration = 6,
  kMaxSpeed = 7,
  kUpward = 8,
  kDownward = 9,
  kCalories = 10,
  kManuallyEntered = 11,
  kTemperature = 12,
  kAvgHeartRate = 13,
  kMaxHeartRate = 14,
  kDescription = 15,
  kFeeling = 16,
  kSurface = 17,
  kWeather = 18,
  kLiveTracking = 19,
  kZoneBegin = 20,
  kSensorVendor = 26,
  kGlobalRouteId = 30,
  kStoryRunKey = 31,
  kRunnerId = 32,
  kSessionId = 33,
};

// Rounds before clamping, with halves going away from zero: 2.5 becomes 3 and -2.5 becomes -3.
std::int32_t roundedInt32(double v) {
  return H::clampedInt32(std::round(v));
}

void logWarning(const std::string& text) {
  if (auto log = VXLoggingService::sharedService())
    log->log(VXLogFlagWarning, text);
}

// The settings pair of an item's intensity: slow, medium, fast.
struct SpeedBounds {
  const char* low;
  const char* high;
};
// Indexed directly by intensity 0 to 2, so the order of the entries matters and a new entry also
// needs a wider range check below.
constexpr SpeedBounds kBoundsByIntensity[] = {
    {"slowLowBoundSpeed", "slowHighBoundSpeed"},
    {"mediumLowBoundSpeed", "mediumHighBoundSpeed"},
    {"fastLowBoundSpeed", "fastHighBoundSpeed"},
};

void writeConstraintValuesIntoWorkout(VXDatabaseWorkout& workout) {
  auto settings = VXSettings::settings();
  for (const auto& item : workout.workoutItems()) {
    const auto type = item->itemType();
    const auto intensity = item->intensity();
    // Keeps the array index in range as well as choosing the items: intensity 2 reads the fast
    // pair, while 3 or -1 skips the item.
    if ((type != 0 && type != 1) || intensity < 0 || intensity > 2)
      continue;
    const auto& bounds = kBoundsByIntensity[intensity];
    // The low bound is required, so an item without one gets no constraint. A missing high bound
    // only leaves the range open at the top.
    const auto low = settings->objectForKey(bounds.low);
    if (low.isNull())
      continue;
    const auto high = settings->objectForKey(bounds.high);
    item->addWorkoutItemConstraint(VXDatabaseWorkoutItemConstraint::createConstraintWithType(
        kSpeedConstraintType, low.doubleValue(),
        high.isNull() ? std::nullopt : std::optional<double>(high.doubleValue())));
  }
}

}  // namespace

std::int64_t VXClassicMigrationWorkerDBSession::feelingForOldFeeling(std::int64_t feeling) {
  // Moves the old scale up by one, so -1 becomes 0 and 4 becomes 5. Values outside the scale, such
  // as 7, also become 0, the same result as for -1.
  return feeling >= -1 && feeling <= 4 ? feeling + 1 : 0;
}

void VXClassicMigrationWorkerDBSession::migrateDatabase(sqlite3* connection) {
  auto h = handler();
  if (!h)
    return;
  // A session whose global id is 0 or negative is read whatever its age; one with a positive id is
  // read only from the handler's timestamp on. The column order is the one SessionColumn
  // describes.
  auto rows = H::prepare(
      connection,
      "SELECT start_timestamp, end_timestamp, fk_sporttype_id, workout_id, global_session_id, "
      "distance, duration, max_speed, upward_in_meter, downward_in_meter, kCal, "
      "manually_entered, temperature, avg_heart_rate, max_heart_rate, description, feeling, "
      "surface, weather, isLiveTracking, heartRateZoneBegin, heartRateZone12, heartRateZone23, "
      "heartRateZone34, heartRateZone45, heartRateZoneEnd, heartRateSensorVendor, "
      "heartRateSensorConnectionType, heartRateSensorName, heartRateSensorFirmwareVersion, "
      "globalRouteId, storyRunKey, fk_runner_id, session_id, is_active FROM session_data WHERE "
      "global_session_id <= 0 OR start_timestamp >= ?");
  if (!rows) {
    h->errorOccuredWithError(
        h->errorWithCode(VXClassicMigrationErrorSessions, "Error selecting sessions: %s"));
    return;
  }
  sqlite3_bind_int64(rows.get(), 1, h->sessionsMigrationTimeStamp());
  std::vector<std::shared_ptr<VXDatabaseSession>> batch;
  while (sqlite3_step(rows.get()) == SQLITE_ROW) {
    auto session = migrateSessionRow(connection, rows.get());
    if (!session)
      continue;
    batch.push_back(std::move(session));
    // Saving in steps limits how many sessions are held in memory at once; saveBatch empties the
    // vector for the next step.
    if (batch.size() >= kSaveBatchSize)
      saveBatch(batch);
  }
  // Saves the rest that did not fill a batch; with an empty vector it does nothing.
  saveBatch(batch);
}

void VXClassicMigrationWorkerDBSession::saveBatch(
    std::vector<std::shared_ptr<VXDatabaseSession>>& batch) {
  // The first save writes the sessions' store and, through the records bound to it, the info
  // stores; the others find little left, but reach an info store the first one has no record in.
  for (const auto& session : batch) {
    // The first failure is reported once and ends this batch's loop. The batch is cleared all the
    // same, and migrateDatabase goes on with the next rows.
    if (auto saved = session->save(); !saved) {
      if (auto h = handler())
        h->errorOccuredWithError(saved.error());
      break;
    }
  }
  batch.clear();
}

std::shared_ptr<VXDatabaseSession> VXClassicMigrationWorkerDBSession::migrateSessionRow(
    sqlite3* connection,
    sqlite3_stmt* row) {
  auto h = handler();
  // Checked before anything is created: the old app wrote seconds here in places, and 0 for
  // sessions it never started.
  const std::int64_t start = H::fetchInt64(row, kStart);
  // A start in seconds, such as 1,400,000,000, is far below the limit of 631,152,000,000 and is
  // rejected here, as 0 is.
  if (!h || start < kEarliestStartMs)
    return nullptr;
  auto session = VXDatabaseSession::createObject();
  if (!session)
    return nullptr;
  session->setStartUnixTimestamp(start);
  // A stored end is kept; a session the old app never ended ends now.
  const std::int64_t end = H::fetchInt64(row, kEnd);
  // An end equal to or before the start counts as not ended.
  if (end > start) {
    session->setEndUnixTimestamp(end);
  } else {
    // The clock's seconds are rounded up before the conversion to milliseconds, so 1000.2 becomes
    // 1,001,000.
    session->setEndUnixTimestamp(
        static_cast<std::int64_t>(std::ceil(platform::Clock::current().now())) * 1000);
  }
  session->setSportType(H::fetchInt64(row, kSportType));
  // Negative old ids all become 0.
  session->setGlobalId(std::max<std::int64_t>(0, H::fetchInt64(row, kGlobalId)));
  session->setDistance(H::fetchFloat(row, kDistance));
  session->setDuration(H::clampedInt32(static_cast<double>(H::fetchInt64(row, kDuration))));
  session->setManuallyEntered(H::fetchInt64(row, kManuallyEntered) == 1);

  if (auto speed = session->speedInfo())
    speed->setMaxSpeed(H::fetchFloat(row, kMaxSpeed));
  if (auto location = session->locationInfo()) {
    location->setElevationGain(H::fetchFloat(row, kUpward));
    location->setElevationLoss(H::fetchFloat(row, kDownward));
  }
  if (auto info = session->additionInfo()) {
    const auto temperature = H::fetchOptionalDouble(row, kTemperature);
    // The old marker -1000 fails this test and leaves the temperature unset, while -12.6 passes
    // and is stored as -13.
    if (temperature && *temperature >= kNoTemperatureBelow)
      info->setTemperature(platform::Value(static_cast<std::int64_t>(roundedInt32(*temperature))));
    if (auto note = H::fetchString(row, kDescription))
      info->setNote(*note);
    info->setFeeling(feelingForOldFeeling(H::fetchInt64(row, kFeeling)));
    // Surface and weather move up by one as the feeling does, but without a range check: -1
    // becomes 0 and 3 becomes 4.
    info->setSurface(H::fetchInt64(row, kSurface) + 1);
    info->setWeather(H::fetchInt64(row, kWeather) + 1);
  }
  if (auto live = session->liveTrackingInfo())
    live->setLiveTrackingEnabled(platform::Value(H::fetchInt64(row, kLiveTracking) == 1));
  if (auto heartRate = session->heartRateInfo()) {
    // An average of 0 is taken as no measurement and is not written.
    if (const float avg = H::fetchFloat(row, kAvgHeartRate); avg > 0)
      heartRate->setAvgHeartRate(avg);
    // The maximum is cut, not rounded, so 182.9 gives 182. Values below 1 are left out because
    // they would be cut to 0.
    if (const double max = H::fetchDouble(row, kMaxHeartRate); max >= 1)
      heartRate->setMaxHeartRate(H::clampedInt32(std::trunc(max)));
    heartRate->setHeartRateZoneBegin(H::clampedInt32(H::fetchDouble(row, kZoneBegin)));
    heartRate->setHeartRateZone12(H::clampedInt32(H::fetchDouble(row, kZoneBegin + 1)));
    heartRate->setHeartRateZone23(H::clampedInt32(H::fetchDouble(row, kZoneBegin + 2)));
    heartRate->setHeartRateZone34(H::clampedInt32(H::fetchDouble(row, kZoneBegin + 3)));
    heartRate->setHeartRateZone45(H::clampedInt32(H::fetchDouble(row, kZoneBegin + 4)));
    heartRate->setHeartRateZoneEnd(H::clampedInt32(H::fetchDouble(row, kZoneBegin + 5)));
    const auto vendor = H::fetchString(row, kSensorVendor);
    const auto connectionType = H::fetchString(row, kSensorVendor + 1);
    const auto name = H::fetchString(row, kSensorVendor + 2);
    const auto firmware = H::fetchString(row, kSensorVendor + 3);
    // One known detail is enough to create the sensor record; the others are then set as empty
    // optionals.
    if (vendor || connectionType || name || firmware) {
      if (auto sensor = VXDatabaseSensorHardwareInfo::createObject()) {
        sensor->setVendor(vendor);
        sensor->setConnectionType(connectionType);
        sensor->setName(name);
        sensor->setFirmwareVersion(firmware);
        heartRate->setSensorHardwareInfo(sensor);
      }
    }
  }
  // Only a session that had a route or a story gets their records.
  if (auto routeId = H::fetchString(row, kGlobalRouteId))
    if (auto route = session->routeInfo())
      route->setGlobalRouteId(*routeId);
  if (auto storyRunKey = H::fetchString(row, kStoryRunKey))
    if (auto story = session->storyRunInfo())
      story->setStoryRunKey(*storyRunKey);

  linkWorkout(*session, H::fetchInt64(row, kWorkoutId));
  // Without a user the session joins no list, and writeMetrics cannot compute missing calories.
  auto user = userForOldId(H::fetchInt64(row, kRunnerId));
  if (user)
    if (auto list = user->sessionInfo())
      list->addSession(*session);

  const std::int64_t oldSessionId = H::fetchInt64(row, kSessionId);
  std::optional<double> storedCalories = H::fetchOptionalDouble(row, kCalories);
  // A negative value counts as not stored, so writeMetrics computes the calories instead. A stored
  // 0 is kept as a real value.
  if (storedCalories && *storedCalories < 0)
    storedCalories.reset();
  if (storedCalories)
    session->setCalories(roundedInt32(*storedCalories));
  // The traces come before the metrics because the highest altitude found here goes into the fluid
  // loss.
  const auto maxElevation = migrateGPSTraceForSession(connection, *session, oldSessionId);
  migrateHeartrateTraceForSession(connection, *session, oldSessionId);
  writeMetrics(*session, user, storedCalories, maxElevation);

  h->addToMigrationInfoObjectId(VXMigrationInfoDBSessionIds, session->objectId(), oldSessionId);
  return session;
}

void VXClassicMigrationWorkerDBSession::linkWorkout(VXDatabaseSession& session,
                                                    std::int64_t oldWorkoutId) {
  auto h = handler();
  // The id is empty without a handler or when no migrated workout is known for the old id; the
  // session then simply has no workout.
  const std::string objectId =
      h ? h->migratedObjectId(VXMigrationInfoDBWorkoutIds, oldWorkoutId) : std::string();
  if (objectId.empty())
    return;
  auto found = VXDatabaseWorkout::findByObjectId(objectId);
  if (!found || !*found)
    return;
  std::shared_ptr<VXDatabaseWorkout> linked = *found;
  // Each session runs its own copy, so a change to one never reaches another.
  if (!linked->belongsToTrainingPlan()) {
    // If the copy fails, `linked` still holds the original and the session is linked to that.
    if (auto copy = linked->deepCopyObject()) {
      copy->setIsDefault(false);
      // The constraints go into the copy alone, so the workout it was made from keeps its items
      // unchanged.
      if (copy->workoutType() == kIntervalWorkoutType)
        writeConstraintValuesIntoWorkout(*copy);
      linked = copy;
    }
  }
  (void)session.setWorkout(linked);
  (void)linked->save();
}

std::shared_ptr<VXDatabaseUser> VXClassicMigrationWorkerDBSession::userForOldId(
    std::int64_t oldUserId) {
  auto h = handler();
  const std::string objectId =
      h ? h->migratedObjectId(VXMigrationInfoDBUserIds, oldUserId) : std::string();
  if (objectId.empty())
    return nullptr;
  // Sessions of the same user share one object, so they are all added to the same list.
  if (auto it = users_.find(objectId); it != users_.end())
    return it->second;
  auto found = VXDatabaseUser::findByObjectId(objectId);
  auto user = found ? *found : nullptr;
  // A failed lookup is stored as null too, so later sessions of that user do not repeat it.
  users_[objectId] = user;
  return user;
}

void VXClassicMigrationWorkerDBSession::writeMetrics(VXDatabaseSession& session,
                                                     const std::shared_ptr<VXDatabaseUser>& user,
                                                     std::optional<double> storedCalories,
                                                     std::optional<float> maxElevation) {
  // Both calculations share this flag, so the worker logs one warning for the first failure and
  // not one for each session.
  auto missing = [this](const platform::Error& error) {
    if (metricsMissingLogged_)
      return;
    metricsMissingLogged_ = true;
    logWarning("Imported sessions get no calories or fluid loss: " + error.localizedDescription());
  };
  // Stored calories take precedence; the calculation needs the user's weight and gender.
  if (!storedCalories && user) {
    auto speed = session.speedInfo();
    // The duration is held in milliseconds and passed in seconds, so 3,600,000 becomes 3600.
    auto kcal = VXSessionMetricsCalculator::calories(
        speed ? speed->avgSpeed() : 0.0f, static_cast<float>(session.duration() * 0.001),
        user->weightInKgOrDefault(), session.sportType(), user->genderIsMale());
    if (!kcal) {
      missing(kcal.error());
      // Fluid loss is skipped as well, because its calculation takes the calories as input.
      return;
    }
    session.setCalories(roundedInt32(*kcal));
  }
  // The highest altitude of the imported trace, so a session in the mountains gets its altitude
  // addition; none without a trace.
  auto info = session.additionInfo();
  // Has to follow the calories, which it reads back from the session. An absent altitude is passed
  // as an empty value rather than 0, so it is not mistaken for sea level.
  auto dehydration = VXSessionMetricsCalculator::dehydration(
      session.sportType(), platform::Value(static_cast<std::int64_t>(session.calories())),
      platform::Value(static_cast<std::int64_t>(session.duration())),
      info ? info->temperature() : platform::Value(),
      info ? info->humidityInPercent() : platform::Value(),
      maxElevation ? platform::Value(static_cast<double>(*maxElevation)) : platform::Value());
  if (!dehydration) {
    missing(dehydration.error());
    return;
  }
  session.setDehydration(*dehydration);
}
