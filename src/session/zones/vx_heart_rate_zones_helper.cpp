/*
 * Derives the five heart-rate zones from a maximum and a resting rate, and looks up the zone of a
 * rate through the border search in the base class. New borders come from the user's rates,
 * whereas a lookup for a session uses the borders stored with that session.
 */
#include "src/session/zones/vx_heart_rate_zones_helper.h"

#include "src/database/objects/vx_database_session_records.h"
#include "src/session/zones/vx_user_heart_rate.h"

VXHeartRateZones VXHeartRateZonesHelper::heartRateZonesForMaxHeartRate(
    std::int32_t maxHeartRate,
    std::int32_t restingHeartRate) {
  const float m = static_cast<float>(maxHeartRate);
  const float r = static_cast<float>(restingHeartRate);
  // The cast cuts off fractions: a maximum of 185 and a resting rate of 60 leave a reserve of 125,
  // so the first border is 60 + 62.5, stored as 122.
  auto border = [&](float share) { return static_cast<std::int32_t>(r + (m - r) * share); };
  VXHeartRateZones zones;
  zones.zoneBegin = border(0.5f);
  zones.zone12 = border(0.6f);
  zones.zone23 = border(0.7f);
  zones.zone34 = border(0.8f);
  zones.zone45 = border(0.9f);
  zones.zoneEnd = maxHeartRate;
  return zones;
}

VXHeartRateZones VXHeartRateZonesHelper::heartRateZonesForUser(VXDatabaseUser& user) {
  return heartRateZonesForMaxHeartRate(VXDisplayableMaxHeartRate(user),
                                       VXDisplayableRestingHeartRate(user));
}

std::vector<double> VXHeartRateZonesHelper::zonesForSession(
    const std::shared_ptr<VXDatabaseSession>& session) {
  if (!session)
    return {};
  auto info = session->heartRateInfo();
  if (!info)
    return {};
  // The order matters, because zoneForValue expects ascending borders and stops at the first one
  // above the value.
  return {static_cast<double>(info->heartRateZoneBegin()),
          static_cast<double>(info->heartRateZone12()),
          static_cast<double>(info->heartRateZone23()),
          static_cast<double>(info->heartRateZone34()),
          static_cast<double>(info->heartRateZone45()),
          static_cast<double>(info->heartRateZoneEnd())};
}

int VXHeartRateZonesHelper::heartRateZoneForHeartRate(
    std::int32_t heartRate,
    const std::shared_ptr<VXDatabaseSession>& session) {
  return zoneForValue(static_cast<float>(heartRate), zonesForSession(session));
}

std::vector<double> VXHeartRateZonesBorders(const VXHeartRateZones& zones) {
  return {static_cast<double>(zones.zoneBegin), static_cast<double>(zones.zone12),
          static_cast<double>(zones.zone23),    static_cast<double>(zones.zone34),
          static_cast<double>(zones.zone45),    static_cast<double>(zones.zoneEnd)};
}
