/*
 * Drives one ANT+ sensor over a radio channel, from search to end. create() opens the channel,
 * received() binds the first accepted device and feeds its pages to the decoder, and a page also
 * turns the status to connected. When the channel closes, the same object opens another; if that
 * fails, it ends through radioGone() and disconnect(). Once ended_ is set, later events are
 * ignored.
 */
#include "platform/sensorkit/ant_sensor_connection.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/sensorkit/hardware_connector.h"

namespace platform {

std::shared_ptr<ANTSensorConnection> ANTSensorConnection::create(
    std::weak_ptr<HardwareConnector> connector,
    std::shared_ptr<ANTPlusRadio> radio,
    const ConnectionParams& params) {
  if (!radio || antDeviceTypeFor(params.sensorType) == 0)
    return nullptr;
  auto c = std::make_shared<ANTSensorConnection>(std::move(connector), radio, params);
  if (!c->open())
    return nullptr;
  c->setStatus(SensorConnectionStatus::kConnecting);
  return c;
}

// The base takes sensorType before params is moved from, and decoder_ reads params_, so params_
// must stay declared ahead of decoder_ in the class.
ANTSensorConnection::ANTSensorConnection(std::weak_ptr<HardwareConnector> connector,
                                         std::shared_ptr<ANTPlusRadio> radio,
                                         ConnectionParams params)
    : SensorConnection(std::move(connector), params.sensorType, kNetworkTypeANTPlus),
      radio_(radio),
      params_(std::move(params)),
      decoder_(params_.sensorType) {}

bool ANTSensorConnection::open() {
  auto radio = radio_.lock();
  if (!radio)
    return false;
  // A paired device is searched by its number; several paired ones, or none: any.
  std::uint16_t number = 0;
  // A bound connection asks for its own number, so a reopened channel does not take up a
  // neighbour's sensor.
  if (isValid())
    number = deviceNumber();
  else if (params_.devices.size() == 1)
    number = params_.devices[0].deviceNumber;
  auto channel = radio->openChannel(antDeviceTypeFor(sensorType()), number);
  if (!channel) {
    logWarning("Sensor kit: no ANT+ channel: " + channel.error().localizedDescription());
    return false;
  }
  channel_ = *channel;
  return true;
}

void ANTSensorConnection::received(std::uint16_t deviceNumber, const ANTPage& page, int signal) {
  if (ended_)
    return;
  if (!isValid()) {
    if (!params_.accepts(kNetworkTypeANTPlus, deviceNumber, {}))
      return;
    bind(deviceNumber, {});
  } else if (deviceNumber != this->deviceNumber()) {
    return;
  }
  setSignalEfficiency(static_cast<float>(signal));
  auto data = latest();
  if (decoder_.add(page, Clock::current().monotonic(), data))
    store(data);
  else
    latest() = data;  // device descriptions
  // Also true after an interruption, so the connector is told again when a lost sensor comes back.
  if (connectionStatus() != SensorConnectionStatus::kConnected) {
    setStatus(SensorConnectionStatus::kConnected);
    if (auto connector = connector_.lock())
      connector->connected(sharedAs<SensorConnection>());
  }
}

void ANTSensorConnection::channelClosed() {
  if (ended_)
    return;
  channel_ = -1;
  if (connectionStatus() == SensorConnectionStatus::kConnected) {
    setStatus(SensorConnectionStatus::kInterrupted);
    tellTimeout();
  }
  if (!open())
    radioGone();
}

void ANTSensorConnection::radioGone() {
  if (ended_)
    return;
  // The channel went with the radio: -1 keeps disconnect() from closing it.
  channel_ = -1;
  setStatus(SensorConnectionStatus::kInterrupted);
  disconnect();
}

void ANTSensorConnection::disconnect() {
  if (ended_)
    return;
  // Set first, so that a callback during the steps below returns early.
  ended_ = true;
  setStatus(SensorConnectionStatus::kDisconnecting);
  if (auto radio = radio_.lock(); radio && channel_ >= 0)
    radio->closeChannel(channel_);
  channel_ = -1;
  setStatus(SensorConnectionStatus::kIdle);
  leave();
}

}  // namespace platform
