/*
 * Keeps the current speed of a session and records it as samples, fed by GPS or by a wheel sensor.
 * Sensor notifications are turned into a distance step and a speed, and the speed then takes the
 * same entry as GPS samples, where a connected sensor shuts the other sources out. A shared flag
 * records that the wheel caused a pause, so that a positive speed can end it again. Session
 * notifications reset the speed and, at the stop, write the trace to disk; the transformer methods
 * move that trace to and from upload objects.
 */
#include "src/session/vx_speed_module.h"

#include <cmath>

#include "platform/foundation/clock.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_sensor_hardware_info.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/network/objects/session.h"
#include "src/session/vx_gps_notifications.h"
#include "src/session/vx_session_log.h"
#include "src/session/vx_session_settings.h"
#include "src/session/vx_trace_info_conversion.h"

namespace {
// Bigger steps between two readings are a counter that jumped or restarted.
constexpr std::uint64_t kMaxWheelRevolutionsPerSample = 49;
}  // namespace

// A failed store setup is only logged; the default setting and the observers are still put in
// place.
VXSpeedModule::VXSpeedModule() {
  if (auto status = VXDatabase::setupDatabaseStackWithDatabaseClasses(
          {&VXDatabaseSpeedInfo::databaseClassInfo(), &VXDatabaseSpeed::databaseClassInfo(),
           &VXDatabaseSensorHardwareInfo::databaseClassInfo()});
      !status)
    VXSessionLogError("the speed store cannot be set up: " + status.error().localizedDescription());
  // Goes into the defaults, in metres, and serves the distance and speed calculation below.
  VXSettings::defaults()->set(settings::wheelCircumferenceInMeter, 2.1f);
  notifications::addObserver(
      this, kNotifyNewDataForSensor, [this](const platform::Notification& n) {
        notifiedNewDataForSensor(notifications::userObject(n).asObjectOf<VXSensor>());
      });
  notifications::addObserver(
      this, kNotifySensorStatusChangedForSensor, [this](const platform::Notification& n) {
        notifiedSensorStatusChangedForSensor(notifications::userObject(n).asObjectOf<VXSensor>());
      });
}

// The observer callbacks capture this, so they must be gone before the object is.
VXSpeedModule::~VXSpeedModule() {
  notifications::removeObserver(this);
}

bool VXSpeedModule::checkForCorrectConfiguration() {
  return distanceModule.lock() && sessionModule();
}

// Samples from other sources are dropped while a speed sensor is connected, and so are values that
// are not finite. An accepted value becomes the current speed even without a session; only storing
// a sample needs one.
void VXSpeedModule::newSpeedData(float speed, std::int64_t type, float signalStrength) {
  if (isSpeedSensorConnected() && type != VXSpeedSourceTypeSpeedSensor)
    return;
  if (!std::isfinite(speed))
    return;
  currentSpeed_ = speed;
  auto session = currentSession();
  // Samples belong to a session: none exists during a countdown.
  if (sessionIsActive() && session) {
    // Only a turning wheel ends the wheel's pause; a standstill sample keeps it.
    if (sessionAutoPausedBySensorSpeed_ && speed > 0) {
      // Cleared before the resume is requested, so that anything the resume sets off already finds
      // the wheel's pause ended.
      sessionAutoPausedBySensorSpeed_ = false;
      if (auto module = sessionModule())
        module->resumeSessionByTrigger(VXSessionPauseTriggerSpeedSensor);
    }
    auto sample = VXDatabaseSpeed::createObject();
    if (sample) {
      // Ties the sample to the session's time and distance at this moment, besides the wall-clock
      // time.
      sample->setSessionDuration(session->traceDuration());
      sample->setSessionDistance(session->distance());
      sample->setUnixTimestamp(platform::RecordingClock::nowMillis());
      sample->setSpeed(speed);
      sample->setSourceType(type);
      sample->setSignalStrength(signalStrength);
      if (auto info = session->speedInfo())
        info->addSpeed(sample);
    }
  }
  // Posted for every accepted sample, also outside a session and when the value is unchanged.
  notifications::postNotificationName(kNotifySpeedHasChanged);
}

