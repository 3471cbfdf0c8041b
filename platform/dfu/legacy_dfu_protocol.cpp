/*
 * Builds and reads the byte messages exchanged with a DFU bootloader. The builders append their
 * fields through the little-endian put helpers and the parsers read them back through readLE, so
 * both directions share one byte order. The parsers check the length before they read a field and
 * return nullopt when it does not fit, because readLE checks nothing itself. No state is kept
 * between calls.
 */
#include "platform/dfu/legacy_dfu_protocol.h"

namespace platform::dfu {
namespace {

void putLE16(BluetoothBytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// The low half goes first: 0x12345678 is written as 78 56 34 12.
void putLE32(BluetoothBytes& out, std::uint32_t v) {
  putLE16(out, v & 0xFFFF);
  putLE16(out, v >> 16);
}

// The caller guarantees that at + width lies within the buffer and that width is at most 4, the
// size of the result.
std::uint32_t readLE(const BluetoothBytes& in, std::size_t at, std::size_t width) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < width; ++i)
    v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
  return v;
}

}  // namespace

// The result of one call can be passed as crc to the next, so an image can be summed in pieces; a
// size of 0 returns crc unchanged.
std::uint16_t crc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc) {
  for (std::size_t i = 0; i < size; ++i) {
    // The byte enters at the top because the register shifts left, highest bit first.
    crc = static_cast<std::uint16_t>(crc ^ (static_cast<std::uint16_t>(data[i]) << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

std::uint16_t crc16(const BluetoothBytes& data) {
  return crc16(data.data(), data.size());
}

BluetoothBytes imageSizePacket(std::uint32_t softDevice,
                               std::uint32_t bootloader,
                               std::uint32_t application) {
  BluetoothBytes out;
  putLE32(out, softDevice);
  putLE32(out, bootloader);
  putLE32(out, application);
  return out;
}

std::optional<ImageSizes> parseImageSizePacket(const BluetoothBytes& bytes) {
  // Three fields of 4 bytes each; a shorter or longer packet is refused whole.
  if (bytes.size() != 12)
    return std::nullopt;
  return ImageSizes{readLE(bytes, 0, 4), readLE(bytes, 4, 4), readLE(bytes, 8, 4)};
}

BluetoothBytes InitPacket::bytes() const {
  BluetoothBytes out;
  putLE16(out, deviceType);
  putLE16(out, deviceRevision);
  putLE32(out, applicationVersion);
  putLE16(out, static_cast<std::uint32_t>(softDevices.size()));
  for (auto sd : softDevices)
    putLE16(out, sd);
  putLE16(out, imageCRC);
  return out;
}

std::optional<InitPacket> InitPacket::parse(const BluetoothBytes& bytes) {
  // Fixed part (10 bytes), the soft-device list, the CRC.
  if (bytes.size() < 12)
    return std::nullopt;
  InitPacket packet;
  packet.deviceType = static_cast<std::uint16_t>(readLE(bytes, 0, 2));
  packet.deviceRevision = static_cast<std::uint16_t>(readLE(bytes, 2, 2));
  packet.applicationVersion = readLE(bytes, 4, 4);
  const std::size_t count = readLE(bytes, 8, 2);
  // The count must account for the exact length: two soft devices need 10 + 4 + 2 = 16 bytes. This
  // check keeps the reads below in bounds.
  if (bytes.size() != 12 + 2 * count)
    return std::nullopt;
  // A new packet starts with the default entry 0xFFFE, which would otherwise stay in front of the
  // parsed ones.
  packet.softDevices.clear();
  for (std::size_t i = 0; i < count; ++i)
    packet.softDevices.push_back(static_cast<std::uint16_t>(readLE(bytes, 10 + 2 * i, 2)));
  packet.imageCRC = static_cast<std::uint16_t>(readLE(bytes, 10 + 2 * count, 2));
  return packet;
}

std::optional<ControlPointAnswer> parseControlPointAnswer(const BluetoothBytes& bytes) {
  if (bytes.empty())
    return std::nullopt;
  ControlPointAnswer answer;
  if (bytes[0] == kOpPacketReceiptNotification) {
    // One op code byte and a 32-bit count.
    if (bytes.size() != 5)
      return std::nullopt;
    answer.kind = ControlPointAnswer::Kind::kPacketReceipt;
    answer.value = readLE(bytes, 1, 4);
    return answer;
  }
  if (bytes[0] != kOpResponse || bytes.size() < 3)
    return std::nullopt;
  answer.procedure = bytes[1];
  answer.status = bytes[2];
  // Only a successful size report carries a value: 10 07 01 00 02 00 00 yields 512. Other
  // responses, a failed size report included, are exactly 3 bytes.
  if (answer.procedure == kOpReportReceivedImageSize && answer.status == kStatusSuccess) {
    if (bytes.size() != 7)
      return std::nullopt;
    answer.value = readLE(bytes, 3, 4);
  } else if (bytes.size() != 3) {
    return std::nullopt;
  }
  return answer;
}

BluetoothBytes responseBytes(std::uint8_t procedure, std::uint8_t status) {
  return {kOpResponse, procedure, status};
}

BluetoothBytes packetReceiptBytes(std::uint32_t bytesReceived) {
  BluetoothBytes out{kOpPacketReceiptNotification};
  putLE32(out, bytesReceived);
  return out;
}

std::string statusDescription(std::uint8_t status) {
  switch (status) {
    case kStatusSuccess:
      return "Success";
    case kStatusInvalidState:
      return "The bootloader is in the wrong state for this procedure";
    case kStatusNotSupported:
      return "The bootloader does not support this procedure";
    case kStatusDataSizeExceedsLimit:
      return "The image is larger than the bootloader accepts";
    case kStatusCRCError:
      return "The image does not match its CRC";
    case kStatusOperationFailed:
      return "The bootloader could not complete the procedure";
    default:
      return "The bootloader answered with unknown status " + std::to_string(status);
  }
}

}  // namespace platform::dfu
