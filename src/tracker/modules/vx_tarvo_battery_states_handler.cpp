/*
 * Follows the level the connected device reports and announces changes of battery state. The
 * constructor subscribes to level notifications from any sender; notifiedBatteryLevelChanged drops
 * those not sent by the service's current device, updateBattyStateWithNewBetteryLevel applies the
 * margin, and setBatteryState stores and posts. The state starts at 0, so a first level inside
 * that state's margin posts nothing.
 */
#include "src/tracker/modules/vx_tarvo_battery_states_handler.h"

#include <algorithm>

#include "src/framework/common/vx_notification_helpers.h"
#include "src/tracker/bluetooth/vx_device.h"
#include "src/tracker/tarvo/vx_tarvo_service.h"

namespace {

constexpr unsigned kLowestBatteryState = 5;
constexpr int kBatteryKeepMargin = 10;

}  // namespace

VXTarvoBatteryStatesHandler::VXTarvoBatteryStatesHandler(
    const std::shared_ptr<VXTarvoService>& tarvoService)
    : tarvoService_(tarvoService) {
  // The callback only runs while the token (a member) lives.
  batteryObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kVXDeviceBatteryLevelDidChange, nullptr,
      [this](const platform::Notification& n) { notifiedBatteryLevelChanged(n); });
}

// batteryObserver_ is the last member declared and so the first destroyed, before tarvoService_,
// which the callback reads.
VXTarvoBatteryStatesHandler::~VXTarvoBatteryStatesHandler() = default;

unsigned VXTarvoBatteryStatesHandler::batteryStateForBatteryLevel(const platform::Value& level) {
  if (!level.isNumber())
    return 0;
  double value = level.doubleValue();
  if (value < 40)
    return 5;
  if (value < 50)
    return 4;
  if (value < 60)
    return 3;
  if (value < 80)
    return 2;
  if (value < 90)
    return 1;
  return 0;
}

int VXTarvoBatteryStatesHandler::lowerLevelForState(unsigned state) {
  switch (state) {
    case 0:
      return 90;
    case 1:
      return 80;
    case 2:
      return 60;
    case 3:
      return 50;
    case 4:
      return 40;
    default:
      return 0;
  }
}

void VXTarvoBatteryStatesHandler::setBatteryState(unsigned state) {
  if (state == batteryState_)
    return;
  batteryState_ = state;
  notifications::postNotificationName(kNotifyTarvoBatteryStateChanged,
                                      platform::Value(static_cast<std::uint64_t>(state)));
}

void VXTarvoBatteryStatesHandler::updateBattyStateWithNewBetteryLevel(unsigned level) {
  const int current = static_cast<int>(batteryState_);
  // The kept range is the state's band widened by 10 on both sides: state 2 covers 60 to 79 and is
  // kept from 50 to 90. State 0 has no band above it, so its upper end is 110.
  const int low = lowerLevelForState(batteryState_) - kBatteryKeepMargin;
  const int high = batteryState_ == 0 ? 100 + kBatteryKeepMargin
                                      : lowerLevelForState(static_cast<unsigned>(current - 1)) +
                                            kBatteryKeepMargin;
  const auto reading = static_cast<std::int64_t>(level);
  if (reading >= low && reading <= high)
    return;
  // Stops at the first state whose lower bound the reading reaches: 79 misses 90 and 80 but
  // reaches 60, giving state 2. Below 40 the walk ends at state 5.
  unsigned state = 0;
  while (state < kLowestBatteryState && lowerLevelForState(state) > reading)
    ++state;
  setBatteryState(state);
}

void VXTarvoBatteryStatesHandler::notifiedBatteryLevelChanged(
    const platform::Notification& notification) {
  auto service = tarvoService_.lock();
  if (!service || notification.sender != service->currentlyConnectedDevice().get())
    return;
  const auto& level = notifications::userObject(notification);
  if (!level.isNumber())
    return;  // a reading without a level says nothing about the battery
  // Capped in 64 bits before narrowing; 4294967301 would otherwise wrap to 5 in a 32-bit unsigned
  // and read as a low battery.
  updateBattyStateWithNewBetteryLevel(
      static_cast<unsigned>(std::min<std::uint64_t>(level.unsignedLongLongValue(), 1000)));
}
