// The data side of the kit listener: readings into the sensors, time-outs, signal strength and
// hardware descriptions.
#include <cmath>
#include <cstdio>

#include "platform/foundation/run_loop.h"
#include "src/sensors/kit/vx_wahoo_sensor_listener.h"

namespace {

// Removes each NUL, not just trailing padding: "AB" followed by two NULs gives "AB", and a NUL
// between A and B also gives "AB". Text after an embedded NUL is therefore kept.
std::string stripNuls(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\0')
      out.push_back(c);
  return out;
}

// Reads back a running total saved with an earlier reading, so a time-out can repeat it. A missing
// key or a value that is not a number gives 0.
std::uint64_t storedRevolutions(const VXSensor& sensor, const char* key) {
  const auto& values = sensor.additionalSensorValues();
  auto found = values.find(key);
  if (found == values.end() || !found->second.isNumber())
    return 0;
  return found->second.unsignedLongLongValue();
}

}  // namespace

// Each connection is polled separately, so one callback can deliver several kinds of reading. A
// missing connection or one without new data is skipped and does not hold up the others.
void VXWahooSensorListener::hardwareConnectorHasData(platform::HardwareConnector&) {
  if (auto connection = getPrimarySensorConnection(kVXKitCodeHeartrate);
      connection && connection->hasNewData())
    newHeartrateDataInHardwareConnector();
  // The combined and separate paths exclude each other because both write the same sensors and
  // last counts; running both would mix two counters in one repeat test.
  if (useCombinedSpeedCadenceSensor_) {
    if (auto connection = getPrimarySensorConnection(kVXKitCodeBikeSpeedCadence);
        connection && connection->hasNewData())
      newSpeedCadenceDataInHardwareConnector();
  } else {
    if (auto connection = getPrimarySensorConnection(kVXKitCodeBikeSpeed);
        connection && connection->hasNewData())
      newSpeedDataInHardwareConnector();
    if (auto connection = getPrimarySensorConnection(kVXKitCodeBikeCadence);
        connection && connection->hasNewData())
      newCadenceDataInHardwareConnector();
  }
  if (auto connection = getPrimarySensorConnection(kVXKitCodeFootpod);
      connection && connection->hasNewData())
    newStrideDataInHardwareConnector();
}

bool VXWahooSensorListener::isStaleHeartbeat(std::uint64_t count,
                                             std::uint16_t beatTime,
                                             std::uint64_t lastCount,
                                             std::uint16_t lastTime) {
  // The cast back to 16 bits keeps the difference right across the wrap: a beat at 488 after one
  // at 65000 gives 1024, which is 1 s. A time slightly behind the last one becomes a huge gap and
  // counts as stale.
  const auto gap = static_cast<std::uint16_t>(beatTime - lastTime);
  // The limit itself still passes: a gap of 5120 is fresh, 5121 is stale. An unchanged count is
  // stale whatever the times say.
  return count == lastCount || gap > kStaleBeatGap;
}

void VXWahooSensorListener::newHeartrateDataInHardwareConnector() {
  if (!listenForHeartrateSensor_ || !heartrateSensor_)
    return;
  // The local copy keeps the sensor alive through the calls below, even if the field is changed
  // meanwhile.
  auto sensor = heartrateSensor_;
  sensorStatusChangedTo(sensor, VXSensorStatusConnected);
  auto connection = getPrimarySensorConnection(kVXKitCodeHeartrate);
  if (!connection)
    return;
  // data is a local copy, so the reference taken from it below stays valid and describes one
  // single reading.
  const auto data = connection->data();
  if (!data.heartrate)
    return;
  applyHeartRateSensorHardwareInfo(*connection, data);
  const auto& reading = *data.heartrate;
  if (isStaleHeartbeat(reading.accumBeatCount, reading.beatTime, lastHeartrateSensorCount_,
                       lastHeartrateSensorTime_)) {
    // A stale beat shows as zero and is posted even if the value was already zero. Device id and
    // signal strength keep their earlier values.
    sensor->setCurrentSensorValue(0);
    lastHeartrateSensorCount_ = reading.accumBeatCount;
    lastHeartrateSensorTime_ = reading.beatTime;
  } else {
    // Taken before the new value is written, because the comparison below needs the previous one.
    const float old = sensor->currentSensorValue();
    const auto value = static_cast<float>(reading.computedHeartrate);
    sensor->setCurrentSensorValue(value);
    sensor->setDeviceId(static_cast<int>(connection->deviceNumber()));
    sensor->setSignalStrength(getSensorSignalStrength(*connection));
    lastHeartrateSensorCount_ = reading.accumBeatCount;
    lastHeartrateSensorTime_ = reading.beatTime;
    // An unchanged rate is not posted again, but the timer must still restart: at a steady 60 the
    // sensor would otherwise be zeroed after 10 s although readings keep coming.
    if (old == value) {
      resetHeartRateTimeoutTimer();
      return;
    }
  }
  postNewData(sensor);
  resetHeartRateTimeoutTimer();
}

