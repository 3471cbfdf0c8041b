/*
 * Links the app's sensor objects to the devices reached through the hardware connector. The
 * activate methods create a sensor for each wanted kind, and startListening then makes this object
 * the connector's delegate. When the connector reports a usable state, connectSensors requests a
 * connection for each active kind, and the connection callbacks come together in
 * sensorStatusChangedTo, which updates the sensor and posts the change on the main run loop.
 * Requests that fail are counted per kit code and repeated after a delay, up to a limit. Resetting
 * a pairing drops the connection and the stored device, then asks again.
 */
#include "src/sensors/kit/vx_wahoo_sensor_listener.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/foundation/application.h"
#include "platform/foundation/run_loop.h"
#include "platform/sensorkit/watch_display.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sensors/vx_sensor_settings.h"

namespace {

// Names of the delayed calls. The first two get the kit code appended, so a waiting call for one
// kind of sensor can be told apart from those for the others.
constexpr const char* kConnectPerform = "connectToSensorOfTypeAsNumber";
constexpr const char* kReconnectPerform = "reconnectAfterDelayToSensorOfType";
constexpr const char* kConnectSensorsPerform = "connectSensors";


}  // namespace

// Without a connector the shared one is used. The object has to live in a shared_ptr, because
// connecting and registering call shared_from_this.
std::shared_ptr<VXWahooSensorListener> VXWahooSensorListener::create(
    std::shared_ptr<platform::HardwareConnector> connector) {
  if (!connector)
    connector = platform::HardwareConnector::sharedConnector();
  return std::shared_ptr<VXWahooSensorListener>(new VXWahooSensorListener(std::move(connector)));
}

VXWahooSensorListener::VXWahooSensorListener(std::shared_ptr<platform::HardwareConnector> connector)
    : connector_(std::move(connector)) {}

// The delayed calls are filed under this object's address, so they are cancelled before it goes
// away. The timers are stopped for the same reason.
VXWahooSensorListener::~VXWahooSensorListener() {
  unregisterNotifications();
  platform::RunLoop::main().cancelPerforms(this);
  for (auto* timer : {&speedTimeoutTimer_, &cadenceTimeoutTimer_, &heartrateTimeoutTimer_})
    if (*timer)
      (*timer)->invalidate();
}

// Activation.

std::shared_ptr<VXSensor> VXWahooSensorListener::makeSensor(std::uint64_t type) {
  auto sensor = std::make_shared<VXSensor>();
  sensor->setSensorType(type);
  // The starting status depends on the connector: Listening when Bluetooth is enabled there,
  // otherwise NotConnected.
  sensor->setSensorStatus(sensorStatusNotConnected());
  return sensor;
}

// The flag makes a second call do nothing, so a sensor already in use is not replaced and keeps
// its status. The other activate methods follow the same pattern.
void VXWahooSensorListener::activateHeartrateSensor() {
  if (listenForHeartrateSensor_)
    return;
  listenForHeartrateSensor_ = true;
  heartrateSensor_ = makeSensor(VXSensorTypeHeartRate);
}

void VXWahooSensorListener::activateSpeedSensor() {
  if (listenForSpeedSensor_)
    return;
  listenForSpeedSensor_ = true;
  speedSensor_ = makeSensor(VXSensorTypeSpeed);
}

void VXWahooSensorListener::activateCadenceSensor() {
  if (listenForCadenceSensor_)
    return;
  listenForCadenceSensor_ = true;
  cadenceSensor_ = makeSensor(VXSensorTypeCadence);
}

void VXWahooSensorListener::activateStrideSensor() {
  if (listenForStrideSensor_)
    return;
  listenForStrideSensor_ = true;
  strideSensor_ = makeSensor(VXSensorTypeStride);
}

void VXWahooSensorListener::activateDisplaySensor() {
  if (listenForDisplaySensor_)
    return;
  listenForDisplaySensor_ = true;
  displaySensor_ = makeSensor(VXSensorTypeWatchDisplay);
}

// Start and stop.

