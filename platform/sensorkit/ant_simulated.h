#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/sensorkit/ant_plus_radio.h"

namespace platform {

class Timer;

// An ANT+ radio accessory with scripted devices (tests). Each open channel
// hears its device once per message period on the installed clock; a bound
// channel whose device stays silent for three periods closes.
class SimulatedANTRadio final : public ANTPlusRadio {
 public:
  struct Device {
    std::uint8_t deviceType = 0;
    std::uint16_t deviceNumber = 0;
    // The page sent at the nth message (n from 0).
    std::function<ANTPage(std::uint64_t n)> page;
    bool inRange = true;
    int signal = 90;  // percent
    std::uint64_t sent = 0;
  };
  static constexpr double kMessagePeriod = 0.25;
  static constexpr int kMaxChannels = 8;

  static std::shared_ptr<SimulatedANTRadio> create();
  ~SimulatedANTRadio() override;

  // Attached at first; detaching closes every channel.
  void setAttached(bool attached);
  // Returns a handle for setInRange.
  int addDevice(Device device);
  void setInRange(int device, bool inRange);
  // A heart-rate monitor beating at bpm (pages 4 with the beat time and count).
  static Device heartRateMonitor(std::uint16_t deviceNumber, int bpm);

  void setEvents(Events events) override { events_ = std::move(events); }
  bool isAttached() const override { return attached_; }
  Result<int> openChannel(std::uint8_t deviceType, std::uint16_t deviceNumber) override;
  void closeChannel(int channel) override;
  size_t openChannels() const { return channels_.size(); }

 private:
  SimulatedANTRadio() = default;
  void tick();
  struct Channel {
    std::uint8_t deviceType;
    std::uint16_t deviceNumber;
    int device = -1;
    int missed = 0;
  };
  Events events_;
  bool attached_ = true;
  std::vector<Device> devices_;
  std::map<int, Channel> channels_;
  int nextChannel_ = 0;
  std::shared_ptr<Timer> timer_;
};

}  // namespace platform
