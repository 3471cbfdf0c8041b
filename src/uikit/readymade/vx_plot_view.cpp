/*
 * Turns records from data sources into lines and filled areas within a padded rectangle. Each plot
 * copies its source's values into records_ on reloadData, and both scaling and drawing read that
 * copy, so changed data needs a reload first and then scaleToFitPlots if the ranges should follow.
 * The view's setters ask for a redraw, but a plot's own setters only store the value. Drawing maps
 * records through the ranges and splits them at gaps.
 */
#include "src/uikit/readymade/vx_plot_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/path.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;

// A range from 2 with length 4 and factor 1.5 has its middle at 4, so it becomes length 6 from 1.
// A zero length stays zero.
void VXPlotRange::expandRangeByFactor(double factor) {
  double middle = location + length / 2;
  length *= factor;
  location = middle - length / 2;
}

void VXLinePlot::reloadData() {
  // Cleared before the source is looked up, so a plot whose source is gone ends up empty.
  records_.clear();
  auto source = dataSource();
  if (!source)
    return;
  size_t count = source->numberOfRecordsForPlot(*this);
  records_.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    auto x = source->numberForPlot(*this, VXPlotDataSource::kFieldX, i);
    auto y = source->numberForPlot(*this, VXPlotDataSource::kFieldY, i);
    // A missing or non-finite value is kept as an empty entry, so record indices still match the
    // source's.
    if (x && y && std::isfinite(*x) && std::isfinite(*y))
      records_.push_back(Point{*x, *y});
    else
      records_.push_back(std::nullopt);
  }
}

VXPlotView::VXPlotView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::clearColor());
  setOpaque(false);
}

void VXPlotView::setGraphPadding(const EdgeInsets& p) {
  graphPadding_ = p;
  setNeedsDisplay();
}

void VXPlotView::setPlotAreaPadding(const EdgeInsets& p) {
  plotAreaPadding_ = p;
  setNeedsDisplay();
}

void VXPlotView::setXRange(const VXPlotRange& r) {
  xRange_ = r;
  setNeedsDisplay();
}

void VXPlotView::setYRange(const VXPlotRange& r) {
  yRange_ = r;
  setNeedsDisplay();
}

void VXPlotView::setAxisLineColor(std::optional<Color> c) {
  axisLineColor_ = c;
  setNeedsDisplay();
}

void VXPlotView::addPlot(std::shared_ptr<VXLinePlot> plot) {
  if (!plot)
    return;
  plots_.push_back(std::move(plot));
  // Values are loaded here, so a plot given its data source only after being added stays empty
  // until the next reload.
  plots_.back()->reloadData();
  setNeedsDisplay();
}

void VXPlotView::removeAllPlots() {
  plots_.clear();
  setNeedsDisplay();
}

void VXPlotView::reloadData() {
  for (auto& plot : plots_)
    plot->reloadData();
  setNeedsDisplay();
}

void VXPlotView::scaleToFitPlots() {
  // Starting from opposite infinities lets the first record set all four limits; minX stays
  // infinite only if there was no value.
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
  double minY = minX, maxY = -minX;
  for (auto& plot : plots_)
    for (auto& record : plot->records()) {
      if (!record)
        continue;
      minX = std::min(minX, record->x);
      maxX = std::max(maxX, record->x);
      minY = std::min(minY, record->y);
      maxY = std::max(maxY, record->y);
    }
  if (!std::isfinite(minX))
    return;
  // One record, or equal values, gives length 0, which pointForPlotPoint puts in the middle of the
  // area.
  setXRange({minX, maxX - minX});
  setYRange({minY, maxY - minY});
}

Rect VXPlotView::plotAreaRect() const {
  Rect b = bounds();
  double left = graphPadding_.left + plotAreaPadding_.left;
  double top = graphPadding_.top + plotAreaPadding_.top;
  double right = graphPadding_.right + plotAreaPadding_.right;
  double bottom = graphPadding_.bottom + plotAreaPadding_.bottom;
  // Paddings larger than the view give an empty area, for which drawRect draws nothing.
  return Rect(b.minX() + left, b.minY() + top, std::max(0.0, b.width() - left - right),
              std::max(0.0, b.height() - top - bottom));
}

