#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/bluetooth/central_manager.h"
#include "platform/sensorkit/sensor_connection.h"

namespace platform {

class BLESensorConnection;

// The kit's Bluetooth LE side: one central on the main queue, shared by every
// Bluetooth LE connection of a connector; it scans while a connection looks
// for a device and hands each discovered device to the first that wants it.
class BLESensorRadio : public CentralManagerDelegate,
                       public std::enable_shared_from_this<BLESensorRadio> {
 public:
  explicit BLESensorRadio(std::weak_ptr<HardwareConnector> connector);
  ~BLESensorRadio() override;
  void start();
  // Ends every connection and the central.
  void stop();
  CentralManagerState state() const;
  bool serves(std::uint32_t sensorType) const;
  std::shared_ptr<SensorConnection> connect(const ConnectionParams& params);
  // Reads the signal strength of the ready connections.
  void poll();

  // For the connections.
  CentralManager* central() { return central_.get(); }
  void searchChanged();
  bool claimed(const std::string& peripheralId, const BLESensorConnection* by) const;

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

 private:
  std::shared_ptr<BLESensorConnection> ownerOf(const Peripheral& peripheral) const;
  std::vector<std::shared_ptr<BLESensorConnection>> live() const;

  std::weak_ptr<HardwareConnector> connector_;
  std::shared_ptr<CentralManager> central_;
  std::vector<std::weak_ptr<BLESensorConnection>> connections_;
  bool scanning_ = false;
};

}  // namespace platform
