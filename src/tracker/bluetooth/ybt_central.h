#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/bluetooth/central_manager.h"
#include "platform/bluetooth/peripheral.h"
#include "platform/foundation/object.h"
#include "src/tracker/bluetooth/vx_device.h"

namespace platform {
class Timer;
}

class YBTCentral;

// The owner of a connection once the central has handed a peripheral over.
class YBTCentralConnectionHandling : public platform::PeripheralDelegate {
 public:
  // Running the completion disconnects the peripheral through the central.
  virtual void centralStartConnection(YBTCentral& central,
                                      const std::shared_ptr<platform::Peripheral>& peripheral,
                                      const platform::AdvertisementData& advertisementData,
                                      std::function<void()> completion) = 0;
  // The peripheral disconnected.
  virtual void disconnect() {}
};

// Decides for a central whom to connect and is told what happens. A method
// answering nullopt counts as not implemented.
class YBTCentralServiceHandling {
 public:
  virtual ~YBTCentralServiceHandling() = default;
  // A new handler for the peripheral about to be handed over.
  virtual std::shared_ptr<YBTCentralConnectionHandling> connectionHandlerForCentral(
      YBTCentral& central) = 0;
  // The manager's new state: 4 powered off, 5 powered on.
  virtual void centralStateChanged(YBTCentral& central, int state) {}
  virtual void centralDidDiscoverPeripheral(YBTCentral& central,
                                            const std::shared_ptr<platform::Peripheral>& peripheral,
                                            const platform::AdvertisementData& advertisementData,
                                            int RSSI) {}
  virtual std::optional<bool> centralShouldConnectToPeripheralWithIdentifier(
      YBTCentral& central,
      const platform::UUID& identifier,
      const platform::AdvertisementData& advertisementData,
      int RSSI) {
    return std::nullopt;
  }
  // Asked only when the form with RSSI is not implemented.
  virtual std::optional<bool> centralShouldConnectToPeripheralWithIdentifier(
      YBTCentral& central,
      const platform::UUID& identifier,
      const platform::AdvertisementData& advertisementData) {
    return std::nullopt;
  }
  virtual void centralIsConnectingToPeripheral(
      YBTCentral& central,
      const std::shared_ptr<platform::Peripheral>& peripheral,
      const platform::AdvertisementData& advertisementData,
      int RSSI) {}
  // true: the central sets state 6 at once; false: the handler does it later.
  virtual std::optional<bool> centralDeviceDidConnect(
      YBTCentral& central,
      const std::shared_ptr<VXDevice>& device,
      const platform::AdvertisementData& advertisementData) {
    return std::nullopt;
  }
  // true: scan again.
  virtual std::optional<bool> centralDeviceDidDisconnect(YBTCentral& central,
                                                         const std::shared_ptr<VXDevice>& device,
                                                         const std::optional<platform::Error>& error) {
    return std::nullopt;
  }
  virtual void scanningForPeripheralsTimedOut() {}
};