void VXSpeedModule::notifiedNewDataForSensor(const std::shared_ptr<VXSensor>& sensor) {
  if (!sensor || sensor->sensorType() != VXSensorTypeSpeed)
    return;
  const float rpm = sensor->currentSensorValue();
  // The sensor that reported last becomes the active one. This has to happen before newSpeedData,
  // which asks it whether a sensor is connected.
  activeSensor_ = sensor;
  // Runs even when the counter check below rejects the reading, since a turning wheel is reason
  // enough to resume. It also comes before the distance check, which asks whether the session is
  // running.
  if (sessionAutoPausedBySensorSpeed_ && rpm > 0) {
    sessionAutoPausedBySensorSpeed_ = false;
    if (auto module = sessionModule())
      module->resumeSessionByTrigger(VXSessionPauseTriggerSpeedSensor);
  }
  // A reading without a counter repeats the last one, giving a delta of 0: no distance is added,
  // but the speed is still handled.
  const std::int64_t revolutions = sensor->accumWheelRevolutions().value_or(lastWheelRevolutions_);
  // The subtraction is unsigned on purpose: a counter falling from 500 to 3 wraps to a huge delta
  // and fails the limit, so one comparison catches jumps both ways.
  const std::uint64_t delta =
      static_cast<std::uint64_t>(revolutions) - static_cast<std::uint64_t>(lastWheelRevolutions_);
  if (delta <= kMaxWheelRevolutionsPerSample) {
    const float circumference = VXSettings::settings()->get(settings::wheelCircumferenceInMeter);
    // The way rolled during a pause does not count, as with GPS after a user pause.
    if (lastWheelRevolutions_ >= 1 && sessionIsRunning()) {
      // With the default 2.1 m, a counter going from 12000 to 12003 adds 6.3 m. A last count of 0
      // means there is no earlier reading to measure from.
      if (auto distance = distanceModule.lock())
        distance->newDistanceDelta(static_cast<float>(delta) * circumference,
                                   VXDistanceDeltaTypeWheelSensor);
    }
    // Revolutions per minute times metres per revolution, over 60, gives metres per second: 200
    // rpm at 2.1 m is 7 m/s.
    newSpeedData(rpm * circumference / 60.0f, VXSpeedSourceTypeSpeedSensor,
                 sensor->signalStrength());
    // The flag keeps further standstill readings from requesting the pause again. It is set only
    // if there was a session module to ask.
    if (VXSettings::settings()->get(settings::autoPauseSessionUsingSpeedSensor) && rpm == 0 &&
        !sessionAutoPausedBySensorSpeed_) {
      if (auto module = sessionModule()) {
        module->pauseSessionByTrigger(VXSessionPauseTriggerSpeedSensor);
        sessionAutoPausedBySensorSpeed_ = true;
      }
    }
  }
  // Taken over even after a rejected jump, so that the next reading counts from the new base. A
  // first reading of 12000 adds nothing, but 12003 after it does.
  lastWheelRevolutions_ = revolutions;
}

// Only fills an empty slot; a sensor already active is replaced by new data, not by a status
// change.
void VXSpeedModule::notifiedSensorStatusChangedForSensor(const std::shared_ptr<VXSensor>& sensor) {
  if (sensor && sensor->sensorType() == VXSensorTypeSpeed && !activeSensor_)
    activeSensor_ = sensor;
}

// Without a session or its speed info the upload object's trace stays untouched.
void VXSpeedModule::writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                                        VXNetworkSession& network) {
  if (auto info = database ? database->speedInfo() : nullptr)
    network.speedTraceData = networkSpeedTraceData(*info);
}

// Of the options only the speed range matters here; it limits the upload to that part of the
// trace.
void VXSpeedModule::writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                                        VXNetworkSession& network,
                                        const VXSessionTransformationOptions& options) {
  if (auto info = database ? database->speedInfo() : nullptr)
    network.speedTraceData = networkSpeedLiveTrackingTraceDataInRange(*info, options.speedRange);
}

void VXSpeedModule::writeNetworkObject(const VXNetworkSession& network,
                                       const std::shared_ptr<VXDatabaseSession>& database) {
  if (database)
    updateSpeedInfoFromNetworkSession(*database, network);
}

void VXSpeedModule::sessionDidStart(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidStart(n);
  currentSpeed_ = 0;
}

void VXSpeedModule::sessionDidResumeOld(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidResumeOld(n);
  currentSpeed_ = 0;
}

// A pause sets the speed to 0 without posting a change; listeners learn of it with the next
// posting.
void VXSpeedModule::sessionWillPause(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillPause(n);
  currentSpeed_ = 0;
}

// The session comes from the notification, not from the module's current session. The info is
// saved only if the trace reached the disk, and either failure is logged without stopping the
// session's end.
void VXSpeedModule::sessionDidStop(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidStop(n);
  auto session = notifications::userObject(n).asObjectOf<VXDatabaseSession>();
  auto info = session ? session->speedInfo() : nullptr;
  if (!info)
    return;
  // Stored with its rows before the session's end is; the session module clears the rows then.
  if (auto status = info->writeSpeedTraceToDisk(); !status)
    VXSessionLogError("the speed trace was not written: " + status.error().localizedDescription());
  else if (auto saved = info->save(); !saved)
    VXSessionLogError("the speed trace was not stored: " + saved.error().localizedDescription());
}

// The one session callback here that clears the wheel's pause flag, so a later session does not
// begin with a pause to resume. The last wheel count and the active sensor are kept.
void VXSpeedModule::sessionDidReset(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidReset(n);
  currentSpeed_ = 0;
  sessionAutoPausedBySensorSpeed_ = false;
  notifications::postNotificationName(kNotifySpeedHasChanged);
}
