#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/log.h"
#include "platform/location/gpx.h"
#include "platform/location/location_gpx.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// 2024-05-01T08:00:00Z
constexpr double kTrackStart = 1714550400.0;

std::string gpxWith(const std::string& points) {
  return "<?xml version=\"1.0\"?><gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
         "<trk><trkseg>" +
         points + "</trkseg></trk></gpx>";
}

TEST(GpxTest, ReadsFixtureWithTimesAccuracyAndSpeed) {
  auto track = readGpxFile(kv::test::testDataDir() / "location" / "small_track.gpx");
  ASSERT_TRUE(track.ok()) << track.error().localizedDescription();
  EXPECT_EQ(track->name, "Small test track");
  EXPECT_TRUE(track->timed);
  ASSERT_EQ(track->points.size(), 7u);  // both segments, in order

  const auto& p = track->points;
  // Times: Z, a fraction, and a +02:00 offset.
  double offsets[] = {0, 1, 2, 4, 5, 5.5, 7};
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_DOUBLE_EQ(p[i].timestamp.timeIntervalSince1970(), kTrackStart + offsets[i]) << i;
    EXPECT_DOUBLE_EQ(track->offsetOf(i), offsets[i]);
  }
  EXPECT_DOUBLE_EQ(track->duration(), 7);

  // Accuracy: hdop x 5 m, vdop x 5 m, defaults, explicit extension values win.
  EXPECT_DOUBLE_EQ(p[0].horizontalAccuracy, 5.0);
  EXPECT_DOUBLE_EQ(p[0].verticalAccuracy, kGpxDefaultVerticalAccuracy);
  EXPECT_DOUBLE_EQ(p[0].altitude, 34.0);
  EXPECT_DOUBLE_EQ(p[1].horizontalAccuracy, 12.0);
  EXPECT_DOUBLE_EQ(p[1].verticalAccuracy, 15.0);
  EXPECT_DOUBLE_EQ(p[2].horizontalAccuracy, kGpxDefaultHorizontalAccuracy);
  EXPECT_DOUBLE_EQ(p[3].horizontalAccuracy, 7.5);
  EXPECT_DOUBLE_EQ(p[3].verticalAccuracy, 9.0);
  // No elevation: no valid altitude.
  EXPECT_DOUBLE_EQ(p[4].altitude, 0);
  EXPECT_LT(p[4].verticalAccuracy, 0);

  // Speed and course: unknown on the first point, from the step otherwise,
  // from the Garmin extension where given.
  EXPECT_EQ(p[0].speed, -1);
  EXPECT_EQ(p[0].course, -1);
  Location a = p[0], b = p[1];
  EXPECT_NEAR(p[1].speed, a.distanceFromLocation(b) / 1.0, 1e-9);
  EXPECT_NEAR(p[1].speed, 3.34, 0.01);
  EXPECT_NEAR(p[1].course, 0.0, 1e-6);  // due north
  EXPECT_DOUBLE_EQ(p[2].speed, 3.5);
  EXPECT_DOUBLE_EQ(p[2].course, 45.0);
  EXPECT_NEAR(p[5].speed, p[4].distanceFromLocation(p[5]) / 0.5, 1e-9);
}

TEST(GpxTest, UntimedTrackIsSpacedOneSecondApart) {
  auto track =
      parseGpx(gpxWith("<trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"1.0001\" lon=\"2\"/>"
                       "<trkpt lat=\"1.0002\" lon=\"2\"/>"));
  ASSERT_TRUE(track.ok());
  EXPECT_FALSE(track->timed);
  EXPECT_DOUBLE_EQ(track->offsetOf(2), 2.0);
  EXPECT_GT(track->points[1].speed, 10);
}

TEST(GpxTest, RoutePointsServeWhenThereIsNoTrack) {
  auto track = parseGpx(
      "<gpx><rte><name>R</name><rtept lat=\"1\" lon=\"2\"/><rtept lat=\"1.1\" lon=\"2\"/></rte>"
      "</gpx>");
  ASSERT_TRUE(track.ok());
  EXPECT_EQ(track->name, "R");
  EXPECT_EQ(track->points.size(), 2u);
}