void VXWahooSensorListener::startListening() {
  // Heart rate and display are the two settings that call for Bluetooth here. With both off the
  // Bluetooth setting is cleared first, so that enableBTLE below gets false.
  auto store = VXSettings::settings();
  if (!store->get(settings::btleHeartRateEnabled) && !store->get(settings::wahooDisplayEnabled))
    store->set(settings::wahooBTLEEnabled, false);
  // A delegate already in place means the connector is being listened to, so a repeated start
  // changes nothing further.
  if (!connector_ || connector_->delegate())
    return;
  // Forgets the last run. Otherwise a connector state equal to the old one would be dropped as a
  // repeat, and kinds that had used up their retries would get none.
  currentStateOfHardwareConnectors_.clear();
  failedSensorConnectionRequest_.clear();
  auto self = std::static_pointer_cast<VXWahooSensorListener>(shared_from_this());
  connector_->setDelegate(std::weak_ptr<platform::HardwareConnectorDelegate>(self));
  connector_->setSampleRate(kDataPollInterval);
  connector_->enableBTLE(store->get(settings::wahooBTLEEnabled));
  started_ = true;
  // Comes last, so the setting written at the top does not call back into this object on a first
  // start.
  registerNotifications();
}

void VXWahooSensorListener::stopListening() {
  if (connector_)
    connector_->resetConnections();
  // Otherwise a setting change or a return to the foreground would connect sensors again after the
  // stop.
  unregisterNotifications();
}

void VXWahooSensorListener::registerNotifications() {
  auto self = std::static_pointer_cast<VXWahooSensorListener>(shared_from_this());
  auto store = VXSettings::settings();
  store->addObserverForSetting(settings::wahooBTLEEnabled, self,
                               &VXWahooSensorListener::notifiedWahooBTLEEnabledChanged);
  store->addObserverForSetting(settings::wahooDisplayEnabled, self,
                               &VXWahooSensorListener::notifiedWahooDisplayEnabledChanged);
  store->addObserverForSetting(settings::btleHeartRateEnabled, self,
                               &VXWahooSensorListener::notifiedBtleHeartRateEnabledChanged);
  // The application callbacks hold the listener weakly, so a registration does not keep it alive.
  // The setting observers above are tied to it as their target instead, which is how they are
  // found for removal.
  std::weak_ptr<VXWahooSensorListener> weak = self;
  auto& center = platform::NotificationCenter::defaultCenter();
  applicationTokens_.push_back(center.addObserver(
      platform::kUIApplicationDidEnterBackgroundNotification, nullptr,
      [weak](const platform::Notification&) {
        if (auto strong = weak.lock())
          strong->didEnterBackground();
      }));
  applicationTokens_.push_back(center.addObserver(
      platform::kUIApplicationWillEnterForegroundNotification, nullptr,
      [weak](const platform::Notification&) {
        if (auto strong = weak.lock())
          strong->willEnterForeground();
      }));
}

// Removes the setting observers by plain address, so the destructor can call this too, when
// shared_from_this no longer works. The application observers go with their tokens.
void VXWahooSensorListener::unregisterNotifications() {
  if (auto store = VXSettings::settings())
    store->removeObserverWithTarget(this);
  applicationTokens_.clear();
}

// Posting.

void VXWahooSensorListener::postOnMainQueue(const char* name, platform::Value userObject) {
  // The text is copied because the post runs later, when the caller's pointer may no longer be
  // valid. A null value means a notification without a user object.
  std::string n = name;
  platform::RunLoop::main().post([n = std::move(n), userObject = std::move(userObject)] {
    if (userObject.isNull())
      notifications::postNotificationName(n);
    else
      notifications::postNotificationName(n, userObject);
  });
}

void VXWahooSensorListener::postNewData(const std::shared_ptr<VXSensor>& sensor) {
  postOnMainQueue(kNotifyNewDataForSensor, platform::Value(sensor));
}

// Connections.