void VXWahooSensorListener::newSpeedDataInHardwareConnector() {
  if (!listenForSpeedSensor_ || !speedSensor_)
    return;
  sensorStatusChangedTo(speedSensor_, VXSensorStatusConnected);
  auto connection = getPrimarySensorConnection(kVXKitCodeBikeSpeed);
  if (!connection)
    return;
  const auto data = connection->data();
  if (!data.speed)
    return;
  applyAntHardwareInfo(speedSensor_, data);
  speedSensor_->setDeviceId(static_cast<int>(connection->deviceNumber()));
  const auto& s = *data.speed;
  // The revolution total is passed twice, once as the value to publish and once as the count that
  // shows whether the reading is new.
  notifyObserversWithCurrentWheelRPM(s.instantWheelRPM, s.accumWheelRevolutions, s.timestamp,
                                     s.accumWheelRevolutions, getSensorSignalStrength(*connection));
}

void VXWahooSensorListener::newCadenceDataInHardwareConnector() {
  if (!listenForCadenceSensor_ || !cadenceSensor_)
    return;
  sensorStatusChangedTo(cadenceSensor_, VXSensorStatusConnected);
  auto connection = getPrimarySensorConnection(kVXKitCodeBikeCadence);
  if (!connection)
    return;
  const auto data = connection->data();
  if (!data.cadence)
    return;
  applyAntHardwareInfo(cadenceSensor_, data);
  cadenceSensor_->setDeviceId(static_cast<int>(connection->deviceNumber()));
  const auto& c = *data.cadence;
  // Here too the total doubles as the repeat count, but in the crank order: count third, total
  // last.
  notifyObserversWithCurrentCrankRPM(c.instantCrankRPM, c.timestamp, c.accumCrankRevolutions,
                                     getSensorSignalStrength(*connection),
                                     c.accumCrankRevolutions);
}

void VXWahooSensorListener::newSpeedCadenceDataInHardwareConnector() {
  // The list holds copies of the two pointers, and either may be null when just one sensor is
  // active.
  for (const auto& sensor : {speedSensor_, cadenceSensor_})
    if (sensor)
      sensorStatusChangedTo(sensor, VXSensorStatusConnected);
  auto connection = getPrimarySensorConnection(kVXKitCodeBikeSpeedCadence);
  if (!connection)
    return;
  const auto data = connection->data();
  // One half is enough to go on; each is tested again before it is passed to its gate.
  if (!data.speed && !data.cadence)
    return;
  applySpeedCadenceSensorHardwareInfo(data);
  for (const auto& sensor : {speedSensor_, cadenceSensor_})
    if (sensor)
      sensor->setDeviceId(static_cast<int>(connection->deviceNumber()));
  const float strength = getSensorSignalStrength(*connection);
  // The halves are gated independently: while coasting, the wheel count advances and is posted,
  // while the unchanged crank count is dropped and its timer runs out.
  if (listenForSpeedSensor_ && speedSensor_ && data.speed)
    notifyObserversWithCurrentWheelRPM(data.speed->instantWheelRPM,
                                       data.speed->accumWheelRevolutions, data.speed->timestamp,
                                       data.speed->accumWheelRevolutions, strength);
  if (listenForCadenceSensor_ && cadenceSensor_ && data.cadence)
    notifyObserversWithCurrentCrankRPM(data.cadence->instantCrankRPM, data.cadence->timestamp,
                                       data.cadence->accumCrankRevolutions, strength,
                                       data.cadence->accumCrankRevolutions);
}

