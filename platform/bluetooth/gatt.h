/*
 * Models the services and characteristics found on a connected device. Ownership runs downwards
 * from Peripheral to service to characteristic, and the links back up are weak, so the tree forms
 * no cycle. Peripheral is a friend and fills in the lists, values and notification flags from the
 * delegate queue; the getters take no lock, so read changing fields there.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_types.h"
#include "platform/foundation/object.h"

namespace platform {

class Peripheral;
class BluetoothService;

class BluetoothCharacteristic : public Object {
 public:
  BluetoothCharacteristic(std::weak_ptr<BluetoothService> service,
                          BluetoothUUID uuid,
                          std::uint32_t properties,
                          std::string key)
      : service_(std::move(service)), uuid_(uuid), properties_(properties), key_(std::move(key)) {}

  const BluetoothUUID& UUID() const { return uuid_; }
  // Null once the service has been released, even if the caller still holds the characteristic.
  std::shared_ptr<BluetoothService> service() const { return service_.lock(); }
  std::uint32_t properties() const { return properties_; }
  // The last value read or notified; empty before the first.
  const BluetoothBytes& value() const { return value_; }
  bool isNotifying() const { return notifying_; }

 private:
  friend class Peripheral;
  std::weak_ptr<BluetoothService> service_;
  BluetoothUUID uuid_;
  std::uint32_t properties_;
  // Identifies the characteristic to the backend; lookups use it instead of the UUID, which may
  // occur more than once.
  std::string key_;
  BluetoothBytes value_;
  // Follows the backend's confirmation, not the request, and is cleared when the connection ends.
  bool notifying_ = false;
};

class BluetoothService : public Object {
 public:
  BluetoothService(std::weak_ptr<Peripheral> peripheral, BluetoothUUID uuid, bool isPrimary)
      : peripheral_(std::move(peripheral)), uuid_(uuid), primary_(isPrimary) {}

  const BluetoothUUID& UUID() const { return uuid_; }
  std::shared_ptr<Peripheral> peripheral() const { return peripheral_.lock(); }
  bool isPrimary() const { return primary_; }
  // Empty until discovered.
  const std::vector<std::shared_ptr<BluetoothCharacteristic>>& characteristics() const {
    return characteristics_;
  }

 private:
  friend class Peripheral;
  std::weak_ptr<Peripheral> peripheral_;
  BluetoothUUID uuid_;
  bool primary_;
  std::vector<std::shared_ptr<BluetoothCharacteristic>> characteristics_;
};

}  // namespace platform
