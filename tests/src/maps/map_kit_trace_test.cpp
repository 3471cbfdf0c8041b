/*
 * Exercises the growing traces behind the map overlays and the views that draw them. Points are
 * appended to a trace, which reports the changed map area and keeps them in a buffer read under a
 * lock. The views turn points into paths and pick line widths by zoom, and the coloured variant
 * looks up a colour for each point. Some tests check these parts by their numbers, others draw
 * into bitmaps and look at pixels, and one draws on several threads during appends to cover the
 * locking between them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/graphics/context.h"
#include "platform/graphics/image_io.h"
#include "src/maps/mapkit/map_kit_trace.h"
#include "src/maps/mapkit/map_kit_trace_style.h"
#include "src/maps/mapkit/map_kit_trace_view.h"
#include "src/maps/mapkit/vx_color_map_overlay.h"

namespace {

namespace gfx = platform::graphics;
const platform::Coordinate2D kStart{47.3769, 8.5417};

// One degree of latitude is taken as 111195 m, so north(5) lies about 0.000045 degrees above the
// start. The longitude stays the same, which makes the track a vertical line on the map.
platform::Coordinate2D north(double meters) {
  return {kStart.latitude + meters / 111195.0, kStart.longitude};
}

TEST(MapKitTraceTest, AppendDropsPointsWithinOneMetreAndDoublesCapacity) {
  MapKitTrace trace(kStart, "id");
  EXPECT_EQ(trace.pointCount(), 1u);
  EXPECT_EQ(trace.pointSpace(), 1000u);
  EXPECT_EQ(trace.traceModelId(), "id");

  // A null rectangle tells the caller that nothing was added and nothing needs redrawing.
  EXPECT_TRUE(platform::mapRectIsNull(trace.addCoordinate(north(0.5), 1)));
  EXPECT_EQ(trace.pointCount(), 1u);
  platform::MapRect changed = trace.addCoordinate(north(5), 2);
  ASSERT_FALSE(platform::mapRectIsNull(changed));
  platform::MapPoint a = platform::mapPointForCoordinate(kStart);
  platform::MapPoint b = platform::mapPointForCoordinate(north(5));
  // The changed area spans the previous last point and the new one. Map y grows southwards, so the
  // point further north has the smaller y and forms the top edge.
  EXPECT_DOUBLE_EQ(changed.minY(), b.y);
  EXPECT_NEAR(changed.height(), a.y - b.y, 1e-9);
  EXPECT_EQ(changed.width(), 0);
  // Not a number: dropped.
  EXPECT_TRUE(platform::mapRectIsNull(trace.addCoordinate({NAN, 8.0}, 3)));

  // The trace already holds 2 points; these 999 bring it to 1001, one more than the first 1000
  // places, which forces a single doubling to 2000.
  for (int i = 2; i <= 1000; ++i)
    trace.addCoordinate(north(5.0 * i), i + 1);
  EXPECT_EQ(trace.pointCount(), 1001u);
  EXPECT_EQ(trace.pointSpace(), 2000u);
  // The buffer is read between lock and unlock, because an append may be growing it at the same
  // time.
  trace.lockForReading();
  // The point appended at i = 1000 carries index 1001 and sits at position 1000, so the earlier
  // points kept their order when the buffer grew.
  EXPECT_EQ(trace.points()[1000].index, 1001);
  EXPECT_EQ(trace.points()[1].index, 2);
  trace.unlockForReading();
}

TEST(MapKitTraceTest, BoundingWindowIsAQuarterWorldAroundTheStart) {
  MapKitTrace trace(kStart, "id");
  platform::MapPoint p = platform::mapPointForCoordinate(kStart);
  platform::MapRect r = trace.boundingMapRect();
  EXPECT_DOUBLE_EQ(r.width(), platform::kMapWorldSize / 4);
  // The start is in the middle: an eighth of the world on each side gives the quarter in all.
  EXPECT_DOUBLE_EQ(r.minX(), p.x - platform::kMapWorldSize / 8);
  // At the edge of the world the window is cut.
  MapKitTrace west({0, -179.9}, "w");
  // Longitude -179.9 lies only 0.1 / 360 of the world from the left edge. An eighth to its left
  // would be negative, so the window starts at 0 and keeps just its right part.
  EXPECT_EQ(west.boundingMapRect().minX(), 0);
  EXPECT_LT(west.boundingMapRect().width(), platform::kMapWorldSize / 4);
}

TEST(MapKitTraceTest, PathSkipsNearPointsButNeverTheLast) {
  auto trace = std::make_shared<MapKitTrace>(kStart, "id");
  // At zoom 1 one screen point is one map point; the middle point lies 2 points away.
  platform::MapPoint p0 = platform::mapPointForCoordinate(kStart);
  MapKitTracePoint points[] = {{p0.x, p0.y, 0}, {p0.x + 2, p0.y, 1}, {p0.x + 40, p0.y, 2}};
  MapKitTraceView view(trace);
  // The rectangle reaches 100 map points each way from the start, so all three points lie inside
  // and only their spacing decides what is skipped.
  platform::MapRect all = platform::mapRectMake(p0.x - 100, p0.y - 100, 200, 200);
  auto path = view.newPathForPoints(points, 3, all, 1.0);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->elements().size(), 2u);  // one move, one line: first to last
  // One point makes no line, so there is no path at all rather than an empty one.
  EXPECT_FALSE(view.newPathForPoints(points, 1, all, 1.0));
  // None of the segments comes near this rectangle, so again no path is made and the caller has
  // nothing to stroke.
  platform::MapRect elsewhere = platform::mapRectMake(p0.x + 500, p0.y + 500, 10, 10);
  EXPECT_FALSE(view.newPathForPoints(points, 3, elsewhere, 1.0));
}

// The plain view scales the road width by the trace's modifier and a factor that falls as the zoom
// grows; the coloured view uses a fixed 1.2 at each zoom tested.
TEST(MapKitTraceTest, LineWidthFactorsByZoom) {
  auto trace = std::make_shared<MapKitTrace>(kStart, "id");
  trace->setLineWidthModifier(1.4f);
  MapKitTraceView plain(trace);
  auto colored = std::make_shared<MapKitColoredTrace>(kStart, "c");
  MapKitColoredTraceView coloredView(colored);
  struct Case {
    double zoom, factor;
  };
  for (auto c : {Case{0.25, 1.3}, Case{0.75, 1.2}, Case{1, 0.8}, Case{4, 0.8}}) {
    SCOPED_TRACE(c.zoom);
    double road = platform::roadWidthAtZoomScale(c.zoom);
    // The modifier is a float, and 1.4f differs from 1.4 by about 2e-8, hence the wider tolerance
    // than in the next check.
    EXPECT_NEAR(plain.lineWidthAtZoomScale(c.zoom), road * 1.4 * c.factor, 1e-6);
    EXPECT_NEAR(coloredView.lineWidthAtZoomScale(c.zoom), road * 1.2, 1e-9);
  }
}

// The lookup falls back in steps: the default colour, then the trace colour, then the point's own
// colour. An index outside the colour list, 7 or -1 here, takes the last entry. The caller must
// hold the read lock for the lookup, and it is released before each setter runs.
TEST(MapKitTraceTest, ColoursOfPointsWithoutTheirOwn) {
  auto trace = std::make_shared<MapKitColoredTrace>(kStart, "c");
  trace->lockForReading();
  EXPECT_EQ(trace->colorForIndexLocked(0), kMapKitDefaultTraceColor());
  trace->unlockForReading();
  trace->setTraceColor(gfx::Color::grayColor());
  trace->lockForReading();
  EXPECT_EQ(trace->colorForIndexLocked(3), gfx::Color::grayColor());
  trace->unlockForReading();
  trace->setColors(std::make_shared<std::vector<gfx::Color>>(
      std::vector{gfx::Color::redColor(), gfx::Color::greenColor()}));
  trace->lockForReading();
  EXPECT_EQ(trace->colorForIndexLocked(0), gfx::Color::redColor());
  EXPECT_EQ(trace->colorForIndexLocked(1), gfx::Color::greenColor());
  EXPECT_EQ(trace->colorForIndexLocked(7), gfx::Color::greenColor());
  EXPECT_EQ(trace->colorForIndexLocked(-1), gfx::Color::greenColor());
  trace->unlockForReading();
}

TEST(MapKitTraceTest, DimmingOverlayServesOneUniformTile) {
  VXColorMapOverlay overlay(gfx::Color::blackColor());
  ASSERT_TRUE(overlay.tileData());
  std::optional<platform::Data> got;
  // The result is checked straight after the call, so the callback has to run before
  // loadTileAtPath returns.
  overlay.loadTileAtPath({3, 4, 5, 1}, [&](auto data, auto error) {
    EXPECT_FALSE(error);
    got = data;
  });
  ASSERT_TRUE(got);
  auto decoded = gfx::decodePng(*got);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->bitmap.width(), 256);
  // Two pixels far apart with the same value stand for the uniform fill.
  EXPECT_EQ(decoded->bitmap.pixel(0, 0), decoded->bitmap.pixel(200, 100));
  VXColorMapOverlay none(std::nullopt);
  EXPECT_FALSE(none.tileData());
  // Without a colour the callback gets neither data nor an error: an empty tile is a normal
  // result.
  none.loadTileAtPath({}, [](auto data, auto error) {
    EXPECT_FALSE(data);
    EXPECT_FALSE(error);
  });
}

// Four drawing threads while the main thread appends 10,000 points and swaps
// the colours: run under the thread sanitizer.
TEST(MapKitTraceTest, DrawingWhileAppending) {
  auto trace = std::make_shared<MapKitColoredTrace>(kStart, "c");
  auto view = std::make_shared<MapKitColoredTraceView>(trace);
  std::atomic<bool> done{false};
  std::atomic<int> draws{0};
  std::vector<std::thread> threads;
  platform::MapPoint origin = platform::mapPointForCoordinate(kStart);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop variable changes while the threads run. The other
    // captures are references and stay valid because the threads are joined before the test
    // returns.
    threads.emplace_back([&, t] {
      auto ctx = gfx::Context::createBitmap(32, 32);
      double zoom = 1.0 / 64;  // a 32-pixel tile covers 2048 map points
      while (!done.load()) {
        // The tiles lie north of the start, where the track runs, and each thread's is shifted by
        // 8 map points.
        platform::MapRect tile =
            platform::mapRectMake(origin.x - 1024 + t * 8, origin.y - 2048, 2048, 2048);
        ctx->saveGState();
        ctx->scaleCTM(zoom, zoom);
        // Moves the tile's corner to the bitmap's origin. The shift is given in the view's own
        // points, so it must follow the scaling.
        platform::graphics::Point o = view->pointForMapPoint(tile.origin);
        ctx->translateCTM(-o.x, -o.y);
        view->drawMapRect(tile, zoom, *ctx);
        ctx->restoreGState();
        ++draws;
      }
    });
  }
  auto colors = std::make_shared<std::vector<gfx::Color>>();
  for (int i = 1; i <= 10000; ++i) {
    // Steps of 1.5 m stay above the one metre limit, so no point is dropped and the final count is
    // exactly 10000 plus the start.
    trace->addCoordinate(north(1.5 * i), i);
    if (i % 1000 == 0) {
      // A fresh vector is swapped in each time, since a drawing thread may still be reading the
      // previous one. It has one colour fewer than the trace has points, so the last point uses
      // the last colour.
      colors = std::make_shared<std::vector<gfx::Color>>(size_t(i), gfx::Color::redColor());
      trace->setColors(colors);
    }
  }
  // The appends may finish before the threads have drawn much; waiting for 8 draws makes sure that
  // drawing really took place.
  while (draws.load() < 8)
    std::this_thread::yield();
  done = true;
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(trace->pointCount(), 10001u);
}

}  // namespace

namespace {

// Draws the view's tile around its first point into a 64 x 64 pixel bitmap.
std::shared_ptr<gfx::Context> drawTile(MapKitTraceView& view, double zoom) {
  auto ctx = gfx::Context::createImageContext({64, 64}, 1, false);
  platform::MapPoint p = platform::mapPointForCoordinate(kStart);
  // Dividing by the zoom makes the tile fill the bitmap: at 0.25 it covers 256 map points, and the
  // start lands on pixel 32, 32.
  platform::MapRect tile =
      platform::mapRectMake(p.x - 32 / zoom, p.y - 32 / zoom, 64 / zoom, 64 / zoom);
  ctx->scaleCTM(zoom, zoom);
  gfx::Point o = view.pointForMapPoint(tile.origin);
  ctx->translateCTM(-o.x, -o.y);
  view.drawMapRect(tile, zoom, *ctx);
  return ctx;
}

TEST(MapKitTraceTest, ColoredSegmentsBlendBetweenTheirPointsColours) {
  auto trace = std::make_shared<MapKitColoredTrace>(kStart, "c");
  // Three points: the middle one 2 screen points from the first at zoom 1/4.
  platform::MapPoint p = platform::mapPointForCoordinate(kStart);
  // Offsets of 8 and 100 map points are 2 and 25 pixels at this zoom, so the points fall on x =
  // 32, 34 and 57.
  trace->addCoordinate(platform::coordinateForMapPoint({p.x + 8, p.y}), 1);
  trace->addCoordinate(platform::coordinateForMapPoint({p.x + 100, p.y}), 2);
  trace->setColors(std::make_shared<std::vector<gfx::Color>>(
      std::vector{gfx::Color::redColor(), gfx::Color::redColor(), gfx::Color::blueColor()}));
  MapKitColoredTraceView view(trace);
  auto ctx = drawTile(view, 0.25);
  const auto& bitmap = ctx->bitmap();
  auto rgba = [&](int x, int y) {
    std::uint32_t px = bitmap.pixel(x, y);
    return std::array<int, 3>{int(px >> 16 & 255), int(px >> 8 & 255), int(px & 255)};
  };
  // Pixel 33 lies in the all-red first segment, 45 about halfway from 34 to 57, and 56 just before
  // the blue end.
  auto start = rgba(33, 32), mid = rgba(45, 32), end = rgba(56, 32);
  EXPECT_GT(start[0], 200);
  EXPECT_LT(start[2], 60);
  EXPECT_GT(mid[0], 60);  // a blend of red and blue
  EXPECT_GT(mid[2], 60);
  EXPECT_GT(end[2], 200);
  EXPECT_LT(end[0], 60);

  MapKitTraceView plain(trace);
  auto plainCtx = drawTile(plain, 0.25);
  EXPECT_NE(plainCtx->bitmap().pixel(45, 32), 0u);
}

}  // namespace
