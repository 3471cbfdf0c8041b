/*
 * Splits the duration and distance of a session among value zones, with heart rate as the series
 * read here. Trace points carry running totals, so the difference between a point and the one
 * counted before it is credited to the zone of the later point. What remains after the last point
 * is added at the end, so that the durations of the entries add up to that of the session.
 */
#include "src/session/zones/vx_session_statistic.h"

#include "src/database/objects/vx_database_session_records.h"
#include "src/session/zones/vx_heart_rate_zones_helper.h"

float VXZoneStatistic::zoneDurationPercentage() const {
  if (overallTraceDuration <= 0)
    return 0;
  return static_cast<float>(durationInZone) / static_cast<float>(overallTraceDuration);
}

float VXZoneStatistic::zoneDistancePercentage() const {
  if (overallTraceDistance <= 0)
    return 0;
  return distanceInZone / overallTraceDistance;
}

VXSessionStatistic::VXSessionStatistic(std::shared_ptr<VXDatabaseSession> session)
    : session_(std::move(session)) {}

std::vector<VXZoneStatistic> VXSessionStatistic::statisticForTrace(
    std::span<const VXZoneTracePoint> trace,
    const std::vector<double>& zones) const {
  std::vector<double> borders = zones;
  // The search excludes the last border, so it is raised by 1: with an end of 190, a rate of 190
  // still falls into the top zone.
  if (!borders.empty())
    borders.back() = static_cast<float>(borders.back()) + 1.0f;
  const std::int32_t duration = session_ ? session_->traceDuration() : 0;
  const float distance = session_ ? session_->distance() : 0;
  // Six borders enclose five zones, so the last entry is free to collect values outside them.
  std::vector<VXZoneStatistic> result(borders.size());
  for (auto& s : result) {
    s.overallTraceDuration = duration;
    s.overallTraceDistance = distance;
  }
  if (result.empty())
    return result;
  auto statisticFor = [&](float value) -> VXZoneStatistic& {
    const int zone = VXFBaseZonesHelper::zoneForValue(value, borders);
    return zone < 0 ? result.back() : result[static_cast<std::size_t>(zone)];
  };
  std::int32_t previousDuration = 0;
  float previousDistance = 0;
  for (const auto& point : trace) {
    // A point of value 0 is skipped without moving the previous totals, so its time goes to the
    // next counted point. With 120 at 10 s, 0 at 20 s and 130 at 30 s, the last one is credited
    // with 20 s.
    if (point.value == 0)
      continue;
    auto& s = statisticFor(point.value);
    s.durationInZone += point.sessionDuration - previousDuration;
    s.distanceInZone += point.sessionDistance - previousDistance;
    previousDuration = point.sessionDuration;
    previousDistance = point.sessionDistance;
  }
  // Value 0 lies outside the zones when the first border is above 0, so the remainder then lands
  // in the last entry.
  auto& rest = statisticFor(0);
  rest.durationInZone += duration - previousDuration;
  rest.distanceInZone += distance - previousDistance;
  return result;
}

std::vector<VXZoneTracePoint> VXSessionStatistic::heartRateTracePoints(
    std::span<const std::shared_ptr<VXSessionHeartRateProtocol>> points) {
  std::vector<VXZoneTracePoint> out;
  out.reserve(points.size());
  for (const auto& p : points) {
    if (p)
      out.push_back(
          {static_cast<float>(p->heartRate()), p->sessionDuration(), p->sessionDistance()});
  }
  return out;
}

std::vector<VXZoneStatistic> VXSessionStatistic::statisticForHeartrate() {
  auto info = session_ ? session_->heartRateInfo() : nullptr;
  if (!info)
    return {};
  const auto rows = info->heartRates();
  if (heartrateTraceCount_ == static_cast<std::int64_t>(rows.size()))
    return cachedHeartrateStatistic_;
  std::vector<std::shared_ptr<VXSessionHeartRateProtocol>> points;
  std::shared_ptr<const VXDatabaseHeartRateTrace::Points> filed;
  if (auto trace = info->heartRateTrace())
    filed = trace->heartRates();
  // Points from the trace file are preferred; the rows serve when it gives none.
  if (filed) {
    points.assign(filed->begin(), filed->end());
  } else {
    points.assign(rows.begin(), rows.end());
  }
  heartrateTraceCount_ = static_cast<std::int64_t>(points.size());
  cachedHeartrateStatistic_ = statisticForTrace(heartRateTracePoints(points),
                                                VXHeartRateZonesHelper::zonesForSession(session_));
  return cachedHeartrateStatistic_;
}

std::vector<float> VXSessionStatistic::numberArrayForStatistic(
    std::span<const VXZoneStatistic> statistic) {
  std::vector<float> out;
  out.reserve(statistic.size());
  for (const auto& s : statistic)
    out.push_back(s.zoneDurationPercentage());
  return out;
}
