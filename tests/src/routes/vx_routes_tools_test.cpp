/*
 * Checks the sorting of routes by the distance to their start, and the icons drawn for sport
 * types. The position to sort from is passed in or, when left out, taken from the shared GPS
 * module, which a scripted location source feeds here. The GPS module, the location services and
 * the global style sheet are shared state that would outlive a test, so each is reset after use.
 */
#include "src/routes/vx_routes_tools.h"

#include <gtest/gtest.h>

#include "platform/location/location_manager.h"
#include "platform/location/location_scripted.h"
#include "src/session/vx_gps_module.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "tests/src/database/database_fixture.h"
#include "tests/support/reference_picture.h"

namespace kv::test {
namespace {

// Metres in one degree of latitude, rounded: 500 m become about 0.0045 degrees. The tests compare
// only the order of distances, so the rounding does not matter.
constexpr double kMetresPerDegree = 111250.0;

class RoutesToolsTest : public DatabaseTest {
 protected:
  void TearDown() override {
    // Empty in tests that start no GPS. The shared instance is cleared through gps itself, so that
    // call has to come before the reset.
    if (gps) {
      gps->setSharedInstance(nullptr);
      gps.reset();
    }
    platform::LocationServices::shared().reset();
    DatabaseTest::TearDown();
  }
  // A route whose start lies `north` metres north of 52.5, 13.4.
  static std::shared_ptr<VXDatabaseRoute> routeAt(const std::string& id, double north) {
    auto route = VXDatabaseRoute::createTransientObject();
    route->setGlobalRouteId(id);
    // Only the latitude moves, so the offset is the whole distance from the base point. A negative
    // value goes south: -1000 gives a latitude of about 52.491.
    route->setStartLocation({52.5 + north / kMetresPerDegree, 13.4});
    return route;
  }
  static std::vector<std::string> ids(const std::vector<std::shared_ptr<VXDatabaseRoute>>& r) {
    std::vector<std::string> out;
    for (const auto& route : r)
      out.push_back(route->globalRouteId());
    return out;
  }
  std::shared_ptr<VXGPSModule> gps;
};

TEST_F(RoutesToolsTest, WithoutAPositionTheOrderStays) {
  // The farther route comes first, so a sort done by mistake would change the order and be
  // noticed.
  const std::vector<std::shared_ptr<VXDatabaseRoute>> routes = {routeAt("far", 2000),
                                                                routeAt("near", 500)};
  EXPECT_EQ(ids(VXRoutesTools::sortedRoutesArrayByDistanceToStart(routes)),
            (std::vector<std::string>{"far", "near"}));
  EXPECT_TRUE(VXRoutesTools::sortedRoutesArrayByDistanceToStart({}, std::nullopt).empty());
}

TEST_F(RoutesToolsTest, NearestStartFirstFromTheGpsPosition) {
  auto source = std::make_shared<platform::ScriptedLocationSource>();
  platform::LocationServices::shared().setSource(source);
  gps = std::make_shared<VXGPSModule>();
  gps->setSharedInstance(gps);
  gps->enableGPS();
  // The same point that routeAt measures from, so the offsets below are the distances to the user.
  source->push(platform::Location({52.5, 13.4}, 40, 5, 8, platform::Date::now()));
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(gps->mostRecentLocation());

  // The distances are 2000, 500 and 1000 m. The southern route belongs in the middle; sorting by
  // the signed offset would put it first.
  const std::vector<std::shared_ptr<VXDatabaseRoute>> routes = {
      routeAt("2km", 2000), routeAt("500m", 500), routeAt("south 1km", -1000)};
  EXPECT_EQ(ids(VXRoutesTools::sortedRoutesArrayByDistanceToStart(routes)),
            (std::vector<std::string>{"500m", "south 1km", "2km"}));
}

TEST_F(RoutesToolsTest, RoutesAtOneDistanceKeepTheirOrder) {
  std::vector<std::shared_ptr<VXDatabaseRoute>> routes;
  // Even numbers lie at 300 m and odd ones at 100 m, so 20 routes share each distance. The result
  // must be 1, 3 up to 39, then 0, 2 up to 38. With a short list, a sort that is not stable might
  // keep the order by chance.
  for (int i = 0; i < 40; ++i)
    routes.push_back(routeAt(std::to_string(i), i % 2 == 0 ? 300 : 100));
  const auto sorted =
      VXRoutesTools::sortedRoutesArrayByDistanceToStart(routes, platform::Location(52.5, 13.4));
  std::vector<std::string> expected;
  for (int i = 1; i < 40; i += 2)
    expected.push_back(std::to_string(i));
  for (int i = 0; i < 40; i += 2)
    expected.push_back(std::to_string(i));
  EXPECT_EQ(ids(sorted), expected);
}

TEST_F(RoutesToolsTest, SportTypeIconsInTheTintColour) {
  auto sheet = std::make_shared<VXKestravonStyleSheet>();
  VXStyleSheet::setGlobalStyleSheet(sheet);
  const auto tint = sheet->tintColor().value();
  auto icon = VXRoutesTools::coloredImageForRouteSportType(1);
  ASSERT_TRUE(icon);
  int opaque = 0;
  const auto& bitmap = icon->bitmap();
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      const std::uint32_t p = bitmap.pixel(x, y);
      // The top byte is the alpha. Only fully opaque pixels are compared, as the colour of a
      // premultiplied edge pixel is scaled by its alpha and differs from the plain tint.
      if ((p >> 24) == 0xFF) {
        ++opaque;
        EXPECT_EQ(p, tint.premultipliedArgb());
      }
    }
  }
  // Without an opaque pixel the loop above would have compared nothing and still passed.
  EXPECT_GT(opaque, 0);

  auto small = VXRoutesTools::smallImageForRouteSportType(3);
  ASSERT_TRUE(small);
  EXPECT_DOUBLE_EQ(small->size().width, 25);
  EXPECT_DOUBLE_EQ(small->size().height, 25);
  // 25 points at two pixels per point.
  EXPECT_EQ(small->pixelWidth(), 50);  // the app's scale
  EXPECT_TRUE(matchesReference(small->bitmap(), "routes", "sport_type_3_small.png", 3));

  // No sport type: the fallback icon, tinted like the others.
  auto none = VXRoutesTools::coloredImageForRouteSportType(-1);
  auto other = VXRoutesTools::coloredImageForRouteSportType(5);
  ASSERT_TRUE(none && other);
  EXPECT_EQ(none->pixelWidth(), other->pixelWidth());
  // Compares the icons for -1 and 5 pixel by pixel, as both must give the same picture.
  EXPECT_TRUE(std::equal(none->bitmap().data(),
                         none->bitmap().data() + none->pixelWidth() * none->pixelHeight(),
                         other->bitmap().data()));
  // A number without an icon gives null, not the fallback that -1 gets.
  EXPECT_FALSE(VXRoutesTools::coloredImageForRouteSportType(1234));
  // TearDown does not reset the style sheet, so the test that set it clears it here.
  VXStyleSheet::setGlobalStyleSheet(nullptr);
}

}  // namespace
}  // namespace kv::test
