/*
 * Drives one heart-rate search at a time: a start clears the old result, opens the Bluetooth LE
 * path if the device has it, and may ask the delegate about something in the audio jack. The
 * search ends when a connected sensor is announced, when a timeout fires or when the caller stops
 * it. Results flow from sensor notifications through the handlers here to the delegate, which is
 * held weakly. The state, connectedSensor_ and the two search settings are shared by these steps,
 * so connectedSensor_ must be set before the search is stopped.
 */
#include "src/sensors/module/vx_heart_rate_device_locator.h"

#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "src/sensors/vx_sensor_settings.h"

namespace {

// These keys let one delayed call be cancelled while the other stays pending.
constexpr const char* kAskPerform = "askIfDongleConnected";
constexpr const char* kTimeoutPerform = "sendOutTimeOutReachedError";

// Yields nullptr when the notification carries no object or one that is not a VXSensor; both
// handlers check for that.
std::shared_ptr<VXSensor> sensorOf(const platform::Notification& notification) {
  const auto& object = notifications::userObject(notification);
  return std::dynamic_pointer_cast<VXSensor>(object.asObject());
}

std::shared_ptr<VXSensor> kitHeartRateSensor() {
  auto module = VXSensorModule::sharedModule();
  return module ? module->wahooListenerHeartrateSensor() : nullptr;
}

std::shared_ptr<VXSensor> receiverHeartRateSensor() {
  auto module = VXSensorModule::sharedModule();
  return module ? module->kestravonListenerHeartrateSensor() : nullptr;
}

}  // namespace

// Registration takes a weak pointer from shared_from_this(), which works only once a shared_ptr
// owns the object, so it can't move into the constructor. A sensor adopted here is not reported,
// since no delegate can be set yet; callers read connectedSensor() instead.
std::shared_ptr<VXHeartRateDeviceLocator> VXHeartRateDeviceLocator::create() {
  auto locator = std::shared_ptr<VXHeartRateDeviceLocator>(new VXHeartRateDeviceLocator());
  locator->registerNotifications();
  locator->checkForAlreadyConnectedSensor();
  return locator;
}

VXHeartRateDeviceLocator::~VXHeartRateDeviceLocator() {
  stopSensorSearch();
  // stopSensorSearch returns early when idle, yet continueKestravonDongleSearch can leave a
  // timeout pending in that state, so delayed calls are cancelled here too.
  platform::RunLoop::main().cancelPerforms(this);
}

void VXHeartRateDeviceLocator::registerNotifications() {
  std::weak_ptr<VXHeartRateDeviceLocator> weak =
      std::static_pointer_cast<VXHeartRateDeviceLocator>(shared_from_this());
  auto& center = platform::NotificationCenter::defaultCenter();
  // Status changes are handled inside the notification call itself, while new data below is posted
  // to the main run loop. The weak pointer keeps an observer from prolonging the locator's life.
  statusToken_ = center.addObserver(kNotifySensorStatusChangedForSensor, nullptr,
                                    [weak](const platform::Notification& n) {
                                      if (auto self = weak.lock())
                                        self->notifySensorStatusChangedForSensor(sensorOf(n));
                                    });
  dataToken_ = center.addObserver(
      kNotifyNewDataForSensor, nullptr, [weak](const platform::Notification& n) {
        auto sensor = sensorOf(n);
        // The block holds the sensor strongly so it still exists when the run loop gets to it; its
        // value and connection are read then, not when the notification was sent.
        platform::RunLoop::main().post([weak, sensor] {
          if (auto self = weak.lock())
            self->notifyNewDataForSensor(sensor);
        });
      });
}

// Kept apart from registerNotifications because plugging something in matters only during a
// search; the token is dropped again when the search stops.
void VXHeartRateDeviceLocator::registerSearchNotifications() {
  std::weak_ptr<VXHeartRateDeviceLocator> weak =
      std::static_pointer_cast<VXHeartRateDeviceLocator>(shared_from_this());
  pluggedToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyKestravonDongleOrHeadphonesConnected, nullptr, [weak](const platform::Notification&) {
        platform::RunLoop::main().post([weak] {
          if (auto self = weak.lock())
            self->notifyDongleConnected();
        });
      });
}

void VXHeartRateDeviceLocator::unregisterSearchNotifications() {
  pluggedToken_.reset();
}

void VXHeartRateDeviceLocator::setCurrentState(VXHeartRateDeviceLocatorState state) {
  // Stored before the delegate is told, so a delegate that reads currentState() in the callback
  // sees the new value.
  currentState_ = state;
  if (auto d = delegate())
    d->heartRateDeviceLocatorStateChanged(*this, state);
}

// Forgets the adopted sensor as well as switching both settings off, which is what sets it apart
// from resetAllConnections. A leftover sensor would make askIfDongleConnected return without
// asking or starting the timeout.
void VXHeartRateDeviceLocator::reset() {
  connectedSensor_.reset();
  auto store = VXSettings::settings();
  store->set(settings::btleHeartRateEnabled, false);
  store->set(settings::kestravonDongleEnabled, false);
}

