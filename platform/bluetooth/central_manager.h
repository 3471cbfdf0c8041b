#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_backend.h"
#include "platform/bluetooth/bluetooth_types.h"
#include "platform/bluetooth/peripheral.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/object.h"

namespace platform {

class CentralManager;

struct CentralManagerOptions {
  bool showPowerAlert = false;  // no system alert here; kept for callers that pass it
};

// All calls come on the central's delegate queue.
class CentralManagerDelegate {
 public:
  virtual ~CentralManagerDelegate() = default;
  virtual void centralManagerDidUpdateState(CentralManager& central) = 0;
  virtual void centralManagerDidDiscoverPeripheral(CentralManager& central,
                                                   const std::shared_ptr<Peripheral>& peripheral,
                                                   const AdvertisementData& advertisementData,
                                                   int RSSI) {}
  virtual void centralManagerDidConnectPeripheral(CentralManager& central,
                                                  const std::shared_ptr<Peripheral>& peripheral) {}
  virtual void centralManagerDidFailToConnectPeripheral(
      CentralManager& central,
      const std::shared_ptr<Peripheral>& peripheral,
      const std::optional<Error>& error) {}
  virtual void centralManagerDidDisconnectPeripheral(CentralManager& central,
                                                     const std::shared_ptr<Peripheral>& peripheral,
                                                     const std::optional<Error>& error) {}
};

// A Bluetooth LE central. Delegate calls (its own and its peripherals') come on
// the delegate queue: the main queue when none is given, else the given serial
// queue. The first state is reported asynchronously after creation. Methods may
// be called from any thread; they take effect on the delegate queue.
class CentralManager : public Object {
 public:
  // Seconds a connection attempt may take before it fails with a time-out.
  static constexpr double kConnectTimeout = 20.0;

  static std::shared_ptr<CentralManager> create(std::weak_ptr<CentralManagerDelegate> delegate,
                                                DispatchQueuePtr queue = nullptr,
                                                CentralManagerOptions options = {});
  ~CentralManager() override;

  CentralManagerState state() const { return state_.load(); }
  bool isScanning() const { return scanning_.load(); }
  void setDelegate(std::weak_ptr<CentralManagerDelegate> delegate);
  std::shared_ptr<CentralManagerDelegate> delegate() const;
  const DispatchQueuePtr& queue() const { return queue_; }

  // Peripherals advertising any of serviceUUIDs (all when empty). With
  // allowDuplicates every advertisement is reported, else the first of each device.
  void scanForPeripheralsWithServices(const std::vector<BluetoothUUID>& serviceUUIDs,
                                      bool allowDuplicates = false);
  void stopScan();
  void connectPeripheral(const std::shared_ptr<Peripheral>& peripheral);
  void cancelPeripheralConnection(const std::shared_ptr<Peripheral>& peripheral);

  CentralManager(const CentralManager&) = delete;
  CentralManager& operator=(const CentralManager&) = delete;

 private:
  friend class Peripheral;
  CentralManager(std::weak_ptr<CentralManagerDelegate> delegate, DispatchQueuePtr queue);
  void start();
  // Runs work on the delegate queue (inline when already there) while the central lives.
  void run(std::function<void(CentralManager&)> work);
  void callDelegate(std::function<void(CentralManagerDelegate&)> call);
  std::shared_ptr<Peripheral> peripheralFor(const std::string& id) const;
  void handleState(CentralManagerState state);
  void handleDiscovery(const BluetoothBackend::Discovery& discovery);
  void handleConnected(const std::string& id);
  void handleConnectFailed(const std::string& id, const Error& error);
  void handleDisconnected(const std::string& id, const std::optional<Error>& error);
  BluetoothBackend& backend() { return *backend_; }

  std::weak_ptr<CentralManagerDelegate> delegate_;
  mutable std::mutex delegateMutex_;
  DispatchQueuePtr queue_;
  std::unique_ptr<BluetoothBackend> backend_;
  std::atomic<CentralManagerState> state_{CentralManagerState::kUnknown};
  std::atomic<bool> scanning_{false};

  // Queue-confined.
  std::map<std::string, std::shared_ptr<Peripheral>> peripherals_;
  std::map<std::string, std::uint64_t> connectAttempts_;  // id -> attempt token
  std::uint64_t nextAttempt_ = 1;
  bool allowDuplicates_ = false;
  std::map<std::string, bool> reported_;  // ids seen in this scan, without duplicates
};

}  // namespace platform
