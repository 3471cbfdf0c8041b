#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_types.h"
#include "platform/bluetooth/bluetooth_uuid.h"

// The legacy DFU service of a Bluetooth LE bootloader: what travels on its
// control point and packet characteristics.
namespace platform::dfu {

inline const BluetoothUUID kServiceUUID =
    BluetoothUUID::withString("00001530-1212-EFDE-1523-785FEABCD123");
// Write with response, notify: procedures and their answers.
inline const BluetoothUUID kControlPointUUID =
    BluetoothUUID::withString("00001531-1212-EFDE-1523-785FEABCD123");
// Write without response: image sizes, init packet and image data.
inline const BluetoothUUID kPacketUUID =
    BluetoothUUID::withString("00001532-1212-EFDE-1523-785FEABCD123");

enum OpCode : std::uint8_t {
  kOpStartDFU = 0x01,
  kOpInitDFUParameters = 0x02,
  kOpReceiveFirmwareImage = 0x03,
  kOpValidateFirmware = 0x04,
  kOpActivateAndReset = 0x05,
  kOpReset = 0x06,
  kOpReportReceivedImageSize = 0x07,
  kOpPacketReceiptNotificationRequest = 0x08,
  kOpResponse = 0x10,
  kOpPacketReceiptNotification = 0x11,
};

enum Status : std::uint8_t {
  kStatusSuccess = 0x01,
  kStatusInvalidState = 0x02,
  kStatusNotSupported = 0x03,
  kStatusDataSizeExceedsLimit = 0x04,
  kStatusCRCError = 0x05,
  kStatusOperationFailed = 0x06,
};

enum ImageType : std::uint8_t {
  kImageSoftDevice = 0x01,
  kImageBootloader = 0x02,
  kImageApplication = 0x04,
};

// Second byte of an init-parameters procedure.
enum InitPacketControl : std::uint8_t {
  kInitPacketReceive = 0x00,
  kInitPacketComplete = 0x01,
};

// Bytes per write on the packet characteristic.
inline constexpr std::size_t kPacketSize = 20;

// CRC-16/CCITT (polynomial 0x1021, start 0xFFFF, not reflected): what the
// bootloader checks the received image against.
std::uint16_t crc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0xFFFF);
std::uint16_t crc16(const BluetoothBytes& data);

// Image sizes after a start procedure: soft device, bootloader, application,
// each little-endian 32 bits.
BluetoothBytes imageSizePacket(std::uint32_t softDevice,
                               std::uint32_t bootloader,
                               std::uint32_t application);
struct ImageSizes {
  std::uint32_t softDevice = 0, bootloader = 0, application = 0;
};
std::optional<ImageSizes> parseImageSizePacket(const BluetoothBytes& bytes);

// The init packet: device type and revision, application version, the soft
// devices the image runs on, and the image's CRC-16; little-endian. 0xFFFF
// (0xFFFFFFFF) means any; soft device 0xFFFE means any.
struct InitPacket {
  std::uint16_t deviceType = 0xFFFF;
  std::uint16_t deviceRevision = 0xFFFF;
  std::uint32_t applicationVersion = 0xFFFFFFFF;
  std::vector<std::uint16_t> softDevices = {0xFFFE};
  std::uint16_t imageCRC = 0;

  BluetoothBytes bytes() const;
  static std::optional<InitPacket> parse(const BluetoothBytes& bytes);
};

// A notification of the control point.
struct ControlPointAnswer {
  enum class Kind { kResponse, kPacketReceipt };
  Kind kind = Kind::kResponse;
  std::uint8_t procedure = 0;  // responses: the op code answered
  std::uint8_t status = 0;     // responses
  std::uint32_t value = 0;     // receipts: bytes received; size reports: the size
};
// nullopt for anything that is no well-formed answer.
std::optional<ControlPointAnswer> parseControlPointAnswer(const BluetoothBytes& bytes);
BluetoothBytes responseBytes(std::uint8_t procedure, std::uint8_t status);
BluetoothBytes packetReceiptBytes(std::uint32_t bytesReceived);

std::string statusDescription(std::uint8_t status);

}  // namespace platform::dfu
