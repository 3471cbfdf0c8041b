/*
 * Keeps what a central knows about one Bluetooth LE device and turns it into state notifications
 * and log text. Owners fill the device through setters; a state change reaches observers only
 * through setState(), which resetData() also uses before it drops the other data. Name and
 * identifier come from the attached peripheral and are empty without one. The UUID table is looked
 * up by the same constants that build it.
 */
#include "src/tracker/bluetooth/vx_device.h"

#include "platform/bluetooth/peripheral.h"
#include "platform/foundation/notification_center.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/logging/vx_log_redactor.h"

namespace {

std::string orNull(const std::optional<std::string>& text) {
  return text ? *text : "(null)";
}

std::string orNull(const std::optional<int>& number) {
  return number ? std::to_string(*number) : "(null)";
}

}  // namespace

// The central reads this table with at(), which throws for a missing key, so a constant it looks
// up has to be in this list.
VXUUIDDictionary VXBatteryAndDeviceInfoServicesHelper::createCBUUIDs() {
  VXUUIDDictionary uuids;
  for (const char* text :
       {kBatteryServiceUUID, kBatteryLevelCharacteristicUUID, kDeviceInfoServiceUUID,
        kDeviceInfoManufacturerNameCharacteristicUUID, kDeviceInfoModelNumberCharacteristicUUID,
        kDeviceInfoHardwareRevisionCharacteristicUUID,
        kDeviceInfoFirmwareRevisionCharacteristicUUID,
        kDeviceInfoSoftwareRevisionCharacteristicUUID})
    uuids.emplace(text, platform::BluetoothUUID::withString(text));
  return uuids;
}

// Tests presence, not content: an empty string counts as filled out.
bool VXDeviceInfo::isFullyFilledOut() const {
  return manufacturerName && modelNumber && hardwareRevision && firmwareRevision &&
         softwareRevision;
}

std::string VXDeviceInfo::description() const {
  return "VXDeviceInfo:\n\tManufacturer Name: " + orNull(manufacturerName) +
         "\n\tModel Number: " + orNull(modelNumber) +
         "\n\tHardware Rev: " + orNull(hardwareRevision) +
         "\n\tFirmware Rev: " + orNull(firmwareRevision) +
         "\n\tSoftware Rev: " + orNull(softwareRevision);
}

std::optional<std::string> VXDevice::stringForConnectionState(unsigned state) {
  switch (state) {
    case kVXDeviceStateDisconnected:
      return "Disconnected";
    case kVXDeviceStateSearching:
      return "Searching";
    case kVXDeviceStateConnecting:
      return "Connecting";
    case kVXDeviceStateDiscoverServices:
      return "Discover Services";
    case kVXDeviceStateDiscoverCharacteristics:
      return "Discover Characteristics";
    case kVXDeviceStateAllCharacteristicsDiscovered:
      return "All Characteristics Discovered";
    case kVXDeviceStateConnected:
      return "Connected";
    default:
      return std::nullopt;
  }
}

// state_ is stored before the post, so an observer that reads state() gets the new value. Setting
// the current state again posts nothing.
void VXDevice::setState(unsigned state) {
  if (state == state_)
    return;
  state_ = state;
  notifications::postNotificationName(platform::NotificationCenter::defaultCenter(),
                                      kVXDeviceConnectionStateDidChange, sharedAs<VXDevice>(),
                                      platform::Value(state));
}

// A number outside 0 to 6, such as 7, gives an empty string.
std::string VXDevice::stateString() const {
  return stringForConnectionState(state_).value_or("");
}

// The reference points into deviceInfo_, so it must not be kept across resetData() or
// setDeviceInfo(nullopt).
VXDeviceInfo& VXDevice::mutableDeviceInfo() {
  if (!deviceInfo_)
    deviceInfo_.emplace();
  return *deviceInfo_;
}

std::optional<int> VXDevice::RSSI() const {
  if (rssi_)
    return rssi_;
  if (!peripheral_)
    return std::nullopt;
  auto last = peripheral_->RSSI();
  // This call still returns nullopt; only a later one can return the reading requested here.
  if (!last)
    peripheral_->readRSSI();
  return last;
}

std::optional<std::string> VXDevice::name() const {
  return peripheral_ ? peripheral_->name() : std::nullopt;
}

std::optional<platform::UUID> VXDevice::peripheralIdentifier() const {
  if (!peripheral_)
    return std::nullopt;
  return peripheral_->identifier();
}

void VXDevice::resetData() {
  // Goes first, so the notification is posted while the hardware id, token and peripheral are
  // still set.
  setState(kVXDeviceStateDisconnected);
  advertisementData_.reset();
  batteryLevel_.reset();
  deviceInfo_.reset();
  hardwareDeviceId_.reset();
  isAssigned_ = false;
  peripheral_.reset();
  masterToken_.reset();
}

std::string VXDevice::description() const {
  // The master token proves ownership of the tracker: logs show only whether there is one.
  std::string token = masterToken_ ? VXLogRedactor::kMask : "0";
  // Takes rssi_ rather than RSSI(), so writing a log line does not ask the peripheral for a
  // reading.
  return "VXDevice (" + orNull(hardwareDeviceId_) + "): " + stateString() +
         " / battery: " + orNull(batteryLevel_) + " / RSSI: " + orNull(rssi_) +
         " / assigned: " + (isAssigned_ ? "1" : "0") + " / token: " + token +
         " / name: " + orNull(name()) + " / " +
         (deviceInfo_ ? deviceInfo_->description() : std::string("(null)"));
}
