#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/device.h"
#include "src/framework/core/vx_framework_module.h"
#include "src/framework/settings/vx_settings.h"
#include "src/session/vx_power_supply_reader.h"
#include "src/session/vx_session_aware_object.h"

inline constexpr const char* VXBatteryModuleLowBatteryLevelNotification =
    "VXBatteryModuleLowBatteryLevelNotification";
inline constexpr const char* VXBatteryModuleVeryLowBatteryLevelNotification =
    "VXBatteryModuleVeryLowBatteryLevelNotification";
inline constexpr const char* VXBatteryModuleCriticalLowBatteryLevelNotification =
    "VXBatteryModuleCriticalLowBatteryLevelNotification";

// Has the voice coach say "lowBattery" for each battery warning while a session runs and the
// user wants system events spoken.
class VXBatteryLevelHandler : public VXSessionAwareObject {
 public:
  VXBatteryLevelHandler();
  ~VXBatteryLevelHandler() override;
  void onVoiceFeebbackSaySystemEventsSettingChanged(bool say);

 private:
  void observeWarnings(bool observe);
  VXSettingsObserverToken settingToken_;
};

// Watches the battery while the device runs on it and posts a warning when the charge falls
// into a band: 11-15 % low, 6-10 % very low, below 6 % critical.
class VXBatteryModule : public VXFrameworkModule {
  VX_MODULE(VXBatteryModule)

 public:
  // 0 normal, 1 low, 2 very low, 3 critical.
  using State = std::uint64_t;

  VXBatteryModule();
  ~VXBatteryModule() override;

  void frameworkDidFinishStartup() override;
  void shutdownModule() override;
  // Warnings only on battery; charging, full or unknown is normal.
  void checkBatteryStatus();
  // Level 0...1.
  void handleBatteryLevel(float level);
  State batteryState() const { return batteryState_; }
  const std::shared_ptr<VXBatteryLevelHandler>& batteryLevelHandler() const {
    return batteryLevelHandler_;
  }
  // Feeds the device from Linux's power-supply folder while the module runs.
  const std::shared_ptr<VXPowerSupplyReader>& powerSupplyReader() const {
    return powerSupplyReader_;
  }

 private:
  State batteryState_ = 0;
  std::shared_ptr<VXBatteryLevelHandler> batteryLevelHandler_;
  std::shared_ptr<VXPowerSupplyReader> powerSupplyReader_;
};
