#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bluetooth/bluetooth_types.h"
#include "platform/foundation/error.h"

namespace platform {

// The wearable tracker's message framing: a message is its payload length
// (u16, little-endian) and the payload, cut into 20-byte packets, the last one
// zero-padded. After every 50th packet of a message the receiver writes one
// acknowledgement packet (20 zero bytes) and the sender, when more packets
// follow, waits for one packet from the peer.
inline constexpr size_t kTrackerPacketSize = 20;
inline constexpr size_t kTrackerPacketsPerAcknowledgement = 50;
inline constexpr size_t kTrackerMaximumPayload = 0xFFFF;

// The packets of one message; an error for a payload longer than the length field holds.
Result<std::vector<BluetoothBytes>> trackerPackets(const BluetoothBytes& payload);
BluetoothBytes trackerAcknowledgementPacket();

// Reassembles received packets into messages.
class TrackerFrameAssembler {
 public:
  struct Step {
    bool acknowledge = false;               // write an acknowledgement packet now
    std::optional<BluetoothBytes> message;  // a whole payload arrived
    std::optional<Error> error;             // the message is dropped; the next packet starts anew
  };
  Step add(const BluetoothBytes& packet);
  void reset();
  bool isIdle() const { return !length_; }

 private:
  std::optional<size_t> length_;
  BluetoothBytes data_;
  size_t packets_ = 0;
};

}  // namespace platform
