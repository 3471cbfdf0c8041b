/*
 * Declares a sensor record whose four text fields are kept by string key in the underlying stored
 * object. The class adds no data members: each getter and setter goes through one private pair of
 * helpers.
 */
#pragma once

#include <optional>
#include <string>

#include "src/database/core/vx_database_object.h"

// The stored description of a sensor that recorded heart rate or speed. Values the sensor did
// not report are none.
class VXDatabaseSensorHardwareInfo : public VXDatabaseObjectClass<VXDatabaseSensorHardwareInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseSensorHardwareInfo";
  using VXDatabaseObjectClass::VXDatabaseObjectClass;

  // The key is the only link between a getter and its setter, so both must spell it alike.
  std::optional<std::string> vendor() const { return optionalString("vendor"); }
  void setVendor(const std::optional<std::string>& v) { setOptionalString("vendor", v); }
  std::optional<std::string> name() const { return optionalString("name"); }
  void setName(const std::optional<std::string>& v) { setOptionalString("name", v); }
  std::optional<std::string> connectionType() const { return optionalString("connectionType"); }
  void setConnectionType(const std::optional<std::string>& v) {
    setOptionalString("connectionType", v);
  }
  std::optional<std::string> firmwareVersion() const { return optionalString("firmwareVersion"); }
  void setFirmwareVersion(const std::optional<std::string>& v) {
    setOptionalString("firmwareVersion", v);
  }
  const platform::coredata::ManagedObjectPtr& coreDataSensorHardwareInfo() const {
    return coreDataObject();
  }

  // Sets all four to none.
  void reset();
  std::string description() const;

 private:
  std::optional<std::string> optionalString(std::string_view key) const;
  // Passing none overwrites the stored value instead of leaving it as it was, which reset() relies
  // on.
  void setOptionalString(std::string_view key, const std::optional<std::string>& v);
};
