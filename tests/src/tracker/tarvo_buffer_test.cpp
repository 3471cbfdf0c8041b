/*
 * Checks the byte buffer in both directions, first comparing the bytes that integers are written
 * as, then the integers that given bytes read back as. The tables fix little-endian order, the
 * cutting of values too wide for their field, and sign extension. The last two tests cover the
 * read cursor, which a read past the end leaves in place and which has no influence on what data()
 * returns.
 */
#include <gtest/gtest.h>

#include "src/tracker/tarvo/vx_tarvo_buffer.h"

namespace {

using Bytes = VXTarvoBuffer::Bytes;

// Values wider than the field lose their high bits instead of being refused: 300 is 0x012C, so one
// byte keeps 0x2C and two bytes give 2C 01.
TEST(TarvoBuffer, WritesLowBytesLittleEndian) {
  struct Case {
    std::function<void(VXTarvoBuffer&)> put;
    Bytes expected;
  } cases[] = {
      {[](auto& b) { b.putByte(300); }, {0x2C}},
      {[](auto& b) { b.putByte(-1); }, {0xFF}},
      {[](auto& b) { b.putByte(255); }, {0xFF}},
      {[](auto& b) { b.put2Bytes(300); }, {0x2C, 0x01}},
      {[](auto& b) { b.put3Bytes(0x01020304); }, {0x04, 0x03, 0x02}},
      {[](auto& b) { b.put4Bytes(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {[](auto& b) { b.put4Bytes(0xFFFFFFFFll); }, {0xFF, 0xFF, 0xFF, 0xFF}},
      {[](auto& b) { b.putData({}); }, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    VXTarvoBuffer buffer;
    cases[i].put(buffer);
    EXPECT_EQ(buffer.data(), cases[i].expected);
  }
}

TEST(TarvoBuffer, ReadsSignedAndUnsigned) {
  struct Case {
    Bytes bytes;
    std::function<std::int64_t(VXTarvoBuffer&)> get;
    std::int64_t expected;
  } cases[] = {
      {{0xFF, 0xFF, 0xFF}, [](auto& b) { return b.get3SignedBytes(); }, -1},
      {{0x00, 0x00, 0x80}, [](auto& b) { return b.get3SignedBytes(); }, -8388608},
      {{0xFF, 0xFF, 0x7F}, [](auto& b) { return b.get3SignedBytes(); }, 8388607},
      {{0xFF, 0xFF, 0xFF}, [](auto& b) { return b.get3Bytes(); }, 0xFFFFFF},
      {{0x80}, [](auto& b) { return b.getSignedByte(); }, -128},
      {{0x80}, [](auto& b) { return b.getByte(); }, 128},
      {{0xFE, 0xFF}, [](auto& b) { return b.get2SignedBytes(); }, -2},
      {{0xFE, 0xFF}, [](auto& b) { return b.get2Bytes(); }, 65534},
      {{0x00, 0x00, 0x00, 0x80}, [](auto& b) { return b.get4SignedBytes(); }, -2147483648ll},
      {{0x00, 0x00, 0x00, 0x80}, [](auto& b) { return b.get4Bytes(); }, 2147483648ll},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    VXTarvoBuffer buffer(cases[i].bytes);
    EXPECT_EQ(cases[i].get(buffer), cases[i].expected);
    // Every case holds exactly the bytes its getter takes, so an empty rest shows that the cursor
    // moved by the full width.
    EXPECT_FALSE(buffer.hasMoreBytes());
  }
}

TEST(TarvoBuffer, ReadsPastTheEndGiveZeroAndKeepTheCursor) {
  VXTarvoBuffer buffer(Bytes{0x7F});
  // One byte is left and two are wanted, so the 0x7F is not consumed and the next getByte still
  // finds it.
  EXPECT_EQ(buffer.get2Bytes(), 0);
  EXPECT_EQ(buffer.readPosition(), 0u);
  EXPECT_EQ(buffer.getByte(), 0x7F);
  EXPECT_EQ(buffer.getByte(), 0);
  EXPECT_EQ(buffer.get4SignedBytes(), 0);
  // Asking for zero bytes succeeds even when nothing is left.
  EXPECT_TRUE(buffer.hasAtLeastBytesLeft(0));
  EXPECT_FALSE(buffer.hasAtLeastBytesLeft(1));
}

TEST(TarvoBuffer, DataAndRestOfData) {
  Bytes source = {1, 2, 3};
  VXTarvoBuffer buffer(source);
  source[0] = 9;  // the buffer keeps its own copy
  EXPECT_EQ(buffer.getByte(), 1);
  // getData hands out what lies behind the cursor and moves it to the end, so a second call is
  // empty.
  EXPECT_EQ(buffer.getData(), (Bytes{2, 3}));
  EXPECT_EQ(buffer.getData(), Bytes());
  EXPECT_EQ(buffer.data(), (Bytes{1, 2, 3}));
}

}  // namespace
