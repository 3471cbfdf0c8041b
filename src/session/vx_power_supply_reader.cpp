#include "src/session/vx_power_supply_reader.h"

#include <charconv>
#include <fstream>
#include <string>
#include <system_error>

namespace {

// Supply attribute files are a few bytes; anything longer is not one.
constexpr std::size_t kMaxAttributeSize = 64;

std::optional<std::string> readAttribute(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return std::nullopt;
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

VXPowerSupplyReader::VXPowerSupplyReader(std::filesystem::path folder)
    : folder_(std::move(folder)) {}

VXPowerSupplyReader::~VXPowerSupplyReader() {
  stop();
}

std::optional<VXPowerSupplyReader::Reading> VXPowerSupplyReader::parse(std::string_view capacity,
                                                                       std::string_view status) {
  capacity = trimmed(capacity);
  int percent = 0;
  const auto [end, error] =
      std::from_chars(capacity.data(), capacity.data() + capacity.size(), percent);
  if (error != std::errc() || end != capacity.data() + capacity.size() || percent < 0 ||
      percent > 100)
    return std::nullopt;
  Reading reading;
  reading.level = static_cast<float>(percent) / 100.0f;
  status = trimmed(status);
  if (status == "Discharging")
    reading.state = platform::BatteryState::Unplugged;
  else if (status == "Charging")
    reading.state = platform::BatteryState::Charging;
  else if (status == "Full" || status == "Not charging")
    reading.state = platform::BatteryState::Full;
  else
    reading.state = platform::BatteryState::Unknown;
  return reading;
}

VXPowerSupplyReader::Reading VXPowerSupplyReader::read() const {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder_, ec);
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
    if (auto reading = parse(*capacity, status.value_or("")))
      return *reading;
  }
  return {};
}

void VXPowerSupplyReader::start(std::shared_ptr<platform::Device> device) {
  stop();
  device_ = device;
  poll();
  std::weak_ptr<VXPowerSupplyReader> weak = sharedAs<VXPowerSupplyReader>();
  timer_ = platform::RunLoop::main().scheduleTimer(kPollInterval, true, [weak](platform::Timer&) {
    if (auto self = weak.lock())
      self->poll();
  });
}

void VXPowerSupplyReader::stop() {
  if (timer_)
    timer_->invalidate();
  timer_.reset();
}

void VXPowerSupplyReader::poll() {
  auto device = device_.lock();
  if (!device || !device->isBatteryMonitoringEnabled())
    return;
  const Reading reading = read();
  device->updateBattery(reading.level, reading.state);
}
