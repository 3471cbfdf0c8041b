/*
 * Turns sensor readings into a smoothed live heart rate and into the points, average and maximum
 * of the running session. Valid readings enter a short-term buffer whose mean becomes the current
 * heart rate; it is posted on the main queue and, at intervals while a session runs, stored as a
 * point and checked for a zone change. Session events clear the sums, rebuild them from stored
 * points or write out the trace at the end. The transformer methods carry heart-rate data between
 * the stored and the network form of a session.
 */
#include "src/metrics/heartrate/vx_heart_rate_module.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_sensor_hardware_info.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/network/objects/session.h"
#include "src/session/vx_sensor_hardware_info_conversion.h"
#include "src/session/vx_session_log.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_trace_info_conversion.h"
#include "src/session/zones/vx_heart_rate_zones_helper.h"
#include "src/session/zones/vx_user_heart_rate.h"

namespace {

// The voice coach's queue of texts to speak.
constexpr const char* kHeartRateVoiceFeedbackText = "kNotifyVoiceFeedbackTextWithObject";
// The voice coach's setting for short announcements.
constexpr VXSettingsKey<bool> kHeartRateShortFeedbackKey{"vfbShortFeedbackEnabled"};

// A session's heart rates carry its own times (a replay's are dated by its track).
double heartRateNow() {
  return platform::RecordingClock::now();
}

// The short-term average spans the last seconds as they pass: a recording's date may be moved
// (a replay dates its session by its track), the clock's steady time never is.
std::int64_t shortTermNowMillis() {
  return static_cast<std::int64_t>(std::llround(platform::Clock::current().monotonic() * 1000.0));
}

}  // namespace

VXHeartRateModule::VXHeartRateModule() {
  if (auto status = VXDatabase::setupDatabaseStackWithDatabaseClasses(
          {&VXDatabaseHeartRateInfo::databaseClassInfo(), &VXDatabaseHeartRate::databaseClassInfo(),
           &VXDatabaseSensorHardwareInfo::databaseClassInfo()});
      !status)
    VXSessionLogError("the heart-rate store cannot be set up: " +
                      status.error().localizedDescription());
  VXSettings::defaults()->set(settings::vfbSayHeartrateZoneEvents, false);
  registerAutoSavedProperty("maxHeartrate", maxHeartrate_);
  registerAutoSavedProperty("sumHeartrate", sumHeartrate_);
  registerAutoSavedProperty("invalidDuration", invalidDuration_);
  registerAutoSavedProperty("prevDisplayAvgHeartrateDuration", prevDisplayAvgHeartrateDuration_);
  registerAutoSavedProperty("averageHeartrate", averageHeartrate_);
  // This property is optional, so it is registered with a getter and a setter: null stands for no
  // point saved yet, and any value that is not a date reads back as that.
  registerAutoSavedProperty(
      "lastSavedHeartRateTimestamp",
      [this] {
        return lastSavedHeartRateTimestamp_ ? platform::Value(*lastSavedHeartRateTimestamp_)
                                            : platform::Value();
      },
      [this](const platform::Value& v) {
        if (v.isDate())
          lastSavedHeartRateTimestamp_ = v.asDate();
        else
          lastSavedHeartRateTimestamp_.reset();
      });
}

VXHeartRateModule::~VXHeartRateModule() {
  notifications::removeObserver(this);
}

bool VXHeartRateModule::checkForCorrectConfiguration() {
  return sessionModule() && userModule.lock();
}

void VXHeartRateModule::frameworkDidFinishStartup() {
  resetSessionData();
  // The date 0 lies so far back that the first zone announcement is not held up by
  // kZoneFeedbackInterval.
  lastVFBTimestamp_ = platform::Date(0.0);
  notifications::addObserver(
      this, kNotifyNewDataForSensor, [this](const platform::Notification& n) {
        notifyNewDataForSensor(notifications::userObject(n).asObjectOf<VXSensor>());
      });
  notifications::addObserver(
      this, kNotifySensorStatusChangedForSensor, [this](const platform::Notification& n) {
        notifySensorStatusChangedForSensor(notifications::userObject(n).asObjectOf<VXSensor>());
      });
  notifications::addObserver(
      this, kNotifyVXUserModuleUserChanged, [this](const platform::Notification& n) {
        onUserLogin(notifications::userObject(n).asObjectOf<VXDatabaseUser>());
      });
  registerSelfAsTransformer();
}