void VXWahooSensorListener::connectSensors() {
  // Asks for the kinds that have been activated; the others are left out, so activation has to
  // come first. Called again for kinds already connected, it goes through connectToSensorOfType
  // for them as well.
  auto store = VXSettings::settings();
  // A heart rate belt can come in over Bluetooth or through the ANT+ dongle, so either the setting
  // or a connected dongle is enough.
  if (listenForHeartrateSensor_ &&
      (store->get(settings::btleHeartRateEnabled) || isAntPlusDongleConnected()))
    connectToSensorOfType(kVXKitCodeHeartrate);
  // Speed and cadence may come from one combined device or from two single ones, so both forms are
  // requested. With just cadence active that is the combined code and the cadence code; with both
  // active it is all three.
  if (listenForSpeedSensor_ || listenForCadenceSensor_) {
    connectToSensorOfType(kVXKitCodeBikeSpeedCadence);
    if (listenForSpeedSensor_)
      connectToSensorOfType(kVXKitCodeBikeSpeed);
  }
  if (listenForCadenceSensor_)
    connectToSensorOfType(kVXKitCodeBikeCadence);
  if (listenForStrideSensor_)
    connectToSensorOfType(kVXKitCodeFootpod);
  if (listenForDisplaySensor_ && store->get(settings::wahooDisplayEnabled))
    connectToSensorOfType(kVXKitCodeDisplay);
}

std::string VXWahooSensorListener::retryKey(std::uint32_t kitCode) const {
  return std::to_string(kitCode);
}

// Asks for the stored device of this kind, or for whichever one answers if none is stored. When no
// connection comes back, a retry is scheduled through reconnectAfterDelayToSensorOfType, which
// raises the count and calls this again.
void VXWahooSensorListener::connectToSensorOfType(std::uint32_t kitCode) {
  if (!connector_)
    return;
  auto params = connector_->settings().connectionParamsForSensorType(kitCode);
  if (params.isWildcard())
    params = platform::ConnectionParams::wildcard(kitCode);
  auto connection = connector_->requestSensorConnection(params);
  if (connection) {
    auto self = std::static_pointer_cast<VXWahooSensorListener>(shared_from_this());
    // The delegate receives later changes, while the status the connection already has is applied
    // by hand on the next line. A success also clears the failure count, so the next loss has all
    // its retries again.
    connection->setDelegate(std::weak_ptr<platform::SensorConnectionDelegate>(self));
    connectionStateChanged(*connection, connection->connectionStatus());
    failedSensorConnectionRequest_.erase(kitCode);
    return;
  }
  // With a limit of N there are N + 1 requests: the first finds 0 failures, the last finds N and
  // schedules nothing. The count then stays at N until a success, a pairing reset or a new start
  // clears it, so until then a further call makes a single request.
  auto found = failedSensorConnectionRequest_.find(kitCode);
  const int failures = found == failedSensorConnectionRequest_.end() ? 0 : found->second;
  if (failures >= kMaxConnectionRetries)
    return;
  std::weak_ptr<VXWahooSensorListener> weak =
      std::static_pointer_cast<VXWahooSensorListener>(shared_from_this());
  platform::RunLoop::main().performAfterDelay(
      this, std::string(kReconnectPerform) + retryKey(kitCode), kRetryDelay, [weak, kitCode] {
        if (auto strong = weak.lock())
          strong->reconnectAfterDelayToSensorOfType(kitCode);
      });
}

void VXWahooSensorListener::reconnectAfterDelayToSensorOfType(std::uint32_t kitCode) {
  std::weak_ptr<VXWahooSensorListener> weak =
      std::static_pointer_cast<VXWahooSensorListener>(shared_from_this());
  // Posts once more instead of connecting inside the delayed call, and looks the listener up
  // again, since it may be gone by then.
  platform::RunLoop::main().post([weak, kitCode] {
    auto strong = weak.lock();
    if (!strong)
      return;
    // A kind without an entry starts at 0 here, so its first retry counts as 1.
    auto& count = strong->failedSensorConnectionRequest_[kitCode];
    ++count;
    strong->connectToSensorOfType(kitCode);
  });
}

