/*
 * Holds the text fields of a sensor record behind two helpers that map none to a default Value on
 * writing and back to none on reading, so accessors, reset and description treat missing data
 * alike.
 */
#include "src/database/objects/vx_database_sensor_hardware_info.h"

std::optional<std::string> VXDatabaseSensorHardwareInfo::optionalString(
    std::string_view key) const {
  platform::Value v = value(key);
  // A stored value of another type also reads as none, while an empty string still counts as a
  // value.
  if (!v.isString())
    return std::nullopt;
  return v.asString();
}

void VXDatabaseSensorHardwareInfo::setOptionalString(std::string_view key,
                                                     const std::optional<std::string>& v) {
  setValue(key, v ? platform::Value(*v) : platform::Value());
}

void VXDatabaseSensorHardwareInfo::reset() {
  setVendor(std::nullopt);
  setName(std::nullopt);
  setConnectionType(std::nullopt);
  setFirmwareVersion(std::nullopt);
}

std::string VXDatabaseSensorHardwareInfo::description() const {
  auto show = [](const std::optional<std::string>& s) { return s ? *s : std::string("(null)"); };
  return "VXDatabaseSensorHardwareInfo <vendor = '" + show(vendor()) + "', connectionType = '" +
         show(connectionType()) + "', name = '" + show(name()) + "', firmwareVersion = '" +
         show(firmwareVersion()) + "'>";
}
