/*
 * Moves single packets between the peripheral and the code above it. Outgoing packets go to the
 * write characteristic, which is looked up again for each write. Incoming updates are filtered by
 * characteristic and service, then paired with waiting reads in arrival order. Reads and packets
 * sit in two queues, and both readPacket and didReceivePacket end in serve, so either side may
 * come first.
 */
#include "src/tracker/bluetooth/ybt_peripheral_io.h"

#include <cstdio>

#include "platform/bluetooth/peripheral.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/tracker/bluetooth/ybt_error.h"

namespace {
constexpr size_t kPacketSize = 20;
}

// Each byte gives two digits, high half first: 0x5C gives 5 and 12, hence "5c". Empty input gives
// an empty string.
std::string hexEncodedString(const platform::BluetoothBytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

void YBTPacketIO::readPacket(ReadCompletion completion) {
  readBlocks_.push_back(std::move(completion));
  serve();
}

void YBTPacketIO::didReceivePacket(const platform::BluetoothBytes& data,
                                   const std::optional<platform::Error>& error) {
  // An error without a waiting read is dropped and counted like a data packet.
  if (readBlocks_.empty() && !keepsPackets_) {
    ++dropped_;
    VXLoggingService::sharedService()->logWarningWithFormat(
        "Tracker stream: dropped a packet of %zu bytes that no read expected", data.size());
    return;
  }
  receivedPackets_.push_back({data, error});
  serve();
}

void YBTPacketIO::serve() {
  while (!readBlocks_.empty() && !receivedPackets_.empty()) {
    // Both entries leave their queues before the call, so a completion may call readPacket or
    // reset without disturbing this loop.
    auto completion = std::move(readBlocks_.front());
    readBlocks_.pop_front();
    auto record = std::move(receivedPackets_.front());
    receivedPackets_.pop_front();
    completion(record.data, record.error);
  }
}

// The keep setting and the dropped count survive a reset.
void YBTPacketIO::reset() {
  readBlocks_.clear();
  receivedPackets_.clear();
}

YBTPeripheralIO::YBTPeripheralIO(std::shared_ptr<platform::Peripheral> peripheral,
                                 platform::BluetoothUUID serviceUUID,
                                 platform::BluetoothUUID notifyCharacteristicUUID,
                                 platform::BluetoothUUID writeCharacteristicUUID)
    : peripheral_(peripheral),
      serviceUUID_(serviceUUID),
      notifyCharacteristicUUID_(notifyCharacteristicUUID),
      writeCharacteristicUUID_(writeCharacteristicUUID) {}

void YBTPeripheralIO::writePacket(const platform::BluetoothBytes& data,
                                  WriteCompletion completion) {
  platform::BluetoothBytes packet = data;
  // A 7-byte packet gets 13 trailing zeros; one of 20 bytes or more goes out unchanged.
  if (sendFullPackets_ && packet.size() < kPacketSize)
    packet.resize(kPacketSize, 0);
  std::shared_ptr<platform::BluetoothCharacteristic> target;
  if (auto peripheral = peripheral_.lock()) {
    for (auto& service : peripheral->services()) {
      if (service->UUID() != serviceUUID_)
        continue;
      for (auto& c : service->characteristics())
        if (c->UUID() == writeCharacteristicUUID_) {
          target = c;
          break;
        }
      if (target)
        break;
    }
    if (target) {
      peripheral->writeValue(packet, target, platform::CharacteristicWriteType::kWithoutResponse);
      if (completion)
        completion(std::nullopt);
      return;
    }
  }
  // A peripheral that no longer exists ends here too, with the same error as a missing
  // characteristic.
  if (completion)
    completion(YBTError::errorWithType(
        kYBTErrorCharacteristicNotFound,
        "Characteristic " + hexEncodedString(writeCharacteristicUUID_.data()) + " of service " +
            hexEncodedString(serviceUUID_.data()) + " not found."));
}

void YBTPeripheralIO::peripheralDidUpdateValueForCharacteristic(
    const std::shared_ptr<platform::BluetoothCharacteristic>& characteristic,
    const std::optional<platform::Error>& error) {
  if (!characteristic || characteristic->UUID() != notifyCharacteristicUUID_)
    return;
  // The characteristic UUID alone is not enough, as another service may use the same one.
  auto service = characteristic->service();
  if (!service || service->UUID() != serviceUUID_)
    return;
  didReceivePacket(characteristic->value(), error);
}