void VXWahooSensorListener::hardwareConnectorStateChanged(platform::HardwareConnector& connector,
                                                          std::uint32_t state) {
  // The connector's address serves as the key for its last known state.
  char key[32];
  std::snprintf(key, sizeof key, "%p", static_cast<const void*>(&connector));
  auto known = currentStateOfHardwareConnectors_.find(key);
  // The same state reported twice must not reset the sensors' statuses or send out the requests
  // again.
  if (known != currentStateOfHardwareConnectors_.end() && known->second == state)
    return;
  currentStateOfHardwareConnectors_[key] = state;
  postOnMainQueue(kNotifyWahooDongleStatusChanged, platform::Value(connector.sharedAs<platform::Object>()));
  using platform::kHardwareConnectorStateActive;
  using platform::kHardwareConnectorStateBTLEEnabled;
  using platform::kHardwareConnectorStateConnected;
  // One of these bits is enough to look for sensors. They are set to Listening before the requests
  // go out, so a connection made right away can raise its sensor to Connected without being
  // overwritten.
  if (state & (kHardwareConnectorStateConnected | kHardwareConnectorStateActive |
               kHardwareConnectorStateBTLEEnabled)) {
    updateAllSensorsWithStatus(VXSensorStatusListening);
    connectSensors();
  } else if (state == 0) {
    updateAllSensorsWithStatus(sensorStatusNotConnected());
    // Forgets the stored state, so whatever is reported next is treated as new.
    currentStateOfHardwareConnectors_.clear();
  } else {
    // Bits other than the three above, such as a reset, lead to new requests but leave the
    // sensors' statuses alone.
    connectSensors();
  }
}

void VXWahooSensorListener::updateAllSensorsWithStatus(std::uint64_t status) {
  const std::pair<bool, std::shared_ptr<VXSensor>> sensors[] = {
      {listenForHeartrateSensor_, heartrateSensor_},
      {listenForSpeedSensor_, speedSensor_},
      {listenForCadenceSensor_, cadenceSensor_},
      {listenForStrideSensor_, strideSensor_}};
  for (const auto& [listened, sensor] : sensors)
    if (listened && sensor)
      sensorStatusChangedTo(sensor, status);
  // With its setting off the display is left out of the update, except when the status is
  // NotConnected: it may still be marked as lost, but not as being looked for.
  if (listenForDisplaySensor_ && displaySensor_ &&
      (VXSettings::settings()->get(settings::wahooDisplayEnabled) ||
       status == VXSensorStatusNotConnected))
    sensorStatusChangedTo(displaySensor_, status);
  // Sent just when listening begins with a dongle present, so listening over Bluetooth alone does
  // not announce one.
  if (status == VXSensorStatusListening && isAntPlusDongleConnected())
    postOnMainQueue(kNotifyDongleConnected, platform::Value());
}

void VXWahooSensorListener::connectionStateChanged(platform::SensorConnection& connection,
                                                   platform::SensorConnectionStatus status) {
  std::uint64_t sensorStatus;
  // Reduces the kit's five statuses to three. An interrupted connection counts as Listening, not
  // as lost, because it may come back. An unknown status leaves the sensor as it is.
  switch (status) {
    case platform::SensorConnectionStatus::kIdle:
    case platform::SensorConnectionStatus::kDisconnecting:
      sensorStatus = VXSensorStatusNotConnected;
      break;
    case platform::SensorConnectionStatus::kConnecting:
    case platform::SensorConnectionStatus::kInterrupted:
      sensorStatus = VXSensorStatusListening;
      break;
    case platform::SensorConnectionStatus::kConnected:
      sensorStatus = VXSensorStatusConnected;
      break;
    default:
      return;
  }
  // A combined device fills both places, so one status change reaches the speed and the cadence
  // sensor. A kind that was not activated has no sensor and is skipped in the loop.
  std::shared_ptr<VXSensor> first, second;
  switch (connection.sensorType()) {
    case kVXKitCodeBikeSpeed:
      first = speedSensor_;
      break;
    case kVXKitCodeBikeCadence:
      first = cadenceSensor_;
      break;
    case kVXKitCodeBikeSpeedCadence:
      first = speedSensor_;
      second = cadenceSensor_;
      break;
    case kVXKitCodeFootpod:
      first = strideSensor_;
      break;
    case kVXKitCodeHeartrate:
      first = heartrateSensor_;
      break;
    case kVXKitCodeDisplay:
      first = displaySensor_;
      break;
    default:
      return;
  }
  for (const auto& sensor : {first, second})
    if (sensor)
      sensorStatusChangedTo(sensor, sensorStatus);
}

