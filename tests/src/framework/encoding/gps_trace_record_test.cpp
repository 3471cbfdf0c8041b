/*
 * Checks the byte format of GPS traces: a four-byte big-endian record count followed by records of
 * 38 bytes. Sample records are encoded, compared at fixed offsets and decoded again, and a shared
 * table of intact and damaged traces tests the count prefix.
 */
#include "src/framework/encoding/gps_trace_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/src/framework/encoding/gps_trace_sample.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using kv::test::sampleGPSTraceRecord;

TEST(GPSTraceRecordTest, RecordLayoutIsFieldByField) {
  const VXGPSTraceRecord record = sampleGPSTraceRecord();
  const platform::Data bytes = encodeGPSTrace(std::vector{record});
  ASSERT_EQ(bytes.size(), 4u + 38u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0, 0, 0, 1}));
  // Offsets of the record: accuracies at 20 and 21, elevations at 34 and 36.
  EXPECT_EQ(bytes[4 + 20], 0x05);
  // The sample's horizontal accuracy is invalid and is stored as 0xFF, next to a valid vertical
  // accuracy of 5.
  EXPECT_EQ(bytes[4 + 21], 0xFF);
  // 36.0f is 0x42100000, stored high byte first.
  EXPECT_EQ(Bytes(bytes.begin() + 4 + 22, bytes.begin() + 4 + 26), (Bytes{0x42, 0x10, 0, 0}));
  EXPECT_EQ(Bytes(bytes.begin() + 4 + 34, bytes.end()), (Bytes{0x00, 0x12, 0xFF, 0xFE}));

  auto decoded = decodeGPSTrace(bytes);
  ASSERT_TRUE(decoded.ok());
  ASSERT_EQ(decoded->size(), 1u);
  EXPECT_EQ((*decoded)[0], record);
}

// An invalid fix must never come back as a perfect one, nor a poor one as invalid.
TEST(GPSTraceRecordTest, AccuracyBytes) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float metres;
    std::uint8_t byte;
    float readBack;
  } cases[] = {
      {-1.0f, 0xFF, -1.0f},  {-5.0f, 0xFF, -1.0f},  {std::nanf(""), 0xFF, -1.0f},
      {-inf, 0xFF, -1.0f},   {-0.0f, 0, 0.0f},      {0.4f, 0, 0.0f},
      {4.5f, 5, 5.0f},       {127.0f, 127, 127.0f}, {128.0f, 128, 128.0f},
      {200.4f, 200, 200.0f}, {254.4f, 254, 254.0f}, {254.5f, 254, 254.0f},
      {300.0f, 254, 254.0f}, {inf, 254, 254.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VXGPSTraceRecord::accuracyByte(c.metres), c.byte) << c.metres;
    EXPECT_EQ(VXGPSTraceRecord::accuracyMetres(c.byte), c.readBack) << c.metres;

    // Repeats the case through a whole record, so both accuracy fields are shown to use this
    // conversion when encoding and decoding.
    VXGPSTraceRecord record = sampleGPSTraceRecord();
    record.verticalAccuracy = c.metres;
    record.horizontalAccuracy = c.metres;
    const platform::Data bytes = encodeGPSTrace(std::vector{record});
    auto decoded = decodeGPSTrace(bytes);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ((*decoded)[0].verticalAccuracy, c.readBack) << c.metres;
    EXPECT_EQ((*decoded)[0].horizontalAccuracy, c.readBack) << c.metres;
  }
  // Every byte but the invalid one reads as whole metres.
  for (int byte = 0; byte < 0xFF; ++byte)
    EXPECT_EQ(VXGPSTraceRecord::accuracyMetres(static_cast<std::uint8_t>(byte)), byte);
}

TEST(GPSTraceRecordTest, CountPrefix) {
  for (const auto& c : kv::test::gpsTraceFramings()) {
    // Both functions must agree on each trace. The largest count, 0x7FFFFFFF, times 38 exceeds 32
    // bits, so a size computed in that width would wrap.
    auto count = traceRecordCount(c.bytes, VXGPSTraceRecord::kSize);
    auto records = decodeGPSTrace(c.bytes);
    ASSERT_EQ(count.ok(), c.ok) << c.name;
    ASSERT_EQ(records.ok(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(*count, c.records) << c.name;
      EXPECT_EQ(records->size(), c.records) << c.name;
    } else {
      EXPECT_EQ(count.error().domain, kVXTraceDataErrorDomain) << c.name;
      EXPECT_EQ(count.error().code, VXTraceDataErrorTruncated) << c.name;
    }
  }
}

}  // namespace
