/*
 * Keeps the state that sensor connections have in common: status, the device they are bound to and
 * the latest reading. Subclasses drive it through the protected methods; status changes and
 * timeouts then go to the delegate as posts on the main run loop, holding the connection weakly.
 * It also decides whether a found device satisfies a connection request and names the sensor types
 * for logs.
 */
#include "platform/sensorkit/sensor_connection.h"

#include "platform/foundation/run_loop.h"
#include "platform/sensorkit/hardware_connector.h"

namespace platform {

SensorConnection::SensorConnection(std::weak_ptr<HardwareConnector> connector,
                                   std::uint32_t sensorType,
                                   NetworkType network)
    : connector_(std::move(connector)), sensorType_(sensorType), network_(network) {}

SensorConnection::~SensorConnection() = default;

SensorData SensorConnection::data() {
  hasNewData_ = false;
  return data_;
}

void SensorConnection::setStatus(SensorConnectionStatus status) {
  // Setting the current status again stays silent, so the delegate hears of changes only.
  if (status_ == status)
    return;
  status_ = status;
  // Posted, so a delegate may act on the connection without re-entering it.
  std::weak_ptr<SensorConnection> weak = sharedAs<SensorConnection>();
  // The status travels by value: disconnecting followed at once by idle gives two calls with their
  // own statuses, though connectionStatus() may already return idle in the first.
  RunLoop::main().post([weak, status] {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto d = self->delegate())
      d->connectionStateChanged(*self, status);
  });
}

void SensorConnection::tellTimeout() {
  std::weak_ptr<SensorConnection> weak = sharedAs<SensorConnection>();
  RunLoop::main().post([weak] {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto d = self->delegate())
      d->connectionDidTimeout(*self);
  });
}

void SensorConnection::bind(std::uint16_t deviceNumber, std::string uuid) {
  // 0 is the unbound mark isValid() tests, so a device numbered 0 is kept as 1.
  deviceNumber_ = deviceNumber == 0 ? 1 : deviceNumber;
  deviceUUID_ = std::move(uuid);
}

void SensorConnection::unbind() {
  deviceNumber_ = 0;
  deviceUUID_.clear();
}

void SensorConnection::store(const SensorData& data) {
  data_ = data;
  hasNewData_ = true;
}

void SensorConnection::leave() {
  if (auto connector = connector_.lock())
    connector->remove(this);
}

bool ConnectionParams::accepts(NetworkType network,
                               std::uint16_t deviceNumber,
                               const std::string& uuid) const {
  if (networkType != kNetworkTypeUnspecified && networkType != network)
    return false;
  if (devices.empty())
    return true;
  for (auto& d : devices) {
    if (d.networkType != kNetworkTypeUnspecified && d.networkType != network)
      continue;
    // Bluetooth LE compares only the identifier, other networks only the number: an ANT+ entry
    // numbered 7 accepts device 7 whatever its uuid. One match is enough.
    if (network == kNetworkTypeBTLE ? d.deviceUUID == uuid : d.deviceNumber == deviceNumber)
      return true;
  }
  return false;
}

std::string sensorTypeName(std::uint32_t sensorType) {
  // Matches single types, not masks: 2 | 4 = 6 gives "(unknown)".
  switch (sensorType) {
    case kSensorTypeNone:
      return "(none)";
    case kSensorTypeBikeSpeed:
      return "Speed";
    case kSensorTypeBikeCadence:
      return "Cadence";
    case kSensorTypeBikeSpeedCadence:
      return "Speed/Cadence";
    case kSensorTypeFootpod:
      return "Footpod";
    case kSensorTypeHeartrate:
      return "HeartRate";
    case kSensorTypeDisplay:
      return "Display";
  }
  return "(unknown)";
}

}  // namespace platform
