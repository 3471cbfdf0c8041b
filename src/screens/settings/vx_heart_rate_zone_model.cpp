/*
 * Keeps a working copy of a user's heart rate zones with the maximum and resting rate, which
 * reaches the user only through store. load or reset fills it, a new rate recalculates all
 * borders, and setBorder moves a single one between its neighbours. Zones count downwards: 0 is
 * the highest and 4 the lowest, and a zone's border is the rate at which it starts.
 */
#include "src/screens/settings/vx_heart_rate_zone_model.h"

#include "platform/foundation/log.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/session/zones/vx_heart_rate_zones_helper.h"
#include "src/session/zones/vx_user_heart_rate.h"

void VXHeartRateZoneModel::load(VXDatabaseUser* user) {
  if (user) {
    zones_ = VXDisplayableHeartRateZones(*user);
    max_ = VXDisplayableMaxHeartRate(*user);
    rest_ = VXDisplayableRestingHeartRate(*user);
  } else {
    zones_ = {};
    max_.reset();
    rest_.reset();
  }
}

void VXHeartRateZoneModel::reset(VXDatabaseUser* user, platform::Date now) {
  if (!user) {
    zones_ = {};
    return;
  }
  // Computed from the user's sex and age at `now`, so a maximum set earlier is replaced. The
  // user's own record stays untouched until store.
  const std::int32_t maximum =
      VXAgeBasedMaxHeartRate(user->genderIsMale(), VXUserAgeInYears(user->birthday(), now));
  zones_ = VXHeartRateZonesHelper::heartRateZonesForMaxHeartRate(maximum, kDefaultRestingRate);
  max_ = maximum;
  rest_ = kDefaultRestingRate;
}

void VXHeartRateZoneModel::setRestHeartRate(std::int32_t bpm) {
  rest_ = bpm;
  recalculate();
}

void VXHeartRateZoneModel::setMaxHeartRate(std::int32_t bpm) {
  max_ = bpm;
  recalculate();
}

// Replaces all borders, including those moved by setBorder. A missing rate counts as 0.
void VXHeartRateZoneModel::recalculate() {
  zones_ =
      VXHeartRateZonesHelper::heartRateZonesForMaxHeartRate(max_.value_or(0), rest_.value_or(0));
}

namespace {

// The border a zone starts at, in either constness of the borders.
template <typename Zones>
auto* heartRateZoneBorderSlot(Zones& z, int zone) {
  switch (zone) {
    case 0:
      return &z.zone45;
    case 1:
      return &z.zone34;
    case 2:
      return &z.zone23;
    case 3:
      return &z.zone12;
    case 4:
      return &z.zoneBegin;
    default:
      // The cast gives the null pointer the type of the other returns, which the deduced return
      // type requires.
      return static_cast<decltype(&z.zone45)>(nullptr);
  }
}

}  // namespace

std::int32_t VXHeartRateZoneModel::border(int zone) const {
  const auto* slot = heartRateZoneBorderSlot(zones_, zone);
  // An unknown zone has no slot and answers 0.
  return slot ? *slot : 0;
}

std::string VXHeartRateZoneModel::borderText(int zone) const {
  return VXSettingsFormat("%@  %@", {std::to_string(border(zone)),
                                     VXSettingsLocalized("bpm", "unit bpm (beats per minute)")});
}

// The low end is allowed, the high end is not. With zone 1 starting at 160 and zone 3 at 120, zone
// 2 gets {121, 160} and may start at 121 to 159. An unknown zone gets an empty range.
std::array<std::int64_t, 2> VXHeartRateZoneModel::borderRange(int zone) const {
  if (zone < 0 || zone >= kZoneCount)
    return {0, 0};
  // The lowest border keeps above the lowest rate a wheel offers.
  const std::int64_t low = zone == kZoneCount - 1 ? 24 : std::int64_t{border(zone + 1)} + 1;
  // The top zone is bounded by the maximum rate; a missing one counts as 0 and leaves no positive
  // rate to choose.
  const std::int64_t high = zone == 0 ? std::int64_t{max_.value_or(0)} : border(zone - 1);
  return {low, high};
}

bool VXHeartRateZoneModel::borderMovable(int zone) const {
  const auto range = borderRange(zone);
  // A difference of 1 still leaves one value: {121, 122} allows 121.
  return range[1] - range[0] >= 1;
}

bool VXHeartRateZoneModel::setBorder(int zone, std::int32_t bpm) {
  const auto range = borderRange(zone);
  // Only values strictly between the neighbours keep the borders ascending.
  auto* slot = heartRateZoneBorderSlot(zones_, zone);
  // A refused value changes nothing. The high end is refused because it is the next border itself,
  // or the maximum rate for zone 0.
  if (!slot || bpm < range[0] || bpm >= range[1])
    return false;
  *slot = bpm;
  return true;
}

bool VXHeartRateZoneModel::store(VXDatabaseUser& user) const {
  // Checked before the setters, so invalid zones leave the user as it was.
  if (!VXHeartRateZonesValid(&zones_))
    return false;
  user.setHeartRateZones(zones_);
  user.setMaxHeartRate(max_);
  user.setRestingHeartRate(rest_);
  // A failed save is logged and answered with false; the user object already carries the new
  // values by then.
  if (auto saved = user.save(); !saved) {
    platform::logWarning("heart-rate zones not saved: " + saved.error().localizedDescription());
    return false;
  }
  return true;
}

std::string VXHeartRateZoneModel::zoneName(int zone) {
  static const char* const names[] = {"Red Line", "Anaerobic", "Aerobic", "Fat Burning", "Easy"};
  // Guards the array access; the names follow the same order as the border slots, highest zone
  // first.
  if (zone < 0 || zone >= kZoneCount)
    return {};
  // The English name is the lookup key, and the second text gives it context, as in "Easy (heart
  // rate zone)".
  return VXSettingsLocalized(names[zone], std::string(names[zone]) + " (heart rate zone)");
}

std::string VXHeartRateZoneModel::zoneDescription(int zone) {
  static const char* const texts[] = {
      "Do not train in this zone, unless you're a serious athlete. Here you can develop speed, "
      "but be careful! You should only train in this zone for short intervals.",
      "Use this zone to increase anaerobic threshold (AT). Training here will delay the point at "
      "which your body cannot remove lactic acid from muscles.",
      "If you want to increase your cardio capacity and pace, this zone is for you! Here you will "
      "gain muscle strength and burn stored body fat.",
      "If your aim is endurance, use the fat burning zone. You'll improve the supply of energy to "
      "your muscles, strengthen your heart & burn stored body fat!",
      "If you are a beginner or have not exercised in a while, use the easy zone. This zone will "
      "increase your fitness levels and burn fat as well."};
  // The texts stand in the same order as the names in zoneName, so both lists must change
  // together.
  if (zone < 0 || zone >= kZoneCount)
    return {};
  return VXSettingsLocalized(texts[zone]);
}
