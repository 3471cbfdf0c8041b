#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "platform/bluetooth/bluetooth_types.h"
#include "platform/bluetooth/gatt.h"
#include "platform/foundation/error.h"

namespace platform {
class Peripheral;
}

// The packet level of the tracker stream: one packet written at a time, and the
// received packets handed out one per read, oldest first. Received packets are
// kept only while the stream expects some (a message being read, or a
// flow-control pause); anything else is dropped and logged. Main thread only.
class YBTPacketIO {
 public:
  using WriteCompletion = std::function<void(const std::optional<platform::Error>&)>;
  using ReadCompletion =
      std::function<void(const platform::BluetoothBytes&, const std::optional<platform::Error>&)>;

  virtual ~YBTPacketIO() = default;
  virtual void writePacket(const platform::BluetoothBytes& data, WriteCompletion completion) = 0;
  void readPacket(ReadCompletion completion);
  // A packet (or an error) arrived from the peer.
  void didReceivePacket(const platform::BluetoothBytes& data,
                        const std::optional<platform::Error>& error);
  // While on, packets that find no waiting read are kept for the next one.
  void setKeepsPackets(bool keep) { keepsPackets_ = keep; }
  // Drops waiting reads (without calling them) and kept packets.
  void reset();
  size_t droppedPackets() const { return dropped_; }
  size_t waitingPackets() const { return receivedPackets_.size(); }

 private:
  struct Record {
    platform::BluetoothBytes data;
    std::optional<platform::Error> error;
  };
  void serve();
  std::deque<ReadCompletion> readBlocks_;
  std::deque<Record> receivedPackets_;
  bool keepsPackets_ = false;
  size_t dropped_ = 0;
};

// Packets over a peripheral's write and notify characteristics.
class YBTPeripheralIO : public YBTPacketIO {
 public:
  YBTPeripheralIO(std::shared_ptr<platform::Peripheral> peripheral,
                  platform::BluetoothUUID serviceUUID,
                  platform::BluetoothUUID notifyCharacteristicUUID,
                  platform::BluetoothUUID writeCharacteristicUUID);

  bool sendFullPackets() const { return sendFullPackets_; }
  void setSendFullPackets(bool on) { sendFullPackets_ = on; }

  // Written without response; the completion runs at once.
  void writePacket(const platform::BluetoothBytes& data, WriteCompletion completion) override;
  // Updates of the notify characteristic become received packets; others are ignored.
  void peripheralDidUpdateValueForCharacteristic(
      const std::shared_ptr<platform::BluetoothCharacteristic>& characteristic,
      const std::optional<platform::Error>& error);

 private:
  std::weak_ptr<platform::Peripheral> peripheral_;
  platform::BluetoothUUID serviceUUID_;
  platform::BluetoothUUID notifyCharacteristicUUID_;
  platform::BluetoothUUID writeCharacteristicUUID_;
  bool sendFullPackets_ = false;
};

// Lower-case hexadecimal of bytes ("0aff").
std::string hexEncodedString(const platform::BluetoothBytes& bytes);