// The status changes made in this class after a sensor is created pass through here. An unchanged
// status returns early, so each notification stands for a real change.
void VXWahooSensorListener::sensorStatusChangedTo(const std::shared_ptr<VXSensor>& sensor,
                                                  std::uint64_t status) {
  if (!sensor || sensor->sensorStatus() == status)
    return;
  sensor->setSensorStatus(status);
  // A strength measured on an earlier connection means nothing once the sensor is no longer
  // connected.
  if (status != VXSensorStatusConnected)
    sensor->setSignalStrength(0);
  if (status == VXSensorStatusConnected) {
    // The technology and device details are read from the open connection. If none is found under
    // the sensor's own kit code, the new status is still kept and posted.
    if (auto connection = getPrimarySensorConnection(
            wfSensorTypeForESensorType(sensor->sensorType()))) {
      sensor->setSensorTechnology(sensorTechnologyForWFNetworkType(connection->networkType()));
      if (sensor->sensorType() == VXSensorTypeHeartRate)
        applyHeartRateSensorHardwareInfo(*connection, connection->data());
    }
  }
  postOnMainQueue(kNotifySensorStatusChangedForSensor, platform::Value(sensor));
}

void VXWahooSensorListener::hardwareConnectorConnectedSensor(
    platform::HardwareConnector&,
    const std::shared_ptr<platform::SensorConnection>& connection) {
  if (!connection || !connector_)
    return;
  auto store = VXSettings::settings();
  const std::uint32_t code = connection->sensorType();
  // Has to be known before saveConnectionInfo stores this device, because after that the kind
  // would count as paired.
  const bool wildcard = connector_->settings().connectionParamsForSensorType(code).isWildcard();
  // A device can connect although its kind has been switched off in the settings; it is sent away
  // before anything about it is stored.
  if ((code == kVXKitCodeHeartrate && !store->get(settings::btleHeartRateEnabled)) ||
      (code == kVXKitCodeDisplay && !store->get(settings::wahooDisplayEnabled))) {
    connection->disconnect();
    return;
  }
  // Without a session the duration stays 0, so the limit below does not apply.
  std::int64_t duration = 0;
  if (auto session = currentSession())
    duration = session->duration();
  // Once the session has lasted longer than the limit, a device is turned away if its kind has
  // nothing paired. A paired kind may still connect, for example after its signal was lost.
  if (duration > kUnpairedSensorSessionLimit && wildcard) {
    connection->disconnect();
    return;
  }
  // An invalid connection is not stored as a pairing, and its sensor goes to Listening without a
  // signal strength.
  const bool valid = connection->isValid();
  if (valid)
    connector_->settings().saveConnectionInfo(*connection);
  const float strength = getSensorSignalStrength(*connection);
  const std::uint64_t status = valid ? VXSensorStatusConnected : VXSensorStatusListening;
  // Applies the outcome to one sensor, if its kind is active. The combined device below calls it
  // twice, so speed and cadence get the same status and strength.
  auto serve = [&](bool listened, const std::shared_ptr<VXSensor>& sensor) {
    if (!listened || !sensor)
      return;
    sensorStatusChangedTo(sensor, status);
    if (valid)
      sensor->setSignalStrength(strength);
  };
  switch (code) {
    case kVXKitCodeHeartrate:
      serve(listenForHeartrateSensor_, heartrateSensor_);
      break;
    case kVXKitCodeBikeSpeed:
      serve(listenForSpeedSensor_, speedSensor_);
      break;
    case kVXKitCodeBikeCadence:
      serve(listenForCadenceSensor_, cadenceSensor_);
      break;
    case kVXKitCodeBikeSpeedCadence:
      serve(listenForSpeedSensor_, speedSensor_);
      serve(listenForCadenceSensor_, cadenceSensor_);
      // Set once a valid combined device serves at least one active sensor; an invalid connection
      // does not set it.
      if (valid && (listenForSpeedSensor_ || listenForCadenceSensor_))
        useCombinedSpeedCadenceSensor_ = true;
      break;
    case kVXKitCodeFootpod:
      serve(listenForStrideSensor_, strideSensor_);
      break;
    case kVXKitCodeDisplay:
      if (store->get(settings::wahooDisplayEnabled))
        serve(listenForDisplaySensor_, displaySensor_);
      break;
    default:
      break;
  }
}

