#pragma once

#include <memory>
#include <span>
#include <vector>

class VXDatabaseSession;

// The zone search shared by the zone helpers.
class VXFBaseZonesHelper {
 public:
  // The borders of the session's zones; none here, the subclasses have them.
  static std::vector<double> zonesForSession(const std::shared_ptr<VXDatabaseSession>& session);
  // Zone k holds borders[k] <= value < borders[k + 1]; -1 below the first border, at or
  // above the last, for an empty list and for a value that is not a number.
  static int zoneForValue(float value, std::span<const double> borders);
};
