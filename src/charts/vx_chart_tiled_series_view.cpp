/*
 * Maps a series' values to view coordinates and strokes them as lines, one tile at a time. A
 * factory picks the view class by series type, and configure copies the value scale, value lists
 * and line settings that drawing reads later. Tiles build their own stretch of path on each draw,
 * while touch lookups use a cached list of points for the whole series. Both take x from the same
 * position range and y from the same scale, so a reported point lies on the drawn line. Position
 * bounds and zone positions have to be in place before the first draw or lookup.
 */
#include "src/charts/vx_chart_tiled_series_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/graphics/image_context.h"
#include "platform/ui/tiled_layer.h"
#include "src/charts/vx_chart_tiled_series_area_view.h"
#include "src/charts/vx_chart_tiled_series_bar_view.h"
#include "src/charts/vx_chart_tiled_series_phase_view.h"

using platform::graphics::Color;
using platform::graphics::Context;
using platform::graphics::LineCap;
using platform::graphics::LineJoin;
using platform::graphics::Path;

namespace {

// Marks a gap: a point with this y breaks the line and gives no answer to a touch.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool finitePoint(const platform::graphics::Point& p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

std::shared_ptr<VXChartTiledSeriesView> VXChartTiledSeriesView::viewForSeries(
    const VXChartSeriesPtr& series,
    Size size) {
  if (!series)
    return nullptr;
  switch (series->type()) {
    case kVXChartSeriesLine:
      // Only the plain line type has a zone-coloured variant; the other types ignore this setting
      // here.
      if (series->coloredInColorZones())
        return VXChartTiledSeriesColoredLineView::viewForSeries(series, size);
      return VXChartTiledSeriesLineView::viewForSeries(series, size);
    case kVXChartSeriesDashedLine:
      return VXChartTiledSeriesDashedLineView::viewForSeries(series, size);
    case kVXChartSeriesFilledLine:
      return VXChartTiledSeriesFilledLineView::viewForSeries(series, size);
    case kVXChartSeriesArea:
      return VXChartTiledSeriesAreaView::viewForSeries(series, size);
    case kVXChartSeriesBar:
      return VXChartTiledSeriesBarView::viewForSeries(series, size);
    case kVXChartSeriesPhase:
      return VXChartTiledSeriesPhaseView::viewForSeries(series, size);
    default:
      return nullptr;
  }
}

VXChartTiledSeriesView::VXChartTiledSeriesView(std::shared_ptr<platform::ui::Layer> layer)
    : View(Rect(), std::move(layer)) {}

// By the time this runs the derived part is gone, so a tile still drawing would call into a
// destroyed object. That is why the line views call stopTileDrawing in their own destructors; the
// delegate is then already null and this call does nothing.
VXChartTiledSeriesView::~VXChartTiledSeriesView() {
  stopTileDrawing();
}

void VXChartTiledSeriesView::stopTileDrawing() {
  // The tiled layer waits for the draws in flight when its delegate goes.
  if (layer()->delegate())
    layer()->setDelegate(nullptr);
}

void VXChartTiledSeriesView::configure(const VXChartSeriesPtr& series,
                                       Size size,
                                       bool elevationRule) {
  series_ = series;
  setBackgroundColor(Color::clearColor());
  auto own = valueRangeOf(series->renderedValues());
  // A missing bound is filled from the rendered values and written back to the series, so later
  // readers of the series find the same scale. Bounds that are already set are kept.
  if (!series->maxValue())
    series->setMaxValue(own.max);
  seriesMaxValue_ = static_cast<float>(series->maxValue().value_or(0));
  if (!series->minValue())
    series->setMinValue(own.min);
  seriesMinValue_ = static_cast<float>(series->minValue().value_or(0));
  float range = std::fabs(seriesMaxValue_ - seriesMinValue_);
  // The range is a divisor later, so it must not be zero. If all values are 5, the range becomes
  // 1, each value lies 0 above the minimum, and the line runs along the bottom.
  seriesValueRange_ = range == 0 || std::isnan(range) ? 1 : range;
  // Keeps small height differences from filling the whole chart. With a minimum of 200 and a
  // maximum of 230 the scale becomes 200 to 300, so the 30 units take up 30% of the height.
  if (elevationRule && series->contentType() == kVXChartContentElevation &&
      seriesValueRange_ < 100) {
    seriesMaxValue_ = seriesMinValue_ + 100;
    seriesValueRange_ = 100;
  }
  rendered_ = series->renderedValues();
  source_ = series->processedValues() ? series->processedValues() : series->values();
  seriesType_ = series->type();
  auto lw = series->lineWidthIfAny();
  lineWidth_ = lw.value_or(0);
  // Half the line width, cut to a whole number: a width of 3 gives 1. It is kept free above and
  // below so the stroke is not cut off at the extremes.
  lineWidthPadding_ = lw && std::isfinite(*lw) ? static_cast<int>(*lw * 0.5) : 0;
  color_ = series->color().value_or(Color::clearColor());
  paddingTop_ = series->paddingTopPoints();
  layer()->setFrame(Rect(0, 0, size.width, size.height));
  layer()->setZPosition(series->level());
}

void VXChartTiledSeriesView::setChartColorZones(const std::vector<VXChartColorZonePtr>& zones) {
  // Zones are held weakly and their bands copied at once. Call snapshotColorZones again when their
  // positions are computed later, because the bands keep the values they had here.
  zones_.assign(zones.begin(), zones.end());
  snapshotColorZones();
}

std::vector<VXChartColorZonePtr> VXChartTiledSeriesView::chartColorZones() const {
  std::vector<VXChartColorZonePtr> out;
  for (auto& w : zones_)
    if (auto z = w.lock())
      out.push_back(z);
  return out;
}

void VXChartTiledSeriesView::snapshotColorZones() {
  bands_.clear();
  for (auto& zone : chartColorZones()) {
    ZoneBand band;
    band.minValue = static_cast<float>(zone->minValue());
    band.maxValue = static_cast<float>(zone->maxValue());
    band.minY = zone->minYPosition();
    band.maxY = zone->maxYPosition();
    // The choice between the active and inactive colour is frozen with the band; a zone switched
    // later shows only after another snapshot.
    band.color = zone->active() ? zone->colorActive() : zone->colorInactive();
    bands_.push_back(band);
  }
}

// Each bound falls back separately: an explicit position wins, otherwise the first or last
// rendered value is used, which requires the list to be in ascending position order. With neither,
// the result is 0 to 0, which callers treat as an empty range.
std::pair<float, float> VXChartTiledSeriesView::positionRange() const {
  float minP = 0, maxP = 0;
  if (minPosition_)
    minP = static_cast<float>(*minPosition_);
  else if (rendered_ && !rendered_->empty())
    minP = static_cast<float>(rendered_->front().positionValue);
  if (maxPosition_)
    maxP = static_cast<float>(*maxPosition_);
  else if (rendered_ && !rendered_->empty())
    maxP = static_cast<float>(rendered_->back().positionValue);
  return {minP, maxP};
}

float VXChartTiledSeriesView::xValueForPosition(double position, Size size) const {
  auto [minP, maxP] = positionRange();
  float span = maxP - minP;
  // An empty position range puts everything at the left edge.
  if (!(span > 0) || !std::isfinite(span))
    return 0;
  // With a width of 200 and positions 10 to 20, position 15 gives 200 * 5 / 10 = 100. Positions
  // outside the range are not clamped: 25 gives 300.
  float x = static_cast<float>(size.width) * (static_cast<float>(position) - minP) / span;
  return std::isfinite(x) ? x : 0;
}

// Gives the points per value unit: a height of 200 over a range of 50 gives 4. An infinite range
// gives 0, which flattens the line.
float VXChartTiledSeriesView::seriesHeightValueCorrectionForHeight(float height) const {
  if (seriesValueRange_ == std::numeric_limits<float>::infinity())
    return 0;
  if (height == seriesValueRange_)
    return 1;
  return height / seriesValueRange_;
}

float VXChartTiledSeriesView::yPositionForValue(double value,
                                                float height,
                                                float correction,
                                                float padding) const {
  if (seriesMinValue_ == -std::numeric_limits<float>::infinity() ||
      seriesMaxValue_ == std::numeric_limits<float>::infinity())
    return 0;
  // NaN rather than a number, so that the path walk lifts the pen here instead of drawing to a
  // made-up height.
  if (!std::isfinite(value))
    return kNaN;
  float d = seriesValueRange_ > 0 ? static_cast<float>(value) - seriesMinValue_ : 1;
  // Values outside the scale stay on its edges, below as above.
  d = std::clamp(d, 0.f, seriesValueRange_);
  // Y grows downwards, so the distance is taken from the bottom. With minimum 10, range 50, height
  // 200, correction 4 and padding 2, value 30 gives 200 - 20 * 4 + 2 = 122; the maximum, 60, gives
  // 2.
  return height - d * correction + padding;
}

int VXChartTiledSeriesView::yValueForValue(const VXChartSeriesValue& value, Size size) const {
  float H = drawingHeight(static_cast<float>(size.height));
  float padding = static_cast<float>(lineWidthPadding_);
  float h = H - 2 * padding;
  float k = seriesHeightValueCorrectionForHeight(h);
  if (seriesMinValue_ == -std::numeric_limits<float>::infinity() ||
      seriesMaxValue_ == std::numeric_limits<float>::infinity())
    return 0;
  float v = value.floatValue();
  // An int cannot hold NaN, so a value that is not finite lands at the top of the padded area.
  // Callers cannot tell it from the maximum; yPositionForValue keeps the difference.
  if (!std::isfinite(v))
    return static_cast<int>(padding);
  float d = std::clamp(v - seriesMinValue_, 0.f, seriesValueRange_);
  float y = h - k * d;
  return lineWidthPadding_ + (std::isfinite(y) ? static_cast<int>(y) : 0);
}

void VXChartTiledSeriesView::generateSeriesPathPoints() {
  pathPoints_.clear();
  if (!rendered_ || rendered_->empty())
    return;
  Size size = bounds().size;
  float H = drawingHeight(static_cast<float>(size.height));
  float padding = static_cast<float>(lineWidthPadding_);
  float h = H - 2 * padding;
  float k = seriesHeightValueCorrectionForHeight(h);
  auto yOf = [&](const VXChartSeriesValue& v) {
    return v.value ? yPositionForValue(*v.value, h, k, padding) : kNaN;
  };
  auto [minP, maxP] = positionRange();
  // Without a usable range all points would fall on x 0, so only the first value is kept.
  // valuesOfSeriesAtX recognises this case by the single point.
  if (!(maxP - minP > 0)) {
    pathPoints_.push_back({0, yOf(rendered_->front())});
    return;
  }
  pathPoints_.reserve(rendered_->size());
  for (const auto& v : *rendered_)
    pathPoints_.push_back({xValueForPosition(v.positionValue, size), yOf(v)});
}

const std::vector<platform::graphics::Point>& VXChartTiledSeriesView::seriesPathPoints() {
  // Once built, a non-empty list is not rebuilt, so the frame and the position bounds must be
  // final before the first call. An empty list is tried again each time.
  if (!pathPointsBuilt_ || pathPoints_.empty()) {
    generateSeriesPathPoints();
    pathPointsBuilt_ = true;
  }
  return pathPoints_;
}

// Relies on x rising from point to point. For a tile from 100 to 200 and points at 80, 95, 120,
// 180, 210 and 250, the path starts at 95, runs through 120 and 180, ends at 210, and 250 is not
// visited.
std::optional<Path> VXChartTiledSeriesView::tilePath(size_t count,
                                                     const std::function<Point(size_t)>& pointAt,
                                                     const Rect& tile) {
  Path path;
  bool started = false, penDown = false;
  std::optional<Point> before;
  for (size_t i = 0; i < count; ++i) {
    Point p = pointAt(i);
    bool valid = finitePoint(p);
    if (!started) {
      // The negated test also skips a point whose x is NaN.
      if (!(p.x >= tile.minX())) {
        // A gap left of the tile clears the remembered point; otherwise the line would be drawn
        // across the gap into the tile.
        before = valid ? std::optional<Point>(p) : std::nullopt;
        continue;
      }
      started = true;
      if (valid) {
        // Without a usable point before, the segment starts and ends at p. This zero-length
        // segment keeps a lone value in the path, where a bare move would leave nothing to stroke.
        path.moveTo(before.value_or(p));
        path.lineTo(p);
        penDown = true;
      }
    } else if (!valid) {
      penDown = false;
    } else if (penDown) {
      path.lineTo(p);
    } else {
      // The line resumes after a gap.
      path.moveTo(p);
      path.lineTo(p);
      penDown = true;
    }
    // Tested after the point has been added, so the segment leaving the tile on the right is
    // included.
    if (p.x > tile.maxX())
      break;
  }
  if (path.isEmpty())
    return std::nullopt;
  return path;
}

// Runs on the tile threads, so it computes points from the copied values and does not touch the
// lazily built list behind seriesPathPoints.
std::optional<Path> VXChartTiledSeriesView::pathForSeriesWithSize(Size size,
                                                                  const Rect& tile) const {
  VXChartValueList values = rendered_;
  if (!values || values->empty())
    return std::nullopt;
  float padding = static_cast<float>(lineWidthPadding_);
  // Takes the height as given, without calling drawingHeight: the filled line has already
  // subtracted its inset, which would otherwise count twice.
  float h = static_cast<float>(size.height) - 2 * padding;
  float k = seriesHeightValueCorrectionForHeight(h);
  auto yOf = [&](const VXChartSeriesValue& v) {
    return v.value ? yPositionForValue(*v.value, h, k, padding) : kNaN;
  };
  auto [minP, maxP] = positionRange();
  const float span = maxP - minP;
  const bool emptyRange = !(span > 0) || !std::isfinite(span);
  if (values->size() == 1 || emptyRange) {
    float y = yOf(values->front());
    if (!std::isfinite(y))
      return std::nullopt;
    Path path;
    // A single dashed value, or any series without a usable position range, becomes a level line
    // across the full width. Other single values become a zero-length segment at their own x.
    if (seriesType_ == kVXChartSeriesDashedLine || emptyRange) {
      path.moveTo({0, y});
      path.lineTo({size.width, y});
    } else {
      float x = xValueForPosition(values->front().positionValue, size);
      path.moveTo({x, y});
      path.lineTo({x, y});
    }
    return path;
  }
  const float width = static_cast<float>(size.width);
  // The walk reaches a line width past the tile on both sides, so the joins
  // and caps near its edges are those of the whole line and tiles drawn apart
  // meet without seams.
  const double margin = std::max(1.0, lineWidth_);
  // With a line width of 4, a tile from 256 to 512 is walked from 252 to 516. The rect only steers
  // the walk and does not clip the drawing.
  const Rect walk(tile.minX() - margin, tile.minY(), tile.width() + 2 * margin, tile.height());
  return tilePath(
      values->size(),
      [&](size_t i) {
        const auto& v = (*values)[i];
        // The division needs no guard, because an empty or non-finite span has returned above.
        float x = width * (static_cast<float>(v.positionValue) - minP) / span;
        return Point{x, yOf(v)};
      },
      walk);
}

std::optional<std::pair<double, double>> VXChartTiledSeriesView::valuesOfSeriesAtX(int x) {
  if (!source_ || source_->empty())
    return std::nullopt;
  const auto& points = seriesPathPoints();
  if (points.empty())
    return std::nullopt;
  const auto& values = *source_;
  auto valueAt = [&](size_t i) -> std::optional<double> {
    // Points come from rendered_ and values from source_, matched by index, so both lists must run
    // in parallel. An index past the end of source_ counts as a gap.
    if (i >= values.size() || !values[i].value || !std::isfinite(*values[i].value))
      return std::nullopt;
    return *values[i].value;
  };
  auto answer = [&](size_t i) -> std::optional<std::pair<double, double>> {
    auto v = valueAt(i);
    if (!v || !std::isfinite(points[i].y))
      return std::nullopt;
    return std::make_pair(points[i].y, *v);
  };
  if (points.size() == 1) {
    auto [minP, maxP] = positionRange();
    // Mirrors pathForSeriesWithSize: where one value is drawn as a level line across the view, it
    // answers for any x.
    if (seriesType_ == kVXChartSeriesDashedLine || !(maxP - minP > 0))
      return answer(0);
    if (x == static_cast<int>(points[0].x))
      return answer(0);
    return std::nullopt;
  }
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const Point& a = points[i];
    const Point& b = points[i + 1];
    int xa = static_cast<int>(a.x), xb = static_cast<int>(b.x);
    // Hits are compared in whole points. If several values share one, the first decides, even when
    // it is a gap.
    if (x == xa)
      return answer(i);
    if (x == xb)
      return answer(i + 1);
    if (xa < x && x < xb) {
      auto va = valueAt(i), vb = valueAt(i + 1);
      if (!va || !vb || !finitePoint(a) || !finitePoint(b))
        return std::nullopt;  // a gap
      // The whole-number test above ensures that b.x is greater than a.x. Between (100, 80) with
      // value 10 and (200, 40) with value 30, x 125 gives t = 0.25, y 70 and value 15.
      double t = (x - a.x) / (b.x - a.x);
      return std::make_pair(a.y + t * (b.y - a.y), *va + t * (*vb - *va));
    }
    // X rises along the list, so no later segment can contain x either.
    if (x < xa)
      return std::nullopt;
  }
  return std::nullopt;
}

