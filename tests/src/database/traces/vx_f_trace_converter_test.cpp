/*
 * Pins the byte form of trace data and what survives a trip through VXFTraceConverter. Most tests
 * build points, encode them, compare the result with bytes assembled field by field, then decode
 * and look at the points. The form is a four-byte big-endian count followed by fixed-size records,
 * so an offset written as 4 + n means byte n of the first record. Other tests feed in damaged
 * counts, bad Base64 and oversized values, and expect an error or a clamped field.
 */
#include "src/database/traces/vx_f_trace_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/database/traces/vx_trace_objects.h"
#include "src/framework/encoding/converter.h"
#include "src/framework/formatters/vx_formatter_protocol.h"

using platform::Data;

namespace {

// Joins the parts in list order with nothing between them, so an expected record reads as its
// fields in byte order.
Data concat(std::initializer_list<Data> parts) {
  Data out;
  for (const auto& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Several values are picked because encoding changes them: a negative accuracy, one above 254, and
// a fractional distance, gain and loss. Changing one here also changes the bytes
// LocationRecordBytes expects and the literals in CopiesAreIndependent.
std::shared_ptr<VXTraceLocation> sampleLocation() {
  auto p = VXTraceLocation::createObject();
  p->setUnixTimestamp(1400000000123);
  p->setGpsUnixTimestamp(1400000000000);
  p->setLongitude(13.25f);
  p->setLatitude(48.5f);
  p->setElevation(312.5f);
  p->setGpsVerticalAccuracy(-5.0f);
  p->setGpsHorizontalAccuracy(300.0f);
  p->setSpeed(10.0f);
  p->setSpeedType(2);
  p->setSessionDuration(65000);
  p->setSessionDistance(1234.5f);
  p->setSessionElevationGain(12.7f);
  p->setSessionElevationLoss(-0.5f);
  return p;
}

}  // namespace

// Offsets in the record: timestamp 0, longitude 8, latitude 12, elevation 16, accuracies 20 and
// 21, speed 22, duration 26, distance 30, gain 34, loss 36. Speed is stored times 3.6, so 10
// becomes 36.
TEST(VXFTraceConverterTest, LocationRecordBytes) {
  std::vector<std::shared_ptr<VXTraceLocation>> points{sampleLocation()};
  Data data = VXFTraceConverter::dataForGPSTrace(points);
  Data expected = concat({Converter::dataForInt(1), Converter::dataForLongLong(1400000000123),
                          Converter::dataForFloat(13.25f), Converter::dataForFloat(48.5f),
                          // Invalid vertical, horizontal clamped below the invalid byte.
                          Converter::dataForFloat(312.5f), Data{0xFF, 0xFE},
                          Converter::dataForFloat(36.0f), Converter::dataForInt(65000),
                          Converter::dataForInt(1235),  // rounded half away from zero
                          Converter::dataForShort(12),  // truncated
                          Converter::dataForShort(0)});
  ASSERT_EQ(data.size(), 4u + 38u);
  EXPECT_EQ(data, expected);

  auto decoded = VXFTraceConverter::decodeGPSTraceData<VXTraceLocation>(data);
  ASSERT_TRUE(decoded.ok());
  ASSERT_EQ(decoded->size(), 1u);
  const auto& p = *decoded->front();
  EXPECT_EQ(p.unixTimestamp(), 1400000000123);
  EXPECT_EQ(p.longitude(), 13.25f);
  EXPECT_EQ(p.latitude(), 48.5f);
  // -5 was written as 0xFF, which reads back as -1. 300 was capped at 254 so that it cannot be
  // mistaken for that marker.
  EXPECT_EQ(p.gpsVerticalAccuracy(), -1.0f);
  EXPECT_EQ(p.gpsHorizontalAccuracy(), 254.0f);
  EXPECT_NEAR(p.speed(), 10.0f, 1e-5);
  EXPECT_EQ(p.sessionDistance(), 1235.0f);
  EXPECT_EQ(p.sessionElevationGain(), 12.0f);
  // Not in the record.
  EXPECT_EQ(p.gpsUnixTimestamp(), 0);
  EXPECT_EQ(p.speedType(), 0);
}

// The accuracy bytes are unsigned. Read as signed, 200 would become -56 and 128 would become -128,
// and both would look invalid.
TEST(VXFTraceConverterTest, AccuraciesAboveOneHundredTwentySevenStayPositive) {
  auto p = sampleLocation();
  p->setGpsVerticalAccuracy(200.4f);
  p->setGpsHorizontalAccuracy(128.0f);
  std::vector<std::shared_ptr<VXTraceLocation>> points{p};
  Data data = VXFTraceConverter::dataForGPSTrace(points);
  EXPECT_EQ(data[4 + 20], 200);
  EXPECT_EQ(data[4 + 21], 128);
  auto decoded = VXFTraceConverter::decodeGPSTraceData<VXTraceLocation>(data);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->front()->gpsVerticalAccuracy(), 200.0f);
  EXPECT_EQ(decoded->front()->gpsHorizontalAccuracy(), 128.0f);
}

TEST(VXFTraceConverterTest, ElevationRecordRoundsAndSignsItsSource) {
  auto e = VXTraceElevation::createObject();
  e->setUnixTimestamp(7);
  e->setElevation(-3.25f);
  e->setSourceType(11);
  e->setTileSetId(42);
  e->setSessionDuration(1000);
  e->setSessionDistance(99.5f);
  e->setSessionElevationGain(12.7f);
  e->setSessionElevationLoss(-0.5f);
  std::vector<std::shared_ptr<VXTraceElevation>> points{e};
  Data data = VXFTraceConverter::dataForElevationTrace(points);
  EXPECT_EQ(data, concat({Converter::dataForInt(1), Converter::dataForLongLong(7),
                          Converter::dataForFloat(-3.25f), Data{11}, Converter::dataForInt(1000),
                          Converter::dataForInt(100), Converter::dataForShort(13),
                          Converter::dataForShort(-1)}));
  // Overwrites the source type byte in place. This kind reads it as signed, so 0xFF must come back
  // as -1.
  data[4 + 12] = 0xFF;
  auto decoded = VXFTraceConverter::decodeElevationTraceData<VXTraceElevation>(data);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->front()->sourceType(), -1);
  EXPECT_EQ(decoded->front()->tileSetId(), 0);
  EXPECT_EQ(decoded->front()->sessionElevationLoss(), -1.0f);
}

