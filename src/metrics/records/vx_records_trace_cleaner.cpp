/*
 * Reduces a session's locations in one pass to a series in which neither duration nor distance
 * ever decreases.
 */
#include "src/metrics/records/vx_records_trace_cleaner.h"

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/metrics/splits/vx_session_series.h"

std::vector<std::shared_ptr<VXSessionLocationProtocol>>
VXRecordsTraceCleaner::filteredLocationsFromSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  std::vector<std::shared_ptr<VXSessionLocationProtocol>> kept;
  auto info = session ? session->locationInfo() : nullptr;
  if (!info)
    return kept;
  // A single fix is returned untested, even if its duration or distance is negative.
  if (info->locationsCount() == 1) {
    if (auto last = info->lastLocation())
      kept.push_back(last);
    return kept;
  }
  const VXLocationSeries locations = VXLocationSeriesOfSession(session);
  const VXSessionLocationProtocol* previous = nullptr;
  for (std::size_t i = 0; i < locations.size(); ++i) {
    const VXSessionLocationProtocol* location = locations.at(i);
    // Written as !(x >= 0) to reject NaN too, which the comparisons below would let through.
    if (!location || location->sessionDuration() < 0 || !(location->sessionDistance() >= 0))
      continue;
    // Compares with the last kept fix, not the neighbour: distances 10, 50, 30, 40, 60 keep 10, 50
    // and 60. Equal values stay.
    if (previous && (location->sessionDistance() < previous->sessionDistance() ||
                     location->sessionDuration() < previous->sessionDuration()))
      continue;
    kept.push_back(locations.pointer(i));
    previous = location;
  }
  return kept;
}