// Pairing.

void VXWahooSensorListener::resetPairedSensorsOfType(std::uint64_t sensorType) {
  const std::uint32_t code = wfSensorTypeForESensorType(sensorType);
  // With the count cleared, the request made after the reset has its full number of retries.
  failedSensorConnectionRequest_.erase(code);
  // A connect still waiting from an earlier reset is dropped, so two quick resets lead to one
  // request.
  platform::RunLoop::main().cancelPerforms(this, std::string(kConnectPerform) + retryKey(code));
  // The stored devices have to go before the new request. Otherwise connectToSensorOfType would
  // find the old one and ask for it again instead of accepting another.
  disconnectAllPairedSensorsOfType(code);
  removeAllPairedSensorsOfType(code);
  clearSensorHardwareInfosForType(code);
  // The display is not looked for again by itself; its reset ends with the pairing removed.
  if (sensorType == VXSensorTypeWatchDisplay)
    return;
  std::weak_ptr<VXWahooSensorListener> weak =
      std::static_pointer_cast<VXWahooSensorListener>(shared_from_this());
  platform::RunLoop::main().performAfterDelay(
      this, std::string(kConnectPerform) + retryKey(code), kRetryDelay, [weak, code] {
        if (auto strong = weak.lock())
          strong->connectToSensorOfType(code);
      });
}

// Does for all six kit codes what resetPairedSensorsOfType does for one, but ends in a single
// delayed connectSensors, which again asks just for the active kinds. The combined code is in the
// list because no single sensor type maps to it.
void VXWahooSensorListener::resetPairedSensors() {
  failedSensorConnectionRequest_.clear();
  platform::RunLoop::main().cancelPerforms(this, kConnectSensorsPerform);
  const std::uint32_t codes[] = {kVXKitCodeHeartrate, kVXKitCodeBikeSpeed,
                                 kVXKitCodeBikeCadence, kVXKitCodeBikeSpeedCadence,
                                 kVXKitCodeFootpod, kVXKitCodeDisplay};
  for (auto code : codes)
    disconnectAllPairedSensorsOfType(code);
  for (auto code : codes)
    removeAllPairedSensorsOfType(code);
  clearSensorHardwareInfos();
  std::weak_ptr<VXWahooSensorListener> weak =
      std::static_pointer_cast<VXWahooSensorListener>(shared_from_this());
  platform::RunLoop::main().performAfterDelay(this, kConnectSensorsPerform, kRetryDelay, [weak] {
    if (auto strong = weak.lock())
      strong->connectSensors();
  });
}

void VXWahooSensorListener::disconnectAllPairedSensorsOfType(std::uint32_t kitCode) {
  if (!connector_)
    return;
  // Held as a separate list, so the loop is not disturbed if disconnect changes the connector's
  // own.
  const auto connections = connector_->getSensorConnections(kitCode);
  for (const auto& connection : connections) {
    connection->disconnect();
    // The kit tells its delegate later, and the delegate goes now: take the status here, so no
    // sensor stays connected over a dropped connection.
    connectionStateChanged(*connection, connection->connectionStatus());
    connection->setDelegate({});
    // A watch display has a second delegate besides the connection's, which has to be cleared as
    // well.
    if (auto display = std::dynamic_pointer_cast<platform::WatchDisplayConnection>(connection))
      display->setDisplayDelegate({});
  }
}

// Closes connections but leaves the stored pairings, so a later connectSensors asks for the same
// devices.
void VXWahooSensorListener::disconnectAllPairedSensors() {
  disconnectAllPairedSensorsOfType(platform::kSensorTypeNone);
}

// Touches only the stored devices. Open connections stay as they are, which is why both resets
// disconnect first.
void VXWahooSensorListener::removeAllPairedSensorsOfType(std::uint32_t kitCode) {
  if (!connector_)
    return;
  auto& stored = connector_->settings();
  for (const auto& device : stored.deviceParamsForSensorType(kitCode))
    stored.removeDeviceParams(device, kitCode);
}

