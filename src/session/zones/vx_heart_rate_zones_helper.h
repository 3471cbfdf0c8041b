#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "src/database/objects/vx_database_user.h"
#include "src/session/zones/vx_f_base_zones_helper.h"

class VXDatabaseSession;

// Heart-rate zone borders of users and sessions, and the zone of a heart rate.
class VXHeartRateZonesHelper : public VXFBaseZonesHelper {
 public:
  // 50, 60, 70, 80 and 90 per cent of the reserve above the resting rate, then the maximum.
  static VXHeartRateZones heartRateZonesForMaxHeartRate(std::int32_t maxHeartRate,
                                                        std::int32_t restingHeartRate);
  static VXHeartRateZones heartRateZonesForUser(VXDatabaseUser& user);
  // The six borders kept in the session's heart-rate info (none when it has no info).
  static std::vector<double> zonesForSession(const std::shared_ptr<VXDatabaseSession>& session);
  // 0 for zone 1 up to 4 for zone 5; -1 outside all zones.
  static int heartRateZoneForHeartRate(std::int32_t heartRate,
                                       const std::shared_ptr<VXDatabaseSession>& session);
};

// The borders as the ascending list the statistics and the lookup take.
std::vector<double> VXHeartRateZonesBorders(const VXHeartRateZones& zones);