// Signal strength is kept as a whole percentage in one byte: 0.756 becomes 76 and decodes to 0.76.
// The duration is signed, so -1 passes through unchanged.
TEST(VXFTraceConverterTest, SpeedRecord) {
  auto s = VXTraceSpeed::createObject();
  s->setUnixTimestamp(5);
  s->setSpeed(10.0f);
  s->setSourceType(2);
  s->setSignalStrength(0.756f);
  s->setSessionDuration(-1);
  s->setSessionDistance(2.4f);
  std::vector<std::shared_ptr<VXTraceSpeed>> points{s};
  Data data = VXFTraceConverter::dataForSpeedTrace(points);
  EXPECT_EQ(data, concat({Converter::dataForInt(1), Converter::dataForLongLong(5),
                          Converter::dataForFloat(36.0f), Data{2, 76}, Converter::dataForInt(-1),
                          Converter::dataForInt(2)}));
  // Same offset and value as in the elevation test, but this kind reads the byte as unsigned.
  // Treating both kinds alike would fail one of the two tests.
  data[4 + 12] = 0xFF;
  auto decoded = VXFTraceConverter::decodeSpeedTraceData<VXTraceSpeed>(data);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->front()->sourceType(), 255);
  EXPECT_NEAR(decoded->front()->speed(), 10.0f, 1e-5);
  EXPECT_FLOAT_EQ(decoded->front()->signalStrength(), 0.76f);
}

// 200 needs the byte to be unsigned (0xC8). The distance comes back rounded, 100 for 100.49.
TEST(VXFTraceConverterTest, HeartRateRecord) {
  auto h = VXTraceHeartRate::createObject();
  h->setUnixTimestamp(1400000000000);
  h->setHeartRate(200);
  h->setSignalStrength(0.756f);
  h->setSessionDuration(30000);
  h->setSessionDistance(100.49f);
  std::vector<std::shared_ptr<VXTraceHeartRate>> points{h};
  Data data = VXFTraceConverter::dataForHeartRateTrace(points);
  EXPECT_EQ(data,
            concat({Converter::dataForInt(1), Converter::dataForLongLong(1400000000000),
                    Data{0xC8, 76}, Converter::dataForInt(30000), Converter::dataForInt(100)}));
  auto decoded = VXFTraceConverter::decodeHeartRateTraceData<VXTraceHeartRate>(data);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->front()->heartRate(), 200);
  EXPECT_FLOAT_EQ(decoded->front()->signalStrength(), 0.76f);
  EXPECT_EQ(decoded->front()->sessionDistance(), 100.0f);
}

