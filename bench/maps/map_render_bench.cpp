/*
 * Times map drawing as a cold render, a pan, a single trace tile, a single cached base tile and a
 * repeated snapshot. One shared Setup fills the tile cache on disk with generated images and
 * supplies the trace, delegate and drawing queue that the benchmarks use. The whole-map benchmarks
 * build a MapView, take a snapshot, wait for the tiles drawn on the queue's workers and, where the
 * finished picture counts, take another snapshot. The two tile benchmarks skip the view and the
 * queue and call a renderer straight on a bitmap context.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/worker_pool.h"
#include "platform/graphics/context.h"
#include "platform/maps/map_settings.h"
#include "platform/maps/map_view.h"
#include "platform/maps/tile_disk_cache.h"
#include "platform/maps/tile_loader.h"
#include "tests/support/tile_generator.h"

namespace platform::maps {
namespace {

const Coordinate2D kCentre{47.3769, 8.5417};
// The .invalid domain is reserved and never resolves, so a tile missing from the cache cannot come
// from the network. The same template is the cache key in Setup and in BM_CachedBaseTile, so all
// three uses must stay equal.
constexpr const char* kTemplate = "https://tiles.invalid/{z}/{x}/{y}.png";

// Runs blocks on a pool of its own, so a draw uses exactly so many workers.
class PoolQueue : public DispatchQueue {
 public:
  explicit PoolQueue(unsigned workers) : DispatchQueue("bench.tiles"), pool_(workers, workers * 4) {}
  void async(Work work) override { pool_.submit(std::move(work)); }
  // Runs on the calling thread at once, without waiting for blocks that async has already handed
  // to the pool.
  void sync(Work work) override { work(); }
  bool isCurrent() const override { return false; }
  // Blocks may run at the same time and finish in another order than they were submitted.
  bool isSerial() const override { return false; }

 private:
  WorkerPool pool_;
};

// A run of an hour and a half at one fix a second, wandering around the centre.
std::vector<Coordinate2D> trace() {
  std::vector<Coordinate2D> points;
  for (int i = 0; i < 5400; ++i) {
    // One turn of t over the 5,400 points gives a closed loop around the centre, and the terms in
    // 37t and 23t add small wiggles. The last point stops one step short of the first.
    double t = i / 5400.0 * 2 * M_PI;
    points.push_back({kCentre.latitude + 0.02 * std::sin(t) + 0.002 * std::sin(37 * t),
                      kCentre.longitude + 0.03 * std::cos(t) + 0.002 * std::cos(23 * t)});
  }
  return points;
}

class Delegate : public MapViewDelegate {
 public:
  OverlayRendererPtr mapViewRendererForOverlay(MapView&, const OverlayPtr& overlay) override {
    // The cast is unchecked. It holds because map() adds only Setup's polyline, so another kind of
    // overlay needs its own branch here.
    auto r = std::make_shared<PolylineRenderer>(std::static_pointer_cast<Polyline>(overlay));
    r->setStrokeColor(graphics::Color::rgba(0.07, 0.579, 0.936, 0.9));
    r->setLineWidth(5);
    return r;
  }
};

// An app home whose tile cache already holds every tile the map will show.
struct Setup {
  std::filesystem::path home = std::filesystem::temp_directory_path() / "kv-maps-bench";
  std::shared_ptr<Polyline> line = Polyline::polylineWithCoordinates(trace());
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
  DispatchQueuePtr queue = std::make_shared<PoolQueue>(4);

  Setup() {
    // A run that was cut short may have left its folder behind, and its tiles must not mix with
    // the new ones.
    std::filesystem::remove_all(home);
    setAppHome(home.string());
    map_settings::setBaseTemplateOverride(kTemplate);
    TileLoader::shared().reset();
    auto& cache = TileLoader::shared().diskCache();
    MapRect r = line->boundingMapRect();
    for (int z = 12; z <= 15; ++z) {
      // Side of one tile in map points: the world is 2^z tiles wide, so at level 13 it is divided
      // by 8,192. Dividing a coordinate by this side gives its tile index.
      double size = kMapWorldSize / std::exp2(z);
      // The extra columns and rows are there because a view fitted to the trace also shows ground
      // beyond the trace's bounds. A view that reaches further needs wider margins.
      for (long x = long(r.minX() / size) - 3; x <= long(r.maxX() / size) + 3; ++x)
        for (long y = long(r.minY() / size) - 4; y <= long(r.maxY() / size) + 4; ++y)
          cache.store(kTemplate, z, x, y, kv::test::generateTilePng(z, int(x), int(y), 512));
    }
  }
  ~Setup() {
    map_settings::setBaseTemplateOverride("");
    std::filesystem::remove_all(home);
  }

  // Each call gives a new view with no tiles drawn yet, while the overlay, delegate and queue are
  // shared between all views.
  std::shared_ptr<MapView> map() {
    auto map = std::make_shared<MapView>(Rect(0, 0, 390, 844));
    map->setDelegate(delegate);
    map->setDrawingQueue(queue);
    map->setVisibleMapRect(line->boundingMapRect());
    map->addOverlay(line);
    return map;
  }
};

Setup& setup() {
  // Built on the first call and kept until exit. The benchmarks call this before their loops, so
  // the cost of generating tiles stays out of the timings.
  static Setup s;
  return s;
}

// From a new map view to every visible tile drawn (base tiles from the disk
// cache, the 5,400-point trace drawn per tile), at the phone's scale.
void BM_ColdRenderToSettled(benchmark::State& state) {
  auto& s = setup();
  size_t tiles = 0;
  for (auto _ : state) {
    auto map = s.map();
    // The first snapshot sets the tile drawing going, and the one after the wait composes the
    // finished tiles.
    map->snapshotImage(2);
    if (!map->waitForTiles(30))
      state.SkipWithError("tiles did not settle");
    map->snapshotImage(2);
    // Overwritten on each pass, so the counter shows the tiles of one view and not a sum.
    tiles = map->tilesDrawn();
  }
  state.counters["tiles"] = double(tiles);
  state.counters["downloads"] = double(TileLoader::shared().downloads());
}
// The drawing happens on pool threads, which the CPU time of the benchmark's own thread would
// miss, hence real time.
BENCHMARK(BM_ColdRenderToSettled)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 100-point pan of a settled map, from 50 points short of a tile column to
// 50 points into it: the tiles it brings in drawn, and the view composed.
void BM_Pan100Points(benchmark::State& state) {
  auto& s = setup();
  double zoom = zoomScaleForTileLevel(13);
  double size = kMapWorldSize / std::exp2(13);
  MapRect bounds = s.line->boundingMapRect();
  // Dividing by zoom turns view points into map points. The view starts 50 points to the right of
  // the left edge of the tile column that holds the trace's western end.
  double x0 = std::floor(bounds.minX() / size) * size + 50 / zoom;
  MapRect start = mapRectMake(x0, bounds.minY(), 390 / zoom, 844 / zoom);
  std::uint64_t redrawn = 0;
  std::int64_t pans = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Every pass needs a fresh, settled map, since one already panned would have the new tiles at
    // hand. The setup is kept out of the timing.
    auto map = s.map();
    map->setVisibleMapRect(start);
    map->snapshotImage(2);
    map->waitForTiles(30);
    map->snapshotImage(2);
    std::uint64_t before = map->tilesDrawn();
    state.ResumeTiming();
    map->panGesture(0, {});
    map->panGesture(2, {-100, 0});
    map->snapshotImage(2);
    // A pan that needs no new tiles costs one snapshot. Otherwise the wait and a second snapshot
    // count as well.
    if (map->hasPendingTiles()) {
      map->waitForTiles(30);
      map->snapshotImage(2);
    }
    redrawn += map->tilesDrawn() - before;
    ++pans;
  }
  // The maximum guards against dividing by zero when no pass has run.
  state.counters["tiles_per_pan"] = double(redrawn) / double(std::max<std::int64_t>(pans, 1));
}
BENCHMARK(BM_Pan100Points)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace platform::maps

namespace platform::maps {
namespace {

// The parts of a cold render: one trace tile, one cached base tile.
void BM_TraceTile(benchmark::State& state) {
  auto& s = setup();
  // The delegate ignores the view it is given, so a temporary map is enough.
  auto renderer = s.delegate->mapViewRendererForOverlay(*s.map(), s.line);
  MapRect r = s.line->boundingMapRect();
  int z = 13;
  double size = kMapWorldSize / std::exp2(z);
  // Rounding down to a multiple of the tile side gives the tile that contains the middle of the
  // trace's bounds.
  MapRect tile = mapRectMake(std::floor(r.midX() / size) * size, std::floor(r.midY() / size) * size, size, size);
  double zoom = zoomScaleForTileLevel(z);
  for (auto _ : state) {
    auto ctx = graphics::Context::createImageContext({256, 256}, 2, false);
    // The renderer draws in its own coordinates, so the tile's origin is converted before it is
    // moved to the context's corner. The scale is set first, which leaves the translation in
    // unscaled map units.
    Point origin = renderer->pointForMapPoint(tile.origin);
    ctx->scaleCTM(zoom, zoom);
    ctx->translateCTM(-origin.x, -origin.y);
    ctx->clipToRect(renderer->rectForMapRect(tile));
    renderer->drawMapRect(tile, zoom, *ctx);
  }
}
BENCHMARK(BM_TraceTile)->Unit(benchmark::kMillisecond);

void BM_CachedBaseTile(benchmark::State& state) {
  auto& s = setup();
  auto overlay = std::make_shared<TileOverlay>(kTemplate);
  TileOverlayRenderer renderer(overlay);
  MapRect r = s.line->boundingMapRect();
  int z = 13;
  double size = kMapWorldSize / std::exp2(z);
  MapRect tile = mapRectMake(std::floor(r.midX() / size) * size, std::floor(r.midY() / size) * size, size, size);
  double zoom = zoomScaleForTileLevel(z);
  for (auto _ : state) {
    auto ctx = graphics::Context::createImageContext({256, 256}, 2, false);
    ctx->scaleCTM(zoom, zoom);
    // Here the tile's map coordinates serve directly as the offset, without the conversion that
    // the trace renderer gets.
    ctx->translateCTM(-tile.minX(), -tile.minY());
    renderer.drawMapRect(tile, zoom, *ctx);
  }
}
BENCHMARK(BM_CachedBaseTile)->Unit(benchmark::kMillisecond);

void BM_Snapshot(benchmark::State& state) {
  auto& s = setup();
  auto map = s.map();
  map->snapshotImage(2);
  // Waiting before the loop leaves tile drawing out of the figure, so the loop measures composing
  // the view.
  map->waitForTiles(30);
  for (auto _ : state) {
    map->setNeedsDisplay();
    map->snapshotImage(2);
  }
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform::maps
