/*
 * Checks the decoding of binary GPS traces into locations. A sample record is encoded and decoded
 * again, a table of framings tells which byte strings are accepted and how many records they hold,
 * and readData is tested alone as the step that cuts slices from a buffer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "src/framework/encoding/gps_trace_record.h"
#include "src/network/objects/session.h"
#include "tests/src/framework/encoding/gps_trace_sample.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using kv::test::sampleGPSTraceRecord;

TEST(GPSTraceTest, DecodesLocations) {
  auto locations =
      VXNetworkSession::decodeGPSTraceData(encodeGPSTrace(std::vector{sampleGPSTraceRecord()}));
  ASSERT_TRUE(locations.ok());
  ASSERT_EQ(locations->size(), 1u);
  const VXNetworkLocation& l = (*locations)[0];
  EXPECT_EQ(l.unixTimestamp, 1700000000123);
  EXPECT_EQ(l.longitude, 16.4f);
  EXPECT_EQ(l.latitude, 48.2f);
  EXPECT_EQ(l.altitude, 171.5f);
  EXPECT_NEAR(l.sessionSpeed, 10.0f, 1e-5);
  EXPECT_EQ(l.gpsVerticalAccuracy, 5.0f);
  // The server's invalid byte 0xFF.
  EXPECT_EQ(l.gpsHorizontalAccuracy, -1.0f);
  EXPECT_EQ(l.sessionDuration, 60000);
  EXPECT_EQ(l.sessionDistance, 1500.0f);
  EXPECT_EQ(l.sessionElevationGain, 18);
  EXPECT_EQ(l.sessionElevationLoss, -2);
  EXPECT_EQ(l.gpsUnixTimestamp, 0);
}

TEST(GPSTraceTest, CountsAndTruncation) {
  for (const auto& c : kv::test::gpsTraceFramings()) {
    auto result = VXNetworkSession::decodeGPSTraceData(c.bytes);
    // Rejected bytes must come back as an error in the trace domain, not as a shorter list.
    EXPECT_EQ(result.ok(), c.ok) << c.name;
    if (result.ok())
      EXPECT_EQ(result->size(), c.records) << c.name;
    else
      EXPECT_EQ(result.error().domain, kVXTraceDataErrorDomain) << c.name;
  }
}

TEST(GPSTraceTest, ReadDataAdvancesOnlyWithinTheBuffer) {
  Bytes data{1, 2, 3, 4, 5};
  std::uint32_t position = 1;
  auto slice = VXNetworkSession::readData(data, position, 3);
  ASSERT_TRUE(slice.has_value());
  EXPECT_EQ(*slice, (Bytes{2, 3, 4}));
  EXPECT_EQ(position, 4u);
  // One byte is left at position 4, so a read of 2 fails, as does a negative length. Neither moves
  // the position, which the last line confirms.
  EXPECT_FALSE(VXNetworkSession::readData(data, position, 2).has_value());
  EXPECT_FALSE(VXNetworkSession::readData(data, position, -1).has_value());
  EXPECT_EQ(position, 4u);
}

}  // namespace