Point VXPlotView::pointForPlotPoint(Point value) const {
  Rect area = plotAreaRect();
  // Gives 0 at the range's start and 1 at its end; values outside the range fall outside 0 to 1
  // and are cut off by the clip in drawRect.
  auto place = [](double v, const VXPlotRange& r) {
    return r.length != 0 && std::isfinite(r.length) ? (v - r.location) / r.length : 0.5;
  };
  // The y axis is flipped, as view coordinates grow downwards: 2.5 in a range of 0 to 10 lies 75
  // below the top of an area 100 high.
  return Point{area.minX() + place(value.x, xRange_) * area.width(),
               area.maxY() - place(value.y, yRange_) * area.height()};
}

namespace {

// The line through the points; curved lines pass through every point with
// tangents from their neighbours (Catmull-Rom), so they never leave a segment
// of two points.
void addLine(platform::graphics::Path& path, const std::vector<Point>& pts, bool curved) {
  // For an area this is the edge up from the base line; for a plain line it repeats the starting
  // point. The list must not be empty.
  path.lineTo(pts.front());
  for (size_t i = 1; i < pts.size(); ++i) {
    if (!curved || pts.size() < 3) {
      path.lineTo(pts[i]);
      continue;
    }
    // The first and last points have no outer neighbour, so they stand in for it themselves.
    Point p0 = pts[i > 1 ? i - 2 : 0], p1 = pts[i - 1], p2 = pts[i];
    Point p3 = pts[i + 1 < pts.size() ? i + 1 : i];
    // With neighbours (0, 0) and (12, 6) around (6, 0), the control point is (6, 0) + (2, 1) = (8,
    // 1).
    Point c1{p1.x + (p2.x - p0.x) / 6, p1.y + (p2.y - p0.y) / 6};
    Point c2{p2.x - (p3.x - p1.x) / 6, p2.y - (p3.y - p1.y) / 6};
    path.curveTo(c1, c2, p2);
  }
}

}  // namespace

// Uses the context unchecked; drawRect has tested it before calling.
void VXPlotView::drawPlot(const VXLinePlot& plot) {
  auto ctx = platform::graphics::currentContext();
  // Starts with one empty segment so that back() is valid. Several gaps in a row open just one new
  // segment, and a gap at the end leaves an empty one that is skipped below.
  std::vector<std::vector<Point>> segments(1);
  for (auto& record : plot.records()) {
    if (record)
      segments.back().push_back(pointForPlotPoint(*record));
    else if (!segments.back().empty())
      segments.emplace_back();
  }
  double baseY = pointForPlotPoint({0, plot.areaBaseValue()}).y;
  for (auto& seg : segments) {
    if (seg.empty())
      continue;
    // The area needs two points to enclose anything, and is filled first so that the line lies on
    // top.
    if (plot.areaFill() && seg.size() > 1) {
      platform::graphics::Path area;
      area.moveTo({seg.front().x, baseY});
      addLine(area, seg, plot.curved());
      area.lineTo({seg.back().x, baseY});
      area.closeSubpath();
      ctx->setFillColor(*plot.areaFill());
      ctx->fill(area);
    }
    if (plot.lineWidth() <= 0)
      continue;
    platform::graphics::Path line;
    line.moveTo(seg.front());
    if (seg.size() > 1)
      addLine(line, seg, plot.curved());
    else
      line.lineTo(seg.front());  // a lone value shows as a dot (round caps)
    ctx->setStrokeColor(plot.lineColor());
    ctx->setLineWidth(plot.lineWidth());
    ctx->setLineCap(platform::graphics::LineCap::Round);
    ctx->setLineJoin(platform::graphics::LineJoin::Round);
    ctx->stroke(line);
  }
}

void VXPlotView::drawRect(const Rect&) {
  auto ctx = platform::graphics::currentContext();
  Rect area = plotAreaRect();
  if (!ctx || area.width() <= 0 || area.height() <= 0)
    return;
  // The clip holds only for the plots. It is lifted before the axis, whose line is centred on the
  // area's left edge and would lose half its width.
  ctx->saveGState();
  ctx->clipToRect(area);
  for (auto& plot : plots_)
    drawPlot(*plot);
  ctx->restoreGState();
  if (axisLineColor_) {
    ctx->setStrokeColor(*axisLineColor_);
    ctx->setLineWidth(1);
    ctx->strokeLineSegments({{area.minX(), area.minY()}, {area.minX(), area.maxY()}});
  }
}