void VXHeartRateDeviceLocator::checkForAlreadyConnectedSensor() {
  // Both connected: take the one connectedSensorType reports, the kit's, so the pair agrees.
  auto receiver = receiverHeartRateSensor();
  if (receiver && receiver->isConnected())
    connectedSensor_ = receiver;
  auto kit = kitHeartRateSensor();
  if (kit && kit->isConnected())
    connectedSensor_ = kit;
}

void VXHeartRateDeviceLocator::startSensorSearch() {
  if (currentState_ == VXHeartRateDeviceLocatorStateSearching)
    return;
  reset();
  registerSearchNotifications();
  setCurrentState(VXHeartRateDeviceLocatorStateSearching);
  auto module = VXSensorModule::sharedModule();
  if (module && module->deviceSupportsBTLE()) {
    startBtleDeviceSearch();
    std::weak_ptr<VXHeartRateDeviceLocator> weak =
        std::static_pointer_cast<VXHeartRateDeviceLocator>(shared_from_this());
    // Bluetooth LE gets 5 seconds to find a sensor before the receiver question. If the question
    // is not taken up, the 30-second timeout starts then, so such a search lasts up to 35 seconds.
    platform::RunLoop::main().performAfterDelay(this, kAskPerform, kReceiverQuestionDelay, [weak] {
      if (auto self = weak.lock())
        self->askIfDongleConnected();
    });
    return;
  }
  // With an ANT+ dongle attached, neither the question nor the timeout is started here; a later
  // plug-in notification can still lead to them.
  if (module && module->wahooListener() && module->wahooListener()->isAntPlusDongleConnected())
    return;
  askIfDongleConnected();
}

void VXHeartRateDeviceLocator::stopSensorSearch() {
  if (currentState_ != VXHeartRateDeviceLocatorStateSearching)
    return;
  setCurrentState(VXHeartRateDeviceLocatorStateIdle);
  platform::RunLoop::main().cancelPerforms(this);
  unregisterSearchNotifications();
  auto store = VXSettings::settings();
  // Leaves on at most the setting that fits the sensor found: Bluetooth LE turns the receiver off,
  // another technology turns Bluetooth LE off, and no sensor turns off both.
  if (!connectedSensor_) {
    store->set(settings::btleHeartRateEnabled, false);
    store->set(settings::kestravonDongleEnabled, false);
  } else if (connectedSensor_->sensorTechnology() == VXSensorTechnologyBTLE) {
    store->set(settings::kestravonDongleEnabled, false);
  } else {
    store->set(settings::btleHeartRateEnabled, false);
  }
}

void VXHeartRateDeviceLocator::resetAllConnections() {
  stopBtleDeviceSearch();
  stopKestravonDongleDeviceSearch();
}

void VXHeartRateDeviceLocator::startBtleDeviceSearch() {
  VXSettings::settings()->set(settings::btleHeartRateEnabled, true);
  if (auto module = VXSensorModule::sharedModule(); module && module->wahooListener())
    module->wahooListener()->resetPairedSensorsOfType(VXSensorTypeHeartRate);
}

void VXHeartRateDeviceLocator::stopBtleDeviceSearch() {
  VXSettings::settings()->set(settings::btleHeartRateEnabled, false);
}

void VXHeartRateDeviceLocator::startKestravonDongleDeviceSearch() {
  VXSettings::settings()->set(settings::kestravonDongleEnabled, true);
  if (auto module = VXSensorModule::sharedModule(); module && module->kestravonListener())
    module->kestravonListener()->startPairing();
}

void VXHeartRateDeviceLocator::stopKestravonDongleDeviceSearch() {
  VXSettings::settings()->set(settings::kestravonDongleEnabled, false);
}

// Either hands control to the delegate or starts the timeout. A delegate that returns true owes an
// answer through continueKestravonDongleSearch, and no timeout is started here meanwhile. Nothing
// plugged in, no delegate or a false return all go straight to the timeout.
void VXHeartRateDeviceLocator::askIfDongleConnected() {
  if (connectedSensor_)
    return;
  auto module = VXSensorModule::sharedModule();
  auto receiver = module ? module->kestravonListener() : nullptr;
  if (receiver && receiver->isKestravonDongleOrHeadsetPluggedIn())
    if (auto d = delegate(); d && d->heartRateDeviceLocatorHeadphonesOrKestravonDongleConnected(*this))
      return;
  scheduleTimeout();
}

void VXHeartRateDeviceLocator::scheduleTimeout() {
  std::weak_ptr<VXHeartRateDeviceLocator> weak =
      std::static_pointer_cast<VXHeartRateDeviceLocator>(shared_from_this());
  platform::RunLoop::main().performAfterDelay(this, kTimeoutPerform, kNoDeviceTimeout, [weak] {
    if (auto self = weak.lock())
      self->sendOutTimeOutReachedError();
  });
}

