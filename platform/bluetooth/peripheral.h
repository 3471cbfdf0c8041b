#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_backend.h"
#include "platform/bluetooth/bluetooth_types.h"
#include "platform/bluetooth/gatt.h"
#include "platform/foundation/object.h"
#include "platform/foundation/uuid.h"

namespace platform {

class CentralManager;
class Peripheral;

// Every method has a default that does nothing. All calls come on the central's
// delegate queue.
class PeripheralDelegate {
 public:
  virtual ~PeripheralDelegate() = default;
  virtual void peripheralDidDiscoverServices(Peripheral& peripheral,
                                             const std::optional<Error>& error) {}
  virtual void peripheralDidDiscoverCharacteristicsForService(
      Peripheral& peripheral,
      const std::shared_ptr<BluetoothService>& service,
      const std::optional<Error>& error) {}
  // Answers a read and carries every notification.
  virtual void peripheralDidUpdateValueForCharacteristic(
      Peripheral& peripheral,
      const std::shared_ptr<BluetoothCharacteristic>& characteristic,
      const std::optional<Error>& error) {}
  virtual void peripheralDidWriteValueForCharacteristic(
      Peripheral& peripheral,
      const std::shared_ptr<BluetoothCharacteristic>& characteristic,
      const std::optional<Error>& error) {}
  virtual void peripheralDidUpdateNotificationStateForCharacteristic(
      Peripheral& peripheral,
      const std::shared_ptr<BluetoothCharacteristic>& characteristic,
      const std::optional<Error>& error) {}
  virtual void peripheralDidReadRSSI(Peripheral& peripheral,
                                     std::optional<int> rssi,
                                     const std::optional<Error>& error) {}
};

// A remote device as one central sees it. Every operation ends in exactly one
// delegate call: its answer, an error, or an error when the device disconnects
// or the operation times out (writes without response end when handed over and
// have no call, as on the phone).
class Peripheral : public Object {
 public:
  // Seconds an operation may wait for the device before it fails with a time-out.
  static constexpr double kOperationTimeout = 10.0;

  const UUID& identifier() const { return identifier_; }
  std::optional<std::string> name() const;
  PeripheralState state() const { return state_.load(); }
  // The RSSI of the last advertisement or reading; nullopt before any.
  std::optional<int> RSSI() const;

  void setDelegate(std::weak_ptr<PeripheralDelegate> delegate);
  std::shared_ptr<PeripheralDelegate> delegate() const;

  // Empty until discovered.
  std::vector<std::shared_ptr<BluetoothService>> services() const { return services_; }

  // Services (all, when uuids is empty) or characteristics of a discovered service.
  void discoverServices(const std::vector<BluetoothUUID>& uuids);
  void discoverCharacteristics(const std::vector<BluetoothUUID>& uuids,
                               const std::shared_ptr<BluetoothService>& service);
  void readValueForCharacteristic(const std::shared_ptr<BluetoothCharacteristic>& characteristic);
  void writeValue(const BluetoothBytes& data,
                  const std::shared_ptr<BluetoothCharacteristic>& characteristic,
                  CharacteristicWriteType type);
  void setNotifyValue(bool enabled, const std::shared_ptr<BluetoothCharacteristic>& characteristic);
  void readRSSI();
  size_t maximumWriteValueLengthForType(CharacteristicWriteType type) const;

  // Made by the central only.
  Peripheral(std::weak_ptr<CentralManager> central, std::string id, UUID identifier);

 private:
  friend class CentralManager;
  struct Pending {
    std::function<void(const Error&)> fail;
  };
  using Token = std::uint64_t;

  std::shared_ptr<BluetoothCharacteristic> characteristicForKey(const std::string& key) const;
  bool owns(const std::shared_ptr<BluetoothCharacteristic>& characteristic) const;
  // Registers an operation and its time-out; finish() ends it once.
  Token begin(std::function<void(const Error&)> fail);
  bool finish(Token token);
  // Calls into the delegate on the central's queue, for a live central only.
  void deliver(std::function<void(PeripheralDelegate&, Peripheral&)> call);
  void run(std::function<void(Peripheral&)> work);
  void failAll(const Error& error);
  void setName(const std::string& name);
  void setRSSI(int rssi);
  void didConnectionChange(PeripheralState state);
  void didUpdateValue(const std::string& key, const BluetoothBytes& value);

  std::weak_ptr<CentralManager> central_;
  std::string id_;
  UUID identifier_;
  std::atomic<PeripheralState> state_{PeripheralState::kDisconnected};
  mutable std::mutex mutex_;  // name, RSSI and delegate may be read from any thread
  std::optional<std::string> name_;
  std::optional<int> rssi_;
  std::weak_ptr<PeripheralDelegate> delegate_;

  // Queue-confined from here on.
  std::vector<std::shared_ptr<BluetoothService>> services_;
  // Everything the device offers, fetched once per connection; services_ holds
  // what the app asked to discover.
  std::optional<std::vector<BluetoothBackend::GattServiceInfo>> gatt_;
  std::map<Token, Pending> pending_;
  Token nextToken_ = 1;
};

}  // namespace platform
