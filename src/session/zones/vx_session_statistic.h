#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class VXDatabaseSession;
class VXSessionHeartRateProtocol;

// Time and distance spent in one zone of a session.
struct VXZoneStatistic {
  std::int32_t durationInZone = 0;        // ms
  float distanceInZone = 0;               // m
  std::int32_t overallTraceDuration = 0;  // ms, the session's duration
  float overallTraceDistance = 0;         // m, the session's distance

  // Fractions 0...1; 0 when the session has no duration or distance.
  float zoneDurationPercentage() const;
  float zoneDistancePercentage() const;
};

// One point of a series as the zone statistic reads it.
struct VXZoneTracePoint {
  float value = 0;
  std::int32_t sessionDuration = 0;
  float sessionDistance = 0;
};

// The zone statistics of one session's heart-rate series.
class VXSessionStatistic {
 public:
  explicit VXSessionStatistic(std::shared_ptr<VXDatabaseSession> session);

  // Zones 1 to 5, then the time outside all zones; kept while the database rows do not
  // change in number.
  std::vector<VXZoneStatistic> statisticForHeartrate();
  // One statistic per border. Points with value 0 merge into the next counted point; the
  // time after the last counted point goes to the zone of the value 0.
  std::vector<VXZoneStatistic> statisticForTrace(std::span<const VXZoneTracePoint> trace,
                                                 const std::vector<double>& zones) const;
  // The points' property "heartRate" as trace points.
  static std::vector<VXZoneTracePoint> heartRateTracePoints(
      std::span<const std::shared_ptr<VXSessionHeartRateProtocol>> points);
  static std::vector<float> numberArrayForStatistic(std::span<const VXZoneStatistic> statistic);
  void resetStatisticsForHeartrate() { heartrateTraceCount_ = -1; }

  const std::shared_ptr<VXDatabaseSession>& session() const { return session_; }
  std::int64_t heartrateTraceCount() const { return heartrateTraceCount_; }

 private:
  std::shared_ptr<VXDatabaseSession> session_;
  std::vector<VXZoneStatistic> cachedHeartrateStatistic_;
  std::int64_t heartrateTraceCount_ = -1;
};
