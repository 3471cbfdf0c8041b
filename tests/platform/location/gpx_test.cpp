/*
 * Checks the GPX reader from text or file to a track of Location points, and the replay source
 * opened on such a file. A good track is judged by its times, accuracies and motion, a bad one by
 * its error code and a message that names the source, often with line and point. Skipped points
 * show up in the log, which two tests catch by installing a log sink and removing it again before
 * they assert. Further tests cover size limits, control characters in messages, deep nesting,
 * files that are not regular and the parsing of time stamps.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/log.h"
#include "platform/foundation/text.h"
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

// The expected numbers belong to small_track.gpx; a change to that file has to be carried over
// here and to the tests that count its 7 points.
TEST(GpxTest, ReadsFixtureWithTimesAccuracyAndSpeed) {
  auto track = readGpxFile(kv::test::testDataDir() / "location" / "small_track.gpx");
  ASSERT_TRUE(track.ok()) << track.error().localizedDescription();
  EXPECT_EQ(track->name, "Small test track");
  EXPECT_TRUE(track->timed);
  ASSERT_EQ(track->points.size(), 7u);  // both segments, in order

  const auto& p = track->points;
  // Times: Z, a fraction, and a +02:00 offset.
  double offsets[] = {0, 1, 2, 4, 5, 5.5, 7};
  // Two views of the same time are compared: the absolute stamp and the offset from the first
  // point, which starts at 0.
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
  // A negative vertical accuracy marks the altitude as invalid; the altitude of 0 alone could be a
  // real height.
  EXPECT_LT(p[4].verticalAccuracy, 0);

  // Speed and course: unknown on the first point, from the step otherwise,
  // from the Garmin extension where given.
  EXPECT_EQ(p[0].speed, -1);
  // -1 stands for unknown: the first point has no earlier one to take a direction from.
  EXPECT_EQ(p[0].course, -1);
  Location a = p[0], b = p[1];
  // Speed is distance over time since the previous point; offsets 0 and 1 make that step 1 s.
  EXPECT_NEAR(p[1].speed, a.distanceFromLocation(b) / 1.0, 1e-9);
  EXPECT_NEAR(p[1].speed, 3.34, 0.01);
  EXPECT_NEAR(p[1].course, 0.0, 1e-6);  // due north
  EXPECT_DOUBLE_EQ(p[2].speed, 3.5);
  EXPECT_DOUBLE_EQ(p[2].course, 45.0);
  // The step from offset 5 to 5.5 takes half a second, so a reader that drops fractions of a
  // second would fail here.
  EXPECT_NEAR(p[5].speed, p[4].distanceFromLocation(p[5]) / 0.5, 1e-9);
}

TEST(GpxTest, UntimedTrackIsSpacedOneSecondApart) {
  auto track =
      parseGpx(gpxWith("<trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"1.0001\" lon=\"2\"/>"
                       "<trkpt lat=\"1.0002\" lon=\"2\"/>"));
  ASSERT_TRUE(track.ok());
  EXPECT_FALSE(track->timed);
  EXPECT_DOUBLE_EQ(track->offsetOf(2), 2.0);
  // 0.0001 degrees of latitude is about 11 m. Covered in the assumed one second, that gives about
  // 11 m/s.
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
  // The message is a fragment that must occur somewhere in the description, so a row states only
  // the part it is about. Where it names a line, the number follows from the newlines in the XML.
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
    // rfind with position 0 can match only at the very start, so this tests that the description
    // begins with the name passed to parseGpx.
    EXPECT_EQ(text.rfind("test.gpx: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  }
}

// A fix out of order is a receiver's glitch: left out with a log line that names it, the rest of
// the track is read as it stands.
TEST(GpxTest, AFixOutOfOrderIsLeftOutWithALogLine) {
  std::vector<std::string> logged;
  // The sink holds a reference to the local vector, so it has to be removed before the test
  // returns. That happens ahead of the first ASSERT, which could leave the function early.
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
  // The seconds are 10, 12, 11, 12, 14. Only 11 lies before its predecessor and goes, which leaves
  // offsets 0, 2, 2 and 4.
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

// Whether a message is safe on a terminal: valid UTF-8 without control characters.
bool printableMessage(const std::string& text) {
  // The cast matters where char is signed: bytes of multi-byte characters would be negative there
  // and count as below 0x20. U+009B, a one-character terminal escape, is encoded as C2 9B, which
  // the byte test cannot catch, so it is searched for separately.
  return text::isValidUTF8(text) &&
         std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }) &&
         text.find("\xC2\x9B") == std::string::npos;
}

// Text nobody could replay: each gives its error, printable, and no crash or unbounded memory.
TEST(GpxTest, HostileTextGivesItsError) {
  std::string tooManyPoints = "<gpx><trk><trkseg>";
  // The loop includes the limit itself and so writes one point too many, the smallest count that
  // must be refused.
  for (size_t i = 0; i <= kGpxMaxPoints; ++i)
    tooManyPoints += "<trkpt lat=\"1\" lon=\"2\"/>";
  tooManyPoints += "</trkseg></trk></gpx>";
  // One byte over the limit already reads as 33 MB because the size is rounded up; rounded down,
  // the message would contradict itself. Control characters come back as visible escapes, invalid
  // bytes as U+FFFD, and a long value is cut after 40 characters. The literal with \x9b is split
  // because a hex escape would also swallow the digits 31 that follow.
  struct Case {
    std::string xml;
    int code;
    std::string message;
  } cases[] = {
      {std::string(kGpxMaxFileBytes + 1, ' '), kGpxErrorTooLarge,
       ": is 33 MB; a GPX file may have at most 32 MB"},
      {tooManyPoints, kGpxErrorTooLarge,
       ": has more than 200000 points; a track may have at most 200000"},
      {gpxWith("<trkpt lat=\"\x1b]0;owned\x07\x1b[2J\" lon=\"2\"/>"), kGpxErrorBadPoint,
       "point 1: bad latitude \"\\x1B]0;owned\\x07\\x1B[2J\""},
      {gpxWith("<trkpt lat=\"\xc2\x9b"
               "31m\xff\" lon=\"2\"/>"),
       kGpxErrorBadPoint, "point 1: bad latitude \"\\u009B31m\xEF\xBF\xBD\""},
      {gpxWith("<trkpt lat=\"1\" lon=\"2\"><extensions><x:speed>\x1b[5m\xc3</x:speed>"
               "</extensions></trkpt>"),
       kGpxErrorBadPoint, "point 1: bad speed \"\\x1B[5m\xEF\xBF\xBD\""},
      {"<k\xffml/>", kGpxErrorMalformed, "not a GPX document (root element <k\xEF\xBF\xBDml>)"},
      {gpxWith("<trkpt lat=\"" + std::string(100, '9') + "\" lon=\"2\"/>"), kGpxErrorBadPoint,
       "bad latitude \"" + std::string(40, '9') + "...\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The source name carries an escape character too, since it is printed in front of each
    // message and needs the same treatment as the values.
    auto track = parseGpx(c.xml, "test\x1b[8m.gpx");
    ASSERT_FALSE(track.ok());
    EXPECT_EQ(track.error().code, c.code);
    const std::string text = track.error().localizedDescription();
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_EQ(text.rfind("test\\x1B[8m.gpx: ", 0), 0u) << text;
    EXPECT_TRUE(printableMessage(text)) << text;
  }
}

// Extensions nested far deeper than any stack would take are walked, not recursed into: a
// value at the bottom is found, and a bad one there is told.
TEST(GpxTest, DeeplyNestedExtensionsAreRead) {
  // At 7 bytes a level, the tags add up to about 1.4 MB, far below the file size limit, so it is
  // the depth that is tested and not the size.
  constexpr int kDepth = 200000;
  std::string open, close;
  for (int i = 0; i < kDepth; ++i) {
    open += "<n>";
    close += "</n>";
  }
  // The first </n> after the speed closes the innermost level by hand, so four characters, one
  // closing tag, are cut from close to keep the XML balanced. This puts hAcc one level higher than
  // speed: reading must go on correctly on the way back up, also after the empty <n/>.
  auto track = parseGpx(gpxWith("<trkpt lat=\"1\" lon=\"2\"><extensions>" + open +
                                "<speed>3.5</speed><n/></n><hAcc>4</hAcc>" + close.substr(4) +
                                "</extensions></trkpt>"),
                        "deep.gpx");
  ASSERT_TRUE(track.ok()) << track.error().localizedDescription();
  EXPECT_DOUBLE_EQ(track->points[0].speed, 3.5);
  // An explicit hAcc is taken in metres as it stands, without the factor of 5 used for hdop.
  EXPECT_DOUBLE_EQ(track->points[0].horizontalAccuracy, 4);
  // Nothing is closed by hand here, so the full close string is used.
  auto bad = parseGpx(gpxWith("<trkpt lat=\"1\" lon=\"2\"><extensions>" + open + "<vAcc>-1</vAcc>" +
                              close + "</extensions></trkpt>"),
                      "deep.gpx");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().localizedDescription().find("point 1: bad vAcc \"-1\""), std::string::npos);
}

// Only a regular file of bounded size is read: a folder, a device or a pipe is refused by name
// (without reading, so /dev/zero or a pipe nobody writes cannot hold the app), and so is a file
// beyond the bound. A name that holds control characters is printed escaped.
TEST(GpxTest, OnlyABoundedRegularFileIsRead) {
  kv::test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.gpx").c_str(), 0600), 0);
  std::ofstream(dir / "huge.gpx").close();
  // Growing the file sets its size without writing 33 MB from the test. resize_file needs an
  // existing file, hence the empty one made first.
  std::filesystem::resize_file(dir / "huge.gpx", kGpxMaxFileBytes + (1 << 20));
  struct Case {
    std::filesystem::path path;
    int code;
    std::string message;
  } cases[] = {
      {dir.path(), kGpxErrorUnreadable, ": is a folder, not a GPX file"},
      {"/dev/zero", kGpxErrorUnreadable,
       "/dev/zero: is not a regular file (a device, pipe or socket), not a GPX file"},
      {dir / "pipe.gpx", kGpxErrorUnreadable, "pipe.gpx: is not a regular file"},
      {dir / "huge.gpx", kGpxErrorTooLarge,
       "huge.gpx: is 33 MB; a GPX file may have at most 32 MB"},
      {dir / "gone\x1b[2J.gpx", kGpxErrorUnreadable,
       "gone\\x1B[2J.gpx: cannot open GPX file: No such file or directory"},
  };
  // The pipe has no writer, so an attempt to open it for plain reading would block this loop
  // instead of failing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto track = readGpxFile(c.path);
    ASSERT_FALSE(track.ok());
    EXPECT_EQ(track.error().code, c.code);
    const std::string text = track.error().localizedDescription();
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_TRUE(printableMessage(text)) << text;
  }
  // A symbolic link to a track reads as the track.
  std::filesystem::create_symlink(kv::test::testDataDir() / "location" / "small_track.gpx",
                                  dir / "link.gpx");
  // Links are followed before the file type is checked, so what counts is the target and not the
  // link.
  auto linked = readGpxFile(dir / "link.gpx");
  ASSERT_TRUE(linked.ok()) << linked.error().localizedDescription();
  EXPECT_EQ(linked->points.size(), 7u);
}

// A track whose times all go back keeps its first point, with one log line for the lot; the
// longest step between points kept is known with its place in the file.
TEST(GpxTest, BackwardTimesAreCountedOnceAndTheLongestGapIsKnown) {
  std::vector<std::string> logged;
  platform::setLogSink(
      [&](platform::LogLevel, const std::string& line) { logged.push_back(line); });
  std::string reversed;
  // Counts down from 09:59 to 00:00, which gives 600 points, each a minute before the one above
  // it. The first is kept and 599 are dropped.
  for (int minute = 599; minute >= 0; --minute) {
    // A formatted point takes 65 characters and the terminating null, so it fits the buffer; a
    // longer template must be checked against this size.
    char point[96];
    std::snprintf(point, sizeof point,
                  "<trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T%02d:%02d:00Z</time></trkpt>\n",
                  minute / 60, minute % 60);
    reversed += point;
  }
  auto track = parseGpx(gpxWith(reversed), "back.gpx");
  platform::setLogSink({});
  ASSERT_TRUE(track.ok()) << track.error().localizedDescription();
  EXPECT_EQ(track->points.size(), 1u);
  EXPECT_EQ(track->droppedPoints, 599u);
  // A gap needs two kept points, so a track with one has none, as opposed to a gap of 0 seconds.
  EXPECT_FALSE(track->longestGap);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("back.gpx: line 2: point 2: time goes back before the previous "
                           "point's; it and 598 more such points are left out"),
            std::string::npos)
      << logged[0];

  auto gapped =
      parseGpx(gpxWith("<trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T08:00:00Z</time></trkpt>\n"
                       "<trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T08:00:02Z</time></trkpt>\n"
                       "<trkpt lat=\"1\" lon=\"2\"><time>2024-06-10T08:00:02Z</time></trkpt>\n"
                       "<trkpt lat=\"1\" lon=\"2\"><time>2024-06-10T08:00:04Z</time></trkpt>"),
               "gap.gpx");
  ASSERT_TRUE(gapped.ok());
  ASSERT_TRUE(gapped->longestGap);
  // From 1 May to 10 June are 40 days: 30 to the end of May and 10 in June.
  EXPECT_DOUBLE_EQ(gapped->longestGap->seconds, 40 * 86400.0);
  // The gap is named by the point at its far end, counted from 1.
  EXPECT_EQ(gapped->longestGap->point, 3u);
  EXPECT_EQ(gapped->longestGap->line, 3u);
  // Durations beyond 24 days (2^31 ms) are whole.
  EXPECT_DOUBLE_EQ(gapped->duration(), 40 * 86400.0 + 4);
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
  // The temporary stream is closed at the end of this statement, so the half file is on disk
  // before it is read. Cutting the text in the middle leaves elements open, which makes it
  // malformed XML.
  std::ofstream(dir / "cut.gpx") << text.substr(0, text.size() / 2);
  auto cut = readGpxFile(dir / "cut.gpx");
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().code, kGpxErrorMalformed);
  EXPECT_NE(cut.error().localizedDescription().find("cut.gpx: line "), std::string::npos);
}

TEST(GpxTest, ReplaySourceChecksFileAndSpeed) {
  auto path = kv::test::testDataDir() / "location" / "small_track.gpx";
  // NaN needs its own row: every ordered comparison with it is false, so a check for speed <= 0
  // alone would let it pass.
  for (double speed : {0.0, -2.0, std::nan("")}) {
    ReplayOptions options;
    options.speed = speed;
    auto source = GpxLocationSource::open(path, options);
    ASSERT_FALSE(source.ok());
    EXPECT_EQ(source.error().code, kGpxErrorBadOptions);
  }
  auto source = GpxLocationSource::open(path);
  ASSERT_TRUE(source.ok());
  // One script entry per track point. Opening only loads and checks; the source does not run until
  // it is started.
  EXPECT_EQ((*source)->scriptSize(), 7u);
  EXPECT_FALSE((*source)->isRunning());
}

TEST(GpxTest, TimeParsing) {
  // An empty optional means the text must be rejected. A special number could not say that,
  // because times before 1970 are valid and negative, as the row with -1 shows. An offset is
  // subtracted, so 10:30 at +02:30 is 08:00 UTC and 03:00 at -0500 is too; a text without a zone
  // is read as UTC.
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
    // Comparing presence first, with ASSERT, keeps the dereference of c.seconds below from
    // touching an empty optional.
    ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.text;
    if (parsed) {
      EXPECT_DOUBLE_EQ(parsed->timeIntervalSince1970(), *c.seconds) << c.text;
    }
  }
}

}  // namespace
}  // namespace platform