void VXChartTiledSeriesView::forEachColorZoneBand(
    const Rect& rect,
    const std::function<void(const Rect&, const Color&)>& f) const {
  for (const auto& band : bands_) {
    // The comparison is strict: on a scale of 0 to 100, a zone from 100 to 150 only touches the
    // edge and is left out.
    if (!(seriesMaxValue_ > band.minValue && seriesMinValue_ < band.maxValue))
      continue;
    if (!band.color || !band.minY || !band.maxY)
      continue;
    // The zone's maximum is its upper edge, as y grows downwards, and the top padding is taken off
    // to reach view coordinates. With maxY 60, minY 180 and padding 20, the band starts at 40 and
    // is 120 high.
    f(Rect(rect.minX(), *band.maxY - paddingTop_, rect.width(), *band.minY - *band.maxY),
      *band.color);
  }
}

void VXChartTiledSeriesView::drawColoredZonesInRect(const Rect& rect, Context& ctx) const {
  // The colour's own alpha is the band's opacity, applied once.
  forEachColorZoneBand(rect, [&](const Rect& band, const Color& color) {
    ctx.setFillColor(color);
    ctx.fillRect(band);
  });
}

void VXChartTiledSeriesView::strokeLine(Context& ctx, const Path& path, bool dashed) const {
  // Saving the state keeps the dash pattern and line settings from leaking into whatever is drawn
  // next in this context.
  ctx.saveGState();
  ctx.setStrokeColor(color_);
  ctx.setLineWidth(lineWidth_);
  ctx.setLineCap(LineCap::Square);
  ctx.setLineJoin(LineJoin::Round);
  if (dashed)
    ctx.setLineDash(0, {4, 4});
  ctx.stroke(path);
  ctx.restoreGState();
}