std::shared_ptr<VXDatabaseUser> VXHeartRateModule::currentUser() const {
  auto users = userModule.lock();
  // The shared module steps in when no user module is set or it is gone.
  if (!users)
    users = VXUserModule::sharedModule();
  return users ? users->currentUser() : nullptr;
}

// Computes the zones anew, keeps them here and stores them with the user. Without a user the
// present zones are returned unchanged. A failed save is only logged; the new zones stay in use.
VXHeartRateZones VXHeartRateModule::updateHeartRateZonesForUser(
    const std::shared_ptr<VXDatabaseUser>& user) {
  if (!user)
    return zones_;
  zones_ = VXHeartRateZonesHelper::heartRateZonesForUser(*user);
  user->setHeartRateZones(zones_);
  if (auto status = user->save(); !status)
    VXSessionLogError("the heart-rate zones were not saved: " +
                      status.error().localizedDescription());
  return zones_;
}

VXHeartRateZones VXHeartRateModule::updateHeartRateZonesForCurrentUser() {
  return updateHeartRateZonesForUser(currentUser());
}

// Without a user the zones go back to their defaults, so those of the previous user are not
// applied to the next one.
void VXHeartRateModule::onUserLogin(const std::shared_ptr<VXDatabaseUser>& user) {
  zones_ = user ? VXDisplayableHeartRateZones(*user) : VXHeartRateZones{};
}

// MARK: Readings

void VXHeartRateModule::notifyNewDataForSensor(const std::shared_ptr<VXSensor>& sensor) {
  if (!sensor || sensor->sensorType() != VXSensorTypeHeartRate)
    return;
  // Compared as float first: NaN, negative and huge readings never reach an integer.
  const float raw = sensor->currentSensorValue();
  // The cast below drops the fraction, so the upper bound is one above the maximum: a reading half
  // a beat over kMaxValidHeartRate passes and is kept as kMaxValidHeartRate.
  if (raw >= static_cast<float>(kMinValidHeartRate) &&
      raw < static_cast<float>(kMaxValidHeartRate + 1)) {
    // The lock ends with this block because getShortTermAverageHeartRate takes the same mutex
    // itself.
    std::lock_guard lock(bufferMutex_);
    shortTermAverageBuffer_.push_back({shortTermNowMillis(), static_cast<std::int32_t>(raw)});
  }
  // This runs for refused readings too, so old entries expire and the value falls to 0 once no
  // valid reading is left in the window. It must come before the save, which stores
  // currentHeartrate_.
  currentHeartrate_ = getShortTermAverageHeartRate();
  activeSensor_ = sensor;
  // The first reading of a session is saved at once, as there is no timestamp yet. The absolute
  // difference keeps points coming when the recording clock has been set back.
  if (sessionIsRunning() &&
      (!lastSavedHeartRateTimestamp_ ||
       std::abs(heartRateNow() - lastSavedHeartRateTimestamp_->secondsSince1970) >=
           kSaveInterval)) {
    saveCurrentHeartRateAndCalculateAvgAndMaxHR();
    checkZoneSwitchingVoiceFeedback();
  }
  // The post carries the heart rate at the time the block runs, not the one at queueing, and is
  // dropped if the module is gone.
  std::weak_ptr<VXHeartRateModule> weak = sharedAs<VXHeartRateModule>();
  platform::DispatchQueue::main()->async([weak] {
    if (auto self = weak.lock())
      notifications::postNotificationName(kNotifyHeartrateNewData,
                                          platform::Value(self->currentHeartrate()));
  });
}

