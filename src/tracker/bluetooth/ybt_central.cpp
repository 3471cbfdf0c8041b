/*
 * Drives one tracker connection from scan to hand-over as a chain of callbacks. start() creates
 * the manager, its power-on report queues the scan, and an accepted advertisement leads to
 * connecting, service discovery, characteristic discovery and finally handOver(), with
 * currentDevice_ moving through its states on the way. A peripheral sits in connectingPeripherals_
 * until all requirements are met, then in connectedPeripherals_; discovery callbacks for one
 * outside the first set are ignored. Timers and queued blocks hold the central weakly and check
 * again when they run. Services and characteristics should be registered before start(), since
 * they are read as the scan and discovery proceed.
 */
#include "src/tracker/bluetooth/ybt_central.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"
#include "src/framework/logging/vx_logging_service.h"

using platform::BluetoothUUID;
using platform::Peripheral;

namespace {

void appendUnique(std::vector<BluetoothUUID>& list, const BluetoothUUID& uuid) {
  if (std::find(list.begin(), list.end(), uuid) == list.end())
    list.push_back(uuid);
}

}  // namespace

std::shared_ptr<YBTCentral> YBTCentral::create(
    std::weak_ptr<YBTCentralServiceHandling> serviceHandler) {
  return std::make_shared<YBTCentral>(std::move(serviceHandler));
}

YBTCentral::YBTCentral(std::weak_ptr<YBTCentralServiceHandling> serviceHandler)
    : serviceHandler_(std::move(serviceHandler)),
      currentDevice_(std::make_shared<VXDevice>()),
      uuidDictionary_(VXBatteryAndDeviceInfoServicesHelper::createCBUUIDs()) {}

// The queued blocks hold only weak pointers and would do nothing after this; cancelling takes them
// off the main run loop at once.
YBTCentral::~YBTCentral() {
  if (scanTimeoutTimer_)
    scanTimeoutTimer_->invalidate();
  if (pendingRelease_)
    platform::RunLoop::main().cancel(*pendingRelease_);
  for (auto& [peripheral, token] : handoverDeadlines_)
    platform::RunLoop::main().cancel(token);
}

// These services only filter the scan. What a peripheral must offer after connecting comes from
// the read and write characteristics instead.
void YBTCentral::addDiscoveredService(const BluetoothUUID& service) {
  discoveredServices_.push_back(service);
}

// Finds the entry for a service or appends an empty one. The reference points into a vector, so
// use it before the next call, which may append and move the entries.
YBTCentral::Requirements& YBTCentral::requirementsFor(const BluetoothUUID& service) {
  for (auto& [uuid, requirements] : characteristicsForService_)
    if (uuid == service)
      return requirements;
  characteristicsForService_.push_back({service, Requirements{}});
  return characteristicsForService_.back().second;
}

void YBTCentral::addReadCharacteristic(const BluetoothUUID& characteristic,
                                       const BluetoothUUID& service) {
  requirementsFor(service).read.push_back(characteristic);
}

void YBTCentral::addWriteCharacteristic(const BluetoothUUID& characteristic,
                                        const BluetoothUUID& service) {
  requirementsFor(service).write.push_back(characteristic);
}

// Lists each service once, in order of registration, with the standard ones last. If X and 180F
// were registered and the standard services are included, the result is X, 180F, 180A.
std::vector<BluetoothUUID> YBTCentral::requiredServices() const {
  std::vector<BluetoothUUID> services;
  for (auto& [uuid, requirements] : characteristicsForService_)
    appendUnique(services, uuid);
  if (includeBatteryAndDeviceInfo_) {
    appendUnique(services, uuidDictionary_.at(kBatteryServiceUUID));
    appendUnique(services, uuidDictionary_.at(kDeviceInfoServiceUUID));
  }
  return services;
}