void VXWahooSensorListener::newStrideDataInHardwareConnector() {
  if (!listenForStrideSensor_ || !strideSensor_)
    return;
  auto sensor = strideSensor_;
  sensorStatusChangedTo(sensor, VXSensorStatusConnected);
  auto connection = getPrimarySensorConnection(kVXKitCodeFootpod);
  if (!connection)
    return;
  const auto data = connection->data();
  if (!data.footpod)
    return;
  applyAntHardwareInfo(sensor, data);
  const auto& f = *data.footpod;
  sensor->setDeviceId(static_cast<int>(connection->deviceNumber()));
  sensor->setSignalStrength(getSensorSignalStrength(*connection));
  // The sensor's value is the accumulated stride count, not a rate; speed and cadence travel in
  // the additional values.
  sensor->setCurrentSensorValue(static_cast<float>(f.accumStrideCount));
  const std::uint64_t last = lastStrideSensorCount_;
  lastStrideSensorCount_ = f.accumStrideCount;
  lastStrideSensorTime_ = f.timestamp;
  // A repeated count is not posted, and distance, speed and cadence keep the values of the last
  // new stride. The sensor value, device id and signal strength have been refreshed by then.
  if (f.accumStrideCount == last)
    return;
  sensor->setAdditionalSensorValues({{"distance", platform::Value(f.accumDistance)},
                                     {"speed", platform::Value(f.instantSpeed)},
                                     {"cadence", platform::Value(f.instantCadence)}});
  postNewData(sensor);
}

void VXWahooSensorListener::notifyObserversWithCurrentWheelRPM(std::uint16_t rpm,
                                                               std::uint64_t accumWheelRevolutions,
                                                               double sensorTime,
                                                               std::uint64_t sensorCount,
                                                               float signalStrength) {
  // The old count is saved before the field is overwritten; comparing after the assignment would
  // make each reading look like a repeat.
  const std::uint64_t last = lastSpeedSensorCount_;
  lastSpeedSensorCount_ = sensorCount;
  lastSpeedSensorTime_ = sensorTime;
  // Returning before the timer restart is what lets a stopped wheel time out: with counts 100,
  // 101, 101, 101, the first 101 restarts the timer and the repeats leave it running. Testing for
  // equality rather than growth also accepts a counter that wraps or starts again.
  if (sensorCount == last)
    return;
  notifyObserversAfterChecksWithCurrentWheelRPM(rpm, accumWheelRevolutions, signalStrength);
  resetSpeedTimeoutTimer();
}

void VXWahooSensorListener::notifyObserversAfterChecksWithCurrentWheelRPM(
    std::uint16_t rpm,
    std::uint64_t accumWheelRevolutions,
    float signalStrength) {
  if (!speedSensor_)
    return;
  speedSensor_->setCurrentSensorValue(rpm);
  speedSensor_->setSignalStrength(signalStrength);
  // The total goes in before the post, and speedTimeout later reads it back under this same key.
  speedSensor_->setAdditionalSensorValues(
      {{kAdditionalSensorValuesKeyAccumulatedWheelRevolutions,
        platform::Value(accumWheelRevolutions)}});
  postNewData(speedSensor_);
}

void VXWahooSensorListener::notifyObserversWithCurrentCrankRPM(std::uint8_t rpm,
                                                               double sensorTime,
                                                               std::uint64_t sensorCount,
                                                               float signalStrength,
                                                               std::uint64_t accumCrankRev) {
  const std::uint64_t last = lastCadenceSensorCount_;
  lastCadenceSensorCount_ = sensorCount;
  lastCadenceSensorTime_ = sensorTime;
  // As for the wheel, a repeated count leaves the running timer alone, so a crank at rest reaches
  // cadenceTimeout.
  if (sensorCount == last)
    return;
  notifyObserversAfterChecksWithCurrentCrankRPM(rpm, signalStrength, accumCrankRev);
  resetCadenceTimeoutTimer();
}

void VXWahooSensorListener::notifyObserversAfterChecksWithCurrentCrankRPM(
    std::uint8_t rpm,
    float signalStrength,
    std::uint64_t accumCrankRev) {
  if (!cadenceSensor_)
    return;
  cadenceSensor_->setCurrentSensorValue(rpm);
  cadenceSensor_->setSignalStrength(signalStrength);
  cadenceSensor_->setAdditionalSensorValues(
      {{kAdditionalSensorValuesKeyAccumulatedCrankRevolutions, platform::Value(accumCrankRev)}});
  postNewData(cadenceSensor_);
}

// Time-outs.