// Queries.

std::shared_ptr<platform::SensorConnection> VXWahooSensorListener::getPrimarySensorConnection(
    std::uint32_t kitCode) const {
  // kSensorTypeNone is what wfSensorTypeForESensorType gives for a type it does not know, so such
  // a sensor has no connection.
  if (!connector_ || kitCode == platform::kSensorTypeNone)
    return nullptr;
  auto connections = connector_->getSensorConnections(kitCode);
  // If several devices of the kind are connected, the first in the connector's list stands for all
  // of them.
  return connections.empty() ? nullptr : connections.front();
}

std::shared_ptr<platform::SensorConnection> VXWahooSensorListener::wahooSensorConnectionForSensor(
    const std::shared_ptr<VXSensor>& sensor) const {
  if (!sensor)
    return nullptr;
  return getPrimarySensorConnection(wfSensorTypeForESensorType(sensor->sensorType()));
}

// Paired means that a device is stored for this kind, not that it is connected. Without a
// connector the answer is false, as in the queries below.
bool VXWahooSensorListener::isSensorPairedOfType(std::uint32_t kitCode) const {
  return connector_ && !connector_->settings().connectionParamsForSensorType(kitCode).isWildcard();
}

bool VXWahooSensorListener::isAntPlusDongleConnected() const {
  return connector_ && connector_->isANTPlusAccessoryConnected();
}

bool VXWahooSensorListener::isBTLEEnabled() const {
  return connector_ && connector_->isBTLEEnabled();
}

bool VXWahooSensorListener::hasDeviceBTLESupport() const {
  return connector_ && connector_->hasBTLESupport();
}

bool VXWahooSensorListener::isCommunicationHardwareConnected() const {
  return connector_ && connector_->isCommunicationHWReady();
}

// With Bluetooth enabled a sensor without a connection still counts as being looked for, so it
// shows Listening.
std::uint64_t VXWahooSensorListener::sensorStatusNotConnected() const {
  return isBTLEEnabled() ? VXSensorStatusListening : VXSensorStatusNotConnected;
}

// Settings, session and application.

void VXWahooSensorListener::notifiedWahooBTLEEnabledChanged(bool enabled) {
  // Nothing to do if the connector already agrees with the setting, as it does when startListening
  // has just applied it.
  if (!connector_ || connector_->isBTLEEnabled() == enabled)
    return;
  connector_->enableBTLE(enabled);
  if (!enabled)
    clearSensorHardwareInfos();
}

// Turning it on either connects at once or switches on the Bluetooth setting. That change arrives
// in notifiedWahooBTLEEnabledChanged, which enables the connector, and the request follows from
// connectSensors when the connector reports its new state.
void VXWahooSensorListener::notifiedBtleHeartRateEnabledChanged(bool enabled) {
  if (enabled) {
    activateHeartrateSensor();
    if (VXSettings::settings()->get(settings::wahooBTLEEnabled))
      connectToSensorOfType(kVXKitCodeHeartrate);
    else
      VXSettings::settings()->set(settings::wahooBTLEEnabled, true);
  } else if (!isAntPlusDongleConnected()) {
    // With a dongle present the belt stays connected, matching connectSensors, which accepts the
    // dongle in place of the setting.
    disconnectAllPairedSensorsOfType(kVXKitCodeHeartrate);
  }
}

void VXWahooSensorListener::notifiedWahooDisplayEnabledChanged(bool enabled) {
  if (enabled) {
    activateDisplaySensor();
    if (VXSettings::settings()->get(settings::wahooBTLEEnabled))
      connectToSensorOfType(kVXKitCodeDisplay);
    else
      VXSettings::settings()->set(settings::wahooBTLEEnabled, true);
  } else {
    // Unlike heart rate, the display is dropped even with a dongle connected, since its setting
    // alone decides whether it is used.
    disconnectAllPairedSensorsOfType(kVXKitCodeDisplay);
  }
}

