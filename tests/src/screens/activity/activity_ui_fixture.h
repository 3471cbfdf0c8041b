#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/maps/map_settings.h"
#include "platform/maps/map_view.h"
#include "platform/maps/tile_loader.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/maps/controller/vx_map_view_controller.h"
#include "src/maps/mapkit/vx_u_map_kit_map_view_strategy.h"
#include "src/maps/vx_u_map_view.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/screens/activity/vx_activity_notifications.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "tests/src/screens/activity/activity_fixture.h"
#include "tests/support/app_appearance.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/recording_activity_shell.h"
#include "tests/support/reference_picture.h"
#include "tests/support/server_double.h"
#include "tests/support/tile_generator.h"

namespace kv::test {

// Generated map tiles served by the server double, for the pictures' maps, as long as it lives.
class ServedMapTiles {
 public:
  ServedMapTiles() {
    server.setFallback([](const RecordedRequest& r) {
      int z = 0, x = 0, y = 0;
      if (std::sscanf(r.path.c_str(), "/tiles/%d/%d/%d.png", &z, &x, &y) != 3)
        return Reply::withStatus(404);
      auto png = generateTilePng(z, x, y);
      return Reply::bytes(std::string(png.begin(), png.end()), "image/png");
    });
    platform::maps::TileLoader::shared().reset();
    platform::map_settings::setBaseTemplateOverride(server.url("/tiles/{z}/{x}/{y}.png"));
  }
  ~ServedMapTiles() {
    platform::map_settings::setBaseTemplateOverride("");
    platform::maps::TileLoader::shared().reset();
  }
  // Puts a few streets on the map, a tile's pixel to a point at level 15; run `settle` and then
  // `tilesLoaded` before the picture.
  static void showStreets(VXMapViewController& controller) {
    auto map = controller.mapView();
    if (!map)
      return;
    const auto size = map->bounds().size;
    const double lat = 47.37, lon = 8.54, tileDegrees = 360.0 / (1 << 15);
    const double halfLon = size.width / 256 * tileDegrees / 2;
    const double halfLat = size.height / 256 * tileDegrees * std::cos(lat * M_PI / 180) / 2;
    map->zoomToRegion(VXUMapRegion{{lat + halfLat, lon + halfLon}, {lat - halfLat, lon - halfLon}});
  }
  static bool tilesLoaded(VXMapViewController& controller) {
    auto map = controller.mapView();
    auto strategy =
        map ? std::dynamic_pointer_cast<VXUMapKitMapViewStrategy>(map->currentMapViewStrategy())
            : nullptr;
    return strategy && strategy->mapKitMapView()->waitForTiles(30);
  }

  ServerDouble server;
};

// Screens of the Activity section in a phone-sized window on the virtual clock, with the app's
// style sheet and the bundled fonts.
class ActivityScreenTest : public ActivityTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(kv::test::useBundledFonts()); }
  void SetUp() override {
    ActivityTest::SetUp();
    // The default layout of the live values, whatever an earlier test saved.
    std::error_code ec;
    std::filesystem::remove(
        std::filesystem::path(platform::documentsDirectory()) / kVisibleSessionStatsPlist, ec);
    // The style sheet and the bars' look, as the app sets them at launch.
    kv::test::useAppAppearance();
    VXActivityServices::setShell(shell);
    // Every test starts from a fresh rule store, and the first-use prompts stay away unless a
    // test asks for them: the overlay slot is taken.
    removeRuleStore();
    VXOverlayManager::sharedInstance()->registerOverlay(promptBlocker);
  }
  static void removeRuleStore() {
    platform::RunLoop::main().runUntilIdle();
    VXRuleEngine::resetDefaultEngine();
    auto path = VXRuleEventStore::create()->storePath();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(path + suffix, ec);
  }
  void allowPrompts() { VXOverlayManager::sharedInstance()->unregisterOverlay(promptBlocker); }
  void TearDown() override {
    allowPrompts();
    for (auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(-1, false);
    if (window) {
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    window.reset();
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    settle();
    VXDynamicBlurScheduler::sharedInstance().reset();
    platform::ui::NavigationBar::appearanceProxies().reset();
    platform::ui::Toolbar::appearanceProxies().reset();
    VXActivityServices::setShell({});
    ActivityTest::TearDown();
    kv::test::dropAppAppearance();
  }
  void settle(double limitSeconds = 60) {
    auto& loop = platform::RunLoop::main();
    const double limit = clock->monotonic() + limitSeconds;
    loop.runUntilIdle();
    for (;;) {
      double next = loop.nextDeadline();
      if (!std::isfinite(next) || next > limit)
        break;
      clock.advance(std::max(0.0, next - clock->monotonic()));
      loop.runUntilIdle();
    }
  }
  // Advances the virtual clock in small steps, running what comes due.
  void advance(double seconds) {
    const double end = clock->monotonic() + seconds;
    auto& loop = platform::RunLoop::main();
    loop.runUntilIdle();
    while (clock->monotonic() < end) {
      double next = std::min(end, loop.nextDeadline());
      clock.advance(std::max(0.0, next - clock->monotonic()));
      loop.runUntilIdle();
    }
  }
  void show(const std::shared_ptr<platform::ui::ViewController>& root) {
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
  }
  platform::graphics::Bitmap picture() {
    window->layoutIfNeeded();
    return platform::ui::snapshotLayer(*window->layer(), 2)->bitmap();
  }
  static std::shared_ptr<platform::ui::AlertView> topAlert() {
    auto dialogs = platform::ui::Dialog::visibleDialogs();
    return dialogs.empty() ? nullptr
                           : std::dynamic_pointer_cast<platform::ui::AlertView>(dialogs.back());
  }

  std::shared_ptr<platform::Object> promptBlocker = std::make_shared<platform::Object>();
  std::shared_ptr<RecordingActivityShell> shell = std::make_shared<RecordingActivityShell>();
  std::shared_ptr<platform::ui::Window> window;
};

}  // namespace kv::test