// A plain mean of the readings in the window, each with the same weight. The division drops the
// fraction: 70, 71 and 71 sum to 212 and give 70. An empty window gives 0, which the session sums
// treat as no heart rate.
std::int32_t VXHeartRateModule::getShortTermAverageHeartRate() {
  const std::int64_t oldest = shortTermNowMillis() - kShortTermWindowMillis;
  std::lock_guard lock(bufferMutex_);
  std::erase_if(shortTermAverageBuffer_,
                [oldest](const Reading& r) { return r.unixTimestamp < oldest; });
  if (shortTermAverageBuffer_.empty())
    return 0;
  std::int64_t sum = 0;
  for (const Reading& r : shortTermAverageBuffer_)
    sum += r.heartRate;
  return static_cast<std::int32_t>(sum / static_cast<std::int64_t>(shortTermAverageBuffer_.size()));
}

void VXHeartRateModule::notifySensorStatusChangedForSensor(
    const std::shared_ptr<VXSensor>& sensor) {
  if (!sensor || sensor->sensorType() != VXSensorTypeHeartRate)
    return;
  // The first heart-rate sensor heard of becomes the active one. Only the loss of that one clears
  // the live value; another sensor that disconnects changes nothing.
  if (!activeSensor_)
    activeSensor_ = sensor;
  if (activeSensor_ == sensor && !sensor->isConnected())
    currentHeartrate_ = 0;
}

// MARK: Session values

void VXHeartRateModule::accountStoredPoint(std::int32_t heartRate, std::int32_t duration) {
  // The average is weighted by time: a point stands for the interval since the point before it,
  // and intervals without a heart rate are left out. For rates 100, 0 and 130 at durations 5000,
  // 10000 and 15000 the sum is 500000 + 650000, the valid time 15000 - 5000, and the average 115.
  const std::int32_t interval = duration - prevDisplayAvgHeartrateDuration_;
  if (heartRate < 1) {
    invalidDuration_ += interval;
  } else {
    sumHeartrate_ += static_cast<float>(heartRate) * static_cast<float>(interval);
    const std::int32_t validTime = duration - invalidDuration_;
    if (validTime > 0)
      averageHeartrate_ = sumHeartrate_ / static_cast<float>(validTime);
  }
  // Moved on for points without a heart rate as well, or the next valid point would also be
  // credited with the gap before it.
  prevDisplayAvgHeartrateDuration_ = duration;
  if (heartRate > maxHeartrate_)
    maxHeartrate_ = heartRate;
}

// A session without a valid heart rate gets -1 for both values, so it can be told from a real
// result. The average is rounded to a whole number only here; the running one keeps its fraction.
void VXHeartRateModule::writeSessionValues(VXDatabaseHeartRateInfo& info) const {
  info.setMaxHeartRate(maxHeartrate_ < 1 ? -1 : maxHeartrate_);
  info.setAvgHeartRate(averageHeartrate_ > 0 ? std::round(averageHeartrate_) : -1.0f);
}

void VXHeartRateModule::saveCurrentHeartRateAndCalculateAvgAndMaxHR() {
  auto session = currentSession();
  auto info = session ? session->heartRateInfo() : nullptr;
  // Nothing is marked as saved on this path, so the next reading tries again.
  if (!info)
    return;
  // One copy serves the stored point and the sums, so both hold the same value even if the live
  // one changes meanwhile.
  const std::int32_t heartRate = currentHeartrate_;
  const std::int32_t duration = session->traceDuration();
  const double now = heartRateNow();
  if (auto point = VXDatabaseHeartRate::createObject()) {
    point->setUnixTimestamp(platform::RecordingClock::nowMillis());
    point->setHeartRate(heartRate);
    point->setSignalStrength(activeSensor_ ? activeSensor_->signalStrength() : 0.0f);
    point->setSessionDuration(duration);
    point->setSessionDistance(session->distance());
    info->addHeartRate(point);
  }
  lastSavedHeartRateTimestamp_ = platform::Date(now);
  accountStoredPoint(heartRate, duration);
  writeSessionValues(*info);
}

