/*
 * Converts session summaries and traces between the database objects and the network objects, in
 * both directions. The tests fill a stored session, turn its info into the network form, and often
 * feed that form into a second, fresh session to see what survives the trip. Others hand-build the
 * network side to pin down what happens when values are absent, when units differ, or when a trace
 * does not match its announced count. What an absent value does depends on the kind of info: heart
 * rate values are cleared, location values are kept.
 */
#include <gtest/gtest.h>

#include "src/database/traces/vx_f_trace_converter.h"
#include "src/session/vx_trace_info_conversion.h"
#include "tests/src/session/session_fixture.h"

namespace kv::test {
namespace {

class TraceInfoConversionTest : public SessionModuleTest {
 public:
  // Returns a new, saved session on every call, so a second one can serve as an empty receiver.
  // The check is an EXPECT because the ASSERT macros of GoogleTest cannot be used in a function
  // that returns a value.
  std::shared_ptr<VXDatabaseSession> session() {
    auto s = VXDatabaseSession::createObject();
    EXPECT_TRUE(s->save());
    return s;
  }
  // Point i has the rate 100 + i at i * 1000 ms, so ten points run from 100 to 109 over 9000 ms.
  void addHeartRates(VXDatabaseSession& s, int count) {
    for (int i = 0; i < count; ++i) {
      auto point = VXDatabaseHeartRate::createObject();
      point->setHeartRate(100 + i);
      point->setSessionDuration(i * 1000);
      s.heartRateInfo()->addHeartRate(point);
    }
  }
};

TEST_F(TraceInfoConversionTest, HeartRateSummaryWithoutTrace) {
  auto s = session();
  auto info = s->heartRateInfo();
  // -1 in both fields stands for no summary, and without a trace nothing is left to send, so the
  // result is empty.
  info->setAvgHeartRate(-1);
  info->setMaxHeartRate(-1);
  EXPECT_FALSE(networkHeartRateTraceData(*info));
  info->setAvgHeartRate(142);
  info->setMaxHeartRate(171);
  auto out = networkHeartRateTraceData(*info);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->avg, 142);
  EXPECT_EQ(out->max, 171);
  // Fields without a source stay unset instead of being sent as zeros.
  EXPECT_FALSE(out->traceData);
  EXPECT_FALSE(out->traceCount);
  EXPECT_FALSE(out->traceVersion);
  EXPECT_FALSE(out->heartRateZone1);
  EXPECT_FALSE(out->heartRateSensorHardwareInfo);
}

TEST_F(TraceInfoConversionTest, FullHeartRateTraceCarriesZonesAndTravelsBack) {
  auto s = session();
  s->setDuration(20000);
  s->setDistance(100);
  auto info = s->heartRateInfo();
  info->setHeartRateZoneBegin(100);
  info->setHeartRateZone12(120);
  info->setHeartRateZone23(140);
  info->setHeartRateZone34(160);
  info->setHeartRateZone45(180);
  info->setHeartRateZoneEnd(200);
  info->setAvgHeartRate(120);
  addHeartRates(*s, 10);
  // The trace has to be written before the conversion, which otherwise delivers just the summary,
  // as in the test above.
  ASSERT_TRUE(info->writeHeartRateTraceToDisk());
  auto out = networkHeartRateTraceData(*info);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->traceCount, 10);
  EXPECT_EQ(out->traceVersion, 1);
  ASSERT_TRUE(out->traceData);
  ASSERT_TRUE(out->heartRateZone1 && out->heartRateZone5 && out->heartRateZoneNone);
  // Neighbouring zones share their border: zone 1 runs from the begin value 100 to the 1/2 border
  // 120, and zone 5 ends at the end value 200.
  EXPECT_EQ(out->heartRateZone1->min, 100);
  EXPECT_EQ(out->heartRateZone1->max, 120);
  EXPECT_EQ(out->heartRateZone5->max, 200);
  EXPECT_FALSE(out->heartRateZoneNone->min);
  EXPECT_EQ(out->heartRateZone1->duration, 9000);  // points 1 to 9 lie in zone 1
  // Ten points enclose nine gaps of 1000 ms. The rest of the 20000 ms session, 11000 ms, belongs
  // to no zone, which is why the session duration is set first.
  EXPECT_EQ(out->heartRateZoneNone->duration, 11000);

  VXNetworkSession network;
  network.heartRateTraceData = *out;
  // Set by hand here, to play the server's part before the object travels back.
  network.heartRateTraceData->traceAvailable = true;
  auto copy = session();
  updateHeartRateInfoFromNetworkSession(*copy, network);
  auto back = copy->heartRateInfo();
  EXPECT_TRUE(back->heartRateTraceAvailableOnServer());
  EXPECT_EQ(back->heartRateZone12(), 120);
  EXPECT_EQ(back->heartRateZoneEnd(), 200);
  EXPECT_FLOAT_EQ(back->avgHeartRate(), 120);
  ASSERT_TRUE(back->heartRateTrace());
  EXPECT_EQ(back->heartRateTrace()->traceCount(), 10u);
  EXPECT_EQ(back->heartRateTrace()->traceData(), out->traceData);
}

TEST_F(TraceInfoConversionTest, LiveHeartRateRangeIsThinned) {
  auto s = session();
  addHeartRates(*s, 100);
  auto out = networkHeartRateLiveTrackingTraceDataInRange(*s->heartRateInfo(), {0, 30});
  // The requested range is reduced to 25 points, and the count field must agree with the number of
  // records encoded in the data.
  EXPECT_EQ(out.traceCount, 25);
  ASSERT_TRUE(out.traceData);
  EXPECT_EQ(*VXFTraceConverter::recordCountOfTrace(*out.traceData, VXTraceKind::HeartRate), 25);
  // The last point has index 99, so a range that starts at 100 is empty: it gives a count of 0 and
  // no data, not an error.
  auto none = networkHeartRateLiveTrackingTraceDataInRange(*s->heartRateInfo(), {100, 30});
  EXPECT_EQ(none.traceCount, 0);
  EXPECT_FALSE(none.traceData);
}

