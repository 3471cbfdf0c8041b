/*
 * Checks the plain data of the location layer: position fixes, compass headings and map regions.
 * Fixes are tested for their defaults, for distances against reference rows from a fixture and
 * against answers worked out on a new thread, and for NaN on bad coordinates. Fixes and headings
 * are then sent through their dictionary form, their object form and a keyed archive file, and
 * must come back equal. The region tests check metres per degree, turn metres into spans and back,
 * and push the inputs to their limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/location/heading.h"
#include "platform/location/location.h"
#include "platform/location/region.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// The two-argument constructor takes its timestamp from the current clock, so the virtual clock
// has to be in place before the fix is built; that is what allows an exact comparison of dates.
TEST(LocationTest, CoordinateConstructorStampsNowWithUnknownMotion) {
  ScopedVirtualClock clock(1714550400.0);
  Location l(52.52, 13.405);
  EXPECT_EQ(l.coordinate, (Coordinate2D{52.52, 13.405}));
  EXPECT_EQ(l.timestamp, Date(1714550400.0));
  EXPECT_EQ(l.horizontalAccuracy, 0);  // not a usable fix for the accuracy gate
  EXPECT_LT(l.verticalAccuracy, 0);
  EXPECT_EQ(l.speed, -1);
  EXPECT_EQ(l.course, -1);
}

// Reference values were made once with GeographicLib's GeodSolve (see the
// fixture's header). Both sides solve the same geodesic, so the only slack is
// the fixture's printed precision (micrometres): tolerance 1e-5 m.
TEST(LocationTest, DistanceMatchesGeodSolveReferenceValues) {
  std::ifstream in(kv::test::testDataDir() / "location" / "geodesic_distances.txt");
  ASSERT_TRUE(in) << "missing fixture";
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream row(line);
    double lat1, lon1, lat2, lon2, expected;
    // A row that doesn't parse ends the test here, before its incomplete numbers could be
    // compared.
    ASSERT_TRUE(row >> lat1 >> lon1 >> lat2 >> lon2 >> expected) << line;
    Location a({lat1, lon1}, 0, 5, 5, Date());
    Location b({lat2, lon2}, 0, 5, 5, Date());
    EXPECT_NEAR(a.distanceFromLocation(b), expected, 1e-5) << line;
    // The same pair the other way round must give the same distance.
    EXPECT_NEAR(b.distanceFromLocation(a), expected, 1e-5) << line;
    ++checked;
  }
  // Without this, a fixture holding only header lines would pass with nothing compared.
  EXPECT_GE(checked, 10);
}

// Answers kept for pairs asked again (either way round) are the answers a first question gets:
// each is checked against a thread that has kept nothing.
TEST(LocationTest, DistancesAskedAgainAnswerAsTheFirstTime) {
  // The first three points lie only metres apart. The fourth and fifth are equal under == but
  // differ in the sign bits of their zeros, so they could be taken for one another when a kept
  // answer is looked up.
  const std::vector<Location> points = {
      Location({47.3, 11.4}, 0, 5, 5, Date()),        Location({47.30005, 11.40007}, 0, 5, 5, Date()),
      Location({47.3001, 11.4001}, 0, 5, 5, Date()),  Location({-0.0, 0.0}, 0, 5, 5, Date()),
      Location({0.0, -0.0}, 0, 5, 5, Date()),          Location({0.00001, 0.0}, 0, 5, 5, Date()),
      Location({-33.9, 151.2}, 0, 5, 5, Date()),
  };
  // Pairs in an order that refills the kept answers and returns to old ones, both ways round.
  std::vector<std::pair<size_t, size_t>> asks;
  for (int round = 0; round < 3; ++round) {
    // Stopping one short of the end keeps i + 1 in range. With seven points, each round adds 6 * 4
    // = 24 asks.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      asks.emplace_back(i + 1, i);
      asks.emplace_back(i, i + 1);
      asks.emplace_back(i + 1, i);
      // Wraps round the list: i = 5 asks for the distance from point 5 to point 1.
      asks.emplace_back(i, (i + 3) % points.size());
    }
  }
  for (const auto& [from, to] : asks) {
    const double answer = points[from].distanceFromLocation(points[to]);
    double fresh = 0;
    // A new thread for each ask starts with empty thread-local state. The join comes before fresh
    // is read, so the write through the reference has finished.
    std::thread([&] { fresh = points[from].distanceFromLocation(points[to]); }).join();
    // Compares bits, not values: == would let 0.0 pass for -0.0.
    EXPECT_EQ(std::memcmp(&answer, &fresh, sizeof answer), 0) << from << " to " << to;
  }
}

TEST(LocationTest, DistanceWithInvalidCoordinateIsNaN) {
  Location good({52.0, 13.0}, 0, 5, 5, Date());
  // One latitude beyond 90, one longitude beyond 180, and a NaN.
  for (Coordinate2D bad : {Coordinate2D{91, 0}, Coordinate2D{0, 180.5}, Coordinate2D{NAN, 0}}) {
    Location l(bad, 0, 5, 5, Date());
    EXPECT_FALSE(coordinate2DIsValid(bad));
    EXPECT_TRUE(std::isnan(good.distanceFromLocation(l)));
  }
}

TEST(LocationTest, ArchivedFormRoundTripsAndReportsDamage) {
  Location l({-33.8688, 151.2093}, 58.5, 4.2, 6.1, 271.5, 3.25, Date(1714550400.25));
  Value archived = l.toDictionary();
  EXPECT_EQ(archived["course"].doubleValue(), 271.5);
  auto back = Location::fromDictionary(archived);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, l);

  // Each damaged form starts from a copy of the whole archive. Were the removal to reach archived
  // too, the wrong-kind case below would fail over the missing speed and no longer test the
  // latitude.
  Value missing = archived;
  missing.remove("speed");
  auto broken = Location::fromDictionary(missing);
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().localizedDescription().find("\"speed\" is missing"), std::string::npos);

  Value wrongKind = archived;
  wrongKind.set("latitude", "north");
  EXPECT_FALSE(Location::fromDictionary(wrongKind).ok());
  EXPECT_FALSE(Location::fromDictionary(Value("not a dictionary")).ok());
}

TEST(LocationTest, TravelsInsideValues) {
  Location l({48.1, 11.5}, 520, 8, 12, Date(1000));
  // Both the wrapped object and the bare dictionary are accepted; a value of another kind gives
  // nullopt, not an error.
  EXPECT_EQ(locationFromValue(toObjectValue(l)), l);
  EXPECT_EQ(locationFromValue(l.toDictionary()), l);
  EXPECT_EQ(locationFromValue(Value(42)), std::nullopt);
  EXPECT_EQ(toObjectValue(l).asObject()->className(), "CLLocation");
}

TEST(LocationTest, KeyedArchiveRoundTrip) {
  Location l({52.52, 13.405}, 34.5, 5, 10, 90, 3.1, Date(1714550400.5));
  Heading h{123.5, 126.0, 15.0, -12.5, 30.25, -40.0, Date(1714550401)};
  kv::test::TempDir dir;
  std::string path = (dir / "fixes.archive").string();
  ASSERT_TRUE(KeyedArchiver::archiveRootObjectToFile(
                  Value::array({toObjectValue(l), toObjectValue(h)}), path)
                  .ok());
  auto back = KeyedUnarchiver::unarchiveObjectWithFile(path);
  ASSERT_TRUE(back.ok()) << back.error().localizedDescription();
  // Must hold before the elements are read by index below.
  ASSERT_EQ(back->count(), 2u);
  EXPECT_EQ(back->at(0).asObject()->className(), "CLLocation");
  EXPECT_EQ(locationFromValue(back->at(0)), l);
  EXPECT_EQ(headingFromValue(back->at(1)), h);
}

TEST(HeadingTest, RoundTripsThroughArchiveAndValue) {
  Heading h{123.5, 126.0, 15.0, -12.5, 30.25, -40.0, Date(1714550400)};
  auto back = Heading::fromDictionary(h.toDictionary());
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, h);
  EXPECT_EQ(headingFromValue(toObjectValue(h)), h);
  Value broken = h.toDictionary();
  broken.remove("z");
  EXPECT_FALSE(Heading::fromDictionary(broken).ok());
}

TEST(RegionTest, MetresPerDegreeOnTheEllipsoid) {
  // WGS84 values of the usual series (111132.954 - 559.822 cos 2φ + 1.175 cos 4φ
  // for latitude): 110574.3 / 111319.5 m at the equator, 111131.78 / 78846.8 m
  // at 45 degrees, 111693.95 / 0 m at the pole.
  struct Case {
    // Worked at 45 degrees: cos 90 is 0 and cos 180 is -1, so a degree of latitude is 111132.954 -
    // 1.175 = 111131.78 m. The -45 row shows that both hemispheres agree.
    double latitude, perLatDegree, perLonDegree;
  } cases[] = {{0, 110574.3, 111319.5},
               {45, 111131.78, 78846.8},
               {-45, 111131.78, 78846.8},
               {90, 111693.95, 0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(metersPerDegreeLatitude(c.latitude), c.perLatDegree, 0.1) << c.latitude;
    EXPECT_NEAR(metersPerDegreeLongitude(c.latitude), c.perLonDegree, 0.1) << c.latitude;
  }
}

TEST(RegionTest, RegionFromCentreAndDistance) {
  Coordinate2D centre{52.52, 13.405};
  // The first distance is north to south, the second east to west.
  auto region = coordinateRegionMakeWithDistance(centre, 700, 1400);
  EXPECT_EQ(region.center, centre);
  EXPECT_NEAR(region.span.latitudeDelta, 700 / metersPerDegreeLatitude(52.52), 1e-12);
  EXPECT_NEAR(region.span.longitudeDelta, 1400 / metersPerDegreeLongitude(52.52), 1e-12);
  EXPECT_NEAR(regionLatitudinalMeters(region), 700, 1e-6);
  EXPECT_NEAR(regionLongitudinalMeters(region), 1400, 1e-6);

  // The east-west side really is that long on the ground (within 0.1 %).
  double half = region.span.longitudeDelta / 2;
  // Half the span on either side of the centre, on one latitude, spans the full width.
  Location west({centre.latitude, centre.longitude - half}, 0, 5, 5, Date());
  Location east({centre.latitude, centre.longitude + half}, 0, 5, 5, Date());
  EXPECT_NEAR(west.distanceFromLocation(east), 1400, 1.4);
}

TEST(RegionTest, EdgeCasesAreBounded) {
  // A negative distance and a NaN both give a zero span.
  auto negative = coordinateRegionMakeWithDistance({10, 10}, -5, NAN);
  EXPECT_EQ(negative.span, (CoordinateSpan{0, 0}));
  // A degree of longitude shrinks to nothing at the pole, so the division has no useful result and
  // the span is held to the full circle.
  auto pole = coordinateRegionMakeWithDistance({90, 0}, 1000, 1000);
  EXPECT_EQ(pole.span.longitudeDelta, 360);
  // 1e9 m at the equator would be about 9000 degrees; the spans stop at 180 and 360.
  auto huge = coordinateRegionMakeWithDistance({0, 0}, 1e9, 1e9);
  EXPECT_EQ(huge.span.latitudeDelta, 180);
  EXPECT_EQ(huge.span.longitudeDelta, 360);
  // The two conversions must undo each other when given the same latitude.
  EXPECT_NEAR(metersToLatitudeDegrees(latitudeDegreesToMeters(0.005, 60), 60), 0.005, 1e-15);
  EXPECT_NEAR(metersToLongitudeDegrees(longitudeDegreesToMeters(0.005, 60), 60), 0.005, 1e-15);
}

}  // namespace
}  // namespace platform
