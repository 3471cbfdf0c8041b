#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sensorkit/ble_profiles.h"

namespace platform {

// Sensor types of the kit; a connection serves one. 0 in a query means every type.
enum SensorType : std::uint32_t {
  kSensorTypeNone = 0,
  kSensorTypeBikeSpeed = 2,
  kSensorTypeBikeCadence = 4,
  kSensorTypeBikeSpeedCadence = 8,
  kSensorTypeFootpod = 16,
  kSensorTypeHeartrate = 32,
  kSensorTypeDisplay = 0x800000,
};

// The watch display the kit knows (a Casio watch over Bluetooth LE).
constexpr std::uint32_t kDisplaySubTypeCasio = 8;

enum class SensorConnectionStatus : int {
  kIdle = 0,
  kConnecting = 1,
  kConnected = 2,
  kInterrupted = 3,
  kDisconnecting = 4,
};

enum NetworkType : int {
  kNetworkTypeUnspecified = 0,
  kNetworkTypeANTPlus = 1,
  kNetworkTypeBTLE = 2,
};

// The connector's state flags.
constexpr std::uint32_t kHardwareConnectorStateConnected = 0x1;  // ANT+ accessory attached
constexpr std::uint32_t kHardwareConnectorStateActive = 0x2;     // some radio is ready
constexpr std::uint32_t kHardwareConnectorStateReset = 0x4;      // connections being reset
constexpr std::uint32_t kHardwareConnectorStateBTLEEnabled = 0x8;
constexpr std::uint32_t kHardwareConnectorStateBTBondingMode = 0x10;  // never set here

// One paired device of a sensor type.
struct DeviceParams {
  std::uint32_t sensorType = kSensorTypeNone;
  NetworkType networkType = kNetworkTypeUnspecified;
  std::uint16_t deviceNumber = 0;
  std::string deviceUUID;  // Bluetooth LE: the peripheral's identifier; empty on ANT+
  bool operator==(const DeviceParams&) const = default;
};

// What a connection request looks for: the devices named, or, without any
// (a wildcard), any device of the type.
struct ConnectionParams {
  std::uint32_t sensorType = kSensorTypeNone;
  NetworkType networkType = kNetworkTypeUnspecified;  // unspecified: any radio
  std::vector<DeviceParams> devices;
  bool isWildcard() const { return devices.empty(); }
  static ConnectionParams wildcard(std::uint32_t sensorType) { return {sensorType, {}, {}}; }
  bool accepts(NetworkType network, std::uint16_t deviceNumber, const std::string& uuid) const;
};

// Device description an ANT+ sensor broadcasts (common page 80).
struct ANTCommonData {
  std::uint16_t manufacturerId = 0;
  std::uint16_t modelNumber = 0;
  std::uint8_t hardwareVersion = 0;
};

// A connection's latest reading, of the kind its type gives.
struct SensorData {
  std::optional<HeartrateData> heartrate;
  std::optional<BikeSpeedData> speed;
  std::optional<BikeCadenceData> cadence;
  std::optional<FootpodData> footpod;
  // Device descriptions, where the device gave them.
  std::optional<ANTCommonData> antCommonData;
  std::optional<BTLECommonData> btleCommonData;
};

std::string sensorTypeName(std::uint32_t sensorType);

}  // namespace platform
