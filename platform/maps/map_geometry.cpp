/*
 * Converts between coordinates and a flat, square Mercator world, and does the arithmetic of rects
 * and tiles on it. In that world x grows to the east from the 180th meridian and y grows to the
 * south. Two markers run through the functions: a rect with an infinite origin is null, and a
 * coordinate or point that can't be used is NaN. Nothing here keeps state, so the functions can be
 * called in any order.
 */
#include "platform/maps/map_geometry.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace platform {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double wrapLongitude(double longitude) {
  // fmod keeps the sign of its input, hence the correction: 190 gives 10 and then -170, while -190
  // gives -10, 350 and then 170. Exactly 180 becomes -180.
  double wrapped = std::fmod(longitude + 180.0, 360.0);
  if (wrapped < 0)
    wrapped += 360.0;
  return wrapped - 180.0;
}

// Mercator runs off to infinity at the poles, so latitudes stop at the map's edge.
double clampLatitude(double latitude) {
  return std::clamp(latitude, -kMapMaxLatitude, kMapMaxLatitude);
}

double finiteOrZero(double v) {
  return std::isfinite(v) ? v : 0.0;
}

}  // namespace

MapRect mapRectNull() {
  constexpr double inf = std::numeric_limits<double>::infinity();
  return {{inf, inf}, {0, 0}};
}

MapRect mapRectWorld() {
  return {{0, 0}, mapSizeWorld()};
}

MapSize mapSizeWorld() {
  return {kMapWorldSize, kMapWorldSize};
}

bool mapRectIsNull(const MapRect& rect) {
  return std::isinf(rect.origin.x) || std::isinf(rect.origin.y);
}

bool mapRectIsEmpty(const MapRect& rect) {
  // Written as not greater than zero, so a NaN size counts as empty too.
  return mapRectIsNull(rect) || !(rect.size.width > 0) || !(rect.size.height > 0);
}

