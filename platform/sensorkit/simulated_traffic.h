#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

class HardwareConnector;

// What --simulate-sensors shows while nothing else in the app reads the
// simulated devices: the kit connects the heart-rate strap (32) and the bike
// sensor (8) and logs their data at its sample rate; a central of its own
// finds the tracker and exchanges a framed message with it every few seconds,
// logging both sides. The kit side stays out of the way of a connector that
// already has a delegate (the app's sensor listener). Main thread.
class SimulatedSensorTraffic {
 public:
  // One line per tracker event (connected, sent, answered, lost), without a prefix.
  using TrackerLog = std::function<void(const std::string& line)>;
  // trackerLog, when given, takes the tracker's lines instead of the platform log.
  static std::shared_ptr<SimulatedSensorTraffic> start(std::shared_ptr<HardwareConnector> connector,
                                                       TrackerLog trackerLog = nullptr);
  virtual ~SimulatedSensorTraffic() = default;
  // Messages answered by the tracker so far.
  virtual int trackerReplies() const = 0;
  // Kit readings logged so far.
  virtual int readings() const = 0;
};

}  // namespace platform
