#include "src/maps/mapkit/map_kit_trace_view.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "platform/graphics/context.h"
#include "src/maps/mapkit/map_kit_trace_style.h"

namespace gfx = platform::graphics;

bool mapKitSegmentMeetsRect(double ax,
                            double ay,
                            double bx,
                            double by,
                            const platform::MapRect& r) {
  return std::min(ax, bx) <= r.maxX() && std::max(ax, bx) >= r.minX() &&
         std::min(ay, by) <= r.maxY() && std::max(ay, by) >= r.minY();
}

MapKitTraceView::MapKitTraceView(std::shared_ptr<MapKitTrace> trace)
    : OverlayRenderer(trace), trace_(std::move(trace)) {}

std::optional<gfx::Path> MapKitTraceView::newPathForPoints(const MapKitTracePoint* points,
                                                           std::uint64_t pointCount,
                                                           const platform::MapRect& clipRect,
                                                           double zoomScale) const {
  if (pointCount < 2 || !(zoomScale > 0))
    return std::nullopt;
  double minDistance = kMapKitTraceThinningPoints / zoomScale;
  double minSquared = minDistance * minDistance;
  gfx::Path path;
  bool any = false;
  auto addSegment = [&](const MapKitTracePoint& a, const MapKitTracePoint& b) {
    if (!mapKitSegmentMeetsRect(a.x, a.y, b.x, b.y, clipRect))
      return;
    path.moveTo(pointForMapPoint({a.x, a.y}));
    path.lineTo(pointForMapPoint({b.x, b.y}));
    any = true;
  };
  const MapKitTracePoint* last = &points[0];
  for (std::uint64_t i = 1; i + 1 < pointCount; ++i) {
    const MapKitTracePoint& p = points[i];
    double dx = p.x - last->x, dy = p.y - last->y;
    if (dx * dx + dy * dy < minSquared)
      continue;
    addSegment(*last, p);
    last = &p;
  }
  addSegment(*last, points[pointCount - 1]);
  if (!any)
    return std::nullopt;
  return path;
}

double MapKitTraceView::lineWidthAtZoomScale(double zoomScale) const {
  return platform::roadWidthAtZoomScale(zoomScale) * trace_->lineWidthModifier() *
         mapKitTraceWidthFactor(zoomScale);
}

void MapKitTraceView::drawMapRect(const platform::MapRect& mapRect,
                                  double zoomScale,
                                  gfx::Context& ctx) {
  double width = lineWidthAtZoomScale(zoomScale);
  gfx::Color color = trace_->traceColor().value_or(kMapKitDefaultTraceColor());
  platform::MapRect clip = platform::mapRectInset(mapRect, -width, -width);
  std::optional<gfx::Path> path;
  trace_->lockForReading();
  path = newPathForPoints(trace_->points(), trace_->pointCount(), clip, zoomScale);
  trace_->unlockForReading();
  if (!path)
    return;
  ctx.setStrokeColor(color);
  ctx.setLineJoin(gfx::LineJoin::Round);
  ctx.setLineCap(gfx::LineCap::Round);
  ctx.setLineWidth(width);
  ctx.stroke(*path);
}

MapKitColoredTraceView::MapKitColoredTraceView(std::shared_ptr<MapKitColoredTrace> trace)
    : MapKitTraceView(trace), coloredTrace_(std::move(trace)) {}

double MapKitColoredTraceView::lineWidthAtZoomScale(double zoomScale) const {
  return platform::roadWidthAtZoomScale(zoomScale) * coloredTrace_->lineWidthModifier() *
         kMapKitColoredTraceWidthFactor;
}

void MapKitColoredTraceView::drawMapRect(const platform::MapRect& mapRect,
                                         double zoomScale,
                                         gfx::Context& ctx) {
  double width = lineWidthAtZoomScale(zoomScale);
  platform::MapRect clip = platform::mapRectInset(mapRect, -width, -width);
  const MapKitColoredTrace& trace = *coloredTrace_;
  trace.lockForReading();
  const MapKitTracePoint* points = trace.points();
  std::uint64_t count = trace.pointCount();

  if (auto outline = newPathForPoints(points, count, clip, zoomScale)) {
    ctx.saveGState();
    ctx.beginPath();
    ctx.addPath(*outline);
    ctx.setLineWidth(width * kMapKitColoredTraceOutlineFactor);
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.setLineJoin(gfx::LineJoin::Miter);
    ctx.setMiterLimit(0);
    ctx.replacePathWithStrokedPath();
    ctx.setFillColor(gfx::Color::white(0, 0.2));
    ctx.fillPath();
    ctx.restoreGState();
  }

  ctx.setBlendMode(gfx::BlendMode::Normal);
  // Segments shorter than a pixel are joined to the next: zoomed out, a long
  // trace has thousands of them in one tile and none would show on its own.
  double joinBelow = kMapKitColoredTraceJoinPoints / zoomScale;
  double joinSquared = joinBelow * joinBelow;
  for (std::uint64_t k = 0; k + 1 < count;) {
    const MapKitTracePoint& a = points[k];
    std::uint64_t next = k + 1;
    while (next + 1 < count) {
      double dx = points[next].x - a.x, dy = points[next].y - a.y;
      if (dx * dx + dy * dy >= joinSquared)
        break;
      ++next;
    }
    const MapKitTracePoint& b = points[next];
    k = next;
    if (!mapKitSegmentMeetsRect(a.x, a.y, b.x, b.y, clip))
      continue;
    gfx::Point from = pointForMapPoint({a.x, a.y});
    gfx::Point to = pointForMapPoint({b.x, b.y});
    gfx::Color fromColor = trace.colorForIndexLocked(a.index);
    gfx::Color toColor = trace.colorForIndexLocked(b.index);
    ctx.saveGState();
    ctx.beginPath();
    ctx.moveToPoint(from);
    ctx.addLineToPoint(to);
    ctx.setLineWidth(width);
    ctx.setLineCap(gfx::LineCap::Round);
    if (fromColor == toColor) {
      // One colour: the gradient would paint the same as a plain stroke.
      ctx.setStrokeColor(fromColor);
      ctx.strokePath();
    } else {
      ctx.setLineJoin(gfx::LineJoin::Miter);
      ctx.setMiterLimit(0);
      ctx.replacePathWithStrokedPath();
      ctx.clip();
      ctx.drawLinearGradient(
          gfx::Gradient{{fromColor, toColor}, {0, 1}}, from, to,
          gfx::kGradientDrawsBeforeStartLocation | gfx::kGradientDrawsAfterEndLocation);
    }
    ctx.restoreGState();
  }
  trace.unlockForReading();
}
