#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "src/database/objects/vx_database_user.h"

// The working values of the zones editor: resting and maximum heart rate and the five zone
// borders, numbered from 0 "Red Line" at the top to 4 "Easy". Each border moves only between its
// neighbours, so the borders stay ascending while edited; a user is written only while they do.
class VXHeartRateZoneModel {
 public:
  static constexpr int kZoneCount = 5;
  // What a reset gives as the resting rate.
  static constexpr std::int32_t kDefaultRestingRate = 75;

  // The user's values as the screen shows them; all zero without a user.
  void load(VXDatabaseUser* user);
  // The age-based maximum of the user with the default resting rate, and their zones; all zero
  // without a user.
  void reset(VXDatabaseUser* user, platform::Date now);
  // A new resting or maximum rate recomputes every border.
  void setRestHeartRate(std::int32_t bpm);
  void setMaxHeartRate(std::int32_t bpm);
  // Borders as they stand (loaded, or set by a test), unchecked.
  void setZones(const VXHeartRateZones& zones) { zones_ = zones; }

  const VXHeartRateZones& zones() const { return zones_; }
  std::optional<std::int32_t> maxHeartRate() const { return max_; }
  std::optional<std::int32_t> restHeartRate() const { return rest_; }

  // The zone's lower border; 0 outside the five.
  std::int32_t border(int zone) const;
  // "125  bpm".
  std::string borderText(int zone) const;
  // The lowest value the border may take, then the first it may not (its upper neighbour).
  std::array<std::int64_t, 2> borderRange(int zone) const;
  // Whether the range leaves the border any value at all.
  bool borderMovable(int zone) const;
  // Moves the border when the value lies within its range; whether it moved.
  bool setBorder(int zone, std::int32_t bpm);

  // Writes zones, maximum and resting rate to the user while the borders ascend; whether it did.
  bool store(VXDatabaseUser& user) const;

  // The zone's name and what training in it does; empty outside the five.
  static std::string zoneName(int zone);
  static std::string zoneDescription(int zone);

 private:
  void recalculate();

  VXHeartRateZones zones_;
  std::optional<std::int32_t> max_;
  std::optional<std::int32_t> rest_;
};
