#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "src/tracker/bluetooth/ybt_peripheral_io.h"
#include "src/tracker/bluetooth/ybt_streaming.h"

// The tracker's message framing. A message is its payload length (u16,
// little-endian) followed by the payload, cut into 20-byte packets, the last one
// zero-filled. After the 50th, 100th, ... packet of a message the receiver writes
// one acknowledgement packet (20 zero bytes) and the sender waits for one packet
// before it goes on; the receiver acknowledges also when that packet ends the
// message, so the sender then reads and drops that acknowledgement before its
// write is done. Packets after the first follow each other `delay` seconds apart.
// Main thread only.
class YBTStreamIO : public YBTStreaming {
 public:
  static constexpr size_t kPacketSize = 20;
  static constexpr size_t kPacketsPerAcknowledgement = 50;
  static constexpr size_t kMaximumPayload = 0xFFFF;

  explicit YBTStreamIO(std::shared_ptr<YBTPacketIO> packetIO);
  ~YBTStreamIO() override;

  // The packets of a payload; none for one longer than kMaximumPayload.
  static std::vector<platform::BluetoothBytes> packetsForPayload(
      const platform::BluetoothBytes& payload);
  static platform::BluetoothBytes acknowledgementPacket();

  // A payload longer than kMaximumPayload is refused: nothing is sent and the completion
  // never runs (the request's time-out ends the exchange).
  void writeData(const platform::BluetoothBytes& data,
                 double delay,
                 WriteCompletion completion) override;
  void readDataWithDelay(double delay, ReadCompletion completion) override;
  void resetTransferQueues() override;

  const std::shared_ptr<YBTPacketIO>& packetIO() const { return packetIO_; }
  bool isIdle() const { return sendQueue_.empty() && receiveQueue_.empty(); }

 private:
  struct SendJob {
    std::deque<platform::BluetoothBytes> packets;
    WriteCompletion completion;
    size_t packetsSent = 0;
    double delay = 0;
  };
  struct ReceiveJob {
    platform::BluetoothBytes data;
    std::optional<size_t> payloadLength;
    size_t packetsReceived = 0;
    ReadCompletion completion;
    double delay = 0;
  };

  // Steps run through a trampoline, so long messages do not grow the stack.
  void sendStep();
  void sendOne();
  void writeOne(platform::BluetoothBytes packet, bool last, size_t number);
  void finishSend();
  void receiveStep();
  void receiveOne();
  void receivedPacket(const platform::BluetoothBytes& data,
                      const std::optional<platform::Error>& error);
  void acknowledgeIfDue();
  void updateKeeping();
  // Runs work after delay seconds (at once for 0) unless the queues were reset meanwhile.
  void later(double delay, std::function<void()> work);

  std::shared_ptr<YBTPacketIO> packetIO_;
  std::deque<SendJob> sendQueue_;
  std::deque<ReceiveJob> receiveQueue_;
  bool awaitingAcknowledgement_ = false;
  std::uint64_t generation_ = 0;
  bool sending_ = false, sendAgain_ = false;
  bool receiving_ = false, receiveAgain_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
