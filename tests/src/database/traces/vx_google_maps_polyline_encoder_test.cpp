/*
 * Checks the conversion between location points and Google's encoded polyline text in both
 * directions. Known texts fix the exact characters, a long track bounds the rounding error, and
 * bad texts or points must give a specific error code instead of a partial list. Further tests
 * cover the limit on how many points a caller accepts and which coordinates count as valid.
 */
#include "src/database/traces/vx_google_maps_polyline_encoder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Takes latitude first, the order used in the text, unlike the trace records, which store
// longitude first.
std::shared_ptr<VXTraceLocation> at(float latitude, float longitude) {
  auto p = VXTraceLocation::createObject();
  p->setLatitude(latitude);
  p->setLongitude(longitude);
  return p;
}

}  // namespace

TEST(VXGoogleMapsPolylineEncoderTest, PublishedExampleBothWays) {
  const std::string kText = "_p~iF~ps|U_ulLnnqC_mqNvxq`@";
  std::vector<std::shared_ptr<VXTraceLocation>> points{at(38.5f, -120.2f), at(40.7f, -120.95f),
                                                       at(43.252f, -126.453f)};
  auto text = VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(points);
  ASSERT_TRUE(text.ok());
  // The last longitude step is -550300 units ("vxq`@"), from the rounded coordinates.
  EXPECT_EQ(*text, kText);

  auto decoded = VXGoogleMapsPolylineEncoder::decodePolylineOfGoogleMaps(kText);
  ASSERT_TRUE(decoded.ok());
  ASSERT_EQ(decoded->size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ((*decoded)[i]->latitude(), points[i]->latitude());
    EXPECT_FLOAT_EQ((*decoded)[i]->longitude(), points[i]->longitude());
    EXPECT_EQ((*decoded)[i]->unixTimestamp(), 0);
  }
}

TEST(VXGoogleMapsPolylineEncoderTest, ShortExamples) {
  std::vector<std::shared_ptr<VXTraceLocation>> a{at(0.00002f, 0.00003f)};
  std::vector<std::shared_ptr<VXTraceLocation>> b{at(0.001f, 0.0f)};
  EXPECT_EQ(*VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(a), "CE");
  EXPECT_EQ(*VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(b), "gE?");
}

// Steps are only a unit or two, so rounding each step by itself would let errors add up over the
// track. Taking differences between rounded coordinates keeps the error of a point independent of
// those before it.
TEST(VXGoogleMapsPolylineEncoderTest, LongTrackDoesNotDrift) {
  // A wiggly 20,000-point track: every decoded point within half a unit plus
  // single precision of where it was recorded.
  std::vector<std::shared_ptr<VXTraceLocation>> points;
  for (int i = 0; i < 20000; ++i)
    points.push_back(at(48.1f + i * 0.0000137f + 0.00003f * std::sin(i * 0.7f),
                        11.5f + i * 0.0000113f + 0.00004f * std::cos(i * 1.3f)));
  auto text = VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(points);
  ASSERT_TRUE(text.ok());
  auto decoded = VXGoogleMapsPolylineEncoder::decodePolylineOfGoogleMaps(*text);
  ASSERT_TRUE(decoded.ok());
  ASSERT_EQ(decoded->size(), points.size());
  double worst = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    worst = std::max(worst, std::fabs(double((*decoded)[i]->latitude()) - points[i]->latitude()));
    worst = std::max(worst, std::fabs(double((*decoded)[i]->longitude()) - points[i]->longitude()));
  }
  EXPECT_LE(worst, 0.000005 + 0.000004);
}

