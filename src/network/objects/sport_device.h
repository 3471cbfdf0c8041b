#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "src/network/objects/network_object.h"
#include "src/network/objects/response.h"

// A piece of the maker's hardware registered with the user's account.
struct VXNetworkSportDevice : VXNetworkObject {
  enum Family : std::uint64_t { kFamilyUnknown = 0, kFamilyTarvo = 1, kFamilyBrenlo = 2 };

  VXNetworkSportDevice() = default;
  // initWithDictionary: a device from one JSON object.
  explicit VXNetworkSportDevice(const platform::Value& dictionary);

  // "tarvo" 1, "brenlo" 2, anything else 0 (exact, case-sensitive).
  static std::uint64_t familyEnumForFamilyString(const std::optional<std::string>& family);
  // 1 "tarvo", 2 "brenlo", anything else none.
  static std::optional<std::string> familyStringForFamilyEnum(std::uint64_t family);

  // Body of the add call: "name", "version", "vendor" when set, "family" when known.
  platform::Value requestBody() const;
  // Query of the firmware check: "udid", "hwVersion", "swVersion", "fwVersion" when not empty.
  platform::Value compatibleFirmwaresQuery() const;

  std::optional<std::string> udid;
  std::optional<std::string> name;
  std::optional<std::string> vendor;
  std::optional<std::string> familyString;
  std::uint64_t family = kFamilyUnknown;
  std::optional<std::string> hardwareVersion;
  std::optional<std::string> softwareVersion;
  std::optional<std::string> firmwareVersion;
  std::optional<std::string> version;
  std::optional<platform::Date> updatedAt;
};

// One firmware image a device may install.
struct VXNetworkSportDeviceFirmware : VXNetworkObject {
  std::optional<std::string> url;
  std::optional<std::string> md5;
  std::optional<std::string> softwareVersion;
  std::optional<std::string> firmwareVersion;
  std::optional<platform::Date> createdAt;
  bool mandatory = false;
};

// Answer to adding or updating a device.
class VXNSportDeviceSuccessResponse : public VXNSuccessResponse {
 public:
  VXNSportDeviceSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  std::optional<platform::Date> updatedAt;
};

// Answer to the firmware check.
class VXNSportDeviceCompatibleFirmwaresSuccessResponse : public VXNSuccessResponse {
 public:
  VXNSportDeviceCompatibleFirmwaresSuccessResponse(std::int64_t httpStatusCode,
                                                   platform::Value responseDictionary);

  std::optional<std::string> latestAppVersion;
  std::optional<std::vector<VXNetworkSportDeviceFirmware>> compatibleFirmwares;
};
