/*
 * Finds, sets up and reads Bluetooth LE fitness sensors through one shared CentralManager.
 * BLESensorRadio scans for the services its searching connections need, offers discoveries to
 * them, and passes the central's connect, fail and disconnect reports to the connection holding
 * that peripheral. A BLESensorConnection then discovers services, counts its open requests in
 * pending_, turns ready once they are answered, and feeds notifications through the decoders and
 * accumulators into store(). A change in what is searched for must end in searchChanged(), which
 * rebuilds the scan. The radio holds connections weakly, so whoever asked for one keeps it alive.
 */
#include "platform/sensorkit/ble_sensor_radio.h"

#include <algorithm>

#include "platform/bluetooth/peripheral.h"
#include "platform/bluetooth/simulated_devices.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/sensorkit/hardware_connector.h"

namespace platform {
namespace {

BluetoothUUID serviceFor(std::uint32_t sensorType) {
  switch (sensorType) {
    case kSensorTypeHeartrate:
      return ble::kHeartRateService;
    case kSensorTypeBikeSpeed:
    case kSensorTypeBikeCadence:
    case kSensorTypeBikeSpeedCadence:
      return ble::kCyclingSpeedAndCadenceService;
    case kSensorTypeFootpod:
      return ble::kRunningSpeedAndCadenceService;
  }
  return {};
}

BluetoothUUID measurementFor(std::uint32_t sensorType) {
  switch (sensorType) {
    case kSensorTypeHeartrate:
      return ble::kHeartRateMeasurement;
    case kSensorTypeFootpod:
      return ble::kRSCMeasurement;
  }
  // The three bike types share one measurement; the feature value tells the devices apart.
  return ble::kCSCMeasurement;
}

// A 16-bit device number from the peripheral's identifier (never 0, which
// means "any device" in the kit's parameters).
std::uint16_t deviceNumberFor(const UUID& identifier) {
  auto& b = identifier.bytes();
  // Bytes 12 34 (hex) give 4660. Two peripherals may share a number, so the full UUID string goes
  // along with it to accepts() and bind().
  auto n = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
  return n == 0 ? 1 : n;
}

std::string text(const BluetoothBytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// One Bluetooth LE sensor: searching (connecting, no device), then set up
// (services, characteristics, notifications, device information), ready
// (connected), lost (interrupted, reconnecting) and ended.
class BLESensorConnection final : public SensorConnection, public PeripheralDelegate {
 public:
  BLESensorConnection(std::weak_ptr<HardwareConnector> connector,
                      std::weak_ptr<BLESensorRadio> radio,
                      ConnectionParams params)
      : SensorConnection(std::move(connector), params.sensorType, kNetworkTypeBTLE),
        radio_(std::move(radio)),
        params_(std::move(params)) {}

  bool searching() const { return !peripheral_ && !ended_; }
  bool ready() const { return ready_; }
  const std::shared_ptr<Peripheral>& peripheral() const { return peripheral_; }
  BluetoothUUID service() const { return serviceFor(sensorType()); }

  void begin() { setStatus(SensorConnectionStatus::kConnecting); }

  bool wants(const Peripheral& p, const AdvertisementData& adv) const {
    // Devices already found unfit by featureFits() stay out for the life of this connection.
    if (!searching() || rejected_.count(p.identifier().UUIDString()))
      return false;
    auto& uuids = adv.serviceUUIDs;
    if (std::find(uuids.begin(), uuids.end(), service()) == uuids.end())
      return false;
    return params_.accepts(kNetworkTypeBTLE, deviceNumberFor(p.identifier()),
                           p.identifier().UUIDString());
  }

  void claim(const std::shared_ptr<Peripheral>& p, int rssi) {
    // From here searching() is false, so the next scan leaves this connection out, and ownerOf()
    // can route the central's reports to it.
    peripheral_ = p;
    setSignalEfficiency(static_cast<float>(rssi));
    if (auto radio = radio_.lock())
      radio->central()->connectPeripheral(p);
  }

  void didConnect() {
    if (ended_)
      return;
    auto self = sharedAs<BLESensorConnection>();
    peripheral_->setDelegate(std::static_pointer_cast<PeripheralDelegate>(self));
    peripheral_->discoverServices({service(), ble::kDeviceInformationService});
  }

  void didFailToConnect() {
    if (ended_)
      return finishEnd();
    // The device did not come (back) in time: look for it again.
    if (lost_)
      tellTimeout();
    release();
  }

  void didDisconnect(const std::optional<Error>& error) {
    if (ended_)
      return finishEnd();
    // Only a ready link that broke with an error is a loss; a disconnect during set-up or without
    // an error gives the device up and searches anew.
    if (ready_ && error) {
      // Lost: keep the device, try to get it back.
      ready_ = false;
      lost_ = true;
      setStatus(SensorConnectionStatus::kInterrupted);
      if (auto radio = radio_.lock())
        radio->central()->connectPeripheral(peripheral_);
      return;
    }
    release();
  }

  // The radio went off or away: everything is lost at once.
  void radioGone() {
    // An end still waiting for the central's report is completed here instead.
    if (ended_)
      return finishEnd();
    ready_ = false;
    // Dropping the peripheral makes searching() true again, so the scan started when power returns
    // includes this connection.
    peripheral_.reset();
    setStatus(SensorConnectionStatus::kConnecting);
  }

  void disconnect() override {
    if (ended_)
      return;
    // Set first: mine() then turns away peripheral answers, and a second call returns at once.
    ended_ = true;
    ready_ = false;
    setStatus(SensorConnectionStatus::kDisconnecting);
    auto radio = radio_.lock();
    // peripheral_ stays set on this path, because ownerOf() needs it to bring the disconnect
    // report to didDisconnect() and finishEnd().
    if (peripheral_ && radio && radio->central() &&
        peripheral_->state() != PeripheralState::kDisconnected) {
      radio->central()->cancelPeripheralConnection(peripheral_);
      return;  // idle once the central reports the disconnect
    }
    finishEnd();
  }

  // The radio is switched off: ends at once, without waiting for the central.
  void abandon() {
    // disconnect() may end at once, wait for a report, or return because an earlier call is still
    // waiting; in the last two cases the end is forced here.
    disconnect();
    if (!finished_)
      finishEnd();
  }

  void readSignal() {
    if (ready_ && peripheral_)
      peripheral_->readRSSI();
  }

  // Peripheral delegate.
  void peripheralDidDiscoverServices(Peripheral& p, const std::optional<Error>& error) override {
    if (!mine(p))
      return;
    if (error)
      return setupFailed("services", *error);
    bool found = false;
    for (auto& s : p.services()) {
      if (s->UUID() == service())
        found = true;
      // Counted before the request, so an answer that arrives within the call does not bring the
      // count below zero.
      ++pending_;
      p.discoverCharacteristics({}, s);
    }
    // setupFailed() zeroes pending_ and lets the peripheral go, so answers to the requests just
    // made are ignored by mine().
    if (!found)
      setupFailed("services", Error("WFSensorKit", 1, "The device lacks the sensor's service."));
  }

  void peripheralDidDiscoverCharacteristicsForService(Peripheral& p,
                                                      const std::shared_ptr<BluetoothService>& s,
                                                      const std::optional<Error>& error) override {
    if (!mine(p))
      return;
    --pending_;
    if (error) {
      if (s && s->UUID() == service())
        return setupFailed("characteristics", *error);
      return maybeReady();  // device information is a bonus
    }
    for (auto& c : s->characteristics()) {
      auto u = c->UUID();
      if (s->UUID() == service() && u == measurementFor(sensorType())) {
        ++pending_;
        // Kept to tell measurements from read answers in the value callback.
        measurement_ = c;
        p.setNotifyValue(true, c);
      } else if (u == ble::kCSCFeature) {
        ++pending_;
        p.readValueForCharacteristic(c);
      } else if (s->UUID() == ble::kDeviceInformationService &&
                 (c->properties() & kCharacteristicPropertyRead)) {
        ++pending_;
        p.readValueForCharacteristic(c);
      }
    }
    maybeReady();
  }

  void peripheralDidUpdateNotificationStateForCharacteristic(
      Peripheral& p,
      const std::shared_ptr<BluetoothCharacteristic>& c,
      const std::optional<Error>& error) override {
    if (!mine(p))
      return;
    --pending_;
    if (error || !c->isNotifying())
      return setupFailed("notifications",
                         error ? *error : Error("WFSensorKit", 2, "Notifications are off."));
    // maybeReady() waits for this: without notifications the device would count as connected but
    // send no readings.
    notifying_ = true;
    maybeReady();
  }

  void peripheralDidUpdateValueForCharacteristic(Peripheral& p,
                                                 const std::shared_ptr<BluetoothCharacteristic>& c,
                                                 const std::optional<Error>& error) override {
    if (!mine(p))
      return;
    auto u = c->UUID();
    // Measurements keep coming and are not counted in pending_; taking them off it would let the
    // set-up finish early.
    if (c == measurement_) {
      if (!error)
        measured(c->value());
      return;
    }
    // A read answered during set-up.
    --pending_;
    if (!error) {
      // The text goes into latest() without a store() of its own; the next measurement's store()
      // carries it along.
      auto& info = common();
      if (u == ble::kCSCFeature) {
        auto& v = c->value();
        // Low byte first: 03 00 (hex) is 3, wheel and crank. An empty value gives 0, which fits no
        // bike type.
        feature_ =
            v.empty() ? 0 : static_cast<std::uint16_t>(v[0] | (v.size() > 1 ? v[1] << 8 : 0));
      } else if (u == ble::kManufacturerName) {
        info.manufacturerName = text(c->value());
      } else if (u == ble::kModelNumber) {
        info.modelNumber = text(c->value());
      } else if (u == ble::kFirmwareRevision) {
        info.firmwareRevision = text(c->value());
      } else if (u == ble::kHardwareRevision) {
        info.hardwareRevision = text(c->value());
      } else if (u == ble::kSoftwareRevision) {
        info.softwareRevision = text(c->value());
      }
    }
    maybeReady();
  }

  void peripheralDidReadRSSI(Peripheral& p,
                             std::optional<int> rssi,
                             const std::optional<Error>& error) override {
    if (mine(p) && rssi)
      setSignalEfficiency(static_cast<float>(*rssi));
  }

 private:
  // Compares addresses, so late answers from a released peripheral are dropped, as are all answers
  // after the end.
  bool mine(const Peripheral& p) const { return peripheral_.get() == &p && !ended_; }

  BTLECommonData& common() {
    auto& data = latest();
    if (!data.btleCommonData)
      data.btleCommonData = BTLECommonData{};
    return *data.btleCommonData;
  }

  // A bike sensor serves speed, cadence or both, as its feature says.
  bool featureFits() const {
    if (service() != ble::kCyclingSpeedAndCadenceService)
      return true;
    // Bit 0 is wheel, bit 1 crank. The match is exact: a device with both (3) fits only the
    // combined type, not speed or cadence alone.
    bool wheel = feature_ & 0x1, crank = feature_ & 0x2;
    switch (sensorType()) {
      case kSensorTypeBikeSpeedCadence:
        return wheel && crank;
      case kSensorTypeBikeSpeed:
        return wheel && !crank;
      case kSensorTypeBikeCadence:
        return crank && !wheel;
    }
    return false;
  }

  void maybeReady() {
    if (pending_ > 0 || ready_ || ended_ || !notifying_)
      return;
    if (!featureFits()) {
      // Noted before drop(), which clears peripheral_ and renews the scan that may find the same
      // device at once.
      rejected_.insert(peripheral_->identifier().UUIDString());
      logInfo("Sensor kit: " + peripheral_->name().value_or("a device") + " is no " +
              sensorTypeName(sensorType()) + " sensor; looking further");
      return drop();
    }
    ready_ = true;
    lost_ = false;
    common().deviceName = peripheral_->name().value_or("");
    if (auto rssi = peripheral_->RSSI())
      setSignalEfficiency(static_cast<float>(*rssi));
    // Bound before the status changes and the connector is told, so both find the device's number
    // and UUID in place.
    bind(deviceNumberFor(peripheral_->identifier()), peripheral_->identifier().UUIDString());
    setStatus(SensorConnectionStatus::kConnected);
    if (auto connector = connector_.lock())
      connector->connected(sharedAs<SensorConnection>());
  }

  void measured(const BluetoothBytes& value) {
    double now = Clock::current().monotonic();
    // A reference, so a reading updates latest() in place; a value that fails to decode returns
    // before any accumulator is touched.
    auto& data = latest();
    if (sensorType() == kSensorTypeHeartrate) {
      auto m = decodeHeartRateMeasurement(value);
      if (!m)
        return logBad(m.error());
      data.heartrate = heartrate_.add(*m, now);
    } else if (sensorType() == kSensorTypeFootpod) {
      auto m = decodeRSCMeasurement(value);
      if (!m)
        return logBad(m.error());
      data.footpod = footpod_.add(*m, now);
    } else {
      auto m = decodeCSCMeasurement(value);
      if (!m)
        return logBad(m.error());
      csc_.add(*m, now);
      // Only the part asked for is passed on; the optional stays empty until the device has sent
      // that counter.
      if (sensorType() != kSensorTypeBikeCadence)
        data.speed = csc_.speed();
      if (sensorType() != kSensorTypeBikeSpeed)
        data.cadence = csc_.cadence();
    }
    store(data);
  }

  void logBad(const Error& e) {
    logWarning("Sensor kit: " + sensorTypeName(sensorType()) +
               " measurement dropped: " + e.localizedDescription());
  }

  void setupFailed(const char* step, const Error& e) {
    logWarning("Sensor kit: setting up " + sensorTypeName(sensorType()) + " failed (" + step +
               "): " + e.localizedDescription());
    drop();
  }

  // Lets the device go and looks for another (or the same, later).
  void drop() {
    auto radio = radio_.lock();
    if (peripheral_ && radio && radio->central())
      radio->central()->cancelPeripheralConnection(peripheral_);
    // Releases without waiting: a later disconnect report finds no owner and is ignored.
    release();
  }

  // Back to searching for a device; peripheral_ must be empty before searchChanged(), or this
  // connection would not count as searching.
  void release() {
    ready_ = false;
    notifying_ = false;
    pending_ = 0;
    measurement_.reset();
    peripheral_.reset();
    unbind();
    setStatus(SensorConnectionStatus::kConnecting);
    if (auto radio = radio_.lock())
      radio->searchChanged();
  }

  void finishEnd() {
    // Several paths can reach the end, so this keeps leave() to a single call.
    if (finished_)
      return;
    finished_ = true;
    peripheral_.reset();
    setStatus(SensorConnectionStatus::kIdle);
    leave();
    if (auto radio = radio_.lock())
      radio->searchChanged();
  }

  std::weak_ptr<BLESensorRadio> radio_;
  ConnectionParams params_;
  std::shared_ptr<Peripheral> peripheral_;
  std::shared_ptr<BluetoothCharacteristic> measurement_;
  // UUID strings of devices whose features did not fit.
  std::set<std::string> rejected_;
  int pending_ = 0;
  bool notifying_ = false;
  bool ready_ = false;
  bool lost_ = false;
  bool ended_ = false;
  // ended_ means the end was asked for, finished_ that it is complete; between them the central's
  // disconnect report may be awaited.
  bool finished_ = false;
  std::uint16_t feature_ = 0;
  HeartRateAccumulator heartrate_;
  CSCAccumulator csc_;
  RSCAccumulator footpod_;
};

BLESensorRadio::BLESensorRadio(std::weak_ptr<HardwareConnector> connector)
    : connector_(std::move(connector)) {}

BLESensorRadio::~BLESensorRadio() = default;

void BLESensorRadio::start() {
  // weak_from_this() needs an owning shared_ptr, so this cannot move into the constructor.
  if (!central_)
    central_ = CentralManager::create(weak_from_this(), DispatchQueue::main());
}

void BLESensorRadio::stop() {
  // Connections go first, as abandon() still cancels links through central_.
  for (auto& c : live())
    c->abandon();
  central_.reset();
  scanning_ = false;
}

CentralManagerState BLESensorRadio::state() const {
  return central_ ? central_->state() : CentralManagerState::kPoweredOff;
}

bool BLESensorRadio::serves(std::uint32_t sensorType) const {
  // True also while the radio is merely off, so a connection can wait for power.
  return serviceFor(sensorType) != BluetoothUUID() && state() != CentralManagerState::kUnsupported;
}

std::shared_ptr<SensorConnection> BLESensorRadio::connect(const ConnectionParams& params) {
  if (!central_ || !serves(params.sensorType))
    return nullptr;
  auto c = std::make_shared<BLESensorConnection>(connector_, weak_from_this(), params);
  connections_.push_back(c);
  c->begin();
  searchChanged();
  return c;
}

void BLESensorRadio::poll() {
  for (auto& c : live())
    c->readSignal();
}

// Strong pointers keep each connection alive while a loop calls it, even if the call makes its
// owner let go.
std::vector<std::shared_ptr<BLESensorConnection>> BLESensorRadio::live() const {
  std::vector<std::shared_ptr<BLESensorConnection>> out;
  for (auto& w : connections_)
    if (auto c = w.lock())
      out.push_back(c);
  return out;
}

void BLESensorRadio::searchChanged() {
  std::erase_if(connections_, [](auto& w) { return w.expired(); });
  if (!central_)
    return;
  std::vector<BluetoothUUID> services;
  // One entry per service: a speed and a cadence search share the cycling one.
  for (auto& c : live())
    if (c->searching() &&
        std::find(services.begin(), services.end(), c->service()) == services.end())
      services.push_back(c->service());
  bool on = central_->state() == CentralManagerState::kPoweredOn;
  // Asked again even while scanning, since the list of services may have changed.
  if (on && !services.empty()) {
    central_->scanForPeripheralsWithServices(services, true);
    scanning_ = true;
  } else if (scanning_) {
    central_->stopScan();
    scanning_ = false;
  }
}

bool BLESensorRadio::claimed(const std::string& peripheralId, const BLESensorConnection* by) const {
  for (auto& c : live())
    if (c.get() != by && c->peripheral() &&
        c->peripheral()->identifier().UUIDString() == peripheralId)
      return true;
  return false;
}

std::shared_ptr<BLESensorConnection> BLESensorRadio::ownerOf(const Peripheral& p) const {
  // Matches the object, not its UUID, so a peripheral its connection has let go has no owner.
  for (auto& c : live())
    if (c->peripheral().get() == &p)
      return c;
  return nullptr;
}

void BLESensorRadio::centralManagerDidUpdateState(CentralManager& central) {
  if (central.state() != CentralManagerState::kPoweredOn) {
    for (auto& c : live())
      c->radioGone();
    // Cleared so that searchChanged() does not ask a radio that is off to stop scanning.
    scanning_ = false;
  }
  searchChanged();
  if (auto connector = connector_.lock())
    connector->stateMayHaveChanged();
}

void BLESensorRadio::centralManagerDidDiscoverPeripheral(CentralManager&,
                                                         const std::shared_ptr<Peripheral>& p,
                                                         const AdvertisementData& adv,
                                                         int RSSI) {
  if (claimed(p->identifier().UUIDString(), nullptr))
    return;
  // Connections are asked in the order they were made; the first that wants the device gets it,
  // and the scan is then narrowed.
  for (auto& c : live()) {
    if (c->wants(*p, adv)) {
      c->claim(p, RSSI);
      searchChanged();
      return;
    }
  }
}

void BLESensorRadio::centralManagerDidConnectPeripheral(CentralManager&,
                                                        const std::shared_ptr<Peripheral>& p) {
  // Nothing happens for a peripheral that was let go in the meantime.
  if (auto c = ownerOf(*p))
    c->didConnect();
}

void BLESensorRadio::centralManagerDidFailToConnectPeripheral(CentralManager&,
                                                              const std::shared_ptr<Peripheral>& p,
                                                              const std::optional<Error>&) {
  if (auto c = ownerOf(*p))
    c->didFailToConnect();
}

void BLESensorRadio::centralManagerDidDisconnectPeripheral(CentralManager&,
                                                           const std::shared_ptr<Peripheral>& p,
                                                           const std::optional<Error>& error) {
  if (auto c = ownerOf(*p))
    c->didDisconnect(error);
}

}  // namespace platform
