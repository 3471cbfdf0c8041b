#pragma once

#include "platform/location/region.h"

namespace platform {

// Web-Mercator map points: the world is a square of 2^28 x 2^28 map points,
// x growing east from the 180th meridian, y growing south from the northern
// Mercator limit. Zoom scales are screen points per map point.
inline constexpr double kMapWorldSize = 268435456.0;  // 2^28
// Latitudes past this limit are clamped so the world stays square.
inline constexpr double kMapMaxLatitude = 85.0511287798066;
// Level L of the 256-point tile pyramid shows the world in 2^L tiles across.
inline constexpr int kMapTileSize = 256;
inline constexpr int kMapMaxTileLevel = 20;

struct MapPoint {
  double x = 0;
  double y = 0;
  bool operator==(const MapPoint&) const = default;
};

struct MapSize {
  double width = 0;
  double height = 0;
  bool operator==(const MapSize&) const = default;
};

struct MapRect {
  MapPoint origin;
  MapSize size;
  bool operator==(const MapRect&) const = default;

  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  double width() const { return size.width; }
  double height() const { return size.height; }
};

inline MapPoint mapPointMake(double x, double y) {
  return {x, y};
}
inline MapSize mapSizeMake(double width, double height) {
  return {width, height};
}
inline MapRect mapRectMake(double x, double y, double width, double height) {
  return {{x, y}, {width, height}};
}

// The "no rectangle" value (infinite origin, zero size) and the whole world.
MapRect mapRectNull();
MapRect mapRectWorld();
MapSize mapSizeWorld();
bool mapRectIsNull(const MapRect& rect);
// Null, or zero or negative width or height.
bool mapRectIsEmpty(const MapRect& rect);
// Null when they do not meet; the null rect is the identity of the union.
MapRect mapRectIntersection(const MapRect& a, const MapRect& b);
MapRect mapRectUnion(const MapRect& a, const MapRect& b);
bool mapRectIntersectsRect(const MapRect& a, const MapRect& b);
// Half-open: the max edges are outside.
bool mapRectContainsPoint(const MapRect& rect, MapPoint point);
bool mapRectContainsRect(const MapRect& outer, const MapRect& inner);
MapRect mapRectInset(const MapRect& rect, double dx, double dy);
MapRect mapRectOffset(const MapRect& rect, double dx, double dy);
// True when the rect reaches past the east edge of the world.
bool mapRectSpans180thMeridian(const MapRect& rect);

// Latitudes are clamped to the Mercator limit and longitudes wrapped into
// [-180, 180); a non-finite coordinate gives a NaN point, which callers ignore.
MapPoint mapPointForCoordinate(Coordinate2D coordinate);
// x wraps around the world, y is clamped to it; a NaN point gives NaN degrees.
Coordinate2D coordinateForMapPoint(MapPoint point);

// Geodesic distance on the WGS84 ellipsoid between the two points' coordinates.
double metersBetweenMapPoints(MapPoint a, MapPoint b);
// Ground metres covered by one map point along a parallel at a latitude (on
// the WGS84 ellipsoid; latitudes are clamped to the Mercator limit).
double metersPerMapPointAtLatitude(double latitude);
double mapPointsPerMeterAtLatitude(double latitude);

// A region's corners as a map rect. Negative or non-finite spans count as 0,
// latitude spans are limited to 180 degrees and longitude spans to 360; a
// non-finite centre gives the null rect.
MapRect mapRectForCoordinateRegion(const CoordinateRegion& region);
// The region centred on the rect's middle spanning its edges.
CoordinateRegion coordinateRegionForMapRect(const MapRect& rect);

// The columns and rows (inclusive) of a level's 256-point tiles that a rect
// meets, within the world; empty for a null, empty or non-finite rect.
struct MapTileRange {
  long minX = 0, minY = 0, maxX = -1, maxY = -1;
  bool empty() const { return maxX < minX || maxY < minY; }
  long count() const { return empty() ? 0 : (maxX - minX + 1) * (maxY - minY + 1); }
};
MapTileRange mapTilesInRect(const MapRect& rect, int level);
// The map rect of tile (x, y) of a level.
MapRect mapRectForTile(int level, long x, long y);

// Tile level L for a zoom scale z: L = 20 + log2(z), and back.
double tileLevelForZoomScale(double zoomScale);
double zoomScaleForTileLevel(double level);

// Width of a road line at a zoom scale, in map points: clamp(1 + L/4, 2, 8)
// screen points at tile level L. A non-positive zoom scale gives 0.
double roadWidthAtZoomScale(double zoomScale);

}  // namespace platform
