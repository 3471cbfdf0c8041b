/*
 * Checks how a series view turns values and positions into points, builds the path for a tile,
 * draws it and finds the value under a touch. The helpers create a series from already rendered
 * values and a view for it, mostly 100 by 100 points so that coordinates read like percentages.
 * Geometry is tested on the path elements, drawing on pixels of image contexts at scale 2. Bounds
 * set on a series have to be in place before its view is created, and position bounds belong to
 * the view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"
#include "src/charts/vx_chart_tiled_series_area_view.h"
#include "src/charts/vx_chart_tiled_series_view.h"
#include "tests/src/charts/chart_test_util.h"

namespace kv::test {
namespace {

using platform::graphics::Color;
using platform::graphics::Context;
using platform::graphics::Path;
using platform::graphics::Rect;
using platform::graphics::Size;

// A sample that is present but not a number. The line has to break there just as for a missing
// value.
constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

// The cast is unchecked, so the type passed in must be one for which the factory makes a line
// series.
std::shared_ptr<VXChartLineSeries> line(VXChartValueList rendered,
                                        unsigned type = 0,
                                        double lineWidth = 0) {
  auto s = std::static_pointer_cast<VXChartLineSeries>(VXChartSeries::seriesOfType(type, 0));
  s->setRenderedValues(std::move(rendered));
  s->setLineWidth(lineWidth);
  s->setColor(Color::whiteColor());
  return s;
}

// Updates the position values at once, so the mappings can be read from the returned view. A test
// that needs other position bounds during this update has to build its view itself.
VXChartTiledSeriesViewPtr viewOf(const VXChartSeriesPtr& s, Size size = {100, 100}) {
  auto v = VXChartTiledSeriesView::viewForSeries(s, size);
  v->positionValuesUpdated();
  return v;
}

// Counts the separate pieces of a path, as a new piece begins with a MoveTo.
size_t moves(const Path& p) {
  size_t n = 0;
  for (auto& e : p.elements())
    n += e.type == Path::ElementType::MoveTo;
  return n;
}

using ChartSeriesViewTest = ChartTest;

TEST_F(ChartSeriesViewTest, VerticalMapping) {
  // y runs from 0 at the top to 100 at the bottom. Values outside the range are held at the edges,
  // and an infinite minimum must still give a usable number.
  struct Case {
    const char* name;
    VXChartValueList values;
    std::optional<double> min, max;
    double lineWidth;
    double value;
    int y;
  } cases[] = {
      {"all equal sit on the bottom", makeValueList({{5.0, 0}, {5.0, 1}}), {}, {}, 0, 5, 100},
      {"above the maximum: top edge", samples({0, 10}), {}, {}, 0, 20, 0},
      {"below the minimum: bottom edge", samples({0, 10}), {}, {}, 0, -5, 100},
      {"line width 3 pads by 1", samples({0, 10}), {}, {}, 3, 10, 1},
      {"line width 3 pads the bottom", samples({0, 10}), {}, {}, 3, 0, 99},
      {"infinite minimum", samples({0, 10}), -INFINITY, {}, 0, 5, 0},
  };
  for (auto& c : cases) {
    auto s = line(c.values, 0, c.lineWidth);
    s->setMinValue(c.min);
    s->setMaxValue(c.max);
    auto v = viewOf(s);
    EXPECT_EQ(v->yValueForValue({c.value, 0}, {100, 100}), c.y) << c.name;
  }
  // Equal values would leave a range of 0 to divide by, so 1 is used instead.
  auto flat = viewOf(line(makeValueList({{5.0, 0}, {5.0, 1}})));
  EXPECT_EQ(flat->seriesValueRange(), 1);
}

// The data spans only 40, from 200 to 240, so the view takes 100 as its range and 200 + 100 = 300
// as its maximum. Small rises thus stay small in the picture.
TEST_F(ChartSeriesViewTest, ElevationIsScaledOverAtLeastAHundred) {
  auto s = std::static_pointer_cast<VXChartFilledLineSeries>(VXChartSeries::seriesOfType(2, 4));
  s->setRenderedValues(makeValueList({{200.0, 0}, {240.0, 1}}));
  auto v = viewOf(s);
  EXPECT_EQ(v->seriesValueRange(), 100);
  EXPECT_EQ(v->seriesMaxValue(), 300);
  EXPECT_EQ(*s->maxValue(), 240);  // the series keeps its own
}

TEST_F(ChartSeriesViewTest, HorizontalMappingAndEqualBounds) {
  auto v = viewOf(line(samples({1, 2, 3})));
  // Positions 0 to 2 fill 100 points, so position 1 lies at 50.
  EXPECT_EQ(v->xValueForPosition(1, {100, 100}), 50);
  v->setMinPosition(5.0);
  v->setMaxPosition(5.0);
  // An empty position range puts everything at the left edge, never NaN.
  EXPECT_EQ(v->xValueForPosition(7, {100, 100}), 0);
}

TEST_F(ChartSeriesViewTest, TilePathRunsFromThePointBeforeToThePointAfter) {
  auto v = viewOf(line(ramp(11, 0, 1, 10)));  // x every 10 points
  // The tile covers x 25 to 45. The path also needs the points at 20 and 50 outside it, or the
  // strokes crossing the tile's edges would be missing.
  auto path = v->pathForSeriesWithSize({100, 100}, Rect(25, 0, 20, 100));
  ASSERT_TRUE(path);
  const auto& e = path->elements();
  ASSERT_EQ(e.size(), 4u);  // 20, 30, 40, 50
  EXPECT_EQ(e.front().points[0].x, 20);
  EXPECT_EQ(e.back().points[0].x, 50);
}

TEST_F(ChartSeriesViewTest, SingleValuesAndEmptySeries) {
  // A single value of type 1 becomes a level line up to the right edge. For type 0 it stays a
  // spot: two equal points at x 30, as position 3 of 0 to 10 is 30 of 100 points.
  auto dashed = viewOf(line(makeValueList({{5.0, 3}}), 1));
  auto d = dashed->pathForSeriesWithSize({100, 100}, Rect(0, 0, 100, 100));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->elements().back().points[0].x, 100);
  auto solid = viewOf(line(makeValueList({{5.0, 3}})));
  solid->setMinPosition(0.0);
  solid->setMaxPosition(10.0);
  auto p = solid->pathForSeriesWithSize({100, 100}, Rect(0, 0, 100, 100));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->elements()[0].points[0], p->elements()[1].points[0]);
  EXPECT_EQ(p->elements()[0].points[0].x, 30);

  // An empty series gives no path, no points and no value under a touch, and callers have to
  // expect that.
  auto empty = viewOf(line(makeValueList({})));
  EXPECT_FALSE(empty->pathForSeriesWithSize({100, 100}, Rect(0, 0, 100, 100)));
  EXPECT_TRUE(empty->seriesPathPoints().empty());
  EXPECT_FALSE(empty->valuesOfSeriesAtX(0));
}

TEST_F(ChartSeriesViewTest, GapsBreakTheLine) {
  // Positions 2 to 4 hold NaN, infinity and no value. What remains are two runs, 0 to 1 and 5 to
  // 6, hence two MoveTos.
  auto s = line(makeValueList(
      {{1.0, 0}, {2.0, 1}, {kGap, 2}, {INFINITY, 3}, {std::nullopt, 4}, {3.0, 5}, {4.0, 6}}));
  s->setMinValue(0.0);
  s->setMaxValue(5.0);
  auto v = viewOf(s);
  auto path = v->pathForSeriesWithSize({60, 100}, Rect(0, 0, 60, 100));
  ASSERT_TRUE(path);
  EXPECT_EQ(moves(*path), 2u);
  for (auto& e : path->elements())
    EXPECT_TRUE(std::isfinite(e.points[0].y));
  // Drawing it is harmless.
  auto ctx = Context::createImageContext({60, 100}, 2, false);
  // drawRect draws into the current context, so push and pop have to enclose it as a pair.
  platform::graphics::pushContext(ctx);
  v->drawRect(Rect(0, 0, 60, 100));
  platform::graphics::popContext();
  // A touch in the gap finds nothing.
  s->setProcessedValues(s->renderedValues());
  auto touched = viewOf(s, {60, 100});
  touched->setFrame(Rect(0, 0, 60, 100));
  // Seven positions over 60 points lie 10 apart. x 10 hits the sample at position 1, whereas 25
  // and 35 are positions 2.5 and 3.5 inside the gap.
  EXPECT_TRUE(touched->valuesOfSeriesAtX(10));
  EXPECT_FALSE(touched->valuesOfSeriesAtX(25));
  EXPECT_FALSE(touched->valuesOfSeriesAtX(35));
}

// The result pairs the y on the drawn line with the value before conversion. At x 25 the rendered
// value is 25, so y is 75, while the processed values give 2.5. An x outside the view finds
// nothing.
TEST_F(ChartSeriesViewTest, ValueUnderAnX) {
  auto s = line(makeValueList({{0.0, 0}, {100.0, 10}}));
  s->setProcessedValues(makeValueList({{0.0, 0}, {10.0, 10}}));  // before conversion
  auto v = viewOf(s);
  v->setFrame(Rect(0, 0, 100, 100));
  auto exact = v->valuesOfSeriesAtX(100);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->first, 0);
  EXPECT_EQ(exact->second, 10);
  auto mid = v->valuesOfSeriesAtX(25);
  ASSERT_TRUE(mid);
  EXPECT_DOUBLE_EQ(mid->first, 75);
  EXPECT_DOUBLE_EQ(mid->second, 2.5);
  EXPECT_FALSE(v->valuesOfSeriesAtX(-1));
  EXPECT_FALSE(v->valuesOfSeriesAtX(101));
}

// Draws the view's tiles like the tiled layer does, into one picture.
platform::graphics::Bitmap drawTiles(VXChartTiledSeriesView& view,
                                     Size size,
                                     const std::vector<Rect>& tiles) {
  auto whole = Context::createImageContext(size, 2, false);
  for (const auto& tile : tiles) {
    auto ctx = Context::createImageContext(tile.size, 2, false);
    // Shifts the tile's corner to the context's origin, so the view can draw in its own
    // coordinates whichever tile is asked for.
    ctx->translateCTM(-tile.minX(), -tile.minY());
    ctx->clipToRect(tile);
    platform::graphics::pushContext(ctx);
    view.drawRect(tile);
    platform::graphics::popContext();
    ctx->makeImage()->drawInRect(*whole, tile);
  }
  return whole->bitmap();
}

TEST_F(ChartSeriesViewTest, AdjacentTilesMatchTheWholeDrawing) {
  // Steep strokes cross the tile edge at x 256 just after a point.
  auto s = line(
      makeValueList({{10.0, 0}, {90.0, 100}, {10.0, 255.2}, {90.0, 258}, {10.0, 400}, {90.0, 512}}),
      0, 6);
  s->setMinValue(0.0);
  s->setMaxValue(100.0);
  s->setColor(Color::rgba(1, 0.5, 0));
  auto v = viewOf(s, {512, 100});
  v->setFrame(Rect(0, 0, 512, 100));
  auto apart = drawTiles(*v, {512, 100}, {Rect(0, 0, 256, 100), Rect(256, 0, 256, 100)});
  auto whole = drawTiles(*v, {512, 100}, {Rect(0, 0, 512, 100)});
  int maxDiff = 0, maxSeam = 0;
  for (int y = 0; y < whole.height(); ++y)
    for (int x = 0; x < whole.width(); ++x)
      for (int shift = 0; shift < 32; shift += 8) {
        // Compares one 8-bit channel at a time. The casts to int matter, because an unsigned
        // difference would wrap around when the second value is larger.
        int d = std::abs(static_cast<int>((apart.pixel(x, y) >> shift) & 0xff) -
                         static_cast<int>((whole.pixel(x, y) >> shift) & 0xff));
        maxDiff = std::max(maxDiff, d);
        // At scale 2 the tile edge at point 256 is pixel column 512. The columns next to it are
        // held to a stricter limit than the rest.
        if (std::abs(x - 512) < 8)
          maxSeam = std::max(maxSeam, d);
      }
  // Cairo's coverage of a stroke varies by a few levels with the path it is
  // part of; a cap cut off at the tile edge would show as a whole pixel.
  EXPECT_LE(maxSeam, 2);
  EXPECT_LE(maxDiff, 16);
}

TEST_F(ChartSeriesViewTest, ZoneAlphaAppliesOnce) {
  auto s = line(makeValueList({{50.0, 0}, {50.0, 10}}), 0, 10);
  s->setMinValue(0.0);
  s->setMaxValue(100.0);
  s->setColoredInColorZones(true);
  auto v = viewOf(s);
  v->setFrame(Rect(0, 0, 100, 100));
  auto zone = VXChartColorZone::colorZoneWithMinValue(0.0, 100.0, Color::rgba(1, 0, 0, 0.5));
  zone->setMinYPosition(100);
  zone->setMaxYPosition(0);
  v->setChartColorZones({zone});
  auto picture = drawTiles(*v, {100, 100}, {Rect(0, 0, 100, 100)});
  std::uint32_t px = picture.pixel(100, 100);  // centre of the line
  // Half opacity is about 128 of 255. If the alpha were applied twice, about 64 would remain.
  EXPECT_NEAR(static_cast<int>(px >> 24), 128, 2);
  EXPECT_EQ(picture.pixel(100, 20), 0u);  // off the line nothing is filled
}

TEST_F(ChartSeriesViewTest, AreaBandsFollowTheLineOnceBoundsAreSet) {
  auto s = std::static_pointer_cast<VXChartAreaSeries>(VXChartSeries::seriesOfType(3, 0));
  s->setRenderedValues(makeValueList({{75.0, 0}, {60.0, 50}, {75.0, 100}}));
  s->setMinValue(0.0);
  s->setMaxValue(100.0);
  // Percentages of the height below the line, stacked from band to band. The lists differ in
  // length on purpose: one per point, too many, a single one and none.
  s->setAreaValues({{20, 20, 20}, {20, 20, 20, 20, 20}, {50}, {}});
  s->setAreaColorFillColors({Color::redColor(), Color::greenColor()});
  s->setBackgroundColor(Color::blueColor());
  auto v = std::static_pointer_cast<VXChartTiledSeriesAreaView>(
      VXChartTiledSeriesView::viewForSeries(s, {200, 400}));
  // The chart's bounds reach beyond the series' own ends.
  v->setMinPosition(0.0);
  v->setMaxPosition(200.0);
  // Has to follow the two bounds above, since the band and base points are computed from them
  // here.
  v->positionValuesUpdated();
  ASSERT_EQ(v->basePathPoints().size(), 3u);
  EXPECT_EQ(v->basePathPoints()[2].x, 100);  // the chart's bounds, as the line
  // The value 75 on 0 to 100 in a view 400 high lies at y 100, with 300 points below it. The first
  // band ends at 100 + 60 = 160, the second at 220, and the level one 150 lower at 370.
  EXPECT_EQ(v->basePathPoints()[0].y, 100);
  const auto& bands = v->areasPathPoints();
  ASSERT_EQ(bands.size(), 4u);
  ASSERT_EQ(bands[0].size(), 3u);
  EXPECT_EQ(bands[0][0].y, 160);  // 20 % of the 300 points below the first point
  EXPECT_EQ(bands[0][2].x, 100);
  EXPECT_EQ(bands[1].size(), 3u);  // surplus percentages have no point to follow
  EXPECT_EQ(bands[1][0].y, 220);
  ASSERT_EQ(bands[2].size(), 2u);  // one percentage: level across the view
  EXPECT_EQ(bands[2][0], (platform::graphics::Point{0, 370}));
  EXPECT_EQ(bands[2][1], (platform::graphics::Point{200, 370}));
  EXPECT_TRUE(bands[3].empty());
  // The index is one behind the colour list: -1 takes the first colour and 0 the second. Outside
  // the list the background colour is used.
  EXPECT_EQ(v->fillColorForIndex(-1), Color::redColor());
  EXPECT_EQ(v->fillColorForIndex(0), Color::greenColor());
  EXPECT_EQ(v->fillColorForIndex(1), Color::blueColor());
  EXPECT_EQ(v->fillColorForIndex(-2), Color::blueColor());
}

}  // namespace
}  // namespace kv::test
