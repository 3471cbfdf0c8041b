#include "app/core/vx_simulated_sensors.h"

#include "src/framework/settings/vx_settings.h"
#include "src/sensors/kit/vx_wahoo_sensor_listener.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "src/sensors/vx_sensor_settings.h"

void VXEnableSimulatedSensorSettings() {
  VXSettings::appDefaults()->set(settings::wahooBTLEEnabled, true);
  VXSettings::appDefaults()->set(settings::btleHeartRateEnabled, true);
}

void VXListenToSimulatedBikeSensor() {
  auto sensors = VXSensorModule::sharedModule();
  auto kit = sensors ? sensors->wahooListener() : nullptr;
  if (!kit)
    return;
  kit->activateSpeedSensor();
  kit->activateCadenceSensor();
  // The kit may be connected already: what it is not connected to yet it asks for now.
  if (kit->isBTLEEnabled())
    kit->connectSensors();
}