// The two standard services answer with fixed lists, so for them the registered characteristics
// are not consulted. For others the read and write lists are merged, and a characteristic in both
// appears once. An unregistered service gives an empty list.
std::vector<BluetoothUUID> YBTCentral::requiredCharacteristics(const BluetoothUUID& service) const {
  if (service == uuidDictionary_.at(kBatteryServiceUUID))
    return {uuidDictionary_.at(kBatteryLevelCharacteristicUUID)};
  if (service == uuidDictionary_.at(kDeviceInfoServiceUUID))
    return {uuidDictionary_.at(kDeviceInfoManufacturerNameCharacteristicUUID),
            uuidDictionary_.at(kDeviceInfoModelNumberCharacteristicUUID),
            uuidDictionary_.at(kDeviceInfoHardwareRevisionCharacteristicUUID),
            uuidDictionary_.at(kDeviceInfoFirmwareRevisionCharacteristicUUID),
            uuidDictionary_.at(kDeviceInfoSoftwareRevisionCharacteristicUUID)};
  std::vector<BluetoothUUID> characteristics;
  for (auto& [uuid, requirements] : characteristicsForService_)
    if (uuid == service) {
      for (auto& c : requirements.read)
        appendUnique(characteristics, c);
      for (auto& c : requirements.write)
        appendUnique(characteristics, c);
    }
  return characteristics;
}

void YBTCentral::start() {
  // A start soon after stop() keeps the old manager instead of losing it to the
  // pending release.
  if (pendingRelease_) {
    // pendingRelease_ must be empty before the queued scan runs, because startScan() refuses while
    // a release is pending. A stop() in between sets it again and so keeps that scan from
    // starting.
    platform::RunLoop::main().cancel(*pendingRelease_);
    pendingRelease_.reset();
    // The kept manager reports no new state: scan as a fresh one would.
    std::weak_ptr<YBTCentral> weak = sharedAs<YBTCentral>();
    platform::RunLoop::main().post([weak] {
      if (auto self = weak.lock())
        self->startScan();
    });
  }
  if (manager_)
    return;
  // Options are read only when a manager is created, so a changed alert setting has no effect on
  // one that is kept.
  platform::CentralManagerOptions options;
  options.showPowerAlert = showPoweredOffAlert_;
  manager_ = platform::CentralManager::create(
      std::static_pointer_cast<platform::CentralManagerDelegate>(sharedAs<YBTCentral>()),
      nullptr, options);
}

// Ends the connections at once but keeps the manager for kReleaseDelay, 0.5 s. A disconnect
// reported in that time still reaches handleDisconnect(), which knows the peripheral through
// currentDevice_; the connection handler is no longer told, as its entry is gone. A second stop()
// starts the delay again.
void YBTCentral::stop() {
  enableScanTimeout(false);
  if (!manager_)
    return;
  for (auto& p : connectingPeripherals_)
    manager_->cancelPeripheralConnection(p);
  for (auto& p : connectedPeripherals_)
    manager_->cancelPeripheralConnection(p);
  connectingPeripherals_.clear();
  connectedPeripherals_.clear();
  connectionHandlerForPeripheral_.clear();
  if (pendingRelease_)
    platform::RunLoop::main().cancel(*pendingRelease_);
  std::weak_ptr<YBTCentral> weak = sharedAs<YBTCentral>();
  pendingRelease_ = platform::RunLoop::main().postAfter(kReleaseDelay, [weak] {
    if (auto self = weak.lock())
      self->releaseManager();
  });
}

void YBTCentral::releaseManager() {
  pendingRelease_.reset();
  if (manager_)
    manager_->stopScan();
  manager_.reset();
  // The keys are raw addresses that a later peripheral could reuse, so the entries must not
  // outlive this manager.
  lastAdvertisementData_.clear();
  for (auto& [peripheral, token] : handoverDeadlines_)
    platform::RunLoop::main().cancel(token);
  handoverDeadlines_.clear();
}

void YBTCentral::cancelSearching() {
  stopScan();
  // The reset that follows finds the state already 0, so observers get one notification, not two.
  currentDevice_->setState(kVXDeviceStateDisconnected);
  currentDevice_->resetData();
}

