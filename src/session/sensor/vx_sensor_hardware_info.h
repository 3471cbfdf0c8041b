#pragma once

#include <optional>
#include <string>

#include "platform/foundation/object.h"

// What a sensor source knows of the hardware behind a sensor; stored with a recorded session.
class VXSensorHardwareInfo : public platform::Object {
 public:
  VXSensorHardwareInfo() = default;

  const std::optional<std::string>& vendor() const { return vendor_; }
  // Our own brand is always written "Kestravon".
  void setVendor(const std::optional<std::string>& vendor);
  const std::optional<std::string>& connectionType() const { return connectionType_; }
  void setConnectionType(const std::optional<std::string>& type) { connectionType_ = type; }
  const std::optional<std::string>& name() const { return name_; }
  // Polar straps append serial numbers to their names: only the first two words are kept.
  void setName(const std::optional<std::string>& name);
  const std::optional<std::string>& firmwareVersion() const { return firmwareVersion_; }
  void setFirmwareVersion(const std::optional<std::string>& version) { firmwareVersion_ = version; }

  // All four unknown.
  void reset();
  std::string description() const;

 private:
  std::optional<std::string> vendor_;
  std::optional<std::string> connectionType_;
  std::optional<std::string> name_;
  std::optional<std::string> firmwareVersion_;
};
