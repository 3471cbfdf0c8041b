#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "src/database/traces/vx_trace_objects.h"
#include "src/database/traces/vx_trace_protocols.h"
#include "src/maps/vx_u_map_types.h"

// Lets a route point stand in where a session location is expected (the map's distance
// markers walk a trace by session distance). Only the position, the elevation and the
// distance carry over; the duration is 0. The other session values do not exist on a route
// point: asking for or setting one is a programming error (an assertion in debug builds;
// otherwise getters answer 0 and setters do nothing).
class VXTraceRouteLocationSessionAdapter : public VXSessionLocationProtocol {
 public:
  explicit VXTraceRouteLocationSessionAdapter(std::shared_ptr<VXTraceRouteLocation> point);

  const std::shared_ptr<VXTraceRouteLocation>& routeLocation() const { return point_; }

  float latitude() const override { return point_->latitude(); }
  void setLatitude(float value) override { point_->setLatitude(value); }
  float longitude() const override { return point_->longitude(); }
  void setLongitude(float value) override { point_->setLongitude(value); }
  float elevation() const override { return point_->elevation(); }
  void setElevation(float value) override { point_->setElevation(value); }

  float sessionDistance() const override { return point_->routeDistance(); }
  void setSessionDistance(float value) override { point_->setRouteDistance(value); }
  std::int32_t sessionDuration() const override { return 0; }

  std::int64_t unixTimestamp() const override;
  void setUnixTimestamp(std::int64_t value) override;
  std::int64_t gpsUnixTimestamp() const override;
  void setGpsUnixTimestamp(std::int64_t value) override;
  float gpsVerticalAccuracy() const override;
  void setGpsVerticalAccuracy(float value) override;
  float gpsHorizontalAccuracy() const override;
  void setGpsHorizontalAccuracy(float value) override;
  float speed() const override;
  void setSpeed(float value) override;
  std::int64_t speedType() const override;
  void setSpeedType(std::int64_t value) override;
  void setSessionDuration(std::int32_t value) override;
  float sessionElevationGain() const override;
  void setSessionElevationGain(float value) override;
  float sessionElevationLoss() const override;
  void setSessionElevationLoss(float value) override;

 private:
  std::shared_ptr<VXTraceRouteLocation> point_;
};

// A route trace's points as the map draws them.
VXUMapLocationArrayPtr vxMapLocationsForRoutePoints(
    const std::vector<std::shared_ptr<VXTraceRouteLocation>>& points);
