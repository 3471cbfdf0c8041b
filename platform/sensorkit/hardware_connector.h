#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/sensorkit/sensor_connection.h"
#include "platform/sensorkit/sensor_types.h"

namespace platform {

class HardwareConnector;
class ANTPlusRadio;
class SimulatedWatchDisplay;
class BLESensorRadio;
class Timer;

// Called on the main run loop. The phone's kit called from a thread of its
// own; its listeners take no locks, so here everything comes on the main loop.
class HardwareConnectorDelegate {
 public:
  virtual ~HardwareConnectorDelegate() = default;
  // A connection found its device and is ready.
  virtual void hardwareConnectorConnectedSensor(
      HardwareConnector& connector,
      const std::shared_ptr<SensorConnection>& connection) {}
  virtual void hardwareConnectorStateChanged(HardwareConnector& connector, std::uint32_t state) {}
  // At the sample rate, when some connection has new data.
  virtual void hardwareConnectorHasData(HardwareConnector& connector) {}
};

// The paired devices per sensor type, and the app's name for watch displays.
// Pairings are kept in Application Support ("SensorPairings.plist").
class ConnectorSettings {
 public:
  static constexpr const char* kFileName = "SensorPairings.plist";
  explicit ConnectorSettings(std::string path);

  // The paired devices of the type, or a wildcard when there are none.
  ConnectionParams connectionParamsForSensorType(std::uint32_t sensorType) const;
  std::vector<DeviceParams> deviceParamsForSensorType(std::uint32_t sensorType) const;
  void removeDeviceParams(const DeviceParams& device, std::uint32_t sensorType);
  // Pairs the connection's device with its type (nothing for an unbound one).
  void saveConnectionInfo(const SensorConnection& connection);
  // Written at once on every change; this writes again (after a failure).
  Status save() const;

  void setApplicationName(const std::string& name, std::uint32_t sensorType, std::uint32_t subType);
  std::string applicationName(std::uint32_t sensorType, std::uint32_t subType) const;

  const std::string& path() const { return path_; }

 private:
  void load();
  std::string path_;
  std::map<std::uint32_t, std::vector<DeviceParams>> devices_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> appNames_;
};

// The fitness-sensor kit: Bluetooth LE sensors through the central, ANT+
// sensors through an ANT+ radio accessory when one is attached, and the watch
// display. Main thread.
class HardwareConnector : public Object {
 public:
  std::string className() const override { return "WFHardwareConnector"; }

  // The process's connector (pairings in Application Support).
  static std::shared_ptr<HardwareConnector> sharedConnector();
  // Replaces the process's connector (start-up, tests); nullptr drops it.
  static void setSharedConnector(std::shared_ptr<HardwareConnector> connector);
  // A connector keeping its pairings at the path given.
  static std::shared_ptr<HardwareConnector> create(std::string pairingsPath);
  ~HardwareConnector() override;

  void setDelegate(std::weak_ptr<HardwareConnectorDelegate> delegate);
  std::shared_ptr<HardwareConnectorDelegate> delegate() const { return delegate_.lock(); }

  // How often the has-data callback may come, in seconds.
  void setSampleRate(double seconds);
  double sampleRate() const { return sampleRate_; }

  // The Bluetooth LE radio: switched by the app, off at first.
  void enableBTLE(bool enabled);
  bool isBTLEEnabled() const { return btleEnabled_; }
  // False once the central reports Bluetooth unsupported.
  bool hasBTLESupport() const;
  bool isANTPlusAccessoryConnected() const;
  // Some radio can reach sensors now.
  bool isCommunicationHWReady() const;
  std::uint32_t currentState() const;

  // Ends every connection; the state passes through the reset flag.
  void resetConnections();
  // Connections of the type (0: every type), oldest first.
  std::vector<std::shared_ptr<SensorConnection>> getSensorConnections(
      std::uint32_t sensorType) const;
  // A connection looking for the devices the parameters name, or nullptr when
  // no radio serves the type. A live connection of the type is handed back
  // instead of a second one.
  std::shared_ptr<SensorConnection> requestSensorConnection(const ConnectionParams& params);

  ConnectorSettings& settings() { return *settings_; }

  // The ANT+ radio accessory (tests, or a real one); nullptr detaches it.
  void setANTPlusRadio(std::shared_ptr<ANTPlusRadio> radio);
  // The watch display the kit can reach (simulated only).
  void setWatchDisplay(std::shared_ptr<SimulatedWatchDisplay> display);

  // For the kit's radios and connections.
  void stateMayHaveChanged();
  void remove(const SensorConnection* connection);
  void connected(const std::shared_ptr<SensorConnection>& connection);

  HardwareConnector(const HardwareConnector&) = delete;
  HardwareConnector& operator=(const HardwareConnector&) = delete;

 private:
  explicit HardwareConnector(std::string pairingsPath);
  void restartPoll();
  void poll();
  template <typename F>
  void tellDelegate(F&& f);

  std::weak_ptr<HardwareConnectorDelegate> delegate_;
  std::unique_ptr<ConnectorSettings> settings_;
  double sampleRate_ = 1.0;
  bool btleEnabled_ = false;
  std::shared_ptr<BLESensorRadio> ble_;
  std::shared_ptr<ANTPlusRadio> ant_;
  std::shared_ptr<SimulatedWatchDisplay> display_;
  std::vector<std::shared_ptr<SensorConnection>> connections_;
  std::shared_ptr<Timer> pollTimer_;
  std::uint32_t reportedState_ = 0;
  bool resetting_ = false;
};

}  // namespace platform