TEST(GpxTest, BadInputGivesClearErrors) {
  struct Case {
    std::string xml;
    int code;
    std::string message;
  } cases[] = {
      {"<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"></trkseg></trk></gpx>", kGpxErrorMalformed,
       "line 1: not well-formed XML"},
      {"<kml/>", kGpxErrorMalformed, "not a GPX document (root element <kml>)"},
      {"<gpx><trk><trkseg/></trk></gpx>", kGpxErrorNoPoints, "no track points"},
      {"", kGpxErrorMalformed, "not well-formed"},
      {gpxWith("<trkpt lat=\"95\" lon=\"2\"/>"), kGpxErrorBadPoint, "point 1: bad latitude \"95\""},
      {gpxWith("<trkpt lat=\"1\" lon=\"2\"/>\n<trkpt lat=\"1\"/>"), kGpxErrorBadPoint,
       "line 2: point 2: bad longitude \"\""},
      {gpxWith("<trkpt lat=\"1\" lon=\"2\"><ele>high</ele></trkpt>"), kGpxErrorBadPoint,
       "bad elevation \"high\""},
      {gpxWith("<trkpt lat=\"1\" lon=\"2\"><time>yesterday</time></trkpt>"), kGpxErrorBadPoint,
       "bad time \"yesterday\""},
      {gpxWith("<trkpt lat=\"1\" lon=\"2\"><hdop>-1</hdop></trkpt>"), kGpxErrorBadPoint,
       "bad hdop"},
      {gpxWith("<trkpt lat=\"1\" lon=\"2\"><extensions><x:speed>fast</x:speed></extensions>"
               "</trkpt>"),
       kGpxErrorBadPoint, "bad speed \"fast\""},
      {gpxWith("<trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T08:00:00Z</time></trkpt>"
               "<trkpt lat=\"1\" lon=\"2\"/>"),
       kGpxErrorBadPoint, "point 2: has no time while other points have one"},
  };
  for (const auto& c : cases) {
    auto track = parseGpx(c.xml, "test.gpx");
    ASSERT_FALSE(track.ok()) << c.xml;
    EXPECT_EQ(track.error().domain, kGpxErrorDomain);
    EXPECT_EQ(track.error().code, c.code) << c.xml;
    std::string text = track.error().localizedDescription();
    EXPECT_EQ(text.rfind("test.gpx: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  }
}

// A fix out of order is a receiver's glitch: left out with a log line that names it, the rest of
// the track is read as it stands.
TEST(GpxTest, AFixOutOfOrderIsLeftOutWithALogLine) {
  std::vector<std::string> logged;
  platform::setLogSink(
      [&](platform::LogLevel, const std::string& line) { logged.push_back(line); });
  auto track =
      parseGpx(gpxWith("<trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T08:00:10Z</time></trkpt>\n"
                       "<trkpt lat=\"1.0001\" lon=\"2\"><time>2024-05-01T08:00:12Z</time></trkpt>\n"
                       "<trkpt lat=\"1.0002\" lon=\"2\"><time>2024-05-01T08:00:11Z</time></trkpt>\n"
                       "<trkpt lat=\"1.0003\" lon=\"2\"><time>2024-05-01T08:00:12Z</time></trkpt>\n"
                       "<trkpt lat=\"1.0004\" lon=\"2\"><time>2024-05-01T08:00:14Z</time></trkpt>"),
               "test.gpx");
  platform::setLogSink({});
  ASSERT_TRUE(track.ok()) << track.error().localizedDescription();
  ASSERT_EQ(track->points.size(), 4u);
  EXPECT_EQ(track->droppedPoints, 1u);
  EXPECT_DOUBLE_EQ(track->points[2].coordinate.latitude, 1.0003);  // same time as before: kept
  EXPECT_DOUBLE_EQ(track->offsetOf(3), 4.0);
  // Motion comes from the points kept.
  EXPECT_NEAR(track->points[3].speed, track->points[2].distanceFromLocation(track->points[3]) / 2,
              1e-9);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("test.gpx: line 3: point 3: time goes back"), std::string::npos)
      << logged[0];
}

TEST(GpxTest, MissingOrTruncatedFile) {
  auto missing = readGpxFile("/nonexistent/track.gpx");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, kGpxErrorUnreadable);
  EXPECT_NE(missing.error().localizedDescription().find("/nonexistent/track.gpx"),
            std::string::npos);

  kv::test::TempDir dir;
  std::ifstream full(kv::test::testDataDir() / "location" / "small_track.gpx");
  std::string text((std::istreambuf_iterator<char>(full)), std::istreambuf_iterator<char>());
  std::ofstream(dir / "cut.gpx") << text.substr(0, text.size() / 2);
  auto cut = readGpxFile(dir / "cut.gpx");
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().code, kGpxErrorMalformed);
  EXPECT_NE(cut.error().localizedDescription().find("cut.gpx: line "), std::string::npos);
}

TEST(GpxTest, ReplaySourceChecksFileAndSpeed) {
  auto path = kv::test::testDataDir() / "location" / "small_track.gpx";
  for (double speed : {0.0, -2.0, std::nan("")}) {
    ReplayOptions options;
    options.speed = speed;
    auto source = GpxLocationSource::open(path, options);
    ASSERT_FALSE(source.ok());
    EXPECT_EQ(source.error().code, kGpxErrorBadOptions);
  }
  auto source = GpxLocationSource::open(path);
  ASSERT_TRUE(source.ok());
  EXPECT_EQ((*source)->scriptSize(), 7u);
  EXPECT_FALSE((*source)->isRunning());
}

TEST(GpxTest, TimeParsing) {
  struct Case {
    const char* text;
    std::optional<double> seconds;
  } cases[] = {
      {"2024-05-01T08:00:00Z", kTrackStart},
      {"2024-05-01T08:00:00.250Z", kTrackStart + 0.25},
      {"2024-05-01T10:30:00+02:30", kTrackStart},
      {"2024-05-01T03:00:00-0500", kTrackStart},
      {"2024-05-01T08:00:00", kTrackStart},
      {" 2024-05-01T08:00:00Z\n", kTrackStart},
      {"1969-12-31T23:59:59Z", -1.0},
      {"2000-02-29T00:00:00Z", 951782400.0},
      {"2024-13-01T08:00:00Z", std::nullopt},
      {"2024-05-01 08:00", std::nullopt},
      {"2024-05-01T08:00:00Zjunk", std::nullopt},
      {"2024-05-01T08:00:00.Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = parseGpxTime(c.text);
    ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.text;
    if (parsed) {
      EXPECT_DOUBLE_EQ(parsed->timeIntervalSince1970(), *c.seconds) << c.text;
    }
  }
}

}  // namespace
}  // namespace platform
