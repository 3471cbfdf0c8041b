#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_uuid.h"
#include "platform/foundation/error.h"

namespace platform {

using BluetoothBytes = std::vector<std::uint8_t>;

// The central's power state, numbered as on the phone.
enum class CentralManagerState : int {
  kUnknown = 0,
  kResetting = 1,
  kUnsupported = 2,
  kUnauthorized = 3,
  kPoweredOff = 4,
  kPoweredOn = 5,
};

enum class PeripheralState : int {
  kDisconnected = 0,
  kConnecting = 1,
  kConnected = 2,
  kDisconnecting = 3,
};

enum class CharacteristicWriteType : int {
  kWithResponse = 0,
  kWithoutResponse = 1,
};

// Characteristic property bits, as the attribute protocol numbers them.
enum CharacteristicProperties : std::uint32_t {
  kCharacteristicPropertyBroadcast = 0x01,
  kCharacteristicPropertyRead = 0x02,
  kCharacteristicPropertyWriteWithoutResponse = 0x04,
  kCharacteristicPropertyWrite = 0x08,
  kCharacteristicPropertyNotify = 0x10,
  kCharacteristicPropertyIndicate = 0x20,
};

// What one advertisement carried. Manufacturer data is in the phone's form: the
// 2-byte company id (little-endian) followed by the company's bytes.
struct AdvertisementData {
  std::optional<std::string> localName;
  std::optional<BluetoothBytes> manufacturerData;
  std::vector<BluetoothUUID> serviceUUIDs;
  std::map<BluetoothUUID, BluetoothBytes> serviceData;
  std::optional<int> txPowerLevel;
  bool isConnectable = true;
};

// Builds the phone's form of manufacturer data from a company id and its bytes.
BluetoothBytes manufacturerDataWithCompany(std::uint16_t companyId, const BluetoothBytes& bytes);

// Errors of the Bluetooth stand-in, in the phone's domain and numbering.
inline constexpr const char* kCBErrorDomain = "CBErrorDomain";
enum CBError : int {
  kCBErrorUnknown = 0,
  kCBErrorInvalidParameters = 1,
  kCBErrorInvalidHandle = 2,
  kCBErrorNotConnected = 3,
  kCBErrorOperationCancelled = 5,
  kCBErrorConnectionTimeout = 6,
  kCBErrorPeripheralDisconnected = 7,
  kCBErrorConnectionFailed = 10,
};
// Errors the peripheral reported for an attribute (read not permitted, …).
inline constexpr const char* kCBATTErrorDomain = "CBATTErrorDomain";

Error bluetoothError(int code, std::string description);

}  // namespace platform