MapRect mapRectIntersection(const MapRect& a, const MapRect& b) {
  if (mapRectIsNull(a) || mapRectIsNull(b))
    return mapRectNull();
  double x0 = std::max(a.minX(), b.minX());
  double y0 = std::max(a.minY(), b.minY());
  double x1 = std::min(a.maxX(), b.maxX());
  double y1 = std::min(a.maxY(), b.maxY());
  // Rects that only touch give a rect of zero width or height, not null: 0 to 10 and 10 to 20 meet
  // in 10 to 10. mapRectIntersectsRect says false for the same pair.
  if (!(x1 >= x0) || !(y1 >= y0))
    return mapRectNull();
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

MapRect mapRectUnion(const MapRect& a, const MapRect& b) {
  // Null adds nothing to a union, so one can start from null and gather rects. An empty rect with
  // a finite origin still stretches the result.
  if (mapRectIsNull(a))
    return b;
  if (mapRectIsNull(b))
    return a;
  double x0 = std::min(a.minX(), b.minX());
  double y0 = std::min(a.minY(), b.minY());
  double x1 = std::max(a.maxX(), b.maxX());
  double y1 = std::max(a.maxY(), b.maxY());
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

bool mapRectIntersectsRect(const MapRect& a, const MapRect& b) {
  if (mapRectIsNull(a) || mapRectIsNull(b))
    return false;
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

bool mapRectContainsPoint(const MapRect& rect, MapPoint point) {
  // The far edges are left out, so a point on the border of two neighbouring tiles belongs to just
  // one of them.
  return !mapRectIsNull(rect) && point.x >= rect.minX() && point.x < rect.maxX() &&
         point.y >= rect.minY() && point.y < rect.maxY();
}

bool mapRectContainsRect(const MapRect& outer, const MapRect& inner) {
  if (mapRectIsNull(outer) || mapRectIsNull(inner))
    return false;
  return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() &&
         inner.minY() >= outer.minY() && inner.maxY() <= outer.maxY();
}

MapRect mapRectInset(const MapRect& rect, double dx, double dy) {
  if (mapRectIsNull(rect))
    return rect;
  MapRect r{{rect.origin.x + dx, rect.origin.y + dy},
            {rect.size.width - 2 * dx, rect.size.height - 2 * dy}};
  // Insetting a width of 10 by 5 leaves a rect of zero width, by 6 leaves null. Negative insets
  // grow the rect.
  if (r.size.width < 0 || r.size.height < 0)
    return mapRectNull();
  return r;
}

MapRect mapRectOffset(const MapRect& rect, double dx, double dy) {
  if (mapRectIsNull(rect))
    return rect;
  return {{rect.origin.x + dx, rect.origin.y + dy}, rect.size};
}

bool mapRectSpans180thMeridian(const MapRect& rect) {
  // A rect across the meridian keeps its west edge inside the world and runs past the east edge,
  // rather than being split or wrapped.
  return !mapRectIsNull(rect) && rect.maxX() > kMapWorldSize;
}

MapPoint mapPointForCoordinate(Coordinate2D coordinate) {
  if (!std::isfinite(coordinate.latitude) || !std::isfinite(coordinate.longitude)) {
    return {kNaN, kNaN};
  }
  double lat = clampLatitude(coordinate.latitude) * std::numbers::pi / 180.0;
  double lon = wrapLongitude(coordinate.longitude);
  double x = (lon + 180.0) / 360.0 * kMapWorldSize;
  // At the equator the tangent is 1 and its logarithm 0, which gives half the world's size;
  // northern latitudes give less. The clamp below takes up rounding at the edges.
  double y = (0.5 - std::log(std::tan(std::numbers::pi / 4 + lat / 2)) / (2 * std::numbers::pi)) *
             kMapWorldSize;
  return {x, std::clamp(y, 0.0, kMapWorldSize)};
}

Coordinate2D coordinateForMapPoint(MapPoint point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y))
    return {kNaN, kNaN};
  // The world repeats from east to west but not from north to south, so x wraps and y is clamped.
  double x = std::fmod(point.x, kMapWorldSize);
  if (x < 0)
    x += kMapWorldSize;
  double y = std::clamp(point.y, 0.0, kMapWorldSize);
  double lon = x / kMapWorldSize * 360.0 - 180.0;
  double n = std::numbers::pi * (1 - 2 * y / kMapWorldSize);
  double lat = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
  return {lat, lon};
}

double metersBetweenMapPoints(MapPoint a, MapPoint b) {
  Coordinate2D ca = coordinateForMapPoint(a);
  Coordinate2D cb = coordinateForMapPoint(b);
  // Latitude is enough to test: coordinateForMapPoint sets both parts to NaN together.
  if (std::isnan(ca.latitude) || std::isnan(cb.latitude))
    return kNaN;
  double s12 = 0;
  GeographicLib::Geodesic::WGS84().Inverse(ca.latitude, ca.longitude, cb.latitude, cb.longitude,
                                           s12);
  return s12;
}

double metersPerMapPointAtLatitude(double latitude) {
  if (!std::isfinite(latitude))
    return kNaN;
  // The length of the parallel on the ellipsoid, so that short distances agree
  // with metersBetweenMapPoints.
  return metersPerDegreeLongitude(clampLatitude(latitude)) * 360.0 / kMapWorldSize;
}

double mapPointsPerMeterAtLatitude(double latitude) {
  return 1.0 / metersPerMapPointAtLatitude(latitude);
}

MapRect mapRectForCoordinateRegion(const CoordinateRegion& region) {
  if (!std::isfinite(region.center.latitude) || !std::isfinite(region.center.longitude)) {
    return mapRectNull();
  }
  double latSpan = std::clamp(finiteOrZero(region.span.latitudeDelta), 0.0, 180.0);
  double lonSpan = std::clamp(finiteOrZero(region.span.longitudeDelta), 0.0, 360.0);
  // Each edge is clamped on its own, so near a pole the rect is cut short and the region's centre
  // is no longer midway in latitude.
  double north = clampLatitude(region.center.latitude + latSpan / 2);
  double south = clampLatitude(region.center.latitude - latSpan / 2);
  double west = wrapLongitude(region.center.longitude) - lonSpan / 2;
  // Only y is used from these two points, so any longitude will do.
  MapPoint nw = mapPointForCoordinate({north, 0});
  MapPoint se = mapPointForCoordinate({south, 0});
  double x = (west + 180.0) / 360.0 * kMapWorldSize;
  // A west edge past the 180th meridian starts on the other side of the world.
  if (x < 0)
    x += kMapWorldSize;
  return {{x, nw.y}, {lonSpan / 360.0 * kMapWorldSize, se.y - nw.y}};
}

CoordinateRegion coordinateRegionForMapRect(const MapRect& rect) {
  if (mapRectIsNull(rect))
    return {{kNaN, kNaN}, {0, 0}};
  Coordinate2D nw = coordinateForMapPoint({rect.minX(), rect.minY()});
  // Taken at minX as well, since only its latitude is read. The longitude span comes from the
  // width, because the longitudes of the two edges may have wrapped.
  Coordinate2D se = coordinateForMapPoint({rect.minX(), rect.maxY()});
  Coordinate2D center = coordinateForMapPoint({rect.midX(), rect.midY()});
  double lonSpan = std::min(rect.width(), kMapWorldSize) / kMapWorldSize * 360.0;
  return {center, {nw.latitude - se.latitude, lonSpan}};
}

double tileLevelForZoomScale(double zoomScale) {
  // Scale 1 is the deepest level and each halving is one level less, so 0.25 is two levels up.
  return kMapMaxTileLevel + std::log2(zoomScale);
}

double zoomScaleForTileLevel(double level) {
  return std::exp2(level - kMapMaxTileLevel);
}

double roadWidthAtZoomScale(double zoomScale) {
  if (!(zoomScale > 0) || !std::isfinite(zoomScale))
    return 0;
  double level = tileLevelForZoomScale(zoomScale);
  // The clamp is in screen points and the division turns it into map points: level 12 gives 4 on
  // screen, levels up to 4 give 2, and from 28 on it stays 8.
  return std::clamp(1 + level / 4, 2.0, 8.0) / zoomScale;
}

MapTileRange mapTilesInRect(const MapRect& rect, int level) {
  MapTileRange range;
  // Anything outside the world is cut off, including the part of a rect beyond the 180th meridian.
  MapRect r = mapRectIntersection(rect, mapRectWorld());
  // The level is checked before it is used as a shift; 30 still fits a long of 32 bits.
  if (level < 0 || level > 30 || mapRectIsNull(r) || mapRectIsEmpty(r) || !std::isfinite(r.minX()) ||
      !std::isfinite(r.minY()) || !std::isfinite(r.maxX()) || !std::isfinite(r.maxY()))
    return range;
  double size = kMapWorldSize / std::exp2(level);
  long last = (1L << level) - 1;
  range.minX = std::clamp(long(std::floor(r.minX() / size)), 0L, last);
  range.minY = std::clamp(long(std::floor(r.minY() / size)), 0L, last);
  // Rounding up and taking one away leaves out a tile the rect only touches: a right edge at 2.0
  // tiles ends in column 1, at 2.1 in column 2.
  range.maxX = std::clamp(long(std::ceil(r.maxX() / size)) - 1, range.minX, last);
  range.maxY = std::clamp(long(std::ceil(r.maxY() / size)) - 1, range.minY, last);
  return range;
}

MapRect mapRectForTile(int level, long x, long y) {
  double size = kMapWorldSize / std::exp2(level);
  return mapRectMake(x * size, y * size, size, size);
}

}  // namespace platform