void YBTCentral::stopScan() {
  enableScanTimeout(false);
  if (manager_)
    manager_->stopScan();
}

void YBTCentral::restartScan() {
  startScan();
}

void YBTCentral::cancelAllConnectingPeripherals() {
  if (!manager_)
    return;
  // Iterates over a copy, so a callback that changes the set cannot break the loop. The set itself
  // is left alone here: entries go when the disconnect or failure is reported.
  auto peripherals = connectingPeripherals_;
  for (auto& p : peripherals)
    manager_->cancelPeripheralConnection(p);
}

void YBTCentral::cancelAllConnectedPeripherals() {
  if (!manager_)
    return;
  auto peripherals = connectedPeripherals_;
  for (auto& p : peripherals)
    manager_->cancelPeripheralConnection(p);
}

bool YBTCentral::isScanTimeoutRunning() const {
  return scanTimeoutTimer_ && scanTimeoutTimer_->isValid();
}

// Does nothing unless the manager exists, is not awaiting release and is powered on, so callers
// need not check. Calling it during a scan renews the timeout.
void YBTCentral::startScan() {
  // Stopped (the manager waits for its release): a late power-on report must not scan.
  if (!manager_ || pendingRelease_ ||
      manager_->state() != platform::CentralManagerState::kPoweredOn)
    return;
  enableScanTimeout(true);
  manager_->scanForPeripheralsWithServices(discoveredServices_, true);
  currentDevice_->setState(kVXDeviceStateSearching);
}

// Drops the old timer first, so at most one exists and switching on again restarts the full time.
// The duration is read here; a new setting counts from the next call.
void YBTCentral::enableScanTimeout(bool on) {
  if (scanTimeoutTimer_) {
    scanTimeoutTimer_->invalidate();
    scanTimeoutTimer_.reset();
  }
  if (!on)
    return;
  std::weak_ptr<YBTCentral> weak = sharedAs<YBTCentral>();
  scanTimeoutTimer_ = platform::RunLoop::main().scheduleTimer(
      scanTimeoutDuration_, true, [weak](platform::Timer&) {
        auto self = weak.lock();
        if (!self)
          return;
        // The timeout only informs the service handler; the scan goes on until someone stops it.
        if (auto h = self->handler())
          h->scanningForPeripheralsTimedOut();
      });
}

void YBTCentral::centralManagerDidUpdateState(platform::CentralManager& central) {
  auto state = central.state();
  if (state == platform::CentralManagerState::kPoweredOff) {
    enableScanTimeout(false);
    unsigned deviceState = currentDevice_->state();
    // Relies on the numeric order of the states: 2 to 6 all mean a connection begun or made. No
    // disconnect report is awaited; the cleanup runs now, with no error, so by default no new scan
    // is asked for.
    if (deviceState >= kVXDeviceStateConnecting && currentDevice_->peripheral())
      handleDisconnect(currentDevice_->peripheral(), std::nullopt);
    else if (deviceState == kVXDeviceStateSearching)
      currentDevice_->resetData();
  } else if (state == platform::CentralManagerState::kPoweredOn) {
    std::weak_ptr<YBTCentral> weak = sharedAs<YBTCentral>();
    // Queued rather than called, so the service handler hears of the power-on before the scan
    // begins.
    platform::RunLoop::main().post([weak] {
      if (auto self = weak.lock())
        self->startScan();
    });
  }
  if (auto h = handler())
    h->centralStateChanged(*this, static_cast<int>(state));
}