void VXHeartRateDeviceLocator::continueKestravonDongleSearch(bool useReceiver) {
  if (useReceiver)
    startKestravonDongleDeviceSearch();
  else
    stopKestravonDongleDeviceSearch();
  // Needed for both answers, because askIfDongleConnected returned without a timeout when the
  // delegate took the question. After a no, the Bluetooth LE search goes on until it expires.
  scheduleTimeout();
}

void VXHeartRateDeviceLocator::notifyDongleConnected() {
  // Asking now replaces the delayed question; left pending, it could put the same question to the
  // user twice.
  platform::RunLoop::main().cancelPerforms(this, kAskPerform);
  askIfDongleConnected();
}

void VXHeartRateDeviceLocator::sendOutTimeOutReachedError() {
  platform::RunLoop::main().cancelPerforms(this, kTimeoutPerform);
  // Stopping first means the delegate finds the locator idle and can start a new search from the
  // callback.
  stopSensorSearch();
  if (auto d = delegate())
    d->heartRateDeviceLocatorNoDeviceFoundTimeoutReached(*this);
}

void VXHeartRateDeviceLocator::notifySensorStatusChangedForSensor(
    const std::shared_ptr<VXSensor>& sensor) {
  // Only heart-rate sensors: the kit posts the same notification for its other sensors.
  if (!sensor || sensor->sensorType() != VXSensorTypeHeartRate || !sensor->isConnected())
    return;
  // With both sources connected, adopt the one connectedSensorType reports (the kit's), so the
  // sensor and its type always agree.
  auto adopted = sensor;
  if (auto kit = kitHeartRateSensor(); kit && kit->isConnected())
    adopted = kit;
  // Must precede stopSensorSearch, which reads it to decide which setting survives; with it empty,
  // the source just found would be switched off.
  connectedSensor_ = adopted;
  stopSensorSearch();
  if (adopted->sensorTechnology() == VXSensorTechnologyAudioJack) {
    currentKestravonDongleChannel_ = VXSettings::settings()->get(settings::pairedKestravonSensorCode);
    // A stored code of -1 makes the delegate hear of an uncoded device first, and then of the
    // found device as usual.
    if (*currentKestravonDongleChannel_ == -1)
      if (auto d = delegate())
        d->heartRateDeviceLocatorDidFindUncodedHeartRateDevice(*this);
  }
  if (auto d = delegate())
    d->heartRateDeviceLocatorDidFindHeartRateDevice(*this, deviceTypeForSensor(adopted));
}

// Works in any state and for any connected heart-rate sensor, not just the adopted one.
void VXHeartRateDeviceLocator::notifyNewDataForSensor(const std::shared_ptr<VXSensor>& sensor) {
  if (!sensor || sensor->sensorType() != VXSensorTypeHeartRate || !sensor->isConnected())
    return;
  auto d = delegate();
  if (!d)
    return;
  const float value = sensor->currentSensorValue();
  // Both limits count as plausible: from the receiver 30 and 240 pass unchanged, while 29 or 241
  // is sent as 0. Other technologies are not range-checked.
  if (sensor->sensorTechnology() == VXSensorTechnologyAudioJack &&
      (value < kMinReceiverHeartRate || value > kMaxReceiverHeartRate))
    d->heartRateDeviceLocatorHeartRateDeviceHasNewHeartrate(*this, deviceTypeForSensor(sensor),
                                                            platform::Value(0));
  else
    d->heartRateDeviceLocatorHeartRateDeviceHasNewHeartrate(*this, deviceTypeForSensor(sensor),
                                                            platform::Value(value));
}

VXHeartRateDeviceType VXHeartRateDeviceLocator::deviceTypeForSensor(
    const std::shared_ptr<VXSensor>& sensor) {
  // None is 4, not 0; 0 means the receiver, so a result must not be tested for truth.
  if (!sensor)
    return VXHeartRateDeviceTypeNone;
  switch (sensor->sensorTechnology()) {
    case VXSensorTechnologyAudioJack:
      return VXHeartRateDeviceTypeKestravonReceiver;
    case VXSensorTechnologyANTPlus:
      return VXHeartRateDeviceTypeAntPlus;
    case VXSensorTechnologyBTLE:
      return VXSensorModule::isKestravonSensor(sensor) ? VXHeartRateDeviceTypeKestravonBluetooth
                                                       : VXHeartRateDeviceTypeBluetooth;
    default:
      return VXHeartRateDeviceTypeNone;
  }
}

// Asks the sources afresh instead of reading connectedSensor_, so it becomes None on a disconnect
// while connectedSensor() may still return the old sensor. The kit wins when both are connected.
VXHeartRateDeviceType VXHeartRateDeviceLocator::connectedSensorType() const {
  if (auto kit = kitHeartRateSensor(); kit && kit->isConnected())
    return deviceTypeForSensor(kit);
  if (auto receiver = receiverHeartRateSensor(); receiver && receiver->isConnected())
    return deviceTypeForSensor(receiver);
  return VXHeartRateDeviceTypeNone;
}

bool VXHeartRateDeviceLocator::isConnectedSensorAKestravonSensor() const {
  return VXSensorModule::isKestravonSensor(connectedSensor_);
}
