/*
 * Draws an area chart as filled shapes reaching down from the series line. The factory copies
 * percentages, colours and line widths out of the series; positionValuesUpdated() turns them into
 * boundaries, each measured down from the one above, and drawRect() only reads the result. The
 * boundaries therefore have to be rebuilt whenever the line or the view height changes.
 */
#include "src/charts/vx_chart_tiled_series_area_view.h"

#include <algorithm>

#include "platform/graphics/image_context.h"
#include "platform/ui/tiled_layer.h"

using platform::graphics::Color;
using platform::graphics::LineCap;
using platform::graphics::LineJoin;
using platform::graphics::Path;

VXChartTiledSeriesAreaView::VXChartTiledSeriesAreaView()
    : VXChartTiledSeriesView(platform::ui::TiledLayer::layer()) {}

std::shared_ptr<VXChartTiledSeriesAreaView> VXChartTiledSeriesAreaView::viewForSeries(
    const VXChartSeriesPtr& series,
    Size size) {
  auto view = std::make_shared<VXChartTiledSeriesAreaView>();
  view->configure(series, size);
  if (auto area = std::dynamic_pointer_cast<VXChartAreaSeries>(series)) {
    view->areaValues_ = area->areaValues();
    view->fills_ = area->areaColorFillColors();
    view->background_ = area->backgroundColor().value_or(Color::clearColor());
    view->baseLineColor_ = area->baseLineColor().value_or(Color::clearColor());
    view->separatorColor_ = area->separatorLinesColor().value_or(Color::clearColor());
    view->baseLineWidth_ = area->baseLineWidth();
    view->separatorLineWidth_ = area->separatorLineWidth();
  }
  return view;
}

void VXChartTiledSeriesAreaView::positionValuesUpdated() {
  generateSeriesPathPoints();
  basePathPoints_ = seriesPathPoints();
  areasPathPoints_.clear();
  // A list that yields no points leaves the boundaries below it empty too, as they have no
  // reference. The pointer may refer into areasPathPoints_, which push_back can reallocate, so it
  // is set again after each push.
  const std::vector<Point>* above = &basePathPoints_;
  for (const auto& percentages : areaValues_) {
    areasPathPoints_.push_back(generatePathPointsForValues(percentages, *above));
    above = &areasPathPoints_.back();
  }
}

std::vector<platform::graphics::Point> VXChartTiledSeriesAreaView::generatePathPointsForValues(
    const std::vector<double>& percentages,
    const std::vector<Point>& reference) const {
  std::vector<Point> points;
  if (percentages.empty() || reference.empty() || basePathPoints_.empty())
    return points;
  const double F = bounds().size.height;
  // Percentages are shares of the height below the line's first point, whichever point they apply
  // to. With height 200 and that point at y 50, room is 150 and 20 percent lies 30 below its
  // reference.
  const double room = F - basePathPoints_.front().y;
  if (percentages.size() == 1) {
    // One percentage: a level boundary across the view, below the first point.
    double y = reference.front().y + room * percentages.front() / 100;
    points.push_back({0, y});
    points.push_back({bounds().size.width, y});
    return points;
  }
  // Percentages beyond the points of the boundary above have nothing to follow.
  size_t n = std::min(percentages.size(), reference.size());
  for (size_t i = 0; i < n; ++i)
    points.push_back({reference[i].x, reference[i].y + room * percentages[i] / 100});
  return points;
}

Color VXChartTiledSeriesAreaView::fillColorForIndex(int index) const {
  // Fill 0 belongs to the base area, so index -1 selects it and band 0 takes fill 1.
  if (index < -1 || static_cast<size_t>(index + 1) >= fills_.size())
    return background_;
  return fills_[static_cast<size_t>(index + 1)];
}

void VXChartTiledSeriesAreaView::drawRect(const Rect& rect) {
  auto ctx = platform::graphics::currentContext();
  if (!ctx)
    return;
  const Size size = bounds().size;
  const double F = size.height, W = size.width;
  // The path arrives as an open top edge. Its sides are led w beyond the line's end and w left of
  // the view, which keeps their stroke off the visible area.
  auto paint = [&](Path& path, double w, double closeY, double bottom, Color fill, Color stroke) {
    Point c = path.currentPoint();
    path.lineTo({c.x + w, c.y});
    path.lineTo({c.x + w, bottom});
    path.lineTo({-w, bottom});
    path.lineTo({-w, closeY});
    path.closeSubpath();
    ctx->saveGState();
    ctx->setFillColor(fill);
    ctx->fill(path);
    ctx->setStrokeColor(stroke);
    ctx->setLineWidth(w);
    ctx->setLineCap(LineCap::Square);
    ctx->setLineJoin(LineJoin::Round);
    ctx->stroke(path);
    ctx->restoreGState();
  };
  auto base = pathForSeriesWithSize(size, rect);
  if (!base || !base->hasCurrentPoint() || basePathPoints_.empty())
    return;
  paint(*base, baseLineWidth_, basePathPoints_.front().y, F + baseLineWidth_, fillColorForIndex(-1),
        baseLineColor_);
  // Each band is filled down to the bottom and the next one paints over its lower part, so drawing
  // has to go from top to bottom.
  for (size_t i = 0; i < areasPathPoints_.size(); ++i) {
    const auto& points = areasPathPoints_[i];
    if (points.empty())
      continue;
    std::optional<Path> band;
    if (points.size() == 1) {
      band.emplace();
      band->moveTo(points.front());
      band->lineTo({W, points.front().y});
    } else {
      band = tilePath(
          points.size(), [&](size_t k) { return points[k]; }, rect);
    }
    if (!band || !band->hasCurrentPoint())
      continue;
    paint(*band, separatorLineWidth_, points.front().y, F, fillColorForIndex(static_cast<int>(i)),
          separatorColor_);
  }
}
