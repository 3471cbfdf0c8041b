#pragma once

#include <memory>

#include "platform/sensorkit/ant_plus_radio.h"
#include "platform/sensorkit/sensor_connection.h"

namespace platform {

// One ANT+ sensor: a channel searching for the device type (and number, when
// paired); the first page binds it. A closed channel is searched again.
class ANTSensorConnection final : public SensorConnection {
 public:
  // nullptr when the radio has no channel to give.
  static std::shared_ptr<ANTSensorConnection> create(std::weak_ptr<HardwareConnector> connector,
                                                     std::shared_ptr<ANTPlusRadio> radio,
                                                     const ConnectionParams& params);
  int channel() const { return channel_; }
  void received(std::uint16_t deviceNumber, const ANTPage& page, int signal);
  void channelClosed();
  void radioGone();
  void disconnect() override;

  ANTSensorConnection(std::weak_ptr<HardwareConnector> connector,
                      std::shared_ptr<ANTPlusRadio> radio,
                      ConnectionParams params);

 private:
  bool open();
  std::weak_ptr<ANTPlusRadio> radio_;
  ConnectionParams params_;
  ANTPageDecoder decoder_;
  int channel_ = -1;
  bool ended_ = false;
};

}  // namespace platform
