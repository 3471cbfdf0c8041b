#pragma once

#include "platform/location/location.h"

namespace platform {

// Extent of a map region in degrees.
struct CoordinateSpan {
  double latitudeDelta = 0;
  double longitudeDelta = 0;

  bool operator==(const CoordinateSpan&) const = default;
};

// A map region: centre and span.
struct CoordinateRegion {
  Coordinate2D center;
  CoordinateSpan span;

  bool operator==(const CoordinateRegion&) const = default;
};

// Length in metres of one degree of latitude, and of longitude, at a latitude
// on the WGS84 ellipsoid (the meridian and parallel radii of curvature).
double metersPerDegreeLatitude(double latitude);
double metersPerDegreeLongitude(double latitude);

// Metres north-south or east-west at a latitude as degrees. A longitude span
// that would wrap the globe (near the poles) is capped at 360 degrees, a
// latitude span at 180.
double metersToLatitudeDegrees(double meters, double atLatitude);
double metersToLongitudeDegrees(double meters, double atLatitude);
double latitudeDegreesToMeters(double degrees, double atLatitude);
double longitudeDegreesToMeters(double degrees, double atLatitude);

// A region centred on a coordinate spanning the given north-south
// (latitudinal) and east-west (longitudinal) distances in metres; negative or
// non-finite distances count as 0.
CoordinateRegion coordinateRegionMakeWithDistance(Coordinate2D center,
                                                  double latitudinalMeters,
                                                  double longitudinalMeters);

// Metres that a region spans north-south (along its centre meridian) and
// east-west (along its centre parallel).
double regionLatitudinalMeters(const CoordinateRegion& region);
double regionLongitudinalMeters(const CoordinateRegion& region);

}  // namespace platform
