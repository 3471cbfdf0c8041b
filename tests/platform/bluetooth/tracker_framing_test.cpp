#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/bluetooth/tracker_framing.h"

namespace platform {
namespace {

BluetoothBytes payloadOf(size_t n) {
  BluetoothBytes p(n);
  for (size_t i = 0; i < n; ++i)
    p[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return p;
}

TEST(TrackerFraming, PacketsAndReassembly) {
  struct Case {
    size_t payload;
    size_t packets;
    std::vector<size_t> acknowledgedAfter;  // 1-based packet numbers
  };
  const Case cases[] = {
      {0, 1, {}}, {18, 1, {}}, {19, 2, {}}, {998, 50, {50}}, {999, 51, {50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    auto payload = payloadOf(c.payload);
    auto packets = trackerPackets(payload);
    ASSERT_TRUE(packets.ok());
    ASSERT_EQ(packets->size(), c.packets);
    for (auto& p : *packets)
      EXPECT_EQ(p.size(), kTrackerPacketSize);
    EXPECT_EQ((*packets)[0][0], c.payload & 0xFF);
    EXPECT_EQ((*packets)[0][1], c.payload >> 8);
    // The tail after the payload is zero fill.
    size_t used = (c.payload + 2) % 20;
    if (used != 0) {
      for (size_t i = used; i < 20; ++i)
        EXPECT_EQ(packets->back()[i], 0);
    }

    TrackerFrameAssembler assembler;
    std::vector<size_t> acks;
    std::optional<BluetoothBytes> message;
    for (size_t i = 0; i < packets->size(); ++i) {
      auto step = assembler.add((*packets)[i]);
      ASSERT_FALSE(step.error);
      if (step.acknowledge)
        acks.push_back(i + 1);
      if (step.message) {
        EXPECT_EQ(i + 1, packets->size());
        message = step.message;
      }
    }
    EXPECT_EQ(acks, c.acknowledgedAfter);
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, payload);
    EXPECT_TRUE(assembler.isIdle());
  }
}

TEST(TrackerFraming, ZeroPayloadLooksLikeAnAcknowledgement) {
  EXPECT_EQ((*trackerPackets({}))[0], trackerAcknowledgementPacket());
}

TEST(TrackerFraming, MalformedFramesAreErrorsAndTheNextPacketStartsAnew) {
  TrackerFrameAssembler assembler;
  auto shortStep = assembler.add({0x05});
  ASSERT_TRUE(shortStep.error);
  EXPECT_EQ(shortStep.error->localizedDescription(),
            "Received packet must at least have two bytes for the payload length.");
  auto oversize = assembler.add(BluetoothBytes(21, 1));
  EXPECT_TRUE(oversize.error);
  // A length that promises more keeps waiting; an oversize packet then drops it.
  EXPECT_FALSE(assembler.add({0x40, 0x9C, 1, 2}).message);  // 40,000 bytes announced
  EXPECT_FALSE(assembler.isIdle());
  EXPECT_TRUE(assembler.add(BluetoothBytes(25, 0)).error);
  EXPECT_TRUE(assembler.isIdle());
  auto ok = assembler.add({0x02, 0x00, 0xAA, 0xBB, 0xCC});
  ASSERT_TRUE(ok.message);
  EXPECT_EQ(*ok.message, (BluetoothBytes{0xAA, 0xBB}));  // surplus dropped
}

TEST(TrackerFraming, PayloadBeyondTheLengthFieldIsRefused) {
  EXPECT_TRUE(trackerPackets(BluetoothBytes(65535)).ok());
  EXPECT_FALSE(trackerPackets(BluetoothBytes(65536)).ok());
}

}  // namespace
}  // namespace platform
