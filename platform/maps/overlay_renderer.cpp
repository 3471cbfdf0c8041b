/*
 * Turns overlays into drawing commands for single map tiles and passes on requests to redraw.
 * Renderer points are map points shifted by the origin of the overlay's bounds, so the path can be
 * built once and used for every tile and zoom; only the line width depends on the zoom. The shape
 * renderers supply createPath, and the base class caches its result and fills or strokes it.
 * Polylines usually skip that cached path and stroke just the segments near the tile.
 */
#include "platform/maps/overlay_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/context.h"

namespace platform::maps {

// The origin is read once. Workers use it without a lock and the cached path is built from it, so
// it must not change afterwards.
OverlayRenderer::OverlayRenderer(OverlayPtr overlay) : overlay_(std::move(overlay)) {
  MapRect bounds = overlay_ ? overlay_->boundingMapRect() : mapRectNull();
  if (!mapRectIsNull(bounds))
    origin_ = bounds.origin;
}

void OverlayRenderer::setAlpha(double alpha) {
  // Compares the cleaned value, so setting 1.5 while alpha is already 1 triggers no redraw. A
  // value that is not finite counts as 1.
  if (alpha_ == (std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0))
    return;
  alpha_ = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
  invalidate(std::nullopt);
}

Point OverlayRenderer::pointForMapPoint(MapPoint point) const {
  return {point.x - origin_.x, point.y - origin_.y};
}

MapPoint OverlayRenderer::mapPointForPoint(Point point) const {
  return {point.x + origin_.x, point.y + origin_.y};
}

Rect OverlayRenderer::rectForMapRect(const MapRect& rect) const {
  if (mapRectIsNull(rect))
    return Rect::null();
  return Rect(rect.minX() - origin_.x, rect.minY() - origin_.y, rect.width(), rect.height());
}

MapRect OverlayRenderer::mapRectForRect(const Rect& rect) const {
  if (rect.isNull())
    return mapRectNull();
  return mapRectMake(rect.minX() + origin_.x, rect.minY() + origin_.y, rect.width(), rect.height());
}

void OverlayRenderer::setNeedsDisplay() {
  invalidate(std::nullopt);
}

void OverlayRenderer::setNeedsDisplayInMapRect(const MapRect& mapRect) {
  // A null rect meets no tile, so nobody is told; passing on nullopt instead would redraw
  // everything.
  if (mapRectIsNull(mapRect))
    return;
  invalidate(mapRect);
}

void OverlayRenderer::setInvalidationHandler(InvalidationHandler handler) {
  std::lock_guard lock(handlerMutex_);
  handler_ = std::move(handler);
}

void OverlayRenderer::invalidate(std::optional<MapRect> rect) {
  InvalidationHandler handler;
  {
    std::lock_guard lock(handlerMutex_);
    // The handler is copied under the lock and called outside it, so it may itself replace the
    // handler or ask for a redraw without deadlocking. A handler being replaced can therefore
    // still get one late call, and what it captures must allow for that.
    handler = handler_;
  }
  if (handler)
    handler(rect);
}

const graphics::Path& OverlayPathRenderer::path() {
  // Several workers may ask at once: the first builds the path and the others wait for it. It
  // cannot be built in the constructor, because createPath is virtual and the derived members do
  // not exist yet.
  std::call_once(pathOnce_, [this] { path_ = createPath(); });
  return path_;
}

void OverlayPathRenderer::drawMapRect(const MapRect&, double zoomScale, graphics::Context& ctx) {
  const graphics::Path& p = path();
  if (p.isEmpty() || !(zoomScale > 0))
    return;
  // The fill goes first so that the outline lies on top of it.
  if (fillColor_) {
    ctx.setFillColor(*fillColor_);
    ctx.fill(p);
  }
  if (strokeColor_ && lineWidth_ > 0) {
    ctx.setStrokeColor(*strokeColor_);
    // A width of 3 at zoom scale 0.25 becomes 12 map points, which is 3 on screen again.
    ctx.setLineWidth(lineWidth_ / zoomScale);
    ctx.setLineJoin(lineJoin_);
    ctx.setLineCap(lineCap_);
    ctx.stroke(p);
  }
}

// The base class is initialised before the member, so it copies the pointer before the move
// empties it. The polygon and circle constructors depend on the same order.
PolylineRenderer::PolylineRenderer(std::shared_ptr<Polyline> polyline)
    : OverlayPathRenderer(polyline), polyline_(std::move(polyline)) {}

graphics::Path PolylineRenderer::createPath() {
  graphics::Path path;
  if (!polyline_ || polyline_->pointCount() < 2)
    return path;
  const auto& points = polyline_->points();
  path.moveTo(pointForMapPoint(points[0]));
  for (size_t i = 1; i < points.size(); ++i)
    path.lineTo(pointForMapPoint(points[i]));
  return path;
}

void PolylineRenderer::drawMapRect(const MapRect& mapRect,
                                   double zoomScale,
                                   graphics::Context& ctx) {
  // A fill needs the whole path, so it goes to the base class, as do the cases with nothing to
  // stroke. Past this point strokeColor() holds a value and the zoom scale can be divided by.
  if (!polyline_ || polyline_->pointCount() < 2 || !(zoomScale > 0) || fillColor() ||
      !strokeColor() || !(lineWidth() > 0)) {
    OverlayPathRenderer::drawMapRect(mapRect, zoomScale, ctx);
    return;
  }
  // A long trace meets a tile with few of its segments; stroking the others
  // costs as much as drawing them.
  double margin = lineWidth() / zoomScale;
  // A line just outside the tile still paints into it, so the area grows by a full line width: 8
  // map points for width 4 at zoom scale 0.5.
  MapRect area = mapRectInset(mapRect, -margin, -margin);
  const auto& points = polyline_->points();
  graphics::Path path;
  bool open = false;
  for (size_t i = 1; i < points.size(); ++i) {
    MapPoint a = points[i - 1], b = points[i];
    MapRect segment = mapRectMake(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x),
                                  std::abs(a.y - b.y));
    // The edges are inclusive so that level and upright segments, whose rects have no height or
    // width, still count. A diagonal may pass without touching the tile, which only costs a little
    // extra stroking.
    bool meets = segment.minX() <= area.maxX() && segment.maxX() >= area.minX() &&
                 segment.minY() <= area.maxY() && segment.maxY() >= area.minY();
    if (!meets) {
      // Ends the run, or the next segment would be joined to this one across the gap. If segments
      // 1, 2 and 4 meet the tile, the path goes through points 0, 1 and 2, then moves to 3 and
      // draws to 4.
      open = false;
      continue;
    }
    if (!open)
      path.moveTo(pointForMapPoint(a));
    // Segments within a run share one subpath, so the line join is drawn between them.
    path.lineTo(pointForMapPoint(b));
    open = true;
  }
  if (path.isEmpty())
    return;
  ctx.setStrokeColor(*strokeColor());
  ctx.setLineWidth(lineWidth() / zoomScale);
  ctx.setLineJoin(lineJoin());
  ctx.setLineCap(lineCap());
  ctx.stroke(path);
}

PolygonRenderer::PolygonRenderer(std::shared_ptr<Polygon> polygon)
    : OverlayPathRenderer(polygon), polygon_(std::move(polygon)) {}

graphics::Path PolygonRenderer::createPath() {
  graphics::Path path;
  // Fewer than three points enclose no area; the empty path makes drawMapRect return early.
  if (!polygon_ || polygon_->pointCount() < 3)
    return path;
  const auto& points = polygon_->points();
  path.moveTo(pointForMapPoint(points[0]));
  for (size_t i = 1; i < points.size(); ++i)
    path.lineTo(pointForMapPoint(points[i]));
  // Draws the edge from the last point back to the first, so the points need not repeat the first.
  path.closeSubpath();
  return path;
}

CircleRenderer::CircleRenderer(std::shared_ptr<Circle> circle)
    : OverlayPathRenderer(circle), circle_(std::move(circle)) {}

graphics::Path CircleRenderer::createPath() {
  graphics::Path path;
  // Empty bounds give an empty path, which drawMapRect skips.
  if (!circle_ || mapRectIsEmpty(circle_->boundingMapRect()))
    return path;
  path.addEllipseInRect(rectForMapRect(circle_->boundingMapRect()));
  return path;
}

}  // namespace platform::maps