std::shared_ptr<platform::Timer> VXWahooSensorListener::restartTimer(
    std::shared_ptr<platform::Timer>& timer,
    double seconds,
    void (VXWahooSensorListener::*fire)()) {
  // Without this the replaced timer could still fire and zero a sensor that has just had fresh
  // data.
  if (timer)
    timer->invalidate();
  // shared_from_this requires that a shared_ptr already owns the listener, so the timers cannot be
  // started from its constructor. The weak pointer keeps a pending timer from prolonging the
  // listener's life.
  std::weak_ptr<VXWahooSensorListener> weak =
      std::static_pointer_cast<VXWahooSensorListener>(shared_from_this());
  // The false makes the timer fire once; another time-out needs a new reading to start it.
  timer = platform::RunLoop::main().scheduleTimer(seconds, false, [weak, fire](platform::Timer&) {
    if (auto strong = weak.lock())
      ((*strong).*fire)();
  });
  return timer;
}

void VXWahooSensorListener::resetSpeedTimeoutTimer() {
  restartTimer(speedTimeoutTimer_, kSpeedTimeout, &VXWahooSensorListener::speedTimeout);
}

void VXWahooSensorListener::resetCadenceTimeoutTimer() {
  restartTimer(cadenceTimeoutTimer_, kCadenceTimeout, &VXWahooSensorListener::cadenceTimeout);
}

void VXWahooSensorListener::resetHeartRateTimeoutTimer() {
  restartTimer(heartrateTimeoutTimer_, kHeartrateTimeout,
               &VXWahooSensorListener::heartrateTimeout);
}

// Publishes zero speed with the stored total, so listeners see the wheel stop without the distance
// count falling back. The last count is left as it is, so a later repeat of it is still dropped
// and the next new revolution resumes the speed.
void VXWahooSensorListener::speedTimeout() {
  if (speedSensor_)
    notifyObserversAfterChecksWithCurrentWheelRPM(
        0, storedRevolutions(*speedSensor_, kAdditionalSensorValuesKeyAccumulatedWheelRevolutions),
        speedSensor_->signalStrength());
  // Cancels a timer still pending when this method is called directly rather than by the timer.
  if (speedTimeoutTimer_)
    speedTimeoutTimer_->invalidate();
  speedTimeoutTimer_.reset();
}

// The crank counterpart: zero cadence, the last signal strength and the unchanged revolution total
// go straight to the ungated method.
void VXWahooSensorListener::cadenceTimeout() {
  if (cadenceSensor_)
    notifyObserversAfterChecksWithCurrentCrankRPM(
        0, cadenceSensor_->signalStrength(),
        storedRevolutions(*cadenceSensor_, kAdditionalSensorValuesKeyAccumulatedCrankRevolutions));
  if (cadenceTimeoutTimer_)
    cadenceTimeoutTimer_->invalidate();
  cadenceTimeoutTimer_.reset();
}

// Writes the zero directly because heart rate has no separate publishing step. The last beat count
// and time stay, so the next reading is still checked against them.
void VXWahooSensorListener::heartrateTimeout() {
  if (heartrateSensor_) {
    heartrateSensor_->setCurrentSensorValue(0);
    postNewData(heartrateSensor_);
  }
  if (heartrateTimeoutTimer_)
    heartrateTimeoutTimer_->invalidate();
  heartrateTimeoutTimer_.reset();
}

// Signal strength and hardware.

float VXWahooSensorListener::signalStrengthFor(bool btle, float efficiency) {
  if (!btle)
    return efficiency;
  const float magnitude = std::fabs(efficiency);
  // The sign is dropped and the result capped: -70 gives 0.7, -128 gives 1.28 and -200 also gives
  // 1.28. ANT+ values have already returned unscaled, so the two kinds are not on one scale.
  return magnitude > 128 ? 1.28f : magnitude / 100;
}

float VXWahooSensorListener::getSensorSignalStrength(const platform::SensorConnection& connection) {
  return signalStrengthFor(connection.isBTLEConnection(), connection.signalEfficiency());
}

void VXWahooSensorListener::setBTLEHardwareInfo(VXSensorHardwareInfo& info,
                                                const platform::BTLECommonData& data) {
  info.setVendor(stripNuls(data.manufacturerName));
  info.setConnectionType(std::string("BT Smart"));
  info.setName(stripNuls(data.deviceName));
  info.setFirmwareVersion(stripNuls(data.firmwareRevision));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test;
  // whatever follows the prefix is cut off. It runs after the NULs are removed, so they cannot
  // break the match.
  if (info.name() && info.name()->rfind("Polar H7", 0) == 0)
    info.setName(std::string("Polar H7"));
}

