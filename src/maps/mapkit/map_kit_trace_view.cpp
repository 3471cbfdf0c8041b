/*
 * Draws a trace into the map's tiles, either as one path in a single colour or segment by segment
 * with a colour per location. Both ways widen the tile's rect by the line width, take the trace's
 * read lock and use the same path builder, which thins and culls the points; the colored view uses
 * it for the outline under its segments. Width and trace colour are fetched before locking,
 * because their getters take the same lock, which must not be read-locked twice by one thread.
 */
#include "src/maps/mapkit/map_kit_trace_view.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include "platform/graphics/context.h"
#include "src/maps/mapkit/map_kit_trace_style.h"

namespace gfx = platform::graphics;

namespace {

// The outline of a line from the origin to `end` stroked `halfWidth` to each
// side with round caps, as one plain polygon (a stadium).
gfx::Path roundCappedSegmentOutline(gfx::Point end, double halfWidth) {
  constexpr int kCapSteps = 8;
  double length = std::hypot(end.x, end.y);
  // A zero-length segment gets the direction (1, 0), which avoids a division by zero and turns the
  // outline into a circle.
  double ux = length > 0 ? end.x / length : 1, uy = length > 0 ? end.y / length : 0;
  double nx = -uy, ny = ux;
  gfx::Path path;
  path.moveTo({nx * halfWidth, ny * halfWidth});
  path.lineTo({end.x + nx * halfWidth, end.y + ny * halfWidth});
  // Around the end from +n through +u to -n, then around the start back.
  auto cap = [&](gfx::Point c, double fromX, double fromY, double viaX, double viaY) {
    for (int i = 1; i <= kCapSteps; ++i) {
      // Each step turns 22.5 degrees: i = 4 points along `via`, and i = 8 ends opposite `from`.
      double a = M_PI * i / kCapSteps;
      double x = std::cos(a) * fromX + std::sin(a) * viaX;
      double y = std::cos(a) * fromY + std::sin(a) * viaY;
      path.lineTo({c.x + x * halfWidth, c.y + y * halfWidth});
    }
  };
  cap(end, nx, ny, ux, uy);
  path.lineTo({-nx * halfWidth, -ny * halfWidth});
  cap({0, 0}, -nx, -ny, -ux, -uy);
  path.closeSubpath();
  return path;
}

}  // namespace

// Compares the segment's bounding box, edges included. A diagonal passing just outside a corner
// may be accepted, which costs a needless draw but never loses a visible segment.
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
  // Two points are needed for a segment, and the negated test also turns away a NaN scale before
  // the division.
  if (pointCount < 2 || !(zoomScale > 0))
    return std::nullopt;
  // Converts screen points to map points: at scale 0.01, 5 becomes 500.
  double minDistance = kMapKitTraceThinningPoints / zoomScale;
  double minSquared = minDistance * minDistance;
  gfx::Path path;
  bool any = false;
  auto addSegment = [&](const MapKitTracePoint& a, const MapKitTracePoint& b) {
    if (!mapKitSegmentMeetsRect(a.x, a.y, b.x, b.y, clipRect))
      return;
    // Every segment starts its own subpath, so culled ones leave gaps instead of being bridged by
    // a straight line.
    path.moveTo(pointForMapPoint({a.x, a.y}));
    path.lineTo(pointForMapPoint({b.x, b.y}));
    any = true;
  };
  const MapKitTracePoint* last = &points[0];
  // Stops before the final point, which is joined after the loop however close it is, so the line
  // reaches the trace's end.
  for (std::uint64_t i = 1; i + 1 < pointCount; ++i) {
    const MapKitTracePoint& p = points[i];
    double dx = p.x - last->x, dy = p.y - last->y;
    // Measured from the last kept point, not the neighbour, so many small steps still add up to a
    // segment.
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
  // A negative inset enlarges the rect, so lines running just outside the tile still paint the
  // part of their width that reaches in.
  platform::MapRect clip = platform::mapRectInset(mapRect, -width, -width);
  std::optional<gfx::Path> path;
  trace_->lockForReading();
  path = newPathForPoints(trace_->points(), trace_->pointCount(), clip, zoomScale);
  // The path holds its own coordinates, so the stroke needs no lock and appends don't wait for it.
  trace_->unlockForReading();
  if (!path)
    return;
  ctx.setStrokeColor(color);
  ctx.setLineJoin(gfx::LineJoin::Round);
  // Segments are separate subpaths, so the round caps, not the line join, fill the corners between
  // them.
  ctx.setLineCap(gfx::LineCap::Round);
  ctx.setLineWidth(width);
  ctx.stroke(*path);
}

// The base is initialised first and takes a copy of the pointer; only then is the parameter moved
// from.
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
  // Held until the last segment is drawn, because `points` and the colours are read throughout and
  // an append could move the buffer.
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
    // Becomes an area 1.6 widths across. Filled before the segments, it shows 0.3 widths on each
    // side of them.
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
    // At scale 0.01 the limit is 50 map points: from 0, points at 20 and 40 are passed over and
    // one at 60 ends the segment. The last point ends it at any distance.
    while (next + 1 < count) {
      double dx = points[next].x - a.x, dy = points[next].y - a.y;
      if (dx * dx + dy * dy >= joinSquared)
        break;
      ++next;
    }
    const MapKitTracePoint& b = points[next];
    // Must advance before the cull below, or a skipped segment would repeat forever.
    k = next;
    if (!mapKitSegmentMeetsRect(a.x, a.y, b.x, b.y, clip))
      continue;
    gfx::Point from = pointForMapPoint({a.x, a.y});
    gfx::Point to = pointForMapPoint({b.x, b.y});
    // Only the two ends give colours; those of points joined in between are not used.
    gfx::Color fromColor = trace.colorForIndexLocked(a.index);
    gfx::Color toColor = trace.colorForIndexLocked(b.index);
    ctx.saveGState();
    if (fromColor == toColor) {
      // One colour: the gradient would paint the same as a plain stroke.
      ctx.beginPath();
      ctx.moveToPoint(from);
      ctx.addLineToPoint(to);
      ctx.setLineWidth(width);
      ctx.setLineCap(gfx::LineCap::Round);
      ctx.setStrokeColor(fromColor);
      ctx.strokePath();
    } else {
      // Gradients are drawn in screen points from the segment's start: the
      // renderer's own coordinates are too large for the gradient arithmetic.
      ctx.translateCTM(from.x, from.y);
      // One unit is now a screen point, so lengths and the width are multiplied by zoomScale: 800
      // units at 0.01 become 8.
      ctx.scaleCTM(1 / zoomScale, 1 / zoomScale);
      gfx::Point end{(to.x - from.x) * zoomScale, (to.y - from.y) * zoomScale};
      ctx.beginPath();
      ctx.addPath(roundCappedSegmentOutline(end, width * zoomScale / 2));
      // The gradient extends past both ends to colour the round caps, so this clip is what limits
      // it to the line's shape.
      ctx.clip();
      ctx.drawLinearGradient(
          gfx::Gradient{{fromColor, toColor}, {0, 1}}, {0, 0}, end,
          gfx::kGradientDrawsBeforeStartLocation | gfx::kGradientDrawsAfterEndLocation);
    }
    // Drops the clip and the moved origin, which would otherwise carry over into the next segment.
    ctx.restoreGState();
  }
  trace.unlockForReading();
}
