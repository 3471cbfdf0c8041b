#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/context.h"
#include "platform/location/location_manager.h"
#include "platform/maps/map_settings.h"
#include "platform/maps/map_view.h"
#include "platform/maps/map_viewport.h"
#include "platform/maps/tile_loader.h"
#include "tests/support/temp_dir.h"

namespace platform::maps::test {

// A camera at a place, for a view 400 by 300 points.
inline MapViewport viewportAt(MapPoint center, double zoom, double heading) {
  MapViewport v;
  v.set(center, zoom, heading, {400, 300});
  return v;
}

// A fresh app home, settings, location services and virtual clock per test.
class MapTest : public ::testing::Test {
 protected:
  MapTest() {
    setAppHome(home.path().string());
    UserDefaults::resetStandardUserDefaults();
    map_settings::setBaseTemplateOverride("");
    TileLoader::shared().reset();
    LocationServices::shared().reset();
  }
  ~MapTest() override {
    // Queued work runs first, while the temporary home and virtual clock still exist. A derived
    // fixture's members are already destroyed here, so work left queued must not use them.
    RunLoop::main().runUntilIdle();
    map_settings::setBaseTemplateOverride("");
    TileLoader::shared().reset();
    LocationServices::shared().reset();
    UserDefaults::resetStandardUserDefaults();
    setAppHome("");
  }

  kv::test::TempDir home;
  ScopedVirtualClock clock;
};

// Records what the map tells its delegate, in order.
class RecordingDelegate : public MapViewDelegate {
 public:
  void mapViewRegionWillChangeAnimated(MapView&, bool animated) override {
    events.push_back(animated ? "will(animated)" : "will");
  }
  void mapViewRegionDidChangeAnimated(MapView&, bool animated) override {
    events.push_back(animated ? "did(animated)" : "did");
  }
  void mapViewDidFinishLoadingMap(MapView&) override { ++finishedLoading; }
  OverlayRendererPtr mapViewRendererForOverlay(MapView&, const OverlayPtr& overlay) override {
    if (auto r = rendererFor(overlay))
      return r;
    if (auto line = std::dynamic_pointer_cast<Polyline>(overlay)) {
      auto r = std::make_shared<PolylineRenderer>(line);
      r->setStrokeColor(graphics::Color::rgba(0.07, 0.579, 0.936, 0.9));
      r->setLineWidth(5);
      return r;
    }
    if (auto tiles = std::dynamic_pointer_cast<TileOverlay>(overlay))
      return std::make_shared<TileOverlayRenderer>(tiles);
    return nullptr;
  }
  AnnotationViewPtr mapViewViewForAnnotation(MapView& map, const AnnotationPtr& a) override {
    ++viewsAsked;
    return viewFor ? viewFor(map, a) : nullptr;
  }
  void mapViewDidSelectAnnotationView(MapView&, AnnotationView&) override {
    events.push_back("select");
  }
  void mapViewDidDeselectAnnotationView(MapView&, AnnotationView&) override {
    events.push_back("deselect");
  }
  void mapViewDidUpdateUserLocation(MapView&, UserLocation&) override { events.push_back("user"); }

  // Called without a check, so it must hold a function; returning null falls through to the
  // built-in renderers. viewFor, by contrast, may stay empty.
  std::function<OverlayRendererPtr(const OverlayPtr&)> rendererFor = [](auto&) { return nullptr; };
  std::function<AnnotationViewPtr(MapView&, const AnnotationPtr&)> viewFor;
  std::vector<std::string> events;
  int finishedLoading = 0;
  int viewsAsked = 0;
};

// A renderer that fills each tile and notes which it drew, how many ran at
// once, and whether it was called after it was told it had been removed.
class CountingRenderer : public OverlayRenderer {
 public:
  using Key = std::tuple<int, long, long>;
  explicit CountingRenderer(OverlayPtr overlay) : OverlayRenderer(std::move(overlay)) {}

  void drawMapRect(const MapRect& mapRect, double zoomScale, graphics::Context& ctx) override {
    int now = ++running;
    int seen = maxRunning.load();
    // A failed exchange reloads seen, so the loop ends once the stored maximum is at least now. If
    // threads hold 2 and 3 and the 3 lands first, the other reads 3 and stops.
    while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) {
    }
    if (hold) {
      std::unique_lock lock(mutex);
      // The time limit lets a draw go on even if a test never calls release().
      gate.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
    }
    // Tested after the wait, so a draw held at the gate while its overlay was removed is noticed
    // too.
    if (removed)
      calledAfterRemoval = true;
    int level = int(std::lround(tileLevelForZoomScale(zoomScale)));
    double size = kMapWorldSize / std::exp2(level);
    {
      std::lock_guard lock(mutex);
      // The cast drops the fraction: a left edge at 34001.2 tile widths gives column 34001.
      drawn.insert({level, long(mapRect.minX() / size), long(mapRect.minY() / size)});
      ++draws;
    }
    ctx.setFillColor(graphics::Color::rgba(1, 0, 0, 0.3));
    ctx.fillRect(rectForMapRect(mapRect));
    --running;
  }

  std::multiset<Key> takeDrawn() {
    std::lock_guard lock(mutex);
    // Copied and cleared under one lock, so a concurrent draw lands in this batch or the next. The
    // draws total is not reset.
    auto out = drawn;
    drawn.clear();
    return out;
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    gate.notify_all();
  }

  std::mutex mutex;
  std::condition_variable gate;
  // A multiset, so a tile drawn twice shows up as two entries.
  std::multiset<Key> drawn;
  int draws = 0;
  bool hold = false;
  bool open = false;
  std::atomic<int> running{0};
  std::atomic<int> maxRunning{0};
  std::atomic<bool> removed{false};
  std::atomic<bool> calledAfterRemoval{false};
};

// An overlay over a map rect.
class RectOverlay : public Object, public Overlay {
 public:
  explicit RectOverlay(MapRect rect) : rect_(rect) {}
  Coordinate2D coordinate() const override {
    return coordinateForMapPoint({rect_.midX(), rect_.midY()});
  }
  MapRect boundingMapRect() const override { return rect_; }

 private:
  MapRect rect_;
};

}  // namespace platform::maps::test