// --- line kinds ---

VXChartTiledSeriesLineView::VXChartTiledSeriesLineView()
    : VXChartTiledSeriesView(platform::ui::TiledLayer::layer()) {}

std::shared_ptr<VXChartTiledSeriesLineView> VXChartTiledSeriesLineView::viewForSeries(
    const VXChartSeriesPtr& series,
    Size size) {
  auto view = std::make_shared<VXChartTiledSeriesLineView>();
  // configure dereferences the series, so it must not be null; the base factory checks that before
  // it gets here.
  view->configure(series, size);
  return view;
}

void VXChartTiledSeriesLineView::drawRect(const Rect& rect) {
  auto ctx = platform::graphics::currentContext();
  if (!ctx)
    return;
  // The path is scaled to the whole view and rect only limits the walk, so neighbouring tiles
  // agree on every coordinate.
  if (auto path = pathForSeriesWithSize(bounds().size, rect))
    strokeLine(*ctx, *path, false);
}

VXChartTiledSeriesDashedLineView::VXChartTiledSeriesDashedLineView()
    : VXChartTiledSeriesView(platform::ui::TiledLayer::layer()) {}

std::shared_ptr<VXChartTiledSeriesDashedLineView> VXChartTiledSeriesDashedLineView::viewForSeries(
    const VXChartSeriesPtr& series,
    Size size) {
  auto view = std::make_shared<VXChartTiledSeriesDashedLineView>();
  view->configure(series, size);
  return view;
}

