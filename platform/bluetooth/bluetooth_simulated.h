#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_backend.h"
#include "platform/bluetooth/bluetooth_types.h"
#include "platform/foundation/object.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/uuid.h"

namespace platform {

class SimulatedRadio;

// A device on the simulated radio: its advertisement, its GATT table with
// handlers, and scripted radio behaviour. Main thread only; everything it does
// runs on the main run loop, so the virtual clock drives it.
class SimulatedPeripheral : public Object {
 public:
  using ReadHandler = std::function<Result<BluetoothBytes>()>;
  using WriteHandler = std::function<Status(const BluetoothBytes& value, bool withResponse)>;
  using SubscribeHandler = std::function<void(bool on)>;

  struct Characteristic {
    BluetoothUUID uuid;
    std::uint32_t properties = 0;
    BluetoothBytes value;
    ReadHandler onRead;    // default: the stored value
    WriteHandler onWrite;  // default: stores the value
    SubscribeHandler onSubscribe;
  };
  struct Service {
    BluetoothUUID uuid;
    std::vector<Characteristic> characteristics;
  };

  class Builder {
   public:
    Builder& name(std::string name);
    Builder& identifier(UUID identifier);
    Builder& rssi(int rssi);
    Builder& advertisement(AdvertisementData data);
    // Adds a service; characteristics after it belong to it.
    Builder& service(BluetoothUUID uuid);
    Builder& characteristic(Characteristic characteristic);
    std::shared_ptr<SimulatedPeripheral> build();

   private:
    std::string name_;
    std::optional<UUID> identifier_;
    int rssi_ = -60;
    AdvertisementData advertisement_;
    std::vector<Service> services_;
  };

  const UUID& identifier() const { return identifier_; }
  const std::string& name() const { return name_; }

  // Radio behaviour, all on the virtual clock.
  void setRSSI(int rssi) { rssi_ = rssi; }
  int rssi() const { return rssi_; }
  void setAdvertisement(AdvertisementData data) { advertisement_ = std::move(data); }
  const AdvertisementData& advertisement() const { return advertisement_; }
  // Out of range: not seen, and a connection is lost with a time-out error.
  void setInRange(bool inRange);
  bool isInRange() const { return inRange_; }
  // Seconds each connect and GATT answer takes.
  void setResponseDelay(double seconds) { responseDelay_ = seconds; }
  enum class ConnectBehaviour { kAccept, kFail, kNeverAnswer };
  void setConnectBehaviour(ConnectBehaviour behaviour) { connectBehaviour_ = behaviour; }
  // GATT requests get no answer at all (a device that hangs).
  void setWithholdAnswers(bool withhold) { withholdAnswers_ = withhold; }
  // The next GATT request fails with this error.
  void failNextOperation(Error error) { nextFailure_ = std::move(error); }
  // The link drops (a supervision time-out) but the device stays in range.
  void dropConnection();
  // The device ends the link itself; the central learns of it without an error.
  void closeConnection();

  bool isConnected() const;
  // Sends a notification to every central that subscribed to it.
  void notify(const BluetoothUUID& service,
              const BluetoothUUID& characteristic,
              const BluetoothBytes& value);
  bool isSubscribed(const BluetoothUUID& service, const BluetoothUUID& characteristic) const;
  // Stored value (what a read gets without a read handler).
  void setValue(const BluetoothUUID& service,
                const BluetoothUUID& characteristic,
                BluetoothBytes value);
  // Told when the first central connects and when the last one goes.
  void setConnectionHandler(std::function<void(bool connected)> handler) {
    connectionHandler_ = std::move(handler);
  }
  // Told of every GATT request as it reaches the device, before it is answered
  // (scripts act on it: drop the link mid-request, notify once subscribed).
  void setRequestObserver(std::function<void()> observer) {
    requestObserver_ = std::move(observer);
  }
  // Writes seen, in order (tests).
  const std::vector<std::pair<BluetoothUUID, BluetoothBytes>>& writes() const { return writes_; }

 private:
  friend class SimulatedRadio;
  friend class SimulatedLink;
  SimulatedPeripheral() = default;
  Characteristic* find(const BluetoothUUID& service, const BluetoothUUID& characteristic);
  Characteristic* byKey(const std::string& key);
  std::string keyOf(const BluetoothUUID& service, const BluetoothUUID& characteristic) const;

  UUID identifier_;
  std::string name_;
  int rssi_ = -60;
  AdvertisementData advertisement_;
  std::vector<Service> services_;
  bool inRange_ = true;
  double responseDelay_ = 0.0;
  ConnectBehaviour connectBehaviour_ = ConnectBehaviour::kAccept;
  bool withholdAnswers_ = false;
  std::optional<Error> nextFailure_;
  std::function<void(bool)> connectionHandler_;
  std::function<void()> requestObserver_;
  std::vector<std::pair<BluetoothUUID, BluetoothBytes>> writes_;
  std::weak_ptr<SimulatedRadio> radio_;
};

// The air around the simulated devices. install() makes new centrals use it
// (until the radio is destroyed). Main thread only.
class SimulatedRadio : public std::enable_shared_from_this<SimulatedRadio> {
 public:
  static std::shared_ptr<SimulatedRadio> install();
  ~SimulatedRadio();

  void add(const std::shared_ptr<SimulatedPeripheral>& peripheral);
  void remove(const std::shared_ptr<SimulatedPeripheral>& peripheral);
  const std::vector<std::shared_ptr<SimulatedPeripheral>>& peripherals() const {
    return peripherals_;
  }
  // Powered on by default; other states end every connection.
  void setState(CentralManagerState state);
  CentralManagerState state() const { return state_; }
  // Seconds between advertisements of each device while a central scans.
  void setAdvertisingInterval(double seconds) { advertisingInterval_ = seconds; }
  // Largest value a write carries.
  static constexpr size_t kMaximumWriteLength = 20;

 private:
  friend class SimulatedPeripheral;
  friend class SimulatedLink;
  struct LinkState;
  SimulatedRadio() = default;
  std::unique_ptr<BluetoothBackend> makeLink();
  void updateAdvertising();
  void advertise();
  void disconnectAll(const std::shared_ptr<SimulatedPeripheral>& peripheral,
                     const std::optional<Error>& error);
  void notify(SimulatedPeripheral& peripheral, const std::string& key, const BluetoothBytes& value);
  std::shared_ptr<SimulatedPeripheral> byId(const std::string& id) const;
  std::vector<std::shared_ptr<LinkState>> liveLinks();
  std::weak_ptr<LinkState> liveLinkFor(LinkState& link);

  std::vector<std::shared_ptr<SimulatedPeripheral>> peripherals_;
  std::vector<std::weak_ptr<LinkState>> links_;
  CentralManagerState state_ = CentralManagerState::kPoweredOn;
  double advertisingInterval_ = 0.5;
  std::shared_ptr<Timer> advertisingTimer_;
};

}  // namespace platform
