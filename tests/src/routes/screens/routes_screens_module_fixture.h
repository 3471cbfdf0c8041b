#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/image_io.h"
#include "platform/maps/map_settings.h"
#include "platform/maps/tile_loader.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/uikit/readymade/vx_web_image_cache.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/src/routes/route_module_fixture.h"
#include "tests/support/app_appearance.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/reference_picture.h"

namespace kv::test {

// A page of the route search's answer: routes from..to ("s<n>", "Route <n>") of `total`.
inline std::string routeSearchPage(int total, int from, int to) {
  std::string routes;
  for (int i = from; i <= to; ++i)
    routes += (routes.empty() ? "" : ",") +
              routeJson("s" + std::to_string(i), "Route " + std::to_string(i));
  return R"({"totalCount": )" + std::to_string(total) + R"(, "routes": [)" + routes + "]}";
}

// The route module with a logged-in user against the loopback server double, the app's style
// sheet and the bundled fonts, and a window of the phone's size for the screens. Static maps
// come from the server double.
class RoutesScreensTest : public RouteModuleTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(kv::test::useBundledFonts()); }
  void SetUp() override {
    kv::test::useAppAppearance();
    // The maps draw no tiles: no tile server is asked.
    platform::map_settings::setBaseTemplateOverride("");
    platform::maps::TileLoader::shared().reset();
    RouteModuleTest::SetUp();
    clearDefaults();
    VXSettings::settings()->set(settings::isMetric, true);
    routes->setRouteStaticMapUrlFormat(server.url("/maps/%@/static_map"));
  }
  void TearDown() override {
    if (window) {
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    window.reset();
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    platform::RunLoop::main().runUntilIdle();
    RouteModuleTest::TearDown();
    clearDefaults();
    platform::maps::TileLoader::shared().reset();
    platform::ui::NavigationBar::appearanceProxies().reset();
    kv::test::dropAppAppearance();
  }
  void show(const std::shared_ptr<platform::ui::ViewController>& root) {
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
  }
  // The screens remember tabs, modes and filters in the defaults: each test starts without.
  static void clearDefaults() {
    auto defaults = platform::UserDefaults::standardUserDefaults();
    for (const char* key : {"kLastSelectedRoutesCategory", "VXURoutesSearch_ListVisible",
                            "kVXRoutesSearchParameterUserDefaultsKey", "routesListLastUpdatedTime"})
      defaults->removeObjectForKey(key);
  }
  // Lets the given virtual seconds pass in small steps (animations, delayed work), serving the
  // main loop and the answers of the server double on the way.
  void runFor(double seconds) {
    auto& loop = platform::RunLoop::main();
    for (double passed = 0; passed < seconds; passed += 0.05) {
      clock.advance(0.05);
      loop.runUntil([] { return false; }, 0.002);
    }
    loop.runUntilIdle();
  }
  // A plain-coloured square PNG as the server sends a static map.
  static std::string squarePng(std::uint32_t argb) {
    platform::graphics::Bitmap bitmap(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        bitmap.setPixel(x, y, argb);
    auto png = platform::graphics::encodePng(bitmap);
    return png ? std::string(png->begin(), png->end()) : std::string();
  }
  // A route held in memory only (a search result), with the values a row shows.
  static std::shared_ptr<VXDatabaseRoute> listedRoute(const std::string& id,
                                                      const std::string& name,
                                                      double rating = 3.5) {
    auto route = VXDatabaseRoute::createTransientObject();
    route->setGlobalRouteId(id);
    route->setName(name);
    route->setSportType(1);
    route->setDistance(12400);
    route->setElevationGain(230);
    route->setCommunityRating(rating);
    route->setStartLocation({52.5, 13.4});
    return route;
  }

  platform::ScopedVirtualClock clock;
  std::shared_ptr<platform::ui::Window> window;
};

}  // namespace kv::test
