/*
 * Turns advertisements from the central into a growing map of devices and posts that map to
 * observers after each update. create() prepares the central, discoverDevices() and stop() switch
 * it on and off, and the central calls back with each find or a timeout.
 */
#include "src/tracker/bluetooth/vx_bluetooth_device_discovery_service.h"

#include "platform/foundation/notification_center.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/tracker/bluetooth/vx_bluetooth_helper.h"
#include "src/tracker/tarvo/vx_tarvo_connection_handler.h"

std::shared_ptr<VXBluetoothDeviceDiscoveryService> VXBluetoothDeviceDiscoveryService::create(
    std::weak_ptr<VXTarvoService> tarvoService) {
  auto service = std::make_shared<VXBluetoothDeviceDiscoveryService>();
  service->tarvoService_ = std::move(tarvoService);
  // The central is given the service as a shared pointer, so it can only be created once
  // make_shared has finished, not in a constructor.
  service->central_ = YBTCentral::create(service);
  auto firmware = platform::BluetoothUUID::withString(kTarvoFirmwareUpdateServiceUUID);
  service->central_->addDiscoveredService(platform::BluetoothUUID::withString(kTarvoServiceUUID));
  service->central_->addDiscoveredService(firmware);
  service->central_->addReadCharacteristic(
      platform::BluetoothUUID::withString(kTarvoFirmwareUpdateControlPointUUID), firmware);
  service->central_->addWriteCharacteristic(
      platform::BluetoothUUID::withString(kTarvoFirmwareUpdatePacketUUID), firmware);
  return service;
}

void VXBluetoothDeviceDiscoveryService::discoverDevices() {
  central_->start();
}

void VXBluetoothDeviceDiscoveryService::stop() {
  central_->stop();
}

void VXBluetoothDeviceDiscoveryService::centralDidDiscoverPeripheral(
    YBTCentral&,
    const std::shared_ptr<platform::Peripheral>& peripheral,
    const platform::AdvertisementData& advertisementData,
    int RSSI) {
  auto id = VXTarvoBluetoothTools::deviceIdFromAdvData(advertisementData);
  // Advertisements with no manufacturer data, or fewer than 8 bytes of it, yield no id and are
  // ignored.
  if (!id || id->empty())
    return;
  // A new id inserts a null entry that is filled below. A repeated advertisement updates the same
  // VXDevice, so holders of that pointer see the new signal strength. Entries stay in the map
  // after stop().
  auto& device = discoveredDevices_[*id];
  if (!device)
    device = std::make_shared<VXDevice>();
  VXTarvoBluetoothTools::updateDevice(*device, *id, advertisementData, peripheral, RSSI);
  notifications::postNotificationName(platform::NotificationCenter::defaultCenter(),
                                      kNotifyVXDeviceDiscovered,
                                      sharedAs<VXBluetoothDeviceDiscoveryService>(),
                                      VXTarvoBluetoothTools::devicesValue(discoveredDevices_));
}

void VXBluetoothDeviceDiscoveryService::scanningForPeripheralsTimedOut() {
  notifications::postNotificationName(platform::NotificationCenter::defaultCenter(),
                                      kNotifyVXTarvoServiceScanPeripheralTimedOut,
                                      sharedAs<VXBluetoothDeviceDiscoveryService>(),
                                      platform::Value());
}