void VXChartTiledSeriesDashedLineView::drawRect(const Rect& rect) {
  auto ctx = platform::graphics::currentContext();
  if (!ctx)
    return;
  if (auto path = pathForSeriesWithSize(bounds().size, rect))
    strokeLine(*ctx, *path, true);
}

VXChartTiledSeriesFilledLineView::VXChartTiledSeriesFilledLineView()
    : VXChartTiledSeriesView(platform::ui::TiledLayer::layer()) {}

std::shared_ptr<VXChartTiledSeriesFilledLineView> VXChartTiledSeriesFilledLineView::viewForSeries(
    const VXChartSeriesPtr& series,
    Size size) {
  auto view = std::make_shared<VXChartTiledSeriesFilledLineView>();
  // A series of another class keeps the defaults: no inset, no fill and a solid line.
  if (auto filled = std::dynamic_pointer_cast<VXChartFilledLineSeries>(series)) {
    auto inset = filled->contentInsetBottom();
    view->insetBottom_ = inset && std::isfinite(*inset) ? static_cast<float>(*inset) : 0;
    view->fill_ = filled->colorFill();
    view->dashed_ = filled->lineType() == 1;
  }
  view->configure(series, size, true);
  return view;
}

void VXChartTiledSeriesFilledLineView::drawRect(const Rect& rect) {
  auto ctx = platform::graphics::currentContext();
  if (!ctx)
    return;
  Size size = bounds().size;
  // The line is scaled to the height above the inset, while the fill below goes down to the full
  // height, so the inset strip is filled too.
  auto path = pathForSeriesWithSize(Size{size.width, drawingHeight(size.height)}, rect);
  if (!path || !path->hasCurrentPoint())
    return;
  // The added edges run one line width outside, so only the line shows its stroke.
  const double w = lineWidth_, H = size.height;
  // Read before the edges are added, since each lineTo moves the current point.
  Point c = path->currentPoint();
  path->lineTo({c.x + w, c.y});
  path->lineTo({c.x + w, H + w});
  path->lineTo({-w, H + w});
  path->lineTo({-w, H});
  path->closeSubpath();
  if (fill_) {
    ctx->setFillColor(*fill_);
    ctx->fill(*path);
  }
  // Stroked after the fill, so the fill does not cover the inner half of the line.
  strokeLine(*ctx, *path, dashed_);
}

