/*
 * Implements the session values a route point does not have and turns a list of route points into
 * map locations. Each of those getters and setters first calls one shared assertion helper; a
 * getter then returns 0 so that it still has a result when assertions are compiled out. Position,
 * elevation and distance never pass through here, because the header forwards them straight to the
 * wrapped point.
 */
#include "src/routes/screens/vx_route_location_session_adapter.h"

#include <cassert>
#include <utility>

namespace {

// A session value asked of a route point: a caller's mistake.
void unsupportedRoutePointOperation() {
  // The string literal is there to appear in the assertion's message. With NDEBUG defined the
  // whole line vanishes and the callers simply carry on.
  assert(false && "route points carry no such session value");
}

}  // namespace

// A null point is replaced by a default one, so the inline accessors can use point_ without a
// check. The point is shared: setting a latitude here changes the caller's route point.
VXTraceRouteLocationSessionAdapter::VXTraceRouteLocationSessionAdapter(
    std::shared_ptr<VXTraceRouteLocation> point)
    : point_(point ? std::move(point) : std::make_shared<VXTraceRouteLocation>()) {}

std::int64_t VXTraceRouteLocationSessionAdapter::unixTimestamp() const {
  unsupportedRoutePointOperation();
  return 0;
}
void VXTraceRouteLocationSessionAdapter::setUnixTimestamp(std::int64_t) {
  unsupportedRoutePointOperation();
}
std::int64_t VXTraceRouteLocationSessionAdapter::gpsUnixTimestamp() const {
  unsupportedRoutePointOperation();
  return 0;
}
void VXTraceRouteLocationSessionAdapter::setGpsUnixTimestamp(std::int64_t) {
  unsupportedRoutePointOperation();
}
float VXTraceRouteLocationSessionAdapter::gpsVerticalAccuracy() const {
  unsupportedRoutePointOperation();
  return 0;
}
void VXTraceRouteLocationSessionAdapter::setGpsVerticalAccuracy(float) {
  unsupportedRoutePointOperation();
}
float VXTraceRouteLocationSessionAdapter::gpsHorizontalAccuracy() const {
  unsupportedRoutePointOperation();
  return 0;
}
void VXTraceRouteLocationSessionAdapter::setGpsHorizontalAccuracy(float) {
  unsupportedRoutePointOperation();
}
float VXTraceRouteLocationSessionAdapter::speed() const {
  unsupportedRoutePointOperation();
  return 0;
}
void VXTraceRouteLocationSessionAdapter::setSpeed(float) {
  unsupportedRoutePointOperation();
}
std::int64_t VXTraceRouteLocationSessionAdapter::speedType() const {
  unsupportedRoutePointOperation();
  return 0;
}
void VXTraceRouteLocationSessionAdapter::setSpeedType(std::int64_t) {
  unsupportedRoutePointOperation();
}
void VXTraceRouteLocationSessionAdapter::setSessionDuration(std::int32_t) {
  unsupportedRoutePointOperation();
}
float VXTraceRouteLocationSessionAdapter::sessionElevationGain() const {
  unsupportedRoutePointOperation();
  return 0;
}
void VXTraceRouteLocationSessionAdapter::setSessionElevationGain(float) {
  unsupportedRoutePointOperation();
}
float VXTraceRouteLocationSessionAdapter::sessionElevationLoss() const {
  unsupportedRoutePointOperation();
  return 0;
}
void VXTraceRouteLocationSessionAdapter::setSessionElevationLoss(float) {
  unsupportedRoutePointOperation();
}

// Wraps the points one to one and in order, so index 2 of the result stands for points[2] even if
// an earlier entry is null. No points give an empty array, not a null pointer.
VXUMapLocationArrayPtr vxMapLocationsForRoutePoints(
    const std::vector<std::shared_ptr<VXTraceRouteLocation>>& points) {
  auto locations = std::make_shared<VXUMapLocationArray>();
  locations->reserve(points.size());
  for (const auto& p : points)
    locations->push_back(std::make_shared<VXTraceRouteLocationSessionAdapter>(p));
  return locations;
}
