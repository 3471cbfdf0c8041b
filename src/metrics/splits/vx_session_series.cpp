/*
 * Chooses where a session's points are read from, so that callers handle one series type whether
 * the data sits in a trace or in rows. It also makes the detached location copies that can be
 * altered without touching the stored point.
 */
#include "src/metrics/splits/vx_session_series.h"

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"

VXLocationSeries VXLocationSeriesOfSession(const std::shared_ptr<VXDatabaseSession>& session) {
  auto info = session ? session->locationInfo() : nullptr;
  if (!info)
    return {};
  // A trace without decoded points falls through to the rows, but a decoded trace that is empty
  // counts as present and gives an empty series.
  if (auto trace = info->locationTrace())
    if (auto points = trace->locations())
      return VXLocationSeries(std::move(points));
  return VXLocationSeries(info->locations());
}

VXHeartRateSeries VXHeartRateSeriesOfSession(const std::shared_ptr<VXDatabaseSession>& session) {
  auto info = session ? session->heartRateInfo() : nullptr;
  if (!info)
    return {};
  // Same order of choice as for locations.
  if (auto trace = info->heartRateTrace())
    if (auto points = trace->heartRates())
      return VXHeartRateSeries(std::move(points));
  return VXHeartRateSeries(info->heartRates());
}

// Fields are copied one by one, so a field added to the location protocol must be added here or
// copies will lack it.
std::shared_ptr<VXTraceLocation> VXTransientLocationCopy(const VXSessionLocationProtocol& from) {
  auto copy = VXTraceLocation::createObject();
  copy->setLatitude(from.latitude());
  copy->setLongitude(from.longitude());
  copy->setElevation(from.elevation());
  copy->setUnixTimestamp(from.unixTimestamp());
  copy->setGpsUnixTimestamp(from.gpsUnixTimestamp());
  copy->setGpsVerticalAccuracy(from.gpsVerticalAccuracy());
  copy->setGpsHorizontalAccuracy(from.gpsHorizontalAccuracy());
  copy->setSpeed(from.speed());
  copy->setSpeedType(from.speedType());
  copy->setSessionDuration(from.sessionDuration());
  copy->setSessionDistance(from.sessionDistance());
  copy->setSessionElevationGain(from.sessionElevationGain());
  copy->setSessionElevationLoss(from.sessionElevationLoss());
  return copy;
}