void YBTCentral::centralManagerDidDiscoverPeripheral(
    platform::CentralManager& central,
    const std::shared_ptr<Peripheral>& peripheral,
    const platform::AdvertisementData& advertisementData,
    int RSSI) {
  // Each advertisement restarts the timeout, so with the default it fires after 20 s without any,
  // not 20 s after the scan began.
  enableScanTimeout(true);
  // The latest advertisement replaces the earlier one, and handOver() passes on whatever is stored
  // by then.
  lastAdvertisementData_[peripheral.get()] = advertisementData;
  auto h = handler();
  if (h)
    h->centralDidDiscoverPeripheral(*this, peripheral, advertisementData, RSSI);
  // Duplicates are reported too, so the same peripheral keeps arriving here while its connection
  // is under way.
  if (connectingPeripherals_.count(peripheral) || connectedPeripherals_.count(peripheral))
    return;
  // A link still being torn down is connected anew only once its disconnect is in.
  if (peripheral->state() != platform::PeripheralState::kDisconnected)
    return;
  bool connect = true;
  if (h) {
    // The form with RSSI decides if it answers at all: false there is final and the second form is
    // not asked. If neither answers, or the service handler is gone, the central connects.
    auto answer = h->centralShouldConnectToPeripheralWithIdentifier(
        *this, peripheral->identifier(), advertisementData, RSSI);
    if (!answer)
      answer = h->centralShouldConnectToPeripheralWithIdentifier(*this, peripheral->identifier(),
                                                                 advertisementData);
    connect = answer.value_or(true);
  }
  if (!connect || !manager_)
    return;
  if (stopScanWhenConnecting_)
    stopScan();
  // Also needed when the scan goes on during connecting, since stopScan() was then not called. The
  // next advertisement switches the timeout on again.
  enableScanTimeout(false);
  // Set, peripheral and advertisement are in place before the state change and the connect call,
  // so observers and later callbacks find them filled in.
  connectingPeripherals_.insert(peripheral);
  currentDevice_->setPeripheral(peripheral);
  currentDevice_->setAdvertisementData(advertisementData);
  currentDevice_->setState(kVXDeviceStateConnecting);
  manager_->connectPeripheral(peripheral);
  if (h)
    h->centralIsConnectingToPeripheral(*this, peripheral, advertisementData, RSSI);
}

void YBTCentral::centralManagerDidConnectPeripheral(platform::CentralManager& central,
                                                    const std::shared_ptr<Peripheral>& peripheral) {
  currentDevice_->setState(kVXDeviceStateDiscoverServices);
  // The central must be the delegate before discovery starts, or the answers would not reach it.
  // handOver() later passes this role to the connection handler.
  peripheral->setDelegate(
      std::static_pointer_cast<platform::PeripheralDelegate>(sharedAs<YBTCentral>()));
  peripheral->readRSSI();
  // A discovery that never completes (or fails without a list) must not hold the
  // connection for ever.
  std::weak_ptr<YBTCentral> weak = sharedAs<YBTCentral>();
  std::weak_ptr<Peripheral> weakPeripheral = peripheral;
  // A reconnect replaces the earlier limit; otherwise the old one could cut the new attempt short.
  if (auto it = handoverDeadlines_.find(peripheral.get()); it != handoverDeadlines_.end())
    platform::RunLoop::main().cancel(it->second);
  handoverDeadlines_[peripheral.get()] =
      platform::RunLoop::main().postAfter(kHandoverTimeout, [weak, weakPeripheral] {
        auto self = weak.lock();
        auto p = weakPeripheral.lock();
        if (!self || !p)
          return;
        // This deadline has fired, so its token is removed first and abandon() finds nothing to
        // cancel.
        self->handoverDeadlines_.erase(p.get());
        if (!self->connectingPeripherals_.count(p))
          return;
        VXLoggingService::sharedService()->logWarningWithFormat(
            "Tracker central: no hand-over %.0f s after connecting; disconnecting",
            kHandoverTimeout);
        self->abandon(p);
      });
  peripheral->discoverServices(requiredServices());
}

// Leaving connectingPeripherals_ first makes late discovery answers for this peripheral fall
// through. The scan is started again only if connecting had stopped it.
void YBTCentral::abandon(const std::shared_ptr<Peripheral>& peripheral) {
  connectingPeripherals_.erase(peripheral);
  if (auto it = handoverDeadlines_.find(peripheral.get()); it != handoverDeadlines_.end()) {
    platform::RunLoop::main().cancel(it->second);
    handoverDeadlines_.erase(it);
  }
  if (manager_)
    manager_->cancelPeripheralConnection(peripheral);
  if (stopScanWhenConnecting_)
    startScan();
}