TEST_F(TraceInfoConversionTest, MissingServerObjectsClearTheSummary) {
  auto s = session();
  auto info = s->heartRateInfo();
  info->setHeartRateZone12(130);
  info->setAvgHeartRate(140);
  info->setHeartRateTraceAvailableOnServer(true);
  VXNetworkSession network;
  // First the heart rate object is present but carries no zones, which resets the border to 0.
  // Then the whole object is missing, which also clears the average, the maximum and the server
  // flag.
  network.heartRateTraceData = VXNetworkHeartRateTraceData{};
  updateHeartRateInfoFromNetworkSession(*s, network);
  EXPECT_EQ(info->heartRateZone12(), 0);
  network.heartRateTraceData.reset();
  updateHeartRateInfoFromNetworkSession(*s, network);
  EXPECT_EQ(info->avgHeartRate(), 0);
  EXPECT_EQ(info->maxHeartRate(), 0);
  EXPECT_FALSE(info->heartRateTraceAvailableOnServer());
}

TEST_F(TraceInfoConversionTest, SpeedInKilometresPerHour) {
  auto s = session();
  s->setDuration(1000000);
  s->setDistance(2500);
  auto info = s->speedInfo();
  info->setMaxSpeed(5);
  auto out = networkSpeedTraceData(*info);
  // Speeds are stored in m/s and sent in km/h, a factor of 3.6: 5 becomes 18. The average comes
  // from the session itself, 2500 m in 1000 s, so 2.5 m/s or 9 km/h. The way back divides again
  // and restores 5.
  EXPECT_FLOAT_EQ(*out.max, 18);
  EXPECT_FLOAT_EQ(*out.avg, 9);
  VXNetworkSession network;
  network.speedTraceData = out;
  auto copy = session();
  updateSpeedInfoFromNetworkSession(*copy, network);
  EXPECT_FLOAT_EQ(copy->speedInfo()->maxSpeed(), 5);
}

TEST_F(TraceInfoConversionTest, LocationInfoKeepsWhatTheServerDoesNotSend) {
  auto s = session();
  auto info = s->locationInfo();
  auto start = VXDatabaseLocation::createObject();
  start->setLatitude(1);
  info->setStartLocation(start);
  info->setLocationEncodedTrace("abc");
  VXNetworkSession network;
  network.locationTraceData = VXNetworkLocationTraceData{};
  // The server sends a longitude but no latitude, so the stored latitude of 1 must survive the
  // update.
  network.locationTraceData->longitude = 13;
  network.encodedTrace = "";
  network.upwardInMeter = 12;
  updateLocationInfoFromNetworkSession(*s, network);
  EXPECT_FLOAT_EQ(info->startLocation()->latitude(), 1);
  EXPECT_EQ(info->locationEncodedTrace(), "abc");
  EXPECT_FLOAT_EQ(info->elevationGain(), 12);
}

TEST_F(TraceInfoConversionTest, ServerTraceWhoseCountDoesNotMatchIsDropped) {
  auto s = session();
  std::vector<std::shared_ptr<VXDatabaseLocation>> points;
  for (int i = 0; i < 3; ++i) {
    auto p = VXDatabaseLocation::createObject();
    p->setLatitude(static_cast<float>(i));
    points.push_back(p);
  }
  VXNetworkSession network;
  network.locationTraceData = VXNetworkLocationTraceData{};
  network.locationTraceData->traceData = VXFTraceConverter::dataForGPSTrace(points);
  // The data holds three records. A count that is too high, too low or negative makes the update
  // drop the trace.
  for (std::int32_t count : {4, 2, -1}) {
    network.locationTraceData->traceCount = count;
    updateLocationInfoFromNetworkSession(*s, network);
    EXPECT_FALSE(s->locationInfo()->locationTrace()) << count;
  }
  // Truncated bytes.
  auto truncated = *network.locationTraceData->traceData;
  truncated.resize(truncated.size() - 5);
  network.locationTraceData->traceData = truncated;
  // Now the count is right but the last 5 bytes are gone, so the length gives the damage away.
  network.locationTraceData->traceCount = 3;
  updateLocationInfoFromNetworkSession(*s, network);
  EXPECT_FALSE(s->locationInfo()->locationTrace());
  // Intact bytes with the matching count are accepted by the same session, which shows that the
  // earlier refusals came from the mismatch and left nothing behind that blocks a later update.
  network.locationTraceData->traceData = VXFTraceConverter::dataForGPSTrace(points);
  updateLocationInfoFromNetworkSession(*s, network);
  ASSERT_TRUE(s->locationInfo()->locationTrace());
  EXPECT_EQ(s->locationInfo()->locationTrace()->traceCount(), 3u);
}

TEST_F(TraceInfoConversionTest, SensorHardwareInfoBothWays) {
  // Four different strings are used so that two swapped fields would be noticed on either leg of
  // the trip.
  VXNetworkSensorHardwareInfo network{"Wahoo", "BLE", "RPM", "1.2"};
  auto stored = databaseHardwareInfoFromNetworkObject(network);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->vendor(), "Wahoo");
  auto back = networkHardwareInfo(*stored);
  EXPECT_EQ(back.name, "RPM");
  EXPECT_EQ(back.firmwareVersion, "1.2");
  EXPECT_EQ(back.connectionType, "BLE");
}

}  // namespace
}  // namespace kv::test
