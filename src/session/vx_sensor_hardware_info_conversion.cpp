/*
 * Copies the vendor, connection type, name and firmware version of a sensor description into a
 * newly created database object, or returns null when none can be created.
 */
#include "src/session/vx_sensor_hardware_info_conversion.h"

#include "src/database/objects/vx_database_sensor_hardware_info.h"

std::shared_ptr<VXDatabaseSensorHardwareInfo> databaseObject(const VXSensorHardwareInfo& info) {
  auto stored = VXDatabaseSensorHardwareInfo::createObject();
  if (!stored)
    return nullptr;
  stored->setVendor(info.vendor());
  stored->setConnectionType(info.connectionType());
  stored->setName(info.name());
  stored->setFirmwareVersion(info.firmwareVersion());
  return stored;
}