// Judges by the list of services, not by the error. One missing required service ends the
// connection, and this is checked for all of them before any characteristics are requested.
void YBTCentral::peripheralDidDiscoverServices(platform::Peripheral& peripheral,
                                               const std::optional<platform::Error>&) {
  auto p = peripheral.sharedAs<Peripheral>();
  if (!p || !connectingPeripherals_.count(p))
    return;
  auto services = peripheral.services();
  auto required = requiredServices();
  for (auto& uuid : required) {
    bool found = std::any_of(services.begin(), services.end(),
                             [&](auto& s) { return s->UUID() == uuid; });
    if (!found) {
      abandon(p);
      return;
    }
  }
  currentDevice_->setState(kVXDeviceStateDiscoverCharacteristics);
  for (auto& uuid : required)
    for (auto& s : services)
      if (s->UUID() == uuid) {
        peripheral.discoverCharacteristics(requiredCharacteristics(uuid), s);
        break;
      }
}

// Runs once for each service's answer but looks at all required services every time. With three
// required, the first two answers normally return early because another list is still empty, and
// the third goes on. If a list stays empty, the hand-over deadline ends the wait.
void YBTCentral::peripheralDidDiscoverCharacteristicsForService(
    platform::Peripheral& peripheral,
    const std::shared_ptr<platform::BluetoothService>&,
    const std::optional<platform::Error>&) {
  auto p = peripheral.sharedAs<Peripheral>();
  if (!p || !connectingPeripherals_.count(p))
    return;
  auto services = peripheral.services();
  auto required = requiredServices();
  std::vector<std::shared_ptr<platform::BluetoothService>> found;
  for (auto& uuid : required)
    for (auto& s : services)
      if (s->UUID() == uuid) {
        if (s->characteristics().empty())
          return;  // wait for the next service's answer
        found.push_back(s);
        break;
      }
  for (auto& s : found) {
    for (auto& uuid : requiredCharacteristics(s->UUID())) {
      auto& list = s->characteristics();
      bool has = std::any_of(list.begin(), list.end(), [&](auto& c) { return c->UUID() == uuid; });
      // A list that has arrived but lacks a required entry is not waited for: a device-information
      // service with four of its five characteristics ends the connection here.
      if (!has) {
        abandon(p);
        return;
      }
    }
  }
  currentDevice_->setState(kVXDeviceStateAllCharacteristicsDiscovered);
  // Moved between the sets before the hand-over, so a further discovery answer cannot hand the
  // peripheral over twice. The deadline is lifted here as well.
  connectingPeripherals_.erase(p);
  connectedPeripherals_.insert(p);
  if (auto it = handoverDeadlines_.find(p.get()); it != handoverDeadlines_.end()) {
    platform::RunLoop::main().cancel(it->second);
    handoverDeadlines_.erase(it);
  }
  handOver(p);
}

// The order matters: the connection handler is stored and made delegate before it is started, so
// it receives the answers to whatever it requests. Only then is the service handler told of the
// connection.
void YBTCentral::handOver(const std::shared_ptr<Peripheral>& peripheral) {
  platform::AdvertisementData advertisement;
  if (auto it = lastAdvertisementData_.find(peripheral.get()); it != lastAdvertisementData_.end())
    advertisement = it->second;
  auto h = handler();
  if (!h)
    return;
  auto connectionHandler = h->connectionHandlerForCentral(*this);
  if (!connectionHandler) {
    VXLoggingService::sharedService()->logErrorWithFormat(
        "Tracker central: the service handler gave no connection handler; disconnecting");
    connectedPeripherals_.erase(peripheral);
    if (manager_)
      manager_->cancelPeripheralConnection(peripheral);
    return;
  }
  // Shared ownership here keeps the connection handler alive until a disconnect, a failed connect
  // or stop() removes the entry.
  connectionHandlerForPeripheral_[peripheral] = connectionHandler;
  peripheral->setDelegate(connectionHandler);
  std::weak_ptr<YBTCentral> weak = sharedAs<YBTCentral>();
  std::weak_ptr<Peripheral> weakPeripheral = peripheral;
  // The completion captures weak pointers, so a connection handler may keep it without keeping the
  // central or peripheral alive. It sets the state and requests the disconnect; the remaining
  // cleanup follows in handleDisconnect() once that is reported.
  connectionHandler->centralStartConnection(*this, peripheral, advertisement,
                                            [weak, weakPeripheral] {
                                              auto self = weak.lock();
                                              if (!self)
                                                return;
                                              self->currentDevice_->setState(
                                                  kVXDeviceStateDisconnected);
                                              auto p = weakPeripheral.lock();
                                              if (p && self->manager_)
                                                self->manager_->cancelPeripheralConnection(p);
                                            });
  auto answer = h->centralDeviceDidConnect(*this, currentDevice_, advertisement);
  // No answer counts as true. After false the device stays in state 5 until the service handler
  // sets 6.
  if (answer.value_or(true))
    currentDevice_->setState(kVXDeviceStateConnected);
}

