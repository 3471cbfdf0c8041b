#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "platform/sensorkit/sensor_types.h"

namespace platform {

class SensorConnection;
class HardwareConnector;

// Called on the main run loop.
class SensorConnectionDelegate {
 public:
  virtual ~SensorConnectionDelegate() = default;
  virtual void connectionStateChanged(SensorConnection& connection,
                                      SensorConnectionStatus status) = 0;
  // A connection that lost its device did not get it back in time; it goes
  // on looking for it.
  virtual void connectionDidTimeout(SensorConnection& connection) {}
};

// One sensor the kit reaches, or is looking for. Main thread.
class SensorConnection : public Object {
 public:
  std::string className() const override { return "WFSensorConnection"; }

  void setDelegate(std::weak_ptr<SensorConnectionDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  std::shared_ptr<SensorConnectionDelegate> delegate() const { return delegate_.lock(); }

  SensorConnectionStatus connectionStatus() const { return status_; }
  std::uint32_t sensorType() const { return sensorType_; }
  NetworkType networkType() const { return network_; }
  // 0 until bound to a device.
  std::uint16_t deviceNumber() const { return deviceNumber_; }
  // The peripheral's identifier on Bluetooth LE; empty on ANT+.
  const std::string& deviceUUID() const { return deviceUUID_; }
  // Bound to a device.
  bool isValid() const { return deviceNumber_ != 0; }
  bool isBTLEConnection() const { return network_ == kNetworkTypeBTLE; }
  // Data came since the data was last read.
  bool hasNewData() const { return hasNewData_; }
  // The latest reading; reading it clears hasNewData.
  SensorData data();
  // Bluetooth LE: the RSSI in dBm; ANT+: a percentage.
  float signalEfficiency() const { return signalEfficiency_; }

  // Ends the connection (disconnecting, then idle); it leaves the connector.
  virtual void disconnect() = 0;

  ~SensorConnection() override;

 protected:
  SensorConnection(std::weak_ptr<HardwareConnector> connector,
                   std::uint32_t sensorType,
                   NetworkType network);
  // Sets the status and tells the delegate (posted to the main run loop).
  void setStatus(SensorConnectionStatus status);
  void tellTimeout();
  void bind(std::uint16_t deviceNumber, std::string uuid);
  void unbind();
  // New data: stored, flagged.
  void store(const SensorData& data);
  SensorData& latest() { return data_; }
  void setSignalEfficiency(float value) { signalEfficiency_ = value; }
  // Leaves the connector's list.
  void leave();

  std::weak_ptr<HardwareConnector> connector_;

 private:
  std::weak_ptr<SensorConnectionDelegate> delegate_;
  SensorConnectionStatus status_ = SensorConnectionStatus::kIdle;
  std::uint32_t sensorType_;
  NetworkType network_;
  std::uint16_t deviceNumber_ = 0;
  std::string deviceUUID_;
  bool hasNewData_ = false;
  SensorData data_;
  float signalEfficiency_ = 0;
};

}  // namespace platform