// Runs the stored points through accountStoredPoint in their order, the same way as during
// recording, so sum, invalid time, average and maximum come out as before and the session can go
// on from them.
void VXHeartRateModule::rebuildSessionDataFromStoredPoints() {
  resetSessionData();
  auto session = currentSession();
  auto info = session ? session->heartRateInfo() : nullptr;
  if (!info)
    return;
  const auto points = info->heartRates();
  for (const auto& point : points)
    if (point)
      accountStoredPoint(point->heartRate(), point->sessionDuration());
  // With no points, the average and maximum already in the info are left alone instead of being
  // overwritten with -1.
  if (!points.empty() && points.back()) {
    lastSavedHeartRateTimestamp_ = platform::Date::fromMillis(points.back()->unixTimestamp());
    writeSessionValues(*info);
  }
}

// Upper bounds belong to the lower zone: with zoneBegin 100 and zone12 120, a rate of 120 is zone
// 1 and 121 is zone 2. Below zoneBegin and above zoneEnd the answer is -1. The bounds must rise,
// since the first one that fits decides.
std::int32_t VXHeartRateModule::zoneForHeartRate(std::int32_t h, const VXHeartRateZones& z) {
  if (h < z.zoneBegin)
    return -1;
  const std::int32_t upper[] = {z.zone12, z.zone23, z.zone34, z.zone45, z.zoneEnd};
  for (std::int32_t zone = 1; zone <= 5; ++zone)
    if (h <= upper[zone - 1])
      return zone;
  return -1;
}

void VXHeartRateModule::checkZoneSwitchingVoiceFeedback() {
  auto settingsStore = VXSettings::settings();
  if (!settingsStore->get(settings::vfbEnabled) ||
      !settingsStore->get(settings::vfbSayHeartrateZoneEvents))
    return;
  const std::int32_t zone = zoneForHeartRate(currentHeartrate_, zones_);
  const double now = heartRateNow();
  // A change that comes too soon is not marked as announced, so it is spoken at a later save if
  // the heart rate is still in that zone.
  if (zone == -1 || zone == lastHRZone_ ||
      now - lastVFBTimestamp_.secondsSince1970 <= kZoneFeedbackInterval)
    return;
  const std::string word =
      settingsStore->get(kHeartRateShortFeedbackKey) ? "zone" : "heartrateZone";
  notifications::postNotificationName(kHeartRateVoiceFeedbackText, sharedAs<platform::Object>(),
                                      platform::Value(word + " " + std::to_string(zone)));
  // Set only after an announcement: leaving the zone and coming back without one in between stays
  // silent.
  lastHRZone_ = zone;
  lastVFBTimestamp_ = platform::Date(now);
}

// Clears what belongs to one session, the short-term buffer included. The live heart rate, the
// active sensor and the zones stay, as they do not depend on the session.
void VXHeartRateModule::resetSessionData() {
  sumHeartrate_ = 0;
  maxHeartrate_ = 0;
  prevDisplayAvgHeartrateDuration_ = 0;
  invalidDuration_ = 0;
  // A session whose points all lack a heart rate must not show the previous session's average.
  averageHeartrate_ = 0;
  {
    std::lock_guard lock(bufferMutex_);
    shortTermAverageBuffer_.clear();
  }
  lastSavedHeartRateTimestamp_.reset();
}

// MARK: Transformer

void VXHeartRateModule::writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                                            VXNetworkSession& network) {
  if (auto info = database ? database->heartRateInfo() : nullptr)
    network.heartRateTraceData = networkHeartRateTraceData(*info);
}

void VXHeartRateModule::writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                                            VXNetworkSession& network,
                                            const VXSessionTransformationOptions& options) {
  // This form sends just the part of the trace named by heartRateRange, while the one without
  // options sends the whole.
  if (auto info = database ? database->heartRateInfo() : nullptr)
    network.heartRateTraceData =
        networkHeartRateLiveTrackingTraceDataInRange(*info, options.heartRateRange);
}

void VXHeartRateModule::writeNetworkObject(const VXNetworkSession& network,
                                           const std::shared_ptr<VXDatabaseSession>& database) {
  if (database)
    updateHeartRateInfoFromNetworkSession(*database, network);
}