void VXWahooSensorListener::sessionDidReset(const platform::Notification& notification) {
  VXSessionAwareObject::sessionDidReset(notification);
  // Asks for the active kinds again, which gives devices turned away late in the session another
  // chance.
  connectSensors();
}

void VXWahooSensorListener::didEnterBackground() {
  auto store = VXSettings::settings();
  // During an active session the connections are kept so that recording goes on. Otherwise they
  // are closed, and the flag records that this object closed them.
  if ((store->get(settings::btleHeartRateEnabled) || store->get(settings::wahooDisplayEnabled)) &&
      !sessionIsActive()) {
    reEnableBtleWhenEnterForeground_ = true;
    disconnectAllPairedSensors();
  }
}

void VXWahooSensorListener::willEnterForeground() {
  // Without the flag nothing was closed on the way to the background, so there is nothing to bring
  // back. Clearing it makes each return reconnect at most once.
  if (!reEnableBtleWhenEnterForeground_)
    return;
  reEnableBtleWhenEnterForeground_ = false;
  connectSensors();
}

// Names for log lines.

std::uint32_t VXWahooSensorListener::wfSensorTypeForESensorType(std::uint64_t sensorType) {
  // The combined speed and cadence code is not among the results, because that device feeds two
  // sensors while each sensor type maps to one code.
  switch (sensorType) {
    case VXSensorTypeHeartRate:
      return kVXKitCodeHeartrate;
    case VXSensorTypeSpeed:
      return kVXKitCodeBikeSpeed;
    case VXSensorTypeCadence:
      return kVXKitCodeBikeCadence;
    case VXSensorTypeStride:
      return kVXKitCodeFootpod;
    case VXSensorTypeWatchDisplay:
      return kVXKitCodeDisplay;
    default:
      return platform::kSensorTypeNone;
  }
}

std::uint64_t VXWahooSensorListener::sensorTechnologyForWFNetworkType(int networkType) {
  switch (networkType) {
    case platform::kNetworkTypeANTPlus:
      return VXSensorTechnologyANTPlus;
    case platform::kNetworkTypeBTLE:
      return VXSensorTechnologyBTLE;
    default:
      return VXSensorTechnologyUnknown;
  }
}

std::string VXWahooSensorListener::stringForWFSensorConnectionStatus(int status) {
  // The position in this list is the status number, so the order has to match the kit's values: 3
  // gives "interrupted".
  static const char* const kNames[] = {"idle", "connecting", "connected", "interrupted",
                                       "disconnecting"};
  // Keeps a number outside the list from reading past its end.
  if (status < 0 || status > 4)
    return "unknown connection status";
  return kNames[status];
}

std::string VXWahooSensorListener::stringForWFSensorType(std::uint32_t kitCode) {
  switch (kitCode) {
    case platform::kSensorTypeNone:
      return "(none)";
    case kVXKitCodeBikeSpeed:
      return "Speed";
    case kVXKitCodeBikeCadence:
      return "Cadence";
    case kVXKitCodeBikeSpeedCadence:
      return "Speed/Cadence";
    case kVXKitCodeFootpod:
      return "Footpod";
    case kVXKitCodeHeartrate:
      return "HeartRate";
    case kVXKitCodeDisplay:
      return "Display";
    default:
      return "(unknown)";
  }
}

std::string VXWahooSensorListener::stringForWFHardwareConnectorState(
    std::optional<std::uint32_t> state) {
  if (!state)
    return "(null)";
  if (*state == 0)
    return "not connected";
  std::string text;
  // The texts are joined in this order, not by the value of the bits. A state of 0xA has 0x2 and
  // 0x8 set and gives "active | BT40 enabled".
  const std::pair<std::uint32_t, const char*> flags[] = {
      {0x2, "active "}, {0x8, "| BT40 enabled"}, {0x10, "| BT Bonding mode"},
      {0x1, "| connected"}, {0x4, "| reset"}};
  for (const auto& [flag, name] : flags)
    if (*state & flag)
      text += name;
  // A state that is not 0 but has none of the listed bits, such as 0x20, leaves the text empty and
  // is reported as unknown.
  return text.empty() ? "unknown state" : text;
}