// Route records have no timestamp and put the distance last, as a four-byte integer, since 42195
// would not fit a signed short. A count of one needs 24 of these 25 bytes; a surplus is accepted,
// though a shortage is an error.
TEST(VXFTraceConverterTest, RouteRecordHasDistanceAfterGainAndLoss) {
  Data data = concat({Converter::dataForInt(1), Converter::dataForFloat(-120.5f),
                      Converter::dataForFloat(38.25f), Converter::dataForFloat(1500.0f),
                      Converter::dataForShort(-2), Converter::dataForShort(7),
                      Converter::dataForInt(42195), Data{0xAA}});  // trailing byte ignored
  auto decoded = VXFTraceConverter::decodeRouteGPSTraceData<VXTraceRouteLocation>(data);
  ASSERT_TRUE(decoded.ok());
  ASSERT_EQ(decoded->size(), 1u);
  const auto& r = *decoded->front();
  EXPECT_EQ(r.longitude(), -120.5f);
  EXPECT_EQ(r.latitude(), 38.25f);
  EXPECT_EQ(r.elevation(), 1500.0f);
  EXPECT_EQ(r.routeElevationGain(), -2.0f);
  EXPECT_EQ(r.routeElevationLoss(), 7.0f);
  EXPECT_EQ(r.routeDistance(), 42195.0f);
}

// Route traces come from the server: a value off the globe or the ground reads as undefined,
// so that nothing later converts it to a whole number.
TEST(VXFTraceConverterTest, RouteValuesOffTheGlobeOrTheGroundReadAsUndefined) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The flags say which of the three values must survive. -180 and -90 are still kept, and a
  // rejected elevation leaves good coordinates alone.
  const struct {
    float longitude, latitude, elevation;
    bool longitudeKept, latitudeKept, elevationKept;
  } cases[] = {
      {13.4f, 52.5f, 8848.0f, true, true, true},   {-180.0f, -90.0f, -430.0f, true, true, true},
      {180.5f, 90.5f, nan, false, false, false},   {nan, nan, inf, false, false, false},
      {-inf, inf, -inf, false, false, false},      {13.4f, 52.5f, 7.15e8f, true, true, false},
      {13.4f, 52.5f, -7.15e8f, true, true, false}, {13.4f, 52.5f, -32768.0f, true, true, false},
  };
  for (const auto& c : cases) {
    Data data = concat({Converter::dataForInt(1), Converter::dataForFloat(c.longitude),
                        Converter::dataForFloat(c.latitude), Converter::dataForFloat(c.elevation),
                        Converter::dataForShort(0), Converter::dataForShort(0),
                        Converter::dataForInt(100)});
    auto decoded = VXFTraceConverter::decodeRouteGPSTraceData<VXTraceRouteLocation>(data);
    ASSERT_TRUE(decoded.ok());
    const auto& r = *decoded->front();
    SCOPED_TRACE(std::to_string(c.longitude) + " " + std::to_string(c.latitude) + " " +
                 std::to_string(c.elevation));
    // NaN never equals itself, so a dropped coordinate needs isnan. A dropped elevation is marked
    // with kUndefinedValue instead.
    if (c.longitudeKept)
      EXPECT_EQ(r.longitude(), c.longitude);
    else
      EXPECT_TRUE(std::isnan(r.longitude()));
    if (c.latitudeKept)
      EXPECT_EQ(r.latitude(), c.latitude);
    else
      EXPECT_TRUE(std::isnan(r.latitude()));
    EXPECT_EQ(r.elevation(), c.elevationKept ? c.elevation : static_cast<float>(kUndefinedValue));
    // The distance lies after the rejected fields, so 100 shows that a bad value does not disturb
    // reading the rest.
    EXPECT_EQ(r.routeDistance(), 100.0f);
  }
}

// A negative count is treated like zero rather than as damage, whereas a positive count without
// enough bytes behind it is refused.
TEST(VXFTraceConverterTest, EmptyAndNegativeCountsDecodeToNoPoints) {
  std::vector<std::shared_ptr<VXTraceSpeed>> none;
  Data empty = VXFTraceConverter::dataForSpeedTrace(none);
  EXPECT_EQ(empty, (Data{0, 0, 0, 0}));
  auto decoded = VXFTraceConverter::decodeSpeedTraceData<VXTraceSpeed>(empty);
  ASSERT_TRUE(decoded.ok());
  EXPECT_TRUE(decoded->empty());
  auto negative = VXFTraceConverter::decodeGPSTraceData<VXTraceLocation>(Converter::dataForInt(-3));
  ASSERT_TRUE(negative.ok());
  EXPECT_TRUE(negative->empty());
}

