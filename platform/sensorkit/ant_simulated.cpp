/*
 * Plays scripted ANT+ devices on a timer of the main run loop. tick() pairs searching channels
 * with devices in range, counts silent periods, then reports closed channels and sends a page for
 * each device heard. Devices live in a vector that only grows, so an index stays a valid handle;
 * channels live in a map under ids that are not reused.
 */
#include "platform/sensorkit/ant_simulated.h"

#include <cmath>

#include "platform/foundation/run_loop.h"

namespace platform {

std::shared_ptr<SimulatedANTRadio> SimulatedANTRadio::create() {
  auto radio = std::shared_ptr<SimulatedANTRadio>(new SimulatedANTRadio());
  // The timer's callback holds the radio weakly: the radio owns the timer, and a strong capture
  // could keep both alive for good.
  std::weak_ptr<SimulatedANTRadio> weak = radio;
  radio->timer_ = RunLoop::main().scheduleTimer(kMessagePeriod, true, [weak](Timer&) {
    if (auto self = weak.lock())
      self->tick();
  });
  return radio;
}

SimulatedANTRadio::~SimulatedANTRadio() {
  if (timer_)
    timer_->invalidate();
}

void SimulatedANTRadio::setAttached(bool attached) {
  if (attached == attached_)
    return;
  attached_ = attached;
  // Channels are dropped before the event and without channelClosed, so a handler of
  // attachmentChanged sees none open.
  if (!attached)
    channels_.clear();
  if (events_.attachmentChanged)
    events_.attachmentChanged(attached);
}

int SimulatedANTRadio::addDevice(Device device) {
  devices_.push_back(std::move(device));
  return static_cast<int>(devices_.size()) - 1;
}

void SimulatedANTRadio::setInRange(int device, bool inRange) {
  if (device >= 0 && device < static_cast<int>(devices_.size()))
    devices_[device].inRange = inRange;
}

Result<int> SimulatedANTRadio::openChannel(std::uint8_t deviceType, std::uint16_t deviceNumber) {
  if (!attached_)
    return Error("ANTPlus", 1, "No ANT+ radio is attached.");
  if (channels_.size() >= kMaxChannels)
    return Error("ANTPlus", 2, "Every ANT+ channel is in use.");
  int id = nextChannel_++;
  channels_[id] = Channel{deviceType, deviceNumber};
  return id;
}

void SimulatedANTRadio::closeChannel(int channel) {
  channels_.erase(channel);
}

void SimulatedANTRadio::tick() {
  if (!attached_)
    return;
  // Callbacks may open or close channels, which would upset the loop over the map, so results are
  // gathered first and told afterwards.
  std::vector<std::pair<int, int>> heard;  // channel, device
  std::vector<int> closed;
  for (auto& [id, ch] : channels_) {
    if (ch.device < 0) {
      // Searching: the first device in range of the type (and number) is bound,
      // unless another channel has it.
      for (int d = 0; d < static_cast<int>(devices_.size()); ++d) {
        auto& dev = devices_[d];
        bool taken = false;
        for (auto& [other, och] : channels_)
          taken = taken || (other != id && och.device == d);
        if (!taken && dev.inRange && dev.deviceType == ch.deviceType &&
            (ch.deviceNumber == 0 || ch.deviceNumber == dev.deviceNumber)) {
          ch.device = d;
          break;
        }
      }
      if (ch.device < 0)
        continue;
    }
    if (devices_[ch.device].inRange) {
      // One heard period clears the count; the third silent one in a row closes the channel, 0.75
      // s at a period of 0.25 s.
      ch.missed = 0;
      heard.emplace_back(id, ch.device);
    } else if (++ch.missed >= 3) {
      closed.push_back(id);
    }
  }
  for (int id : closed) {
    channels_.erase(id);
    if (events_.channelClosed)
      events_.channelClosed(id);
  }
  for (auto [id, d] : heard) {
    // An earlier callback in this tick may have closed this channel.
    if (!channels_.count(id))
      continue;
    auto& dev = devices_[d];
    ANTPage page = dev.page ? dev.page(dev.sent) : ANTPage{};
    ++dev.sent;
    if (events_.broadcast)
      events_.broadcast(id, dev.deviceNumber, page, dev.signal);
  }
}

SimulatedANTRadio::Device SimulatedANTRadio::heartRateMonitor(std::uint16_t deviceNumber, int bpm) {
  Device d;
  d.deviceType = kANTDeviceTypeHeartrate;
  d.deviceNumber = deviceNumber;
  // At 60 bpm message 10 is at 2.5 s: 2 beats, the last at 2.0 s, so time is 2048 (bytes 0 and 8).
  // The casts wrap time at 65536 and the beat count at 256, as the decoder expects.
  d.page = [bpm](std::uint64_t n) {
    // Beats up to this message; the event time of the last one.
    double t = n * kMessagePeriod;
    auto beats = static_cast<std::uint64_t>(std::floor(t * bpm / 60.0));
    double last = beats * 60.0 / bpm;
    auto time = static_cast<std::uint16_t>(std::llround(last * 1024.0));
    ANTPage p{};
    // Every 65th message is the manufacturer's page, as the profile interleaves it.
    if (n % 65 == 64) {
      p = {80, 0xFF, 0xFF, 1, 1, 0, 7, 0};
      return p;
    }
    p[0] = 4;
    p[4] = static_cast<std::uint8_t>(time);
    p[5] = static_cast<std::uint8_t>(time >> 8);
    p[6] = static_cast<std::uint8_t>(beats);
    p[7] = static_cast<std::uint8_t>(bpm);
    return p;
  };
  return d;
}

}  // namespace platform
