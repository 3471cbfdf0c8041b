#pragma once

#include <filesystem>
#include <memory>

#include "platform/foundation/device.h"
#include "platform/foundation/power_supply.h"
#include "platform/foundation/run_loop.h"

// Hands the machine's battery to the device while battery monitoring is on.
class VXPowerSupplyReader : public platform::Object {
 public:
  using Reading = platform::PowerSupplyReading;

  static constexpr double kPollInterval = 60.0;

  explicit VXPowerSupplyReader(std::filesystem::path folder = platform::powerSupplyFolder());
  ~VXPowerSupplyReader() override;

  const std::filesystem::path& folder() const { return folder_; }
  void setFolder(std::filesystem::path folder) { folder_ = std::move(folder); }

  // The first battery of the folder; unknown without one.
  Reading read() const { return platform::readPowerSupply(folder_); }

  // Reads now and then every poll interval, while the device's monitoring is on.
  void start(std::shared_ptr<platform::Device> device);
  void stop();
  void poll();

 private:
  std::filesystem::path folder_;
  std::weak_ptr<platform::Device> device_;
  std::shared_ptr<platform::Timer> timer_;
};
