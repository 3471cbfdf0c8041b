#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/bluetooth/central_manager.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/tracker/bluetooth/vx_device.h"

// Whether Bluetooth LE is there and on, from one shared state-watching manager.
class VXBluetoothHelper : public platform::Object, public platform::CentralManagerDelegate {
 public:
  static constexpr const char* kCentralQueueName = "com.kestravon.centralQueue";

  static std::shared_ptr<VXBluetoothHelper> sharedInstance();
  // A new manager reporting to delegate on its own serial queue.
  static std::shared_ptr<platform::CentralManager> cbCentralInstanceWithDelegate(
      std::weak_ptr<platform::CentralManagerDelegate> delegate);

  platform::CentralManagerState state() const;
  bool isBTLESupported() const;
  bool isBluetoothOn() const;

  void centralManagerDidUpdateState(platform::CentralManager&) override {}

 private:
  std::shared_ptr<platform::CentralManager> centralManager_;
};

// The tracker's advertisement: manufacturer data byte 0 is the bound flag, bytes
// 2-7 the hardware id.
class VXTarvoBluetoothTools {
 public:
  static std::optional<std::string> hardwareAddressFromManufacturerData(
      const platform::BluetoothBytes& data);
  static std::optional<std::string> deviceIdFromAdvData(const platform::AdvertisementData& data);
  static bool deviceIsAssignedFromAdvData(const platform::AdvertisementData& data);
  // Fills a found tracker from one of its advertisements.
  static void updateDevice(VXDevice& device,
                           const std::string& hardwareDeviceId,
                           const platform::AdvertisementData& data,
                           const std::shared_ptr<platform::Peripheral>& peripheral,
                           int RSSI);
  // The user object of kNotifyVXDeviceDiscovered: hardware id to device.
  static platform::Value devicesValue(
      const std::map<std::string, std::shared_ptr<VXDevice>>& devices);
};
