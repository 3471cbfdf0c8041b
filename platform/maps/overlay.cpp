/*
 * Builds the shapes laid over the map and works out their bounding rects once, at construction.
 * Coordinates are projected to map points, unusable ones are dropped, and the bounds come from
 * what remains. A shape with nothing usable keeps the null rect as its bounds, which
 * OverlayRenderer checks before taking its origin from them.
 */
#include "platform/maps/overlay.h"

#include <algorithm>
#include <cmath>

namespace platform::maps {
namespace {

std::vector<MapPoint> pointsFor(const std::vector<Coordinate2D>& coords) {
  std::vector<MapPoint> points;
  points.reserve(coords.size());
  for (const auto& c : coords) {
    MapPoint p = mapPointForCoordinate(c);
    if (std::isfinite(p.x) && std::isfinite(p.y))
      points.push_back(p);
  }
  return points;
}

}  // namespace

MultiPoint::MultiPoint(std::vector<MapPoint> points) : bounds_(mapRectNull()) {
  // Points can also arrive directly through polylineWithPoints, so they are filtered here as well;
  // a NaN would make the min and max below depend on the order of points.
  points.erase(std::remove_if(points.begin(), points.end(),
                              [](MapPoint p) { return !std::isfinite(p.x) || !std::isfinite(p.y); }),
               points.end());
  points_ = std::move(points);
  if (points_.empty())
    return;
  double x0 = points_[0].x, x1 = x0, y0 = points_[0].y, y1 = y0;
  for (auto p : points_) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  // A single point, or a level or upright line, gives a rect with no width or height, which is
  // different from the null rect of an empty shape.
  bounds_ = mapRectMake(x0, y0, x1 - x0, y1 - y0);
}

Coordinate2D MultiPoint::coordinate() const {
  if (points_.empty())
    return {NAN, NAN};
  // The middle of the bounding rect, not the average of the points, so it may lie off the line.
  return coordinateForMapPoint({bounds_.midX(), bounds_.midY()});
}

std::shared_ptr<Polyline> Polyline::polylineWithCoordinates(
    const std::vector<Coordinate2D>& coords) {
  return std::make_shared<Polyline>(pointsFor(coords));
}

std::shared_ptr<Polyline> Polyline::polylineWithPoints(std::vector<MapPoint> points) {
  return std::make_shared<Polyline>(std::move(points));
}

std::shared_ptr<Polygon> Polygon::polygonWithCoordinates(const std::vector<Coordinate2D>& coords) {
  return std::make_shared<Polygon>(pointsFor(coords));
}

std::shared_ptr<Circle> Circle::circleWithCenterCoordinate(Coordinate2D center, double radius) {
  return std::make_shared<Circle>(center, radius);
}

Circle::Circle(Coordinate2D center, double radiusMeters)
    : center_(center),
      radius_(std::isfinite(radiusMeters) && radiusMeters > 0 ? radiusMeters : 0),
      bounds_(mapRectNull()) {
  MapPoint c = mapPointForCoordinate(center);
  if (!std::isfinite(c.x) || !std::isfinite(c.y))
    return;
  // Metres are converted at the centre's latitude, since Mercator stretches with latitude. The cap
  // keeps the square from growing wider than the world, and the intersection then trims what
  // passes its edge.
  double r = std::min(radius_ * mapPointsPerMeterAtLatitude(center.latitude), kMapWorldSize / 2);
  bounds_ = mapRectIntersection(mapRectMake(c.x - r, c.y - r, 2 * r, 2 * r), mapRectWorld());
}

}  // namespace platform::maps
