#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/bluetooth/bluetooth_types.h"
#include "platform/bluetooth/bluetooth_uuid.h"
#include "platform/foundation/object.h"
#include "platform/foundation/uuid.h"

namespace platform {
class Peripheral;
}

// Standard battery and device-information UUIDs.
inline constexpr const char* kBatteryServiceUUID = "180F";
inline constexpr const char* kBatteryLevelCharacteristicUUID = "2A19";
inline constexpr const char* kDeviceInfoServiceUUID = "180A";
inline constexpr const char* kDeviceInfoManufacturerNameCharacteristicUUID = "2A29";
inline constexpr const char* kDeviceInfoModelNumberCharacteristicUUID = "2A24";
inline constexpr const char* kDeviceInfoHardwareRevisionCharacteristicUUID = "2A27";
inline constexpr const char* kDeviceInfoFirmwareRevisionCharacteristicUUID = "2A26";
inline constexpr const char* kDeviceInfoSoftwareRevisionCharacteristicUUID = "2A28";

// Posted with the device as object and the new state (or level) as user object.
inline constexpr const char* kVXDeviceConnectionStateDidChange = "kVXDeviceConnectionStateDidChange";
inline constexpr const char* kVXDeviceBatteryLevelDidChange = "kVXDeviceBatteryLevelDidChange";

using VXUUIDDictionary = std::map<std::string, platform::BluetoothUUID, std::less<>>;

class VXBatteryAndDeviceInfoServicesHelper {
 public:
  // The eight standard UUIDs above, keyed by their constants.
  static VXUUIDDictionary createCBUUIDs();
};

struct VXDeviceInfo {
  std::optional<std::string> manufacturerName;
  std::optional<std::string> modelNumber;
  std::optional<std::string> hardwareRevision;
  std::optional<std::string> firmwareRevision;
  std::optional<std::string> softwareRevision;

  bool isFullyFilledOut() const;
  std::string description() const;
};

// Connection states of a device.
enum VXDeviceState : unsigned {
  kVXDeviceStateDisconnected = 0,
  kVXDeviceStateSearching = 1,
  kVXDeviceStateConnecting = 2,
  kVXDeviceStateDiscoverServices = 3,
  kVXDeviceStateDiscoverCharacteristics = 4,
  kVXDeviceStateAllCharacteristicsDiscovered = 5,
  kVXDeviceStateConnected = 6,
};

// One Bluetooth LE device as a central sees it. Main thread only.
class VXDevice : public platform::Object {
 public:
  static std::optional<std::string> stringForConnectionState(unsigned state);

  unsigned state() const { return state_; }
  // Posts kVXDeviceConnectionStateDidChange when the state changes.
  void setState(unsigned state);
  std::string stateString() const;
  bool isConnected() const { return state_ == kVXDeviceStateConnected; }

  const std::optional<std::string>& hardwareDeviceId() const { return hardwareDeviceId_; }
  void setHardwareDeviceId(std::optional<std::string> id) { hardwareDeviceId_ = std::move(id); }
  const std::optional<platform::AdvertisementData>& advertisementData() const {
    return advertisementData_;
  }
  void setAdvertisementData(std::optional<platform::AdvertisementData> data) {
    advertisementData_ = std::move(data);
  }
  bool isAssigned() const { return isAssigned_; }
  void setIsAssigned(bool assigned) { isAssigned_ = assigned; }
  const std::optional<std::uint32_t>& masterToken() const { return masterToken_; }
  void setMasterToken(std::optional<std::uint32_t> token) { masterToken_ = token; }
  const std::optional<VXDeviceInfo>& deviceInfo() const { return deviceInfo_; }
  void setDeviceInfo(std::optional<VXDeviceInfo> info) { deviceInfo_ = std::move(info); }
  VXDeviceInfo& mutableDeviceInfo();
  const std::optional<int>& batteryLevel() const { return batteryLevel_; }
  void setBatteryLevel(std::optional<int> level) { batteryLevel_ = level; }
  // The stored value, else the peripheral's last reading (asking for a new one
  // when there is none yet).
  std::optional<int> RSSI() const;
  void setRSSI(std::optional<int> rssi) { rssi_ = rssi; }
  const std::shared_ptr<platform::Peripheral>& peripheral() const { return peripheral_; }
  void setPeripheral(std::shared_ptr<platform::Peripheral> peripheral) {
    peripheral_ = std::move(peripheral);
  }

  std::optional<std::string> name() const;
  std::optional<platform::UUID> peripheralIdentifier() const;

  // State 0 (with its notification) and every field cleared.
  void resetData();
  // For logs; the master token never appears in clear.
  std::string description() const;

 private:
  unsigned state_ = kVXDeviceStateDisconnected;
  std::optional<std::string> hardwareDeviceId_;
  std::optional<platform::AdvertisementData> advertisementData_;
  bool isAssigned_ = false;
  std::optional<std::uint32_t> masterToken_;
  std::optional<VXDeviceInfo> deviceInfo_;
  std::optional<int> batteryLevel_;
  std::optional<int> rssi_;
  std::shared_ptr<platform::Peripheral> peripheral_;
};
