/*
 * Reads the battery's charge and state from small text files. readPowerSupply walks the supply
 * folders, skips those whose type is not Battery, and passes the raw texts to parsePowerSupply,
 * which checks them and builds the reading. The first supply that gives a valid reading wins; a
 * folder that cannot be opened or holds no such supply gives the default, unknown reading.
 */
#include "platform/foundation/power_supply.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace platform {
namespace {

// Supply attribute files are a few bytes; anything longer is not one.
constexpr std::size_t kMaxAttributeSize = 64;

std::optional<std::string> readAttribute(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return std::nullopt;
  // One byte more than the limit is asked for, so that a file of exactly 64 bytes passes and a
  // longer one shows itself.
  std::string text(kMaxAttributeSize + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxAttributeSize)
    return std::nullopt;
  return text;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() &&
         (s.back() == '\n' || s.back() == ' ' || s.back() == '\r' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  return s;
}

}  // namespace

std::optional<PowerSupplyReading> parsePowerSupply(std::string_view capacity,
                                                   std::string_view status) {
  capacity = trimmed(capacity);
  int percent = 0;
  const auto [end, error] =
      std::from_chars(capacity.data(), capacity.data() + capacity.size(), percent);
  // The whole text must be a number from 0 to 100: "87\n" is trimmed and gives 0.87, while "87%"
  // stops short of the end and an empty text is an error.
  if (error != std::errc() || end != capacity.data() + capacity.size() || percent < 0 ||
      percent > 100)
    return std::nullopt;
  PowerSupplyReading reading;
  reading.level = static_cast<float>(percent) / 100.0f;
  status = trimmed(status);
  if (status == "Discharging")
    reading.state = BatteryState::Unplugged;
  else if (status == "Charging")
    reading.state = BatteryState::Charging;
  else if (status == "Full" || status == "Not charging")
    reading.state = BatteryState::Full;
  else
    reading.state = BatteryState::Unknown;
  return reading;
}

std::filesystem::path powerSupplyFolder() {
  const char* folder = std::getenv("KESTRAVON_POWER_SUPPLY");
  // A variable set to an empty text counts as not set.
  return folder && *folder ? folder : kPowerSupplyFolder;
}

PowerSupplyReading readPowerSupply(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec)
    return {};
  for (const auto& entry : it) {
    const auto type = readAttribute(entry.path() / "type");
    if (!type || trimmed(*type) != "Battery")
      continue;
    const auto capacity = readAttribute(entry.path() / "capacity");
    const auto status = readAttribute(entry.path() / "status");
    if (!capacity)
      continue;
    // A missing status file does not discard the level; the state is then Unknown.
    if (auto reading = parsePowerSupply(*capacity, status.value_or("")))
      return *reading;
  }
  return {};
}

}  // namespace platform