// The inputs lose nothing in encoding, which is why exact comparison works: heart rates run from
// 60 to 249 and start again (i = 190 gives 60), and distances are whole numbers up to 3588. With
// 300 records the count also needs more than one byte.
TEST(VXFTraceConverterTest, RoundTripKeepsEveryRecordInOrder) {
  std::vector<std::shared_ptr<VXTraceHeartRate>> points;
  for (int i = 0; i < 300; ++i) {
    auto h = VXTraceHeartRate::createObject();
    h->setUnixTimestamp(1000 * i);
    h->setHeartRate(60 + i % 190);
    h->setSessionDuration(i * 5000);
    h->setSessionDistance(i * 12.0f);
    points.push_back(h);
  }
  auto decoded = VXFTraceConverter::decodeHeartRateTraceData<VXTraceHeartRate>(
      VXFTraceConverter::dataForHeartRateTrace(points));
  ASSERT_TRUE(decoded.ok());
  ASSERT_EQ(decoded->size(), points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ((*decoded)[i]->unixTimestamp(), points[i]->unixTimestamp());
    EXPECT_EQ((*decoded)[i]->heartRate(), points[i]->heartRate());
    EXPECT_EQ((*decoded)[i]->sessionDistance(), points[i]->sessionDistance());
  }
}

TEST(VXFTraceConverterTest, DamagedTracesGiveAnErrorAndNoPoints) {
  std::vector<std::shared_ptr<VXTraceLocation>> points{sampleLocation(), sampleLocation(),
                                                       sampleLocation()};
  Data full = VXFTraceConverter::dataForGPSTrace(points);
  struct Case {
    const char* name;
    Data data;
  };
  // 118 - 19 = 99 bytes, which leaves 95 after the count: 2 * 38 + 19. The two whole records must
  // not be returned either.
  Data twoAndAHalf(full.begin(), full.end() - 19);
  Data lying = full;
  lying[3] = 4;  // says four records, holds three
  Data huge = full;
  // Sets the highest count byte, giving 0x7F000003, over two billion records. Times 38 that
  // overflows 32 bits, so the size check has to hold there too.
  huge[0] = 0x7F;  // a count no file could hold
  const Case cases[] = {{"no count", Data{0x00, 0x00}},
                        {"two and a half records", twoAndAHalf},
                        {"count beyond the bytes", lying},
                        {"huge count", huge}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = VXFTraceConverter::decodeGPSTraceData<VXTraceLocation>(c.data);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().domain, kVXTraceErrorDomain);
    EXPECT_EQ(decoded.error().code, VXTraceErrorTruncated);
  }
  EXPECT_FALSE(
      VXFTraceConverter::decodeHeartRateTraceData<VXTraceHeartRate>(Data{0, 0, 0, 1}).ok());
}

// The text is encoded by hand here, so that the converter's Base64 decoding is checked against
// something other than itself. Three bytes become four characters of six bits each; these 42 bytes
// make 14 full groups without padding.
TEST(VXFTraceConverterTest, Base64EntriesDecodeTheSameRecords) {
  std::vector<std::shared_ptr<VXTraceLocation>> points{sampleLocation()};
  Data data = VXFTraceConverter::dataForGPSTrace(points);
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < data.size(); i += 3) {
    std::uint32_t n = data[i] << 16;
    if (i + 1 < data.size())
      n |= data[i + 1] << 8;
    if (i + 2 < data.size())
      n |= data[i + 2];
    text += kAlphabet[(n >> 18) & 63];
    text += kAlphabet[(n >> 12) & 63];
    text += i + 1 < data.size() ? kAlphabet[(n >> 6) & 63] : '=';
    text += i + 2 < data.size() ? kAlphabet[n & 63] : '=';
    // Breaks the line after i = 27, the tenth group, so the decoder has to skip a CRLF after 40
    // characters.
    if (i % 30 == 27)
      text += "\r\n";
  }
  auto bytes = VXFTraceConverter::dataForBase64String(text);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, data);
  auto decoded = VXFTraceConverter::decodeGPSTraces<VXTraceLocation>(text);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->front()->unixTimestamp(), 1400000000123);

  // In turn: a length that is no multiple of four, a character outside the alphabet, data after
  // padding, and a group whose single data character holds only six bits, less than a byte.
  for (const char* bad : {"AAA", "AA*A", "AA==AA==", "A==="}) {
    auto result = VXFTraceConverter::decodeSpeedTrace<VXTraceSpeed>(bad);
    ASSERT_FALSE(result.ok()) << bad;
    EXPECT_EQ(result.error().code, VXTraceErrorInvalidBase64) << bad;
  }
}

