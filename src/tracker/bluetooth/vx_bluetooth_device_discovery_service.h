/*
 * Declares a scan-only service that plugs into the central as its handler, declines connections
 * and collects what is advertised. Observers get results through the two notifications below or
 * read the map directly.
 */
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "src/tracker/bluetooth/vx_device.h"
#include "src/tracker/bluetooth/ybt_central.h"

class VXTarvoService;

// The user object is a dictionary of all devices found so far, keyed by hardware id, not just the
// latest one.
inline constexpr const char* kNotifyVXDeviceDiscovered = "kNotifyVXDeviceDiscovered";
inline constexpr const char* kNotifyVXTarvoServiceScanPeripheralTimedOut =
    "kNotifyVXTarvoServiceScanPeripheralTimedOut";

// Firmware-update service of a tracker in its boot loader.
inline constexpr const char* kTarvoFirmwareUpdateServiceUUID =
    "00001530-1212-EFDE-1523-785FEABCD123";
inline constexpr const char* kTarvoFirmwareUpdateControlPointUUID =
    "00001531-1212-EFDE-1523-785FEABCD123";
inline constexpr const char* kTarvoFirmwareUpdatePacketUUID =
    "00001532-1212-EFDE-1523-785FEABCD123";

// Lists the trackers in range by hardware id, without connecting to any.
class VXBluetoothDeviceDiscoveryService : public platform::Object,
                                          public YBTCentralServiceHandling {
 public:
  // Use this rather than the constructor: discoverDevices() and stop() dereference central_, which
  // only create() sets.
  static std::shared_ptr<VXBluetoothDeviceDiscoveryService> create(
      std::weak_ptr<VXTarvoService> tarvoService);

  void discoverDevices();
  void stop();
  // The reference follows the live map, which changes with later advertisements; copy it to keep a
  // fixed list.
  const std::map<std::string, std::shared_ptr<VXDevice>>& discoveredDevices() const {
    return discoveredDevices_;
  }
  const std::shared_ptr<YBTCentral>& central() const { return central_; }

  std::shared_ptr<YBTCentralConnectionHandling> connectionHandlerForCentral(YBTCentral&) override {
    return nullptr;
  }
  // Answers false for each peripheral, whatever its identifier, data or signal, in line with the
  // missing connection handler above.
  std::optional<bool> centralShouldConnectToPeripheralWithIdentifier(
      YBTCentral&,
      const platform::UUID&,
      const platform::AdvertisementData&,
      int) override {
    return false;
  }
  void centralDidDiscoverPeripheral(YBTCentral& central,
                                    const std::shared_ptr<platform::Peripheral>& peripheral,
                                    const platform::AdvertisementData& advertisementData,
                                    int RSSI) override;
  void scanningForPeripheralsTimedOut() override;

 private:
  // Keys are 12 uppercase hex digits, such as "A1B2C3D4E50F".
  std::map<std::string, std::shared_ptr<VXDevice>> discoveredDevices_;
  // Weak, so discovery does not keep the service alive.
  std::weak_ptr<VXTarvoService> tarvoService_;
  std::shared_ptr<YBTCentral> central_;
};
