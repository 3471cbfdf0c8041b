#pragma once

#include <memory>
#include <vector>

#include "platform/location/region.h"
#include "src/database/traces/vx_trace_protocols.h"

// One point of a session or route trace as the map reads it.
using VXUMapLocation = std::shared_ptr<VXSessionLocationProtocol>;
using VXUMapLocationArray = std::vector<VXUMapLocation>;
// Trace models keep the array they are given, so a caller that appends to it
// (the live session) is seen by locationAdded.
using VXUMapLocationArrayPtr = std::shared_ptr<VXUMapLocationArray>;

// A map area by its two corners.
struct VXUMapRegion {
  platform::Coordinate2D northeast;
  platform::Coordinate2D southwest;
  bool operator==(const VXUMapRegion&) const = default;
};

// Map source types.
enum VXUMapSourceType : int {
  kVXUMapSourceStandard = 0,
  kVXUMapSourceSatellite = 1,
  kVXUMapSourceHybrid = 2,
  kVXUMapSourceOpenCycleMap = 3,
  kVXUMapSourceOpenStreetMap = 4,
  kVXUMapSourceOffline = 5,
};

// Map zoom states.
enum VXUMapZoomState : int {
  kVXUMapZoomStateUnset = -1,
  kVXUMapZoomStateFree = 0,
  kVXUMapZoomStateFollow = 1,
  kVXUMapZoomStateFollowWithHeading = 2,
};

// Posted by the map screen when the user picks a map source type; user object
// the new type (integer). Every map view switches to it.
inline constexpr const char* kNotifyMapSourceTypeChanged = "kNotifyMapSourceTypeChanged";

// True when both coordinates are numbers.
inline bool VXUMapCoordinateIsValid(double latitude, double longitude) {
  return latitude == latitude && longitude == longitude && latitude - latitude == 0 &&
         longitude - longitude == 0;
}
