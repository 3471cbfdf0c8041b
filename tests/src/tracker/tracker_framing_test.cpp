// The message framing over a loopback packet link: packet cutting, flow
// control, reassembly and the way bad frames end a read.
#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "src/tracker/bluetooth/ybt_error.h"
#include "src/tracker/bluetooth/ybt_stream_io.h"

namespace {

using platform::BluetoothBytes;

// Records what the stream writes; the test plays the peer.
class LoopbackPacketIO : public YBTPacketIO {
 public:
  // Completes inside the call, so an unpaced write runs through its packets before writeData
  // returns. Tests can count packets without turning the run loop.
  void writePacket(const BluetoothBytes& data, WriteCompletion completion) override {
    written.push_back(data);
    writeTimes.push_back(platform::Clock::current().monotonic());
    if (completion)
      completion(std::nullopt);
  }
  std::vector<BluetoothBytes> written;
  std::vector<double> writeTimes;
};

// Byte i is (7i + 1) mod 256: 1, 8, 15 and so on. Neighbours differ, so a lost or swapped packet
// shows up in a comparison.
BluetoothBytes payloadOf(size_t size) {
  BluetoothBytes payload(size);
  for (size_t i = 0; i < size; ++i)
    payload[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return payload;
}

// Outcome of one read. If done stays false, the callback has not run, which differs from an empty
// message (done with empty data).
struct Read {
  bool done = false;
  std::optional<BluetoothBytes> data;
  std::optional<platform::Error> error;
};

class TrackerFraming : public ::testing::Test {
 protected:
  void SetUp() override { stream = std::make_shared<YBTStreamIO>(io); }
  Read* read(double delay = 0) {
    // Held by pointer so that the address captured below stays valid when the vector grows during
    // later reads.
    reads.push_back(std::make_unique<Read>());
    Read* r = reads.back().get();
    stream->readDataWithDelay(delay, [r](auto& data, auto& error) {
      r->done = true;
      r->data = data;
      r->error = error;
    });
    return r;
  }
  // Feeds the packets in order, then runs what is due now. Work that waits for a later time needs
  // clock.advance afterwards.
  void deliver(const std::vector<BluetoothBytes>& packets) {
    for (auto& p : packets)
      io->didReceivePacket(p, std::nullopt);
    platform::RunLoop::main().runUntilIdle();
  }

  // Declared first, so virtual time is in place before the stream exists and outlasts it.
  platform::ScopedVirtualClock clock;
  std::shared_ptr<LoopbackPacketIO> io = std::make_shared<LoopbackPacketIO>();
  std::shared_ptr<YBTStreamIO> stream;
  std::vector<std::unique_ptr<Read>> reads;
};

TEST_F(TrackerFraming, PacketCountsAndLayout) {
  struct Case {
    size_t payload;
    size_t packets;
  } cases[] = {{0, 1}, {18, 1}, {19, 2}, {38, 2}, {39, 3}, {998, 50}, {999, 51}, {10085, 505}};
  // The two length bytes count towards the 20 of the first packet, so the count is (payload + 2) /
  // 20 rounded up: 998 gives 1000 / 20 = 50, 999 gives 1001 and thus 51.
  for (auto c : cases) {
    SCOPED_TRACE(c.payload);
    auto packets = YBTStreamIO::packetsForPayload(payloadOf(c.payload));
    ASSERT_EQ(packets.size(), c.packets);
    for (auto& p : packets)
      EXPECT_EQ(p.size(), 20u);
    // The length goes low byte first: 998 is 0x03E6, sent as E6 03.
    EXPECT_EQ(packets[0][0], c.payload & 0xFF);
    EXPECT_EQ(packets[0][1], c.payload >> 8);
  }
  // 19 bytes: the second packet holds one payload byte and 19 zero bytes.
  auto two = YBTStreamIO::packetsForPayload(payloadOf(19));
  // The first packet has room for 18 payload bytes after the length, so index 18 is the first to
  // move on. Its value is 127, which can't be confused with the zero fill.
  EXPECT_EQ(two[1][0], payloadOf(19)[18]);
  EXPECT_EQ(BluetoothBytes(two[1].begin() + 1, two[1].end()), BluetoothBytes(19, 0));
  // An empty payload looks exactly like an acknowledgement.
  EXPECT_EQ(YBTStreamIO::packetsForPayload({})[0], YBTStreamIO::acknowledgementPacket());
}

// The length field holds 16 bits: a longer payload would announce only its low bits and
// the peer would read the rest as further messages.
TEST_F(TrackerFraming, APayloadLongerThanItsLengthFieldIsRefused) {
  EXPECT_TRUE(YBTStreamIO::packetsForPayload(payloadOf(65536)).empty());
  // The largest length that fits: 65535 + 2 = 65537 bytes, or 3276.85 packets, rounded up.
  EXPECT_EQ(YBTStreamIO::packetsForPayload(payloadOf(65535)).size(), 3277u);
  bool written = false;
  // The low 16 bits of this size are 3, so a truncated length would look like a valid short
  // message.
  stream->writeData(payloadOf(65536 + 3), 0, [&] { written = true; });
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(io->written.empty());
  // A refused payload doesn't run its completion, so a caller can't rely on the callback to learn
  // of the refusal.
  EXPECT_FALSE(written);
  EXPECT_TRUE(stream->isIdle());
  // The stream goes on with the next message.
  stream->writeData(payloadOf(3), 0, [&] { written = true; });
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(written);
  ASSERT_EQ(io->written.size(), 1u);
  EXPECT_EQ(io->written[0][0], 3);
  EXPECT_EQ(io->written[0][1], 0);
}

TEST_F(TrackerFraming, ReassemblesWhatItFrames) {
  // The sizes sit on both sides of the first packet's end (18, 19) and of the 50-packet limit
  // (998, 999), then go on to messages that span several such groups.
  for (size_t size : {0, 1, 18, 19, 998, 999, 2600, 40000}) {
    SCOPED_TRACE(size);
    auto payload = payloadOf(size);
    // The read has to be queued before the packets arrive, as packets without a waiting read are
    // dropped.
    Read* r = read();
    deliver(YBTStreamIO::packetsForPayload(payload));
    ASSERT_TRUE(r->done);
    EXPECT_FALSE(r->error);
    ASSERT_TRUE(r->data);
    EXPECT_EQ(*r->data, payload);  // surplus zero fill dropped
  }
}

TEST_F(TrackerFraming, SurplusBytesAfterTheLengthAreDropped) {
  // Six bytes follow a length of 3. The packet is also shorter than 20 bytes, which the receiver
  // accepts.
  BluetoothBytes packet = {3, 0, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  Read* r = read();
  deliver({packet});
  ASSERT_TRUE(r->done);
  EXPECT_EQ(*r->data, (BluetoothBytes{0xAA, 0xBB, 0xCC}));
}

TEST_F(TrackerFraming, ReceiverAcknowledgesEvery50thPacketAlsoTheLast) {
  struct Case {
    size_t payload;
    size_t acknowledgements;
  } cases[] = {{998, 1}, {999, 1}, {1998, 2}, {10085, 10}, {40, 0}};
  // The count is the number of packets divided by 50, rounded down: 1998 bytes make 100 packets
  // and 2 acknowledgements, 10085 make 505 and 10, while 40 make 3 and none.
  for (auto c : cases) {
    SCOPED_TRACE(c.payload);
    // The recorder gathers across cases, so the previous acknowledgements must go before counting.
    io->written.clear();
    Read* r = read();
    deliver(YBTStreamIO::packetsForPayload(payloadOf(c.payload)));
    ASSERT_TRUE(r->done);
    EXPECT_EQ(io->written.size(), c.acknowledgements);
    for (auto& p : io->written)
      EXPECT_EQ(p, YBTStreamIO::acknowledgementPacket());
  }
}

TEST_F(TrackerFraming, SenderPausesAfterEvery50thPacketForOnePacket) {
  bool sent = false;
  stream->writeData(payloadOf(999), 0, [&] { sent = true; });  // 51 packets
  EXPECT_EQ(io->written.size(), 50u);
  EXPECT_FALSE(sent);
  deliver({YBTStreamIO::acknowledgementPacket()});
  EXPECT_EQ(io->written.size(), 51u);
  EXPECT_TRUE(sent);
  // The acknowledgement was used up by the writer; left waiting, it would pass for an empty
  // message in the next read.
  EXPECT_EQ(io->waitingPackets(), 0u);
}

TEST_F(TrackerFraming, SenderTakesThePeersAcknowledgementOfAFinal50thPacket) {
  // The peer acknowledges packet 50 though it ends the message; that packet is no answer.
  bool sent = false;
  stream->writeData(payloadOf(998), 0, [&] { sent = true; });  // exactly 50 packets
  EXPECT_EQ(io->written.size(), 50u);
  EXPECT_FALSE(sent);
  deliver({YBTStreamIO::acknowledgementPacket()});
  EXPECT_TRUE(sent);
  // The real answer comes next and is read as such.
  Read* r = read();
  deliver(YBTStreamIO::packetsForPayload({0x01, 0x02}));
  ASSERT_TRUE(r->done);
  EXPECT_EQ(*r->data, (BluetoothBytes{0x01, 0x02}));
}

TEST_F(TrackerFraming, PacingDelaysEveryPacketButTheFirst) {
  // 50 + 2 bytes fill two packets and part of a third. They leave at 0, 0.1 and 0.2 s, within the
  // 0.3 s advanced below.
  stream->writeData(payloadOf(50), 0.1, nullptr);  // 3 packets
  EXPECT_EQ(io->written.size(), 1u);
  clock.advance(0.3);
  ASSERT_EQ(io->written.size(), 3u);
  EXPECT_NEAR(io->writeTimes[1] - io->writeTimes[0], 0.1, 1e-6);
  EXPECT_NEAR(io->writeTimes[2] - io->writeTimes[1], 0.1, 1e-6);
}

TEST_F(TrackerFraming, BadFirstPacketsEndTheReadWithAClearError) {
  Read* shortOne = read();
  deliver({{0x05}});
  ASSERT_TRUE(shortOne->done);
  EXPECT_FALSE(shortOne->data);
  ASSERT_TRUE(shortOne->error);
  EXPECT_EQ(shortOne->error->domain, kYBTErrorDomain);
  EXPECT_EQ(shortOne->error->code, -1);
  EXPECT_EQ(shortOne->error->localizedDescription(),
            "Received packet must at least have two bytes for the payload length.");

  Read* empty = read();
  // Just the length, with value 0: a complete, successful message that ends the read at once with
  // empty data.
  deliver({{0x00, 0x00}});
  ASSERT_TRUE(empty->done);
  EXPECT_EQ(*empty->data, BluetoothBytes());

  Read* failed = read();
  // The packet alone would be a valid one-byte message, but the link error that comes with it wins
  // and is passed on unchanged.
  io->didReceivePacket({1, 0, 9}, platform::Error("CBATTErrorDomain", 14, "unlikely"));
  ASSERT_TRUE(failed->done);
  EXPECT_EQ(failed->error->code, 14);
}

TEST_F(TrackerFraming, LengthNeverFilledWaitsUntilResetAndLeavesNothingBehind) {
  Read* r = read();
  deliver({{0x40, 0x9C, 1, 2, 3}});  // promises 40,000 bytes
  EXPECT_FALSE(r->done);
  // The reset discards the pending read without calling its callback, hence the final check that r
  // is still not done.
  stream->resetTransferQueues();
  EXPECT_TRUE(stream->isIdle());
  Read* next = read();
  deliver(YBTStreamIO::packetsForPayload({7}));
  ASSERT_TRUE(next->done);
  EXPECT_EQ(*next->data, BluetoothBytes{7});
  EXPECT_FALSE(r->done);
}

TEST_F(TrackerFraming, PacketsThatNoReadExpectsAreDropped) {
  deliver(YBTStreamIO::packetsForPayload({1, 2, 3}));  // a late answer, nobody reads
  EXPECT_EQ(io->droppedPackets(), 1u);
  Read* r = read();
  deliver(YBTStreamIO::packetsForPayload({4}));
  ASSERT_TRUE(r->done);
  EXPECT_EQ(*r->data, BluetoothBytes{4});
}

TEST_F(TrackerFraming, StepsScheduledBeforeAResetDoNothingAfterIt) {
  // 102 bytes make 6 packets: the first leaves at once and the next is already scheduled when the
  // reset comes.
  stream->writeData(payloadOf(100), 0.1, [] { ADD_FAILURE() << "dropped job completed"; });
  EXPECT_EQ(io->written.size(), 1u);
  stream->resetTransferQueues();
  bool sent = false;
  // Uses the same delay, so a leftover step of the old job would fall due while the new stream
  // state is live. Two writes in total means one from each job.
  stream->writeData({9}, 0.1, [&] { sent = true; });
  clock.advance(1.0);
  EXPECT_TRUE(sent);
  ASSERT_EQ(io->written.size(), 2u);
  EXPECT_EQ(io->written[1][2], 9);
}

TEST_F(TrackerFraming, ReceiveDelayPostponesProcessing) {
  Read* r = read(0.1);
  deliver(YBTStreamIO::packetsForPayload(payloadOf(50)));  // 3 packets
  EXPECT_FALSE(r->done);
  // 0.25 s is enough for all three packets, so the delay isn't charged in full three times over
  // (0.3 s).
  clock.advance(0.25);
  ASSERT_TRUE(r->done);
  EXPECT_EQ(*r->data, payloadOf(50));
}

}  // namespace
