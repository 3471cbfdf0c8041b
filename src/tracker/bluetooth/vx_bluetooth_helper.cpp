/*
 * Provides one shared helper that owns a central manager and reports the Bluetooth state, plus
 * functions that read a tracker's id and assigned flag from its advertisement. The discovery
 * service uses those functions to fill its devices.
 */
#include "src/tracker/bluetooth/vx_bluetooth_helper.h"

#include <mutex>

#include "platform/foundation/dispatch_queue.h"

std::shared_ptr<VXBluetoothHelper> VXBluetoothHelper::sharedInstance() {
  static std::once_flag once;
  static std::shared_ptr<VXBluetoothHelper>* shared = nullptr;
  std::call_once(once, [] {
    // The pointer lives on the heap and is not deleted, so the helper outlasts static destruction
    // at exit. It must exist before the manager, which takes it as a weak delegate.
    shared = new std::shared_ptr<VXBluetoothHelper>(std::make_shared<VXBluetoothHelper>());
    (*shared)->centralManager_ = cbCentralInstanceWithDelegate(*shared);
  });
  return *shared;
}

std::shared_ptr<platform::CentralManager> VXBluetoothHelper::cbCentralInstanceWithDelegate(
    std::weak_ptr<platform::CentralManagerDelegate> delegate) {
  platform::CentralManagerOptions options;
  options.showPowerAlert = false;
  return platform::CentralManager::create(
      std::move(delegate), platform::DispatchQueue::createSerial(kCentralQueueName), options);
}

platform::CentralManagerState VXBluetoothHelper::state() const {
  return centralManager_ ? centralManager_->state() : platform::CentralManagerState::kUnknown;
}

// Only a definite kUnsupported gives false. While the state is still kUnknown this returns true,
// whereas isBluetoothOn() returns false.
bool VXBluetoothHelper::isBTLESupported() const {
  return state() != platform::CentralManagerState::kUnsupported;
}

bool VXBluetoothHelper::isBluetoothOn() const {
  return state() == platform::CentralManagerState::kPoweredOn;
}

std::optional<std::string> VXTarvoBluetoothTools::hardwareAddressFromManufacturerData(
    const platform::BluetoothBytes& data) {
  // Bytes 2 to 7 hold the id, so 8 bytes are the minimum. The data 01 00 A1 B2 C3 D4 E5 0F gives
  // "A1B2C3D4E50F"; leading zeros are kept, so the id always has 12 digits.
  if (data.size() < 8)
    return std::nullopt;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string id;
  for (size_t i = 2; i < 8; ++i) {
    id.push_back(kDigits[data[i] >> 4]);
    id.push_back(kDigits[data[i] & 0x0F]);
  }
  return id;
}

std::optional<std::string> VXTarvoBluetoothTools::deviceIdFromAdvData(
    const platform::AdvertisementData& data) {
  if (!data.manufacturerData)
    return std::nullopt;
  return hardwareAddressFromManufacturerData(*data.manufacturerData);
}

// A nonzero first byte means assigned; missing or empty data counts as not assigned.
bool VXTarvoBluetoothTools::deviceIsAssignedFromAdvData(const platform::AdvertisementData& data) {
  return data.manufacturerData && !data.manufacturerData->empty() &&
         (*data.manufacturerData)[0] != 0;
}

void VXTarvoBluetoothTools::updateDevice(VXDevice& device,
                                         const std::string& hardwareDeviceId,
                                         const platform::AdvertisementData& data,
                                         const std::shared_ptr<platform::Peripheral>& peripheral,
                                         int RSSI) {
  device.setAdvertisementData(data);
  device.setHardwareDeviceId(hardwareDeviceId);
  device.setIsAssigned(deviceIsAssignedFromAdvData(data));
  device.setPeripheral(peripheral);
  device.setRSSI(RSSI);
}

platform::Value VXTarvoBluetoothTools::devicesValue(
    const std::map<std::string, std::shared_ptr<VXDevice>>& devices) {
  // Built anew on each call, so devices added to the map later do not appear in a dictionary
  // already posted.
  platform::Dictionary dictionary;
  for (auto& [key, value] : devices)
    dictionary.emplace(key, platform::Value(value));
  return platform::Value(std::move(dictionary));
}
