/*
 * Converts between metres and degrees around a given latitude and builds map regions from
 * distances. Two functions give the length of one degree north-south and east-west on the
 * ellipsoid, and the other conversions divide or multiply by these. The scale is taken at a single
 * latitude, for regions that of the centre, and treated as constant over the span.
 */
#include "platform/location/region.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {
namespace {

constexpr double kSemiMajorAxis = 6378137.0;
constexpr double kFlattening = 1 / 298.257223563;
// First eccentricity squared, from the flattening; about 0.00669.
constexpr double kEccentricitySquared = kFlattening * (2 - kFlattening);
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

double clampLatitude(double latitude) {
  return std::clamp(latitude, -90.0, 90.0);
}

// Without this, a NaN distance would slip through std::min in metersToLatitudeDegrees and come out
// as the full 180 degrees.
double sanitizedMeters(double meters) {
  return std::isfinite(meters) && meters > 0 ? meters : 0;
}

}  // namespace

double metersPerDegreeLatitude(double latitude) {
  double s = std::sin(clampLatitude(latitude) * kRadiansPerDegree);
  double w = 1 - kEccentricitySquared * s * s;
  // w * sqrt(w) is w to the power 1.5. The result grows from about 110,574 m per degree at the
  // equator to about 111,694 m at the poles.
  double meridianRadius = kSemiMajorAxis * (1 - kEccentricitySquared) / (w * std::sqrt(w));
  return meridianRadius * kRadiansPerDegree;
}

double metersPerDegreeLongitude(double latitude) {
  double phi = clampLatitude(latitude) * kRadiansPerDegree;
  double s = std::sin(phi);
  // Scaled by cos(phi) below, this gives about 111,320 m per degree at the equator and 55,800 m at
  // latitude 60.
  double primeVerticalRadius = kSemiMajorAxis / std::sqrt(1 - kEccentricitySquared * s * s);
  // cos(90°) is not exactly 0 in floating point; the pole has no east-west extent.
  return std::max(0.0, primeVerticalRadius * std::cos(phi) * kRadiansPerDegree);
}

double metersToLatitudeDegrees(double meters, double atLatitude) {
  return std::min(180.0, meters / metersPerDegreeLatitude(atLatitude));
}

double metersToLongitudeDegrees(double meters, double atLatitude) {
  double perDegree = metersPerDegreeLongitude(atLatitude);
  // At a pole the divisor is practically zero, so any positive distance counts as the full circle
  // and zero stays zero.
  if (perDegree < 1e-6)
    return meters > 0 ? 360.0 : 0.0;
  return std::min(360.0, meters / perDegree);
}

double latitudeDegreesToMeters(double degrees, double atLatitude) {
  return degrees * metersPerDegreeLatitude(atLatitude);
}

double longitudeDegreesToMeters(double degrees, double atLatitude) {
  return degrees * metersPerDegreeLongitude(atLatitude);
}

CoordinateRegion coordinateRegionMakeWithDistance(Coordinate2D center,
                                                  double latitudinalMeters,
                                                  double longitudinalMeters) {
  CoordinateRegion region;
  region.center = center;
  region.span.latitudeDelta =
      metersToLatitudeDegrees(sanitizedMeters(latitudinalMeters), center.latitude);
  region.span.longitudeDelta =
      metersToLongitudeDegrees(sanitizedMeters(longitudinalMeters), center.latitude);
  return region;
}

// Uses the same centre latitude as coordinateRegionMakeWithDistance, so the metres come back apart
// from rounding, unless the span was capped.
double regionLatitudinalMeters(const CoordinateRegion& region) {
  return latitudeDegreesToMeters(region.span.latitudeDelta, region.center.latitude);
}

double regionLongitudinalMeters(const CoordinateRegion& region) {
  return longitudeDegreesToMeters(region.span.longitudeDelta, region.center.latitude);
}

}  // namespace platform
