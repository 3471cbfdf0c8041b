#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/foundation/device.h"
#include "platform/foundation/run_loop.h"

// Reads the machine's battery from Linux's power-supply class (a folder per supply with
// "type", "capacity" and "status") and hands it to the device while battery monitoring is on.
// A machine without a battery reads as unknown.
class VXPowerSupplyReader : public platform::Object {
 public:
  struct Reading {
    float level = -1;  // 0...1, -1 when unknown
    platform::BatteryState state = platform::BatteryState::Unknown;
  };

  static constexpr double kPollInterval = 60.0;
  static constexpr const char* kDefaultFolder = "/sys/class/power_supply";

  explicit VXPowerSupplyReader(std::filesystem::path folder = kDefaultFolder);
  ~VXPowerSupplyReader() override;

  const std::filesystem::path& folder() const { return folder_; }
  void setFolder(std::filesystem::path folder) { folder_ = std::move(folder); }

  // The first battery of the folder; unknown without one.
  Reading read() const;
  // The text of "capacity" (whole percent) and "status"; nullopt when they make no reading.
  static std::optional<Reading> parse(std::string_view capacity, std::string_view status);

  // Reads now and then every poll interval, while the device's monitoring is on.
  void start(std::shared_ptr<platform::Device> device);
  void stop();
  void poll();

 private:
  std::filesystem::path folder_;
  std::weak_ptr<platform::Device> device_;
  std::shared_ptr<platform::Timer> timer_;
};
