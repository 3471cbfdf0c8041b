#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/error.h"
#include "platform/sensorkit/sensor_types.h"

namespace platform {

// ANT+ device types of the sensors the kit reads.
constexpr std::uint8_t kANTDeviceTypeHeartrate = 120;
constexpr std::uint8_t kANTDeviceTypeBikeSpeedCadence = 121;
constexpr std::uint8_t kANTDeviceTypeBikeCadence = 122;
constexpr std::uint8_t kANTDeviceTypeBikeSpeed = 123;
constexpr std::uint8_t kANTDeviceTypeFootpod = 124;

// The ANT+ device type of a kit sensor type, or 0.
std::uint8_t antDeviceTypeFor(std::uint32_t sensorType);

using ANTPage = std::array<std::uint8_t, 8>;

// An ANT+ radio accessory. No ANT library is packaged: a real accessory is a
// class implementing this; tests use the simulated radio. Main thread; events
// come on the main run loop.
class ANTPlusRadio {
 public:
  struct Events {
    // A channel's device sent a data page.
    std::function<void(int channel, std::uint16_t deviceNumber, const ANTPage& page, int rssi)>
        broadcast;
    // A channel heard nothing for its search time-out, or lost its device.
    std::function<void(int channel)> channelClosed;
    std::function<void(bool attached)> attachmentChanged;
  };
  virtual ~ANTPlusRadio() = default;
  virtual void setEvents(Events events) = 0;
  virtual bool isAttached() const = 0;
  // Opens a slave channel for a device type, and a device number (0: any).
  virtual Result<int> openChannel(std::uint8_t deviceType, std::uint16_t deviceNumber) = 0;
  virtual void closeChannel(int channel) = 0;
};

// Data pages into kit data. Each keeps the last page to widen the counters.
class ANTPageDecoder {
 public:
  explicit ANTPageDecoder(std::uint32_t sensorType) : sensorType_(sensorType) {}
  // Updates the reading from one page; false for a page of no use (wrong
  // type, a page number the profile does not define).
  bool add(const ANTPage& page, double arrivalSeconds, SensorData& data);

 private:
  struct Counter {
    std::optional<std::uint16_t> lastRevs, lastTime;
    double lastArrival = 0;
    std::uint64_t revs = 0;
    double seconds = 0;
    double rpm = 0;
    void add(std::uint16_t revs, std::uint16_t time, double arrival, double maxPerSecond);
  };
  std::uint32_t sensorType_;
  Counter wheel_, crank_;
  std::optional<std::uint8_t> lastBeats_;
  std::uint64_t beats_ = 0;
  std::optional<std::uint8_t> lastStrides_;
  std::uint64_t strides_ = 0;
  std::optional<std::uint8_t> lastDistance_;
  double lastFootpodArrival_ = 0;
  double distance_ = 0;
};

}  // namespace platform
