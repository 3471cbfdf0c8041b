/*
 * Plays a sensor without hardware: delayed steps on the main run loop take it from not connected
 * through listening to connected, and a repeating timer then changes its value and posts the
 * new-data notification. Status and values live in one shared VXSensor, and the notifications
 * carry that same object. Delayed steps and the timer hold the listener weakly, so an instance has
 * to be owned by a shared_ptr, as create() arranges, for shared_from_this() to work.
 */
#include "src/sensors/module/vx_simulator_sensor_listener.h"

#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"

std::shared_ptr<VXSimulatorSensorListener> VXSimulatorSensorListener::create(
    std::uint64_t sensorType,
    std::uint32_t seed) {
  return std::shared_ptr<VXSimulatorSensorListener>(
      new VXSimulatorSensorListener(sensorType, seed));
}

VXSimulatorSensorListener::VXSimulatorSensorListener(std::uint64_t sensorType, std::uint32_t seed)
    : sensor_(std::make_shared<VXSensor>()), random_(seed) {
  sensor_->setSensorType(sensorType);
  sensor_->setSensorStatus(VXSensorStatusNotConnected);
  sensor_->setSensorTechnology(VXSensorTechnologyBTLE);
  switch (sensorType) {
    case VXSensorTypeHeartRate:
      minValue_ = 30;
      maxValue_ = 220;
      break;
    case VXSensorTypeSpeed:
      minValue_ = 60;
      maxValue_ = 300;
      break;
    case VXSensorTypeCadence:
      minValue_ = 0;
      maxValue_ = 130;
      break;
    // Other types keep the range 0 to 0, for which nextRoll() pins the value to 0.
    default:
      break;
  }
}

VXSimulatorSensorListener::~VXSimulatorSensorListener() {
  // Delayed steps are registered under this pointer, so the same pointer withdraws those still
  // pending.
  platform::RunLoop::main().cancelPerforms(this);
  if (timer_)
    timer_->invalidate();
}

void VXSimulatorSensorListener::after(double seconds, void (VXSimulatorSensorListener::*step)()) {
  std::weak_ptr<VXSimulatorSensorListener> weak =
      std::static_pointer_cast<VXSimulatorSensorListener>(shared_from_this());
  platform::RunLoop::main().performAfterDelay(this, "step", seconds, [weak, step] {
    if (auto self = weak.lock())
      ((*self).*step)();
  });
}

void VXSimulatorSensorListener::postStatus() {
  notifications::postNotificationName(kNotifySensorStatusChangedForSensor,
                                      platform::Value(sensor_));
}

void VXSimulatorSensorListener::startListening() {
  after(1.0, &VXSimulatorSensorListener::beginBeatttt);
}

void VXSimulatorSensorListener::beginBeatttt() {
  // Handles the present status and schedules the next step. Counted from startListening() on a
  // fresh sensor: listening at 1 s, connected at 3 s, timer set at 4 s, mean value stored at 5 s.
  switch (sensor_->sensorStatus()) {
    case VXSensorStatusNotConnected:
      sensor_->setSensorStatus(VXSensorStatusListening);
      postStatus();
      after(2.0, &VXSimulatorSensorListener::beginBeatttt);
      break;
    case VXSensorStatusListening:
      sensor_->setSensorStatus(VXSensorStatusConnected);
      postStatus();
      after(1.0, &VXSimulatorSensorListener::beginBeatttt);
      break;
    default: {
      postStatus();
      after(1.0, &VXSimulatorSensorListener::setAverageSensorValue);
      // A second startListening() leads here again; without this the old timer would keep feeding
      // the sensor beside the new one.
      if (timer_)
        timer_->invalidate();
      std::weak_ptr<VXSimulatorSensorListener> weak =
          std::static_pointer_cast<VXSimulatorSensorListener>(shared_from_this());
      timer_ = platform::RunLoop::main().scheduleTimer(2.0, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
          self->generateHeartBeatttt();
      });
      break;
    }
  }
}

void VXSimulatorSensorListener::setAverageSensorValue() {
  // For heart rate this is (220 + 30) * 0.5 = 125. Nothing is posted here; the random walk goes on
  // from this value.
  sensor_->setCurrentSensorValue((maxValue_ + minValue_) * 0.5f);
}

void VXSimulatorSensorListener::generateHeartBeatttt() {
  if (simulatorType_ == kFixedValues) {
    switch (sensor_->sensorType()) {
      case VXSensorTypeCadence:
        sensor_->setCurrentSensorValue(91);
        break;
      case VXSensorTypeSpeed:
        sensor_->setCurrentSensorValue(188.08957f);
        break;
      case VXSensorTypeHeartRate:
        sensor_->setCurrentSensorValue(142);
        break;
      default:
        break;
    }
  } else {
    if (std::uniform_int_distribution<int>(0, 99)(random_) < 30)
      directionIsUp_ = !directionIsUp_;
    nextRoll();
    rollAdditionalValues();
  }
  notifications::postNotificationName(kNotifyNewDataForSensor, platform::Value(sensor_));
}

void VXSimulatorSensorListener::nextRoll() {
  // A step of -5 to 5, turned back at the limits (a bounded number of times: the range is
  // never empty of room for one step).
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The cast can make the draw negative and % keeps the sign: -8 % 6 is -2, which a downward
    // direction turns into a step of +2.
    const auto draw = static_cast<std::int32_t>(random_());
    const float step = static_cast<float>((directionIsUp_ ? 1 : -1) * (draw % 6));
    const float value = sensor_->currentSensorValue() + step;
    // Reaching a limit stores it and draws again. Heart rate at 219 with a step of +3 is held at
    // 220; a following step of -4 stores 216 and ends the loop.
    if (value <= minValue_) {
      sensor_->setCurrentSensorValue(minValue_);
      directionIsUp_ = true;
    } else if (value >= maxValue_) {
      sensor_->setCurrentSensorValue(maxValue_);
      directionIsUp_ = false;
    } else {
      sensor_->setCurrentSensorValue(value);
      return;
    }
    if (minValue_ >= maxValue_)
      return;
  }
}

void VXSimulatorSensorListener::rollAdditionalValues() {
  const char* key = nullptr;
  if (sensor_->sensorType() == VXSensorTypeCadence)
    key = kAdditionalSensorValuesKeyAccumulatedCrankRevolutions;
  else if (sensor_->sensorType() == VXSensorTypeSpeed)
    key = kAdditionalSensorValuesKeyAccumulatedWheelRevolutions;
  if (!key)
    return;
  // A running total that grows by 0 to 9 per call, so it never falls as the sensor value does.
  additionalValue_ += std::uniform_int_distribution<int>(0, 9)(random_);
  sensor_->setAdditionalSensorValues({{key, platform::Value(additionalValue_)}});
}