void VXHeartRateModule::writeAdditionalInfoFromNetworkObject(
    const VXNetworkSession& network,
    const std::shared_ptr<VXDatabaseSession>& database) {
  // Takes over the average and maximum alone. A value absent from the network data leaves the
  // stored one as it is, and the maximum loses its fraction.
  if (!database || !network.heartRateTraceData)
    return;
  auto info = database->heartRateInfo();
  if (!info)
    return;
  const auto& data = *network.heartRateTraceData;
  if (data.avg)
    info->setAvgHeartRate(*data.avg);
  // A maximum no integer holds is not a heart rate.
  if (data.max && std::isfinite(*data.max) &&
      std::abs(*data.max) < static_cast<float>(std::numeric_limits<std::int32_t>::max() / 2))
    info->setMaxHeartRate(static_cast<std::int32_t>(*data.max));
}

// MARK: Session

void VXHeartRateModule::sessionWillStart(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillStart(n);
  auto user = currentUser();
  zones_ = user ? VXDisplayableHeartRateZones(*user) : VXHeartRateZones{};
  auto session = currentSession();
  // The zones are copied into the session's own record, so it keeps the ones it started with when
  // the user's zones change later.
  if (auto info = session ? session->heartRateInfo() : nullptr) {
    info->setHeartRateZoneBegin(zones_.zoneBegin);
    info->setHeartRateZone12(zones_.zone12);
    info->setHeartRateZone23(zones_.zone23);
    info->setHeartRateZone34(zones_.zone34);
    info->setHeartRateZone45(zones_.zone45);
    info->setHeartRateZoneEnd(zones_.zoneEnd);
  }
}

void VXHeartRateModule::sessionDidStart(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidStart(n);
  // Readings from before the start are dropped, so they do not enter the first stored point.
  resetSessionData();
}

void VXHeartRateModule::sessionDidReset(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidReset(n);
  resetSessionData();
}

void VXHeartRateModule::sessionDidResumeOld(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidResumeOld(n);
  onUserLogin(currentUser());
  // Start-up cleared the values; the session's points are still in the store.
  rebuildSessionDataFromStoredPoints();
}

void VXHeartRateModule::sessionWillStop(const platform::Notification& n) {
  // A last point closes the trace up to the stop, unless one was saved within the past second. A
  // session that never saved a point gets none here either.
  if (lastSavedHeartRateTimestamp_ &&
      std::abs(heartRateNow() - lastSavedHeartRateTimestamp_->secondsSince1970) > 1.0)
    saveCurrentHeartRateAndCalculateAvgAndMaxHR();
  auto session = currentSession();
  if (auto info = session ? session->heartRateInfo() : nullptr)
    recordSensorHardwareInfo(*info);
  VXSessionAwareObject::sessionWillStop(n);
}

void VXHeartRateModule::recordSensorHardwareInfo(VXDatabaseHeartRateInfo& info) {
  auto sensors = sensorModule.lock();
  if (!sensors)
    return;
  // The audio-jack receiver's hardware wins over the sensor kit's.
  for (const auto& sensor :
       {sensors->wahooListenerHeartrateSensor(), sensors->kestravonListenerHeartrateSensor()}) {
    // Each sensor with known hardware is stored in turn, so when both have it the later one in the
    // list replaces the earlier.
    if (!sensor || !sensor->hardwareInfo())
      continue;
    if (auto stored = databaseObject(*sensor->hardwareInfo()))
      info.setSensorHardwareInfo(stored);
  }
}

void VXHeartRateModule::sessionDidStop(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidStop(n);
  // The session comes from the notification, not from currentSession(), so this does not depend on
  // whether it is still the current one.
  auto session = notifications::userObject(n).asObjectOf<VXDatabaseSession>();
  auto info = session ? session->heartRateInfo() : nullptr;
  if (!info)
    return;
  // Stored with its rows before the session's end is; the session module clears the rows then.
  if (auto status = info->writeHeartRateTraceToDisk(); !status)
    VXSessionLogError("the heart-rate trace was not written: " +
                      status.error().localizedDescription());
  else if (auto saved = info->save(); !saved)
    VXSessionLogError("the heart-rate trace was not stored: " +
                      saved.error().localizedDescription());
}
