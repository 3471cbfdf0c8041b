#pragma once

#include <optional>
#include <utility>

#include "platform/graphics/geometry.h"
#include "platform/maps/map_geometry.h"

namespace platform::maps {

// The map view's camera: the map point at the view's centre, screen points per map point and the
// heading (degrees clockwise from north), with the maths between them, a view of a given size and
// the map. Zoom stays within the view's tile levels; the view stays over the world where it can.
class MapViewport {
 public:
  // The tile levels a view shows.
  static constexpr int kMinimumLevel = 2;
  static constexpr int kMaximumLevel = 20;

  MapPoint center() const { return center_; }
  double zoom() const { return zoom_; }
  double heading() const { return heading_; }
  // The level whose tiles are drawn: the nearest to the zoom.
  int drawnTileLevel() const;

  // Zoom that is no number, or none, is the outermost.
  static double clampZoom(double zoom);
  // A centre that is no place keeps the camera's.
  MapPoint clampCenter(MapPoint center, double zoom, graphics::Size size) const;
  // Clamped as above; a heading that is no number is north.
  void set(MapPoint center, double zoom, double heading, graphics::Size size);

  // With a heading, the rect around the turned view.
  MapRect visibleMapRect(graphics::Size size) const;
  // The zoom that shows all of a map rect this wide and high; the camera's while the view has
  // no size.
  double zoomToShow(double width, double height, graphics::Size size) const;
  MapRect mapRectThatFits(const MapRect& rect, graphics::Size size) const;
  // Centred on the region's centre, showing all of it; none for a region that is no place.
  std::optional<std::pair<MapPoint, double>> cameraForRegion(const CoordinateRegion& region,
                                                             graphics::Size size) const;
  CoordinateRegion regionThatFits(const CoordinateRegion& region, graphics::Size size) const;
  // Ground metres across one point of the width; 0 while the view has no width.
  double metersPerPoint(graphics::Size size) const;

  graphics::Point pointForMapPoint(MapPoint point, const graphics::Rect& bounds) const;
  MapPoint mapPointForPoint(graphics::Point point, const graphics::Rect& bounds) const;

 private:
  MapPoint center_;
  double zoom_ = 0;
  double heading_ = 0;
};

}  // namespace platform::maps
