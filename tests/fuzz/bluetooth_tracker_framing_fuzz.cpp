// Tracker frames from the air: the input is cut into packets (each led by a
// byte giving its length, up to 24 so oversize ones occur). Whatever comes,
// messages are never longer than their length field allows and a reframed
// message reassembles to itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/bluetooth/tracker_framing.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_bluetooth_tracker_framing(const std::uint8_t* data, std::size_t size) {
  platform::TrackerFrameAssembler assembler;
  size_t at = 0;
  while (at < size) {
    size_t length = data[at++] % 25;
    length = std::min(length, size - at);
    platform::BluetoothBytes packet(data + at, data + at + length);
    at += length;
    auto step = assembler.add(packet);
    if (!step.message)
      continue;
    kv::fuzz::check(step.message->size() <= platform::kTrackerMaximumPayload, "message too long");
    auto packets = platform::trackerPackets(*step.message);
    kv::fuzz::check(packets.ok(), "a received message cannot be framed again");
    platform::TrackerFrameAssembler again;
    std::optional<platform::BluetoothBytes> back;
    for (auto& p : *packets)
      if (auto s = again.add(p); s.message)
        back = s.message;
    kv::fuzz::check(back && *back == *step.message, "reframed message differs");
  }
  return 0;
}
