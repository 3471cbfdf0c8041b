#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/object.h"

namespace platform {

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };
enum class BatteryState { Unknown = 0, Unplugged = 1, Charging = 2, Full = 3 };

// The facts about the device the app reads.
struct DeviceInfo {
  std::string modelIdentifier;  // the system value "hw.machine" ("iPhone7,2")
  std::string hardwareModel;    // the system value "hw.model"
  std::string model = "iPhone";
  std::string systemName = "iOS";
  std::string systemVersion = "8.4";
  std::string name;          // the user's name for the device
  double screenWidth = 375;  // main screen bounds in points
  double screenHeight = 667;
  double screenScale = 2;
  UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
};

// The current device (the phone's UIDevice). Defaults come from the machine:
// the model identifier is the machine's architecture ("x86_64", which the app
// treats as a simulator) unless KESTRAVON_DEVICE_MODEL names a phone model;
// the name is the host name. Tests and the app's options replace the facts.
class Device : public Object {
 public:
  static constexpr const char* kBatteryLevelDidChangeNotification =
      "UIDeviceBatteryLevelDidChangeNotification";
  static constexpr const char* kBatteryStateDidChangeNotification =
      "UIDeviceBatteryStateDidChangeNotification";

  static std::shared_ptr<Device> currentDevice();
  static DeviceInfo machineInfo();

  Device();
  DeviceInfo info() const;
  void setInfo(DeviceInfo info);

  std::string modelIdentifier() const { return info().modelIdentifier; }
  std::string hardwareModel() const { return info().hardwareModel; }
  std::string model() const { return info().model; }
  std::string systemName() const { return info().systemName; }
  std::string systemVersion() const { return info().systemVersion; }
  std::string name() const { return info().name; }
  UserInterfaceIdiom userInterfaceIdiom() const { return info().idiom; }
  double screenScale() const { return info().screenScale; }

  // Battery: level 0..1, or -1 and Unknown while monitoring is off.
  void setBatteryMonitoringEnabled(bool enabled);
  bool isBatteryMonitoringEnabled() const;
  float batteryLevel() const;
  BatteryState batteryState() const;
  // What the power source reports (a battery reader, tests). With monitoring on,
  // a change posts the matching notification on the main queue.
  void updateBattery(float level, BatteryState state);

 private:
  mutable std::mutex mutex_;
  DeviceInfo info_;
  bool monitoring_ = false;
  float level_ = -1;
  BatteryState state_ = BatteryState::Unknown;
};

}  // namespace platform