// Each size is the sum of the field widths, for speed 8 + 4 + 1 + 1 + 4 + 4 = 22. A changed field
// must be changed here and in the byte tests together.
TEST(VXFTraceConverterTest, KindsAndSizes) {
  EXPECT_EQ(VXTraceRecordSize(VXTraceKind::Location), 38u);
  EXPECT_EQ(VXTraceRecordSize(VXTraceKind::Elevation), 25u);
  EXPECT_EQ(VXTraceRecordSize(VXTraceKind::Speed), 22u);
  EXPECT_EQ(VXTraceRecordSize(VXTraceKind::HeartRate), 18u);
  EXPECT_EQ(VXTraceRecordSize(VXTraceKind::Route), 20u);
  auto kind = VXTraceKindForSuffix("heartrate_trace");
  ASSERT_TRUE(kind.ok());
  EXPECT_EQ(*kind, VXTraceKind::HeartRate);
  auto unknown = VXTraceKindForSuffix("cadence_trace");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().code, VXTraceErrorUnknownKind);
}

// Reading 3 bytes from position 1 moves it to 4. One byte is then left, so a request for 2 gives
// nothing, not a partial result, and the position stays.
TEST(VXFTraceConverterTest, ReadDataAdvancesOnlyWithinTheBytes) {
  Data data{1, 2, 3, 4, 5};
  std::int32_t position = 1;
  EXPECT_EQ(VXFTraceConverter::readData(data, position, 3), (Data{2, 3, 4}));
  EXPECT_EQ(position, 4);
  EXPECT_TRUE(VXFTraceConverter::readData(data, position, 2).empty());
  EXPECT_EQ(position, 4);
}

// Compares fields that the byte record drops or alters, such as the speed type and the accuracy of
// 300, so a copy made by encoding and decoding would fail.
TEST(VXTraceObjectsTest, CopiesAreIndependent) {
  auto p = sampleLocation();
  auto copy = p->copy();
  EXPECT_NE(copy.get(), p.get());
  EXPECT_EQ(copy->gpsUnixTimestamp(), 1400000000000);
  EXPECT_EQ(copy->speedType(), 2);
  EXPECT_EQ(copy->sessionElevationLoss(), -0.5f);
  EXPECT_EQ(copy->gpsHorizontalAccuracy(), 300.0f);
  copy->setLatitude(1.0f);
  EXPECT_EQ(p->latitude(), 48.5f);
  p->save();
  EXPECT_EQ(p->latitude(), 48.5f);
}

// Keeping only the low bits would turn 300 into 44 and -5 into 251, both believable heart rates.
TEST(VXFTraceConverterTest, ValuesPastAFieldAreClampedNotCutToTheirLowBits) {
  auto h = VXTraceHeartRate::createObject();
  h->setHeartRate(300);
  h->setSignalStrength(3.0f);
  h->setSessionDistance(3e9f);
  auto low = VXTraceHeartRate::createObject();
  low->setHeartRate(-5);
  low->setSignalStrength(-1.0f);
  low->setSessionDistance(-3e9f);
  std::vector<std::shared_ptr<VXTraceHeartRate>> rates{h, low};
  Data data = VXFTraceConverter::dataForHeartRateTrace(rates);
  EXPECT_EQ(data[4 + 8], 255);
  EXPECT_EQ(data[4 + 9], 255);
  EXPECT_EQ(Converter::intAt(data.data() + 4 + 14), std::numeric_limits<std::int32_t>::max());
  // The second record starts 18 bytes after the first, hence the extra 18 in these offsets.
  EXPECT_EQ(data[4 + 18 + 8], 0);
  EXPECT_EQ(data[4 + 18 + 9], 0);
  EXPECT_EQ(Converter::intAt(data.data() + 4 + 18 + 14), std::numeric_limits<std::int32_t>::min());

  auto p = sampleLocation();
  p->setSessionElevationGain(40000.0f);
  p->setSessionElevationLoss(-40000.0f);
  std::vector<std::shared_ptr<VXTraceLocation>> points{p};
  data = VXFTraceConverter::dataForGPSTrace(points);
  // Cut to 16 bits, 40000 would read as -25536, turning a gain into a loss.
  EXPECT_EQ(Converter::shortAt(data.data() + 4 + 34), 32767);
  EXPECT_EQ(Converter::shortAt(data.data() + 4 + 36), -32768);
}