VXChartTiledSeriesColoredLineView::VXChartTiledSeriesColoredLineView()
    : VXChartTiledSeriesView(platform::ui::TiledLayer::layer()) {}

std::shared_ptr<VXChartTiledSeriesColoredLineView> VXChartTiledSeriesColoredLineView::viewForSeries(
    const VXChartSeriesPtr& series,
    Size size) {
  auto view = std::make_shared<VXChartTiledSeriesColoredLineView>();
  view->configure(series, size);
  return view;
}

// The path is built once and stroked again for each band. Parts of the line that lie in no band
// are not drawn.
void VXChartTiledSeriesColoredLineView::drawRect(const Rect& rect) {
  auto ctx = platform::graphics::currentContext();
  if (!ctx)
    return;
  auto path = pathForSeriesWithSize(bounds().size, rect);
  if (!path)
    return;
  // Each band shows the part of the stroke that lies in it: the stroke in the
  // band's colour, clipped to the band, covers what filling the band inside the
  // stroke's outline covers.
  forEachColorZoneBand(rect, [&](const Rect& band, const Color& color) {
    // A clip can only be narrowed, so it is undone after each band; otherwise the next band would
    // be cut down to its overlap with this one.
    ctx->saveGState();
    ctx->clipToRect(band);
    ctx->setStrokeColor(color);
    ctx->setLineWidth(lineWidth_);
    ctx->setLineCap(LineCap::Round);
    ctx->setLineJoin(LineJoin::Miter);
    ctx->setMiterLimit(0);
    ctx->stroke(*path);
    ctx->restoreGState();
  });
}
