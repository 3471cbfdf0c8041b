/*
 * Passes battery readings from a folder to a device, once at the start and then from a repeating
 * timer on the main run loop.
 */
#include "src/session/vx_power_supply_reader.h"

VXPowerSupplyReader::VXPowerSupplyReader(std::filesystem::path folder)
    : folder_(std::move(folder)) {}

VXPowerSupplyReader::~VXPowerSupplyReader() {
  stop();
}

void VXPowerSupplyReader::start(std::shared_ptr<platform::Device> device) {
  // Ends an earlier timer first, so that a second start does not leave two of them polling.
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
  // The timer keeps running while monitoring is off, so readings take up again once it is on.
  if (!device || !device->isBatteryMonitoringEnabled())
    return;
  const Reading reading = read();
  device->updateBattery(reading.level, reading.state);
}