// The state passes through Disconnected before startScan() sets Searching, so observers see the
// failed attempt end. No hand-over deadline exists yet, as it is set only after connecting.
void YBTCentral::centralManagerDidFailToConnectPeripheral(
    platform::CentralManager& central,
    const std::shared_ptr<Peripheral>& peripheral,
    const std::optional<platform::Error>& error) {
  currentDevice_->setState(kVXDeviceStateDisconnected);
  connectingPeripherals_.erase(peripheral);
  connectionHandlerForPeripheral_.erase(peripheral);
  if (stopScanWhenConnecting_)
    startScan();
}

void YBTCentral::centralManagerDidDisconnectPeripheral(
    platform::CentralManager& central,
    const std::shared_ptr<Peripheral>& peripheral,
    const std::optional<platform::Error>& error) {
  handleDisconnect(peripheral, error);
}

// Shared by real disconnect reports and by power-off. The connection handler is told first, then
// the service handler, and both calls come before the device is reset, so its data can still be
// read in them.
void YBTCentral::handleDisconnect(const std::shared_ptr<Peripheral>& peripheral,
                                  const std::optional<platform::Error>& error) {
  bool known = currentDevice_->peripheral() == peripheral ||
               connectingPeripherals_.count(peripheral) || connectedPeripherals_.count(peripheral) ||
               connectionHandlerForPeripheral_.count(peripheral);
  if (!known)
    return;  // a connection given up earlier; the device has moved on
  // This copy keeps the connection handler alive through disconnect(), even if that call causes
  // its map entry to be removed.
  std::shared_ptr<YBTCentralConnectionHandling> connectionHandler;
  if (auto it = connectionHandlerForPeripheral_.find(peripheral);
      it != connectionHandlerForPeripheral_.end())
    connectionHandler = it->second;
  if (connectionHandler)
    connectionHandler->disconnect();
  // By default a disconnect with an error scans again and one without does not. The service
  // handler's answer overrides this: false after an error means no scan.
  bool scanAgain = error.has_value();
  if (auto h = handler())
    scanAgain = h->centralDeviceDidDisconnect(*this, currentDevice_, error).value_or(scanAgain);
  connectingPeripherals_.erase(peripheral);
  connectedPeripherals_.erase(peripheral);
  connectionHandlerForPeripheral_.erase(peripheral);
  if (auto it = handoverDeadlines_.find(peripheral.get()); it != handoverDeadlines_.end()) {
    platform::RunLoop::main().cancel(it->second);
    handoverDeadlines_.erase(it);
  }
  currentDevice_->setState(kVXDeviceStateDisconnected);
  // Must stay after the last use of peripheral: on power-off that argument refers to the device's
  // own field, which this call empties.
  currentDevice_->resetData();
  // Comes after the reset, which would otherwise put the new Searching state back to Disconnected.
  // After stop() or with Bluetooth off, startScan() returns without scanning.
  if (scanAgain)
    startScan();
}
