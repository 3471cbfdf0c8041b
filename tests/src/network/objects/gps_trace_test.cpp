#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "src/framework/encoding/converter.h"
#include "src/network/objects/session.h"
#include "src/network/objects/wire/gps_trace_record.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

VXGPSTraceRecord sampleRecord() {
  VXGPSTraceRecord r;
  r.unixTimestamp = 1700000000123;
  r.longitude = 16.4f;
  r.latitude = 48.2f;
  r.altitude = 171.5f;
  r.verticalAccuracy = 0x05;
  r.horizontalAccuracy = 0xFF;
  r.speedKmh = 36.0f;
  r.sessionDuration = 60000;
  r.sessionDistance = 1500;
  r.sessionElevationGain = 0x0012;
  r.sessionElevationLoss = static_cast<std::int16_t>(0xFFFE);
  return r;
}

TEST(GPSTraceTest, RecordLayoutIsFieldByField) {
  VXGPSTraceRecord record = sampleRecord();
  platform::Data bytes = encodeGPSTrace(std::vector{record});
  ASSERT_EQ(bytes.size(), 4u + 38u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0, 0, 0, 1}));
  // Offsets of the record: accuracies at 20 and 21, elevations at 34 and 36.
  EXPECT_EQ(bytes[4 + 20], 0x05);
  EXPECT_EQ(bytes[4 + 21], 0xFF);
  EXPECT_EQ(Bytes(bytes.begin() + 4 + 22, bytes.begin() + 4 + 26), (Bytes{0x42, 0x10, 0, 0}));
  EXPECT_EQ(Bytes(bytes.begin() + 4 + 34, bytes.end()), (Bytes{0x00, 0x12, 0xFF, 0xFE}));

  auto decoded = decodeGPSTrace(bytes);
  ASSERT_TRUE(decoded.ok());
  ASSERT_EQ(decoded->size(), 1u);
  EXPECT_EQ((*decoded)[0], record);
}

TEST(GPSTraceTest, DecodesLocations) {
  auto locations =
      VXNetworkSession::decodeGPSTraceData(encodeGPSTrace(std::vector{sampleRecord()}));
  ASSERT_TRUE(locations.ok());
  ASSERT_EQ(locations->size(), 1u);
  const VXNetworkLocation& l = (*locations)[0];
  EXPECT_EQ(l.unixTimestamp, 1700000000123);
  EXPECT_EQ(l.longitude, 16.4f);
  EXPECT_EQ(l.latitude, 48.2f);
  EXPECT_EQ(l.altitude, 171.5f);
  EXPECT_NEAR(l.sessionSpeed, 10.0f, 1e-5);
  EXPECT_EQ(l.gpsVerticalAccuracy, 5.0f);
  // Accuracies are unsigned, as the writers clamp them to 0..255.
  EXPECT_EQ(l.gpsHorizontalAccuracy, 255.0f);
  EXPECT_EQ(l.sessionDuration, 60000);
  EXPECT_EQ(l.sessionDistance, 1500.0f);
  EXPECT_EQ(l.sessionElevationGain, 18);
  EXPECT_EQ(l.sessionElevationLoss, -2);
  EXPECT_EQ(l.gpsUnixTimestamp, 0);
}

TEST(GPSTraceTest, CountsAndTruncation) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
    size_t locations;
  };
  Bytes one = encodeGPSTrace(std::vector{sampleRecord()});
  Bytes two = encodeGPSTrace(std::vector{sampleRecord(), sampleRecord()});
  Bytes cut = two;
  cut.pop_back();
  const Case cases[] = {
      {"count 0", {0, 0, 0, 0}, true, 0},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, true, 0},
      {"one record", one, true, 1},
      {"trailing bytes ignored",
       [&] {
         Bytes b = one;
         b.push_back(7);
         return b;
       }(),
       true, 1},
      {"empty", {}, false, 0},
      {"prefix cut", {0, 0, 1}, false, 0},
      {"last record one byte short", cut, false, 0},
      {"count without records", {0x7F, 0xFF, 0xFF, 0xFF}, false, 0},
  };
  for (const Case& c : cases) {
    auto result = VXNetworkSession::decodeGPSTraceData(c.bytes);
    EXPECT_EQ(result.ok(), c.ok) << c.name;
    if (result.ok())
      EXPECT_EQ(result->size(), c.locations) << c.name;
    else
      EXPECT_EQ(result.error().domain, kVXTraceDataErrorDomain) << c.name;
  }
}

TEST(GPSTraceTest, AccuracyBytesAreRoundedAndClamped) {
  EXPECT_EQ(VXGPSTraceRecord::accuracyByte(4.5f), 5);
  EXPECT_EQ(VXGPSTraceRecord::accuracyByte(300.0f), 255);
  EXPECT_EQ(VXGPSTraceRecord::accuracyByte(-5.0f), 0);
  EXPECT_EQ(VXGPSTraceRecord::accuracyByte(std::nanf("")), 0);
}

TEST(GPSTraceTest, ReadDataAdvancesOnlyWithinTheBuffer) {
  Bytes data{1, 2, 3, 4, 5};
  std::uint32_t position = 1;
  auto slice = VXNetworkSession::readData(data, position, 3);
  ASSERT_TRUE(slice.has_value());
  EXPECT_EQ(*slice, (Bytes{2, 3, 4}));
  EXPECT_EQ(position, 4u);
  EXPECT_FALSE(VXNetworkSession::readData(data, position, 2).has_value());
  EXPECT_FALSE(VXNetworkSession::readData(data, position, -1).has_value());
  EXPECT_EQ(position, 4u);
}

}  // namespace
