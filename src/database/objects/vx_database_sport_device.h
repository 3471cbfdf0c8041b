#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "src/database/core/vx_managed_object.h"

class VXDatabaseUser;

// A device the user owns: family 1 the Tarvo tracker, 2 the body-weight scale, 0 any other.
class VXDatabaseSportDevice : public VXManagedObjectClass<VXDatabaseSportDevice> {
 public:
  static constexpr const char* kClassName = "VXDatabaseSportDevice";

  // The first device of the user with the udid and family, marked as deleted or not; nullptr
  // for an empty udid, no user, or a transient user.
  static platform::Result<Ptr> findDeviceByUDID(const std::string& udid,
                                                std::uint64_t family,
                                                const VXDatabaseUser* user);
  static platform::Result<Ptr> findTarvoByUDID(const std::string& udid,
                                               const VXDatabaseUser* user) {
    return findDeviceByUDID(udid, 1, user);
  }

  std::uint64_t family() const { return valueOnQueue("familyEnum").unsignedLongLongValue(); }
  void setFamily(std::uint64_t v) { setValueOnQueue("familyEnum", platform::Value(v)); }
  bool isUploaded() const { return updatedAt().has_value(); }
  bool isMarkedAsDeleted() const { return deletedAt().has_value(); }

#define VX_DEVICE_TEXT(name, setter)  \
  std::string name() const {          \
    return stringOnQueue(#name);      \
  }                                   \
  void setter(const std::string& v) { \
    setStringOnQueue(#name, v);       \
  }
  VX_DEVICE_TEXT(udid, setUdid)
  VX_DEVICE_TEXT(name, setName)
  VX_DEVICE_TEXT(vendor, setVendor)
  VX_DEVICE_TEXT(model, setModel)
  VX_DEVICE_TEXT(version, setVersion)
  VX_DEVICE_TEXT(hardwareRevision, setHardwareRevision)
  VX_DEVICE_TEXT(softwareRevision, setSoftwareRevision)
  VX_DEVICE_TEXT(firmwareRevision, setFirmwareRevision)
#undef VX_DEVICE_TEXT
  std::optional<std::int64_t> masterToken() const {
    auto v = valueOnQueue("masterToken");
    return v.isNumber() ? std::optional<std::int64_t>(v.integerValue()) : std::nullopt;
  }
  void setMasterToken(std::optional<std::int64_t> v) {
    setValueOnQueue("masterToken", v ? platform::Value(*v) : platform::Value());
  }
  // When the server last knew of a change; unset while it does not know the device.
  std::optional<platform::Date> updatedAt() const {
    return dateOnQueue("updatedAt");
  }
  void setUpdatedAt(std::optional<platform::Date> d) {
    setDateOnQueue("updatedAt", d);
  }
  std::optional<platform::Date> deletedAt() const {
    return dateOnQueue("deletedAt");
  }
  void setDeletedAt(std::optional<platform::Date> d) {
    setDateOnQueue("deletedAt", d);
  }
  // A local change whose upload failed; sent again by the next device sync.
  bool isUploadPending() const {
    return valueOnQueue("uploadPending").boolValue();
  }
  void setUploadPending(bool pending) {
    setValueOnQueue("uploadPending", platform::Value(pending));
  }
};
