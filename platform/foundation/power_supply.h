#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/foundation/device.h"

namespace platform {

// The machine's battery as Linux's power-supply class reports it: a folder per
// supply with "type", "capacity" and "status". A machine without a battery reads
// as unknown.
struct PowerSupplyReading {
  float level = -1;  // 0...1, -1 when unknown
  BatteryState state = BatteryState::Unknown;

  bool hasBattery() const { return level >= 0; }
  bool operator==(const PowerSupplyReading&) const = default;
};

inline constexpr const char* kPowerSupplyFolder = "/sys/class/power_supply";

// The machine's supply folder, or KESTRAVON_POWER_SUPPLY where set (tests: a machine
// without a battery, so pictures of the status bar do not follow the test machine).
std::filesystem::path powerSupplyFolder();
// The first battery of `folder`; unknown without one.
PowerSupplyReading readPowerSupply(const std::filesystem::path& folder = powerSupplyFolder());
// The text of "capacity" (whole percent) and "status"; nullopt when they make no reading.
std::optional<PowerSupplyReading> parsePowerSupply(std::string_view capacity,
                                                   std::string_view status);

}  // namespace platform
