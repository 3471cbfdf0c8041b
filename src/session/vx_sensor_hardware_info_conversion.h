#pragma once

#include <memory>

#include "src/session/sensor/vx_sensor_hardware_info.h"

class VXDatabaseSensorHardwareInfo;

// A new, unsaved stored copy of a sensor's hardware description, to keep with a recorded
// session; nullptr when the store is not set up.
std::shared_ptr<VXDatabaseSensorHardwareInfo> databaseObject(const VXSensorHardwareInfo& info);
