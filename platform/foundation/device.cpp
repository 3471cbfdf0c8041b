/*
 * Builds a description of the machine once and serves it, with battery readings, through one
 * lazily created shared device. A single mutex guards facts and battery fields, and getters return
 * copies. Battery readings enter through updateBattery, which announces changes later on the main
 * run loop.
 */
#include "platform/foundation/device.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

namespace platform {

DeviceInfo Device::machineInfo() {
  DeviceInfo info;
  struct utsname u {};
  if (::uname(&u) == 0) {
    info.modelIdentifier = u.machine;
    info.hardwareModel = u.machine;
  }
  // The override touches only modelIdentifier, so hardwareModel keeps the uname value; an empty
  // variable counts as unset.
  if (const char* model = std::getenv("KESTRAVON_DEVICE_MODEL"); model && *model) {
    info.modelIdentifier = model;
  }
  // The zeroed buffer and the reduced size keep a final terminator even if the host name is cut.
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0)
    info.name = host;
  if (info.name.empty())
    info.name = "Kestravon";
  // These are prefix tests: "iPad4,1" gives a 768 by 1024 Pad, while "x86_64" keeps the phone
  // defaults.
  if (info.modelIdentifier.rfind("iPad", 0) == 0) {
    info.model = "iPad";
    info.idiom = UserInterfaceIdiom::Pad;
    info.screenWidth = 768;
    info.screenHeight = 1024;
  } else if (info.modelIdentifier.rfind("iPod", 0) == 0) {
    info.model = "iPod touch";
  }
  return info;
}

std::shared_ptr<Device> Device::currentDevice() {
  static std::shared_ptr<Device> device = std::make_shared<Device>();
  return device;
}

Device::Device() : info_(machineInfo()) {}

DeviceInfo Device::info() const {
  std::lock_guard lock(mutex_);
  return info_;
}

void Device::setInfo(DeviceInfo info) {
  std::lock_guard lock(mutex_);
  info_ = std::move(info);
}

void Device::setBatteryMonitoringEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  monitoring_ = enabled;
}

bool Device::isBatteryMonitoringEnabled() const {
  std::lock_guard lock(mutex_);
  return monitoring_;
}

float Device::batteryLevel() const {
  std::lock_guard lock(mutex_);
  return monitoring_ ? level_ : -1.0f;
}

BatteryState Device::batteryState() const {
  std::lock_guard lock(mutex_);
  return monitoring_ ? state_ : BatteryState::Unknown;
}

void Device::updateBattery(float level, BatteryState state) {
  bool levelChanged, stateChanged;
  {
    std::lock_guard lock(mutex_);
    levelChanged = level != level_;
    stateChanged = state != state_;
    level_ = level;
    state_ = state;
    // Readings are stored even while monitoring is off, so enabling it later exposes the latest
    // one without a notification.
    if (!monitoring_)
      return;
  }
  std::weak_ptr<Object> weak = weak_from_this();
  const void* sender = this;
  // Posting happens after the lock is released, so observers can call the getters, which take the
  // same non-recursive mutex.
  RunLoop::main().post([weak, sender, levelChanged, stateChanged] {
    if (weak.expired())
      return;
    if (stateChanged)
      NotificationCenter::defaultCenter().post(kBatteryStateDidChangeNotification, sender);
    if (levelChanged)
      NotificationCenter::defaultCenter().post(kBatteryLevelDidChangeNotification, sender);
  });
}

}  // namespace platform
