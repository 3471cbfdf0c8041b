#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/maps/map_types.h"

namespace platform::maps {

// Something drawn over the map in map points. The map never draws it outside
// its bounding map rect; renderers draw it tile by tile on worker threads, so
// what they read must be safe to read there.
class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual Coordinate2D coordinate() const = 0;
  virtual MapRect boundingMapRect() const = 0;
  // True when it covers the map entirely (the base tiles are then not drawn).
  virtual bool canReplaceMapContent() const { return false; }
  virtual bool intersectsMapRect(const MapRect& rect) const {
    return mapRectIntersectsRect(boundingMapRect(), rect);
  }
};

using OverlayPtr = std::shared_ptr<Overlay>;

// A line or area through map points, fixed when made.
class MultiPoint : public Object, public Overlay {
 public:
  const std::vector<MapPoint>& points() const { return points_; }
  size_t pointCount() const { return points_.size(); }
  Coordinate2D coordinate() const override;
  MapRect boundingMapRect() const override { return bounds_; }

 protected:
  explicit MultiPoint(std::vector<MapPoint> points);

 private:
  std::vector<MapPoint> points_;
  MapRect bounds_;
};

class Polyline : public MultiPoint {
 public:
  // Coordinates that are not numbers are left out.
  static std::shared_ptr<Polyline> polylineWithCoordinates(const std::vector<Coordinate2D>& coords);
  static std::shared_ptr<Polyline> polylineWithPoints(std::vector<MapPoint> points);
  explicit Polyline(std::vector<MapPoint> points) : MultiPoint(std::move(points)) {}
};

class Polygon : public MultiPoint {
 public:
  static std::shared_ptr<Polygon> polygonWithCoordinates(const std::vector<Coordinate2D>& coords);
  explicit Polygon(std::vector<MapPoint> points) : MultiPoint(std::move(points)) {}
};

class Circle : public Object, public Overlay {
 public:
  static std::shared_ptr<Circle> circleWithCenterCoordinate(Coordinate2D center, double radius);
  Circle(Coordinate2D center, double radiusMeters);
  Coordinate2D coordinate() const override { return center_; }
  double radius() const { return radius_; }
  MapRect boundingMapRect() const override { return bounds_; }

 private:
  Coordinate2D center_;
  double radius_;
  MapRect bounds_;
};

}  // namespace platform::maps
