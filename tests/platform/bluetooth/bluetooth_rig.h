#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_simulated.h"
#include "platform/bluetooth/central_manager.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"

namespace platform::test {

// A radio the contract runs on: the simulated one directly, or BlueZ's D-Bus
// API served by the fake BlueZ over the same scripted devices.
class BluetoothRig {
 public:
  virtual ~BluetoothRig() = default;
  virtual std::string name() const = 0;
  virtual void add(const std::shared_ptr<SimulatedPeripheral>& device) = 0;
  virtual SimulatedRadio& radio() = 0;
  // One step of progress: run what is ready; when nothing is, advance virtual
  // time by `step`.
  virtual void pump(double step) = 0;
  // A delegate queue whose work counts as under way until it has run.
  virtual void watch(DispatchQueuePtr) {}
  // Most virtual seconds one pump may move.
  virtual double step() const { return 0.05; }
};

// Grows with everything a rig's parts do (callbacks recorded, calls into a
// back end, events out of it); a rig is quiet when it stops growing.
std::atomic<std::uint64_t>& rigActivity();

std::unique_ptr<BluetoothRig> makeSimulatedRig();
// BlueZ's API on a private dbus-daemon, served by the fake BlueZ.
std::unique_ptr<BluetoothRig> makeBlueZRig();

// Records every central and peripheral callback as a line of text, and whether
// each came on the central's queue.
class Recorder : public CentralManagerDelegate, public PeripheralDelegate {
 public:
  explicit Recorder(DispatchQueuePtr queue) : queue_(std::move(queue)) {}

  std::vector<std::string> events() const;
  size_t count() const;
  bool has(const std::string& prefix) const;
  int offQueue() const;
  void clear();

  std::shared_ptr<Peripheral> peripheral;
  std::vector<std::shared_ptr<BluetoothCharacteristic>> characteristics;
  std::shared_ptr<BluetoothCharacteristic> characteristic(const std::string& uuid) const;

  void centralManagerDidUpdateState(CentralManager& central) override;
  void centralManagerDidDiscoverPeripheral(CentralManager& central,
                                           const std::shared_ptr<Peripheral>& peripheral,
                                           const AdvertisementData& advertisementData,
                                           int RSSI) override;
  void centralManagerDidConnectPeripheral(CentralManager& central,
                                          const std::shared_ptr<Peripheral>& peripheral) override;
  void centralManagerDidFailToConnectPeripheral(CentralManager& central,
                                                const std::shared_ptr<Peripheral>& peripheral,
                                                const std::optional<Error>& error) override;
  void centralManagerDidDisconnectPeripheral(CentralManager& central,
                                             const std::shared_ptr<Peripheral>& peripheral,
                                             const std::optional<Error>& error) override;
  void peripheralDidDiscoverServices(Peripheral& peripheral,
                                     const std::optional<Error>& error) override;
  void peripheralDidDiscoverCharacteristicsForService(
      Peripheral& peripheral,
      const std::shared_ptr<BluetoothService>& service,
      const std::optional<Error>& error) override;
  void peripheralDidUpdateValueForCharacteristic(
      Peripheral& peripheral,
      const std::shared_ptr<BluetoothCharacteristic>& characteristic,
      const std::optional<Error>& error) override;
  void peripheralDidWriteValueForCharacteristic(
      Peripheral& peripheral,
      const std::shared_ptr<BluetoothCharacteristic>& characteristic,
      const std::optional<Error>& error) override;
  void peripheralDidUpdateNotificationStateForCharacteristic(
      Peripheral& peripheral,
      const std::shared_ptr<BluetoothCharacteristic>& characteristic,
      const std::optional<Error>& error) override;
  void peripheralDidReadRSSI(Peripheral& peripheral,
                             std::optional<int> rssi,
                             const std::optional<Error>& error) override;

  AdvertisementData lastAdvertisement;
  // Called with each line after it is recorded, on the central's queue.
  std::function<void(const std::string&)> onEvent;

 private:
  void record(std::string line);
  DispatchQueuePtr queue_;
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  int offQueue_ = 0;
};

std::string hex(const BluetoothBytes& bytes);
std::string describe(const std::optional<Error>& error);

}  // namespace platform::test