void VXWahooSensorListener::setANTPlusHardwareInfo(VXSensorHardwareInfo& info,
                                                   const platform::ANTCommonData& data) {
  // Room for both formats: two 32-bit integers with signs, the fixed text and the final NUL take
  // at most 28 characters.
  char text[48];
  std::snprintf(text, sizeof text, "ANT+%d", static_cast<int>(data.manufacturerId));
  info.setVendor(std::string(text));
  info.setConnectionType(std::string("ANT+"));
  // The name is built from numbers alone: manufacturer 12 with model 7 gives vendor "ANT+12" and
  // name "ANT+12_7".
  std::snprintf(text, sizeof text, "ANT+%d_%d", static_cast<int>(data.manufacturerId),
                static_cast<int>(data.modelNumber));
  info.setName(std::string(text));
  // Overwrites any version left by an earlier sensor, so it is not shown with this one.
  info.setFirmwareVersion(std::string());
}

namespace {
// Creates the description on first use and afterwards returns the same object for editing. The
// sensor owns it, so the reference must not be kept past a later setHardwareInfo.
VXSensorHardwareInfo& hardwareInfoOf(VXSensor& sensor) {
  if (!sensor.hardwareInfo())
    sensor.setHardwareInfo(std::make_shared<VXSensorHardwareInfo>());
  return *sensor.hardwareInfo();
}
}  // namespace

void VXWahooSensorListener::applyHeartRateSensorHardwareInfo(platform::SensorConnection&,
                                                             const platform::SensorData& data) {
  if (!heartrateSensor_ || !data.heartrate)
    return;
  // Bluetooth LE data wins if both kinds are present. With neither, the last branch still makes
  // sure that a description object exists.
  if (data.btleCommonData)
    setBTLEHardwareInfo(hardwareInfoOf(*heartrateSensor_), *data.btleCommonData);
  else if (data.antCommonData)
    setANTPlusHardwareInfo(hardwareInfoOf(*heartrateSensor_), *data.antCommonData);
  else
    hardwareInfoOf(*heartrateSensor_);
}

void VXWahooSensorListener::applySpeedCadenceSensorHardwareInfo(const platform::SensorData& data) {
  if (!speedSensor_ || !cadenceSensor_ || !(data.speed && data.cadence))
    return;
  for (const auto& sensor : {speedSensor_, cadenceSensor_}) {
    auto& info = hardwareInfoOf(*sensor);
    // Only Bluetooth LE data fills in the text here; for other readings the description exists but
    // keeps what it had.
    if (data.btleCommonData)
      setBTLEHardwareInfo(info, *data.btleCommonData);
  }
}

void VXWahooSensorListener::applyAntHardwareInfo(const std::shared_ptr<VXSensor>& sensor,
                                                 const platform::SensorData& data) {
  if (!sensor)
    return;
  auto& info = hardwareInfoOf(*sensor);
  // Without ANT+ data the description is created if needed and otherwise left unchanged.
  if (data.antCommonData)
    setANTPlusHardwareInfo(info, *data.antCommonData);
}

void VXWahooSensorListener::clearSensorHardwareInfosForType(std::uint32_t kitCode) {
  switch (kitCode) {
    case kVXKitCodeBikeSpeed:
      if (speedSensor_)
        speedSensor_->setHardwareInfo(nullptr);
      break;
    case kVXKitCodeBikeCadence:
      if (cadenceSensor_)
        cadenceSensor_->setHardwareInfo(nullptr);
      break;
    // The combined sensor described both objects, so both descriptions go.
    case kVXKitCodeBikeSpeedCadence:
      if (speedSensor_)
        speedSensor_->setHardwareInfo(nullptr);
      if (cadenceSensor_)
        cadenceSensor_->setHardwareInfo(nullptr);
      break;
    case kVXKitCodeFootpod:
      if (strideSensor_)
        strideSensor_->setHardwareInfo(nullptr);
      break;
    case kVXKitCodeHeartrate:
      if (heartrateSensor_)
        heartrateSensor_->setHardwareInfo(nullptr);
      break;
    default:
      break;
  }
}

void VXWahooSensorListener::clearSensorHardwareInfos() {
  // The combined code is not needed in this list, since the speed and cadence codes already cover
  // its two sensors. The display sensor's description is not cleared.
  for (auto code : {kVXKitCodeHeartrate, kVXKitCodeBikeSpeed, kVXKitCodeBikeCadence,
                    kVXKitCodeFootpod})
    clearSensorHardwareInfosForType(code);
}