TEST(VXGoogleMapsPolylineEncoderTest, BadInputIsAnError) {
  struct Case {
    const char* text;
    VXPolylineErrorCode code;
  };
  // '~' is 63 after subtracting the offset, so its continuation bit is set and a run of them never
  // ends a number. '_' also announces more to come, while '?' is a complete latitude with no
  // longitude after it.
  const Case cases[] = {
      {"", VXPolylineErrorEmpty},
      {"_p~iF ~ps|U", VXPolylineErrorMalformed},              // space
      {"~~~~~~~~~~~~~~~~", VXPolylineErrorMalformed},         // endless number
      {"_gsia@?", VXPolylineErrorInvalidLocation},            // latitude 100
      {"_p~iF~ps|U_gsia@?", VXPolylineErrorInvalidLocation},  // bad second point: no partial list
      // A number cut off by the end of the text, or a latitude without its longitude, is no
      // point at 0,0 (or anywhere).
      {"_", VXPolylineErrorMalformed},
      {"?", VXPolylineErrorMalformed},
      {"_p~iF~ps|U_", VXPolylineErrorMalformed},
      {"_p~iF~ps|U_ulL", VXPolylineErrorMalformed},
      {"_p~iF~ps|U_ulLnnq", VXPolylineErrorMalformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = VXGoogleMapsPolylineEncoder::decodePolylineOfGoogleMaps(c.text);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().code, c.code);
  }
  std::vector<std::shared_ptr<VXTraceLocation>> none;
  EXPECT_EQ(VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(none).error().code,
            VXPolylineErrorEmpty);
  std::vector<std::shared_ptr<VXTraceLocation>> offGlobe{at(10.0f, NAN)};
  EXPECT_EQ(VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(offGlobe).error().code,
            VXPolylineErrorInvalidLocation);
}

TEST(VXGoogleMapsPolylineEncoderTest, MoreThanTheCallerTakesIsRefused) {
  const std::string kText = "_p~iF~ps|U_ulLnnqC_mqNvxq`@";  // 3 points
  // The limit is inclusive: three points pass with a limit of 3 and fail with 2.
  EXPECT_EQ(VXGoogleMapsPolylineEncoder::decodePolylineOfGoogleMaps(kText, 3)->size(), 3u);
  EXPECT_EQ(VXGoogleMapsPolylineEncoder::decodePolylineOfGoogleMaps(kText, 2).error().code,
            VXPolylineErrorTooLong);
  // A text too long for the points taken is refused before it is read (here, even one that
  // would not decode).
  const std::string huge(12 * 101, ' ');
  EXPECT_EQ(VXGoogleMapsPolylineEncoder::decodePolylineOfGoogleMaps(huge, 100).error().code,
            VXPolylineErrorTooLong);
  // The default takes a route of 100,000 points.
  std::vector<std::shared_ptr<VXTraceLocation>> points;
  // The loop includes 100000 and so makes 100,001 points, one over the default limit. Removing one
  // and encoding again lands exactly on it.
  for (int i = 0; i <= 100000; ++i)
    points.push_back(at(48.0f + (i % 2) * 0.00001f, 11.0f));
  auto text = VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(points);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(VXGoogleMapsPolylineEncoder::decodePolylineOfGoogleMaps(*text).error().code,
            VXPolylineErrorTooLong);
  points.pop_back();
  text = VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(points);
  EXPECT_EQ(VXGoogleMapsPolylineEncoder::decodePolylineOfGoogleMaps(*text)->size(), 100000u);
}

// Longitude excludes -180 but includes 180, so the same meridian has one valid form. Latitude
// includes both poles. The route decoder differs here: it keeps a longitude of -180.
TEST(VXGoogleMapsPolylineEncoderTest, Validity) {
  EXPECT_FALSE(VXGoogleMapsPolylineEncoder::isValidLocation(0.0f, -180.0f));
  EXPECT_TRUE(VXGoogleMapsPolylineEncoder::isValidLocation(0.0f, 180.0f));
  EXPECT_TRUE(VXGoogleMapsPolylineEncoder::isValidLocation(-90.0f, 0.0f));
  EXPECT_FALSE(VXGoogleMapsPolylineEncoder::isValidLocation(90.001f, 0.0f));
  EXPECT_FALSE(VXGoogleMapsPolylineEncoder::isValidLocation(NAN, 0.0f));
  EXPECT_TRUE(VXGoogleMapsPolylineEncoder::isValidLocation(*at(1.0f, 2.0f)));
}