// The Bluetooth LE central of the tracker's connector: scans for the configured
// services (every advertisement, duplicates included), asks its service handler
// whom to connect, discovers the required services and characteristics and
// hands the peripheral to a connection handler. Main thread only.
class YBTCentral : public platform::Object,
                   public platform::CentralManagerDelegate,
                   public platform::PeripheralDelegate {
 public:
  // Seconds from connect to hand-over before a stuck discovery is given up.
  static constexpr double kHandoverTimeout = 10.0;
  // Seconds between stop() and the release of the manager.
  static constexpr double kReleaseDelay = 0.5;

  static std::shared_ptr<YBTCentral> create(std::weak_ptr<YBTCentralServiceHandling> serviceHandler);
  ~YBTCentral() override;

  void addDiscoveredService(const platform::BluetoothUUID& service);
  void addReadCharacteristic(const platform::BluetoothUUID& characteristic,
                             const platform::BluetoothUUID& service);
  void addWriteCharacteristic(const platform::BluetoothUUID& characteristic,
                              const platform::BluetoothUUID& service);

  double scanForPeripheralTimeoutDuration() const { return scanTimeoutDuration_; }
  void setScanForPeripheralTimeoutDuration(double seconds) { scanTimeoutDuration_ = seconds; }
  bool includeBatteryAndDeviceInfoServiceDiscovery() const { return includeBatteryAndDeviceInfo_; }
  void setIncludeBatteryAndDeviceInfoServiceDiscovery(bool on) { includeBatteryAndDeviceInfo_ = on; }
  bool shouldStopScanWhenConnectingToDevice() const { return stopScanWhenConnecting_; }
  void setShouldStopScanWhenConnectingToDevice(bool on) { stopScanWhenConnecting_ = on; }
  bool shouldShowBluetoothPoweredOffAlert() const { return showPoweredOffAlert_; }
  void setShouldShowBluetoothPoweredOffAlert(bool on) { showPoweredOffAlert_ = on; }
  const std::shared_ptr<VXDevice>& currentDevice() const { return currentDevice_; }
  const VXUUIDDictionary& uuidDictionary() const { return uuidDictionary_; }

  void start();
  void stop();
  void cancelSearching();
  void stopScan();
  void restartScan();
  void cancelAllConnectingPeripherals();
  void cancelAllConnectedPeripherals();
  const std::shared_ptr<platform::CentralManager>& cbCentralManager() const { return manager_; }
  bool isScanTimeoutRunning() const;

  // CentralManagerDelegate
  void centralManagerDidUpdateState(platform::CentralManager& central) override;
  void centralManagerDidDiscoverPeripheral(platform::CentralManager& central,
                                           const std::shared_ptr<platform::Peripheral>& peripheral,
                                           const platform::AdvertisementData& advertisementData,
                                           int RSSI) override;
  void centralManagerDidConnectPeripheral(
      platform::CentralManager& central,
      const std::shared_ptr<platform::Peripheral>& peripheral) override;
  void centralManagerDidFailToConnectPeripheral(
      platform::CentralManager& central,
      const std::shared_ptr<platform::Peripheral>& peripheral,
      const std::optional<platform::Error>& error) override;
  void centralManagerDidDisconnectPeripheral(
      platform::CentralManager& central,
      const std::shared_ptr<platform::Peripheral>& peripheral,
      const std::optional<platform::Error>& error) override;

  // PeripheralDelegate (until the hand-over)
  void peripheralDidDiscoverServices(platform::Peripheral& peripheral,
                                     const std::optional<platform::Error>& error) override;
  void peripheralDidDiscoverCharacteristicsForService(
      platform::Peripheral& peripheral,
      const std::shared_ptr<platform::BluetoothService>& service,
      const std::optional<platform::Error>& error) override;

  explicit YBTCentral(std::weak_ptr<YBTCentralServiceHandling> serviceHandler);

 private:
  struct Requirements {
    std::vector<platform::BluetoothUUID> read;
    std::vector<platform::BluetoothUUID> write;
  };
  Requirements& requirementsFor(const platform::BluetoothUUID& service);
  std::shared_ptr<YBTCentralServiceHandling> handler() const { return serviceHandler_.lock(); }
  std::vector<platform::BluetoothUUID> requiredServices() const;
  std::vector<platform::BluetoothUUID> requiredCharacteristics(
      const platform::BluetoothUUID& service) const;
  void startScan();
  void enableScanTimeout(bool on);
  // Gives up a connection under way: forgets it, cancels it, scans again when configured.
  void abandon(const std::shared_ptr<platform::Peripheral>& peripheral);
  void handleDisconnect(const std::shared_ptr<platform::Peripheral>& peripheral,
                        const std::optional<platform::Error>& error);
  void handOver(const std::shared_ptr<platform::Peripheral>& peripheral);
  void releaseManager();

  std::weak_ptr<YBTCentralServiceHandling> serviceHandler_;
  std::shared_ptr<platform::CentralManager> manager_;
  std::set<std::shared_ptr<platform::Peripheral>> connectingPeripherals_;
  std::set<std::shared_ptr<platform::Peripheral>> connectedPeripherals_;
  std::map<std::shared_ptr<platform::Peripheral>, std::shared_ptr<YBTCentralConnectionHandling>>
      connectionHandlerForPeripheral_;
  std::vector<platform::BluetoothUUID> discoveredServices_;
  std::vector<std::pair<platform::BluetoothUUID, Requirements>> characteristicsForService_;
  std::map<const platform::Peripheral*, platform::AdvertisementData> lastAdvertisementData_;
  // Hand-over time limits of the connections under way.
  std::map<const platform::Peripheral*, std::uint64_t> handoverDeadlines_;
  bool includeBatteryAndDeviceInfo_ = true;
  bool stopScanWhenConnecting_ = true;
  bool showPoweredOffAlert_ = false;
  double scanTimeoutDuration_ = 20.0;
  std::shared_ptr<VXDevice> currentDevice_;
  VXUUIDDictionary uuidDictionary_;
  std::shared_ptr<platform::Timer> scanTimeoutTimer_;
  std::optional<std::uint64_t> pendingRelease_;
};
