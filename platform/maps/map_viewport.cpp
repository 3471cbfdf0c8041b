/*
 * Keeps the camera of a map view within range and converts between map points and the points of a
 * view. The camera changes only through set, which clamps the zoom first and then the centre for
 * that zoom. The fitting methods run the same two clamps but only return their answer, so a caller
 * must pass it to set for it to take effect. The view size is not stored: the centre is held over
 * the world only for the size last given to set.
 */
#include "platform/maps/map_viewport.h"

#include <algorithm>
#include <cmath>

#include "platform/maps/detail/map_view_parts.h"

namespace platform::maps {

namespace {

// Zoom scales of the outermost and innermost levels.
const double kMinZoom = std::exp2(MapViewport::kMinimumLevel - 20);
// Level 20 gives exp2(0) = 1, one screen point per map point; level 2 gives exp2(-18), or 262144
// map points per screen point.
const double kMaxZoom = std::exp2(MapViewport::kMaximumLevel - 20);

}  // namespace

int MapViewport::drawnTileLevel() const {
  return std::clamp(int(std::lround(tileLevelForZoomScale(zoom_))), kMinimumLevel, kMaximumLevel);
}

double MapViewport::clampZoom(double zoom) {
  // Infinity also ends up at the outermost zoom, not the innermost, because this test comes before
  // the clamp.
  if (!std::isfinite(zoom) || zoom <= 0)
    return kMinZoom;
  return std::clamp(zoom, kMinZoom, kMaxZoom);
}

MapPoint MapViewport::clampCenter(MapPoint center, double zoom, graphics::Size size) const {
  // One bad axis discards both, so the result never mixes an old and a new coordinate.
  if (!std::isfinite(center.x) || !std::isfinite(center.y))
    return center_;
  // The world does not wrap here: the view stays over it where it can.
  auto clampAxis = [](double c, double half) {
    // Must come before the clamp: with half at 0.6 of the world the limits would be 0.6 and 0.4,
    // and std::clamp is undefined when the lower limit exceeds the upper.
    if (2 * half >= kMapWorldSize)
      return kMapWorldSize / 2;
    return std::clamp(c, half, kMapWorldSize - half);
  };
  // Half the view in map points: 400 points wide at zoom 0.5 covers 800, so the centre stays at
  // least 400 from either side. The zoom must already be clamped, as it is a divisor.
  return {clampAxis(center.x, size.width / zoom / 2), clampAxis(center.y, size.height / zoom / 2)};
}

void MapViewport::set(MapPoint center, double zoom, double heading, graphics::Size size) {
  zoom_ = clampZoom(zoom);
  // Uses the zoom just clamped, and runs while center_ still holds the old centre, which
  // clampCenter falls back on.
  center_ = clampCenter(center, zoom_, size);
  heading_ = std::isfinite(heading) ? heading : 0;
}

MapRect MapViewport::visibleMapRect(graphics::Size size) const {
  // The zoom is 0 until set is first called, and the result is divided by it.
  if (!(zoom_ > 0))
    return mapRectNull();
  double hw = size.width / 2, hh = size.height / 2;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  // The turned corners' extremes give the rect: a 400 by 200 view turned 90 degrees spans 200 by
  // 400 points, which is 400 by 800 map points at zoom 0.5.
  for (Point corner : {Point{-hw, -hh}, Point{hw, -hh}, Point{-hw, hh}, Point{hw, hh}}) {
    Point m = rotateByHeading(corner, heading_);
    x0 = std::min(x0, m.x);
    x1 = std::max(x1, m.x);
    y0 = std::min(y0, m.y);
    y1 = std::max(y1, m.y);
  }
  return mapRectMake(center_.x + x0 / zoom_, center_.y + y0 / zoom_, (x1 - x0) / zoom_,
                     (y1 - y0) / zoom_);
}

double MapViewport::zoomToShow(double width, double height, graphics::Size size) const {
  if (!(size.width > 0 && size.height > 0))
    return zoom_;
  // The tighter side decides: 1000 by 1000 map points in a 400 by 200 view give min(0.4, 0.2) =
  // 0.2. The 1e-9 floor turns a rect without width or height into a huge ratio, which clamps to
  // the innermost zoom instead of dividing by zero.
  return clampZoom(
      std::min(size.width / std::max(width, 1e-9), size.height / std::max(height, 1e-9)));
}

MapRect MapViewport::mapRectThatFits(const MapRect& rect, graphics::Size size) const {
  if (mapRectIsNull(rect) || !std::isfinite(rect.width()) || !std::isfinite(rect.height()) ||
      size.width <= 0 || size.height <= 0)
    return rect;
  // The result takes the view's proportions: at zoom 0.2 a 400 by 200 view gives 2000 by 1000,
  // centred on the rect unless the world's edge pushes it back.
  double zoom = zoomToShow(rect.width(), rect.height(), size);
  MapPoint c = clampCenter({rect.midX(), rect.midY()}, zoom, size);
  return mapRectMake(c.x - size.width / zoom / 2, c.y - size.height / zoom / 2, size.width / zoom,
                     size.height / zoom);
}

std::optional<std::pair<MapPoint, double>> MapViewport::cameraForRegion(
    const CoordinateRegion& region,
    graphics::Size size) const {
  MapRect rect = mapRectForCoordinateRegion(region);
  MapPoint center = mapPointForCoordinate(region.center);
  if (mapRectIsNull(rect) || !std::isfinite(center.x) || !std::isfinite(center.y))
    return std::nullopt;
  // Centred on the region's centre, which Mercator puts a little off the
  // middle of its rect, and showing all of the rect.
  double halfHeight = std::max(center.y - rect.minY(), rect.maxY() - center.y);
  double zoom = zoomToShow(rect.width(), 2 * halfHeight, size);
  return std::pair{clampCenter(center, zoom, size), zoom};
}

CoordinateRegion MapViewport::regionThatFits(const CoordinateRegion& region,
                                             graphics::Size size) const {
  auto camera = cameraForRegion(region, size);
  if (!camera)
    return region;
  // The camera's centre and zoom are turned back into the area the view would cover, so the answer
  // matches what cameraForRegion leads to.
  double zoom = camera->second;
  MapPoint c = camera->first;
  return coordinateRegionForMapRect(mapRectMake(c.x - size.width / zoom / 2,
                                                c.y - size.height / zoom / 2, size.width / zoom,
                                                size.height / zoom));
}

double MapViewport::metersPerPoint(graphics::Size size) const {
  if (!(size.width > 0) || !(zoom_ > 0))
    return 0;
  MapRect r = visibleMapRect(size);
  // Measured along the middle row, since ground distance per map point changes with latitude.
  return metersBetweenMapPoints({r.minX(), r.midY()}, {r.maxX(), r.midY()}) / size.width;
}

// Scales first and then turns by the negative heading; mapPointForPoint undoes the two steps in
// reverse order, so a change to one must be mirrored in the other.
graphics::Point MapViewport::pointForMapPoint(MapPoint point, const graphics::Rect& bounds) const {
  Point d =
      rotateByHeading({(point.x - center_.x) * zoom_, (point.y - center_.y) * zoom_}, -heading_);
  return {bounds.midX() + d.x, bounds.midY() + d.y};
}

MapPoint MapViewport::mapPointForPoint(graphics::Point point, const graphics::Rect& bounds) const {
  Point d = rotateByHeading({point.x - bounds.midX(), point.y - bounds.midY()}, heading_);
  // Needs a camera that has been set, because zoom_ starts at 0.
  return {center_.x + d.x / zoom_, center_.y + d.y / zoom_};
}

}  // namespace platform::maps
