/*
 * Creates the kit listener and the audio-jack receiver's listener, starts them, and gives other
 * code one place to ask for their heart-rate sensors. Either source may be replaced or null, so
 * the queries check the pointer first and answer with nullptr or false. The static checks classify
 * a sensor by its technology or hardware name, without using the module's state.
 */
#include "src/sensors/module/vx_sensor_module.h"

#include <array>
#include <string_view>

#include "src/framework/settings/vx_settings.h"
#include "src/sensors/receiver/vx_kestravon_sensor_listener.h"
#include "src/sensors/vx_sensor_settings.h"

namespace {

// The receiver's listener as the module and the device locator use it.
class VXReceiverSource final : public VXKestravonSensorListenerInterface {
 public:
  // The listener must not be null, since the forwarding calls below don't check it. The module
  // holds the same listener in receiverListener_, so both see one state.
  explicit VXReceiverSource(std::shared_ptr<VXKestravonSensorListener> listener)
      : listener_(std::move(listener)) {}
  std::shared_ptr<VXSensor> heartrateSensor() const override {
    return listener_->heartrateSensor();
  }
  void startListening() override { listener_->startListening(); }
  void startPairing() override { listener_->startPairing(); }
  bool isKestravonDongleOrHeadsetPluggedIn() const override {
    return listener_->isKestravonDongleOrHeadsetPluggedIn();
  }

 private:
  std::shared_ptr<VXKestravonSensorListener> listener_;
};

}  // namespace

VXSensorModule::VXSensorModule() {
  // Defaults go in before the listeners are created, so a setting read during their creation
  // already has its built-in value.
  if (auto defaults = VXSettings::defaults())
    VXSensorSettingsWriteDefaults(*defaults);
  wahooListener_ = VXWahooSensorListener::create();
  receiverListener_ = VXKestravonSensorListener::create();
  kestravonListener_ = std::make_shared<VXReceiverSource>(receiverListener_);
}

VXSensorModule::~VXSensorModule() = default;

void VXSensorModule::startListening() {
  if (wahooListener_)
    wahooListener_->startListening();
  if (kestravonListener_)
    kestravonListener_->startListening();
}

bool VXSensorModule::isHeartRateSensorConnected() const {
  if (auto sensor = wahooListenerHeartrateSensor(); sensor && sensor->isConnected())
    return true;
  auto sensor = kestravonListenerHeartrateSensor();
  return sensor && sensor->isConnected();
}

bool VXSensorModule::isKestravonSensor(const std::shared_ptr<VXSensor>& sensor) {
  if (!sensor)
    return false;
  // The receiver is recognised by technology alone and needs no hardware info; Bluetooth LE
  // sensors must also have a listed name.
  if (sensor->sensorTechnology() == VXSensorTechnologyAudioJack)
    return true;
  if (sensor->sensorTechnology() != VXSensorTechnologyBTLE || !sensor->hardwareInfo() ||
      !sensor->hardwareInfo()->name())
    return false;
  static constexpr std::array<std::string_view, 5> kNames = {
      "VX-HRM", "Zazaruda VED V1.0", "Heart rate", "BLE HRM", "Zazaruda VED"};
  const std::string& name = *sensor->hardwareInfo()->name();
  for (auto known : kNames)
    if (name == known)
      return true;
  return false;
}

bool VXSensorModule::isHitoeSensor(const std::shared_ptr<VXSensor>& sensor) {
  if (!sensor || !sensor->hardwareInfo() || !sensor->hardwareInfo()->name())
    return false;
  const std::string& name = *sensor->hardwareInfo()->name();
  // Here a prefix is enough and technology is ignored: "hitoe-01" matches, "Hitoe" does not.
  return name.starts_with("hitoe") || name.starts_with("WearableSensor");
}

// False without a kit listener, which sends the locator's search down its path without Bluetooth
// LE.
bool VXSensorModule::deviceSupportsBTLE() const {
  return wahooListener_ && wahooListener_->hasDeviceBTLESupport();
}

std::shared_ptr<VXSensor> VXSensorModule::wahooListenerHeartrateSensor() const {
  return wahooListener_ ? wahooListener_->heartrateSensor() : nullptr;
}

std::shared_ptr<VXSensor> VXSensorModule::kestravonListenerHeartrateSensor() const {
  return kestravonListener_ ? kestravonListener_->heartrateSensor() : nullptr;
}
