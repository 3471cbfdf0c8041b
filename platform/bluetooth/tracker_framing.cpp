/*
 * Converts between whole payloads and fixed-size packets. trackerPackets() cuts a payload up for
 * sending, while the assembler collects packets through add() until the announced length is
 * reached, then resets itself for the next message.
 */
#include "platform/bluetooth/tracker_framing.h"

#include <algorithm>
#include <cstdio>

namespace platform {

Result<std::vector<BluetoothBytes>> trackerPackets(const BluetoothBytes& payload) {
  if (payload.size() > kTrackerMaximumPayload)
    return bluetoothError(kCBErrorInvalidParameters, "The message is longer than 65,535 bytes.");
  BluetoothBytes framed;
  framed.reserve(payload.size() + 2);
  framed.push_back(static_cast<std::uint8_t>(payload.size() & 0xFF));
  framed.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
  framed.insert(framed.end(), payload.begin(), payload.end());
  std::vector<BluetoothBytes> packets;
  // The length prefix takes two bytes, so 18 payload bytes fill one packet and 19 need two. An
  // empty payload still gives one packet, identical to an acknowledgement.
  for (size_t at = 0; at < framed.size(); at += kTrackerPacketSize) {
    size_t end = std::min(framed.size(), at + kTrackerPacketSize);
    BluetoothBytes packet(framed.begin() + static_cast<std::ptrdiff_t>(at),
                          framed.begin() + static_cast<std::ptrdiff_t>(end));
    packet.resize(kTrackerPacketSize, 0);
    packets.push_back(std::move(packet));
  }
  return packets;
}

BluetoothBytes trackerAcknowledgementPacket() {
  return BluetoothBytes(kTrackerPacketSize, 0);
}

TrackerFrameAssembler::Step TrackerFrameAssembler::add(const BluetoothBytes& packet) {
  Step step;
  if (packet.size() > kTrackerPacketSize) {
    std::fprintf(stderr,
                 "Tracker framing: a packet of %zu bytes is longer than %zu; message dropped\n",
                 packet.size(), kTrackerPacketSize);
    reset();
    step.error = bluetoothError(kCBErrorInvalidParameters, "The packet is longer than 20 bytes.");
    return step;
  }
  if (!length_) {
    if (packet.size() < 2) {
      std::fprintf(stderr, "Tracker framing: a first packet of %zu bytes has no length\n",
                   packet.size());
      // Nothing has been stored yet, so no reset is needed.
      step.error =
          bluetoothError(kCBErrorInvalidParameters,
                         "Received packet must at least have two bytes for the payload length.");
      return step;
    }
    // Bytes 2C 01 give 300, which takes 16 packets.
    length_ = static_cast<size_t>(packet[0] | packet[1] << 8);
    data_.assign(packet.begin() + 2, packet.end());
  } else {
    data_.insert(data_.end(), packet.begin(), packet.end());
  }
  ++packets_;
  // Computed before the reset below, so a 50th packet that completes the message is still
  // acknowledged.
  step.acknowledge = packets_ % kTrackerPacketsPerAcknowledgement == 0;
  if (data_.size() >= *length_) {
    // Cuts off the zero padding, which only the length can tell from data.
    data_.resize(*length_);
    step.message = std::move(data_);
    reset();
  }
  return step;
}

void TrackerFrameAssembler::reset() {
  length_.reset();
  data_.clear();
  packets_ = 0;
}

}  // namespace platform
