/*
 * Finds, connects and checks one Tarvo tracker over Bluetooth, driven by callbacks from the
 * YBTCentral it holds. Advertisements fill discoveredDevices_ and are tested against the wanted
 * id; a new link then runs a chain of steps, each started by the answer of the one before, and
 * only the last one reports the service as connected. A dropped or new link raises connection_, so
 * late answers of an older link are ignored. A step that fails with a real error calls
 * disconnectAndReconnect(), which drops the link and scans again.
 */
#include "src/tracker/tarvo/vx_tarvo_service.h"

#include <algorithm>

#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/framework/settings/vx_settings.h"
#include "src/tracker/bluetooth/vx_bluetooth_device_discovery_service.h"
#include "src/tracker/bluetooth/vx_bluetooth_helper.h"
#include "src/tracker/bluetooth/ybt_error.h"
#include "src/tracker/tarvo/vx_tarvo_connection_handler.h"
#include "src/tracker/tarvo/vx_tarvo_error.h"
#include "src/tracker/tarvo/vx_tarvo_settings.h"

namespace {

// disconnect() cancels the queue while connection_ still names the old link, so a waiting step
// sees its request cancelled before the connection check can stop it. The date, core configuration
// and master token steps use this test to tell that from a real failure; without it a plain
// disconnect() would start a new scan.
bool isCancellation(const std::optional<platform::Error>& error) {
  return error && error->domain == kYBTErrorDomain && error->code == kYBTErrorCancelled;
}

}  // namespace

std::shared_ptr<VXTarvoService> VXTarvoService::sharedService() {
  // Allocated once and never deleted, so the shared service outlives static destruction and its
  // destructor does not run at process exit.
  static auto* shared = new std::shared_ptr<VXTarvoService>(create());
  return *shared;
}

std::shared_ptr<VXTarvoService> VXTarvoService::create() {
  auto service = std::make_shared<VXTarvoService>();
  service->central_ = YBTCentral::create(service);
  auto tracker = platform::BluetoothUUID::withString(kTarvoServiceUUID);
  service->central_->addDiscoveredService(tracker);
  service->central_->addReadCharacteristic(
      platform::BluetoothUUID::withString(kTarvoServiceReadCharacteristicUUID), tracker);
  service->central_->addWriteCharacteristic(
      platform::BluetoothUUID::withString(kTarvoServiceWriteCharacteristicUUID), tracker);
  return service;
}

VXTarvoService::VXTarvoService() {
  VXTarvoRegisterSettingsDefaults();
}

VXTarvoService::~VXTarvoService() {
  if (peripheralScanTimeoutTimer_)
    peripheralScanTimeoutTimer_->invalidate();
  if (handler_)
    handler_->cancelAllQueuedOperations();
  if (central_)
    central_->stop();
}

std::string VXTarvoService::stringForTarvoServiceState(unsigned state) {
  switch (state) {
    case kVXTarvoServiceStateStopped:
      return "Service Stopped";
    case kVXTarvoServiceStateStarting:
      return "Service Starting";
    case kVXTarvoServiceStateStarted:
      return "Service Started";
    case kVXTarvoServiceStateConnecting:
      return "Tarvo Connecting";
    case kVXTarvoServiceStateConnected:
      return "Tarvo Connected";
    default:
      return "Unkown Tarvo Service State, shouldn't happen!";
  }
}

void VXTarvoService::setState(unsigned state) {
  if (state == state_)
    return;
  // Stored before the notification is posted, so an observer that calls state() sees the new
  // value. The user object is the number itself, for example 4 for connected.
  state_ = state;
  notifications::postNotificationName(platform::NotificationCenter::defaultCenter(),
                                      kNotifyVXTarvoServiceStateChanged, sharedAs<VXTarvoService>(),
                                      platform::Value(state));
}

std::shared_ptr<VXDevice> VXTarvoService::currentlyConnectedDevice() const {
  return central_->currentDevice();
}

std::shared_ptr<VXTarvoDate> VXTarvoService::tarvoDate() const {
  return client_ ? client_->tarvoDate() : nullptr;
}

bool VXTarvoService::isValidTarvoString(const std::string& text) const {
  return VXTarvoBaseClient::isValidTarvoString(text);
}

// ---- control

void VXTarvoService::startWithHardwareDeviceId(std::optional<std::string> hardwareDeviceId) {
  // Only a stopped service starts: a call in another state is dropped together with its id. To
  // change the tracker of a running service, use connectDeviceId().
  if (state_ != kVXTarvoServiceStateStopped)
    return;
  // Has to come before central_->start(), because centralStateChanged() moves on to Started only
  // from Starting and would pass over a report that arrived during the call.
  setState(kVXTarvoServiceStateStarting);
  hardwareDeviceId_ = std::move(hardwareDeviceId);
  central_->start();
  isInitialConnect_ = false;
  discoveredDevices_.clear();
}

void VXTarvoService::connectDeviceId(const std::string& hardwareDeviceId,
                                     ErrorCompletion completion) {
  // Kept even when the call is refused below, so a service that is still starting looks for this
  // id once it scans.
  hardwareDeviceId_ = hardwareDeviceId;
  if (state_ == kVXTarvoServiceStateStopped || state_ == kVXTarvoServiceStateStarting) {
    if (completion)
      completion(createTarvoNotReadyError());
    return;
  }
  enablePeripheralScanTimeoutTimer(true);
  switch (currentlyConnectedDevice()->state()) {
    // The attempt under way may be to another tracker, so it is cancelled. The completion without
    // an error reports only that, not a connection to the requested tracker.
    case kVXDeviceStateConnecting:
    case kVXDeviceStateDiscoverServices:
    case kVXDeviceStateDiscoverCharacteristics:
      central_->cancelAllConnectingPeripherals();
      if (completion)
        completion(std::nullopt);
      break;
    case kVXDeviceStateDisconnected:
      central_->restartScan();
      break;
    case kVXDeviceStateAllCharacteristicsDiscovered:
    case kVXDeviceStateConnected:
      disconnectAndReconnect();
      break;
    default:
      break;
  }
}

// Drops the link in the way its current stage calls for. The completion is posted to the main run
// loop, so it never runs inside this call; it does not wait for centralDeviceDidDisconnect(), and
// it also runs when there was nothing to drop.
void VXTarvoService::disconnect(std::function<void()> completion) {
  auto later = [completion = std::move(completion)] {
    if (completion)
      platform::RunLoop::main().post(completion);
  };
  if (state_ == kVXTarvoServiceStateStopped || state_ == kVXTarvoServiceStateStarting) {
    later();
    return;
  }
  cancelAllQueuedOperations();
  enablePeripheralScanTimeoutTimer(false);
  auto deviceState = currentlyConnectedDevice()->state();
  switch (deviceState) {
    case kVXDeviceStateDisconnected:
      break;
    case kVXDeviceStateSearching:
      central_->cancelSearching();
      break;
    case kVXDeviceStateConnecting:
    case kVXDeviceStateDiscoverServices:
    case kVXDeviceStateDiscoverCharacteristics:
      central_->cancelAllConnectingPeripherals();
      break;
    default:
      if (handler_)
        handler_->finishCommunication();
      break;
  }
  // Going back to Started here decides what centralDeviceDidDisconnect() answers later: it no
  // longer sees a connected service, so it returns true only for a drop with an error, and a
  // wanted disconnect does not start a new search.
  if (deviceState != kVXDeviceStateDisconnected) {
    ++connection_;  // the sequence of the dropped connection ends here
    setState(kVXTarvoServiceStateStarted);
  }
  later();
}

void VXTarvoService::stop() {
  if (state_ == kVXTarvoServiceStateStopped)
    return;
  discoveredDevices_.clear();
  // Repeated from disconnect(), because that returns before its own cleanup while the service is
  // still starting.
  enablePeripheralScanTimeoutTimer(false);
  cancelAllQueuedOperations();
  std::weak_ptr<VXTarvoService> weak = sharedAs<VXTarvoService>();
  // Stopped is reached only when the posted completion runs. Until then state() still shows an
  // older state, and a startWithHardwareDeviceId() made right after stop() is ignored.
  disconnect([weak] {
    auto self = weak.lock();
    if (!self)
      return;
    self->central_->stop();
    self->setState(kVXTarvoServiceStateStopped);
  });
}

void VXTarvoService::disconnectAndReconnect() {
  auto self = sharedAs<VXTarvoService>();
  // The completion is itself posted, so the scan restarts two turns of the run loop after the link
  // is dropped. The captured pointer keeps the service alive until then.
  disconnect([self] { platform::RunLoop::main().post([self] { self->central_->restartScan(); }); });
}

void VXTarvoService::cancelAllQueuedOperations() {
  if (handler_)
    handler_->cancelAllQueuedOperations();
  resetBusy();
}

void VXTarvoService::handleCommandDidTimeOut(const platform::Error&) {
  // Before the device reaches the connected state a timeout cancels nothing here. Once it has, the
  // requests queued behind the one that timed out are ended too.
  if (currentlyConnectedDevice()->state() == kVXDeviceStateConnected)
    cancelAllQueuedOperations();
}

// ---- scanning

void VXTarvoService::enablePeripheralScanTimeoutTimer(bool on) {
  // The old timer is dropped in both cases, so at most one runs and switching on again starts a
  // full new period. The deadline for the automatic choice goes with it.
  if (peripheralScanTimeoutTimer_) {
    peripheralScanTimeoutTimer_->invalidate();
    peripheralScanTimeoutTimer_.reset();
  }
  waitForInitialConnectUntilTimestamp_.reset();
  if (!on)
    return;
  std::weak_ptr<VXTarvoService> weak = sharedAs<VXTarvoService>();
  peripheralScanTimeoutTimer_ = platform::RunLoop::main().scheduleTimer(
      peripheralScanTimeoutInterval_, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
          self->peripheralScanTimedOut();
      });
  // Gives several trackers time to be seen before one is picked. With the clock at 100 and a
  // setting of 10, no tracker is chosen automatically before 110.
  waitForInitialConnectUntilTimestamp_ =
      platform::Clock::current().now() +
      VXSettings::settings()->get(settings::secondsToWaitForInitialConnect);
}

// Reports what was seen without touching the scan itself. With three devices found, one of them
// assigned, the user object is 1 and the array holds three. The map is emptied afterwards, so the
// next report has only devices seen since.
void VXTarvoService::peripheralScanTimedOut() {
  platform::Array devices;
  std::uint64_t assigned = 0;
  for (auto& [id, device] : discoveredDevices_) {
    devices.emplace_back(device);
    if (device->isAssigned())
      ++assigned;
  }
  platform::Value userInfo;
  userInfo.set(notifications::kUserObjectKey, platform::Value(assigned));
  userInfo.set("discoveredDevices", platform::Value(std::move(devices)));
  platform::NotificationCenter::defaultCenter().post(kNotifyVXTarvoServiceScanPeripheralTimedOut,
                                                     sharedAs<VXTarvoService>(), userInfo);
  discoveredDevices_.clear();
}

bool VXTarvoService::hasValidSignalStrength(std::optional<int> rssi) const {
  if (!rssi)
    return false;
  // The setting is the weakest value still accepted. With a limit of -70, a reading of -55 passes,
  // -80 is too weak, and 0 or more is refused.
  return *rssi >= VXSettings::settings()->get(settings::maximumSignalStrength) && *rssi < 0;
}

std::shared_ptr<YBTCentralConnectionHandling> VXTarvoService::connectionHandlerForCentral(
    YBTCentral&) {
  // Handler and client are replaced together, because the client is built on the handler; the date
  // held by the older client goes with it. centralDeviceDidConnect() relies on this call having
  // come first.
  handler_ = std::make_shared<VXTarvoConnectionHandler>(sharedAs<VXTarvoService>());
  client_ = std::make_shared<VXTarvoClient>(handler_);
  return handler_;
}

void VXTarvoService::centralStateChanged(YBTCentral&, int state) {
  // The first report ends the start phase whatever it says, even with Bluetooth switched off.
  if (state_ == kVXTarvoServiceStateStarting)
    setState(kVXTarvoServiceStateStarted);
  if (state < static_cast<int>(platform::CentralManagerState::kPoweredOn))
    enablePeripheralScanTimeoutTimer(false);
  else if (state == static_cast<int>(platform::CentralManagerState::kPoweredOn))
    enablePeripheralScanTimeoutTimer(true);
}

void VXTarvoService::centralDidDiscoverPeripheral(
    YBTCentral&,
    const std::shared_ptr<platform::Peripheral>& peripheral,
    const platform::AdvertisementData& advertisementData,
    int RSSI) {
  auto id = VXTarvoBluetoothTools::deviceIdFromAdvData(advertisementData);
  if (!id || id->empty())
    return;
  auto it = discoveredDevices_.find(*id);
  auto device = it != discoveredDevices_.end() ? it->second : std::make_shared<VXDevice>();
  VXTarvoBluetoothTools::updateDevice(*device, *id, advertisementData, peripheral, RSSI);
  // A device whose signal leaves the valid range is removed and can return with a later
  // advertisement. The notification goes out in both cases, with the whole remaining list.
  if (hasValidSignalStrength(RSSI))
    discoveredDevices_[*id] = device;
  else
    discoveredDevices_.erase(*id);
  notifications::postNotificationName(platform::NotificationCenter::defaultCenter(),
                                      kNotifyVXDeviceDiscovered, sharedAs<VXTarvoService>(),
                                      VXTarvoBluetoothTools::devicesValue(discoveredDevices_));
}

std::optional<bool> VXTarvoService::centralShouldConnectToPeripheralWithIdentifier(
    YBTCentral&,
    const platform::UUID&,
    const platform::AdvertisementData& advertisementData,
    int RSSI) {
  auto id = VXTarvoBluetoothTools::deviceIdFromAdvData(advertisementData);
  if (!id || id->empty())
    return false;
  if (!hasValidSignalStrength(RSSI))
    return false;
  // A wanted id settles the matter: only that tracker is accepted, and the automatic choice below
  // is not reached.
  if (hardwareDeviceId_) {
    if (*id != *hardwareDeviceId_)
      return false;
    enablePeripheralScanTimeoutTimer(false);
    return true;
  }
  // With the timer off there is no deadline, and the fallback of 0 means no waiting.
  if (!initialConnectEnabled_ ||
      platform::Clock::current().now() < waitForInitialConnectUntilTimestamp_.value_or(0))
    return false;
  bool anyBound = VXSettings::settings()->get(settings::canConnectToAssignedDevices);
  std::vector<std::shared_ptr<VXDevice>> candidates;
  for (auto& [key, device] : discoveredDevices_)
    if ((anyBound || !device->isAssigned()) && hasValidSignalStrength(device->RSSI()))
      candidates.push_back(device);
  if (candidates.empty())
    return false;
  isInitialConnect_ = true;
  // Strongest first: -55 comes before -70. Equal values keep the order of the map, which is by id.
  std::stable_sort(candidates.begin(), candidates.end(), [](auto& a, auto& b) {
    return a->RSSI().value_or(-1000) > b->RSSI().value_or(-1000);
  });
  // From here on the choice is fixed. If this advertisement came from another tracker the answer
  // is no, and the chosen one is accepted by the wanted-id branch above at its next advertisement
  // with a valid signal.
  hardwareDeviceId_ = candidates.front()->hardwareDeviceId();
  if (*id != *hardwareDeviceId_)
    return false;
  enablePeripheralScanTimeoutTimer(false);
  return true;
}

void VXTarvoService::centralIsConnectingToPeripheral(YBTCentral&,
                                                     const std::shared_ptr<platform::Peripheral>&,
                                                     const platform::AdvertisementData&,
                                                     int) {
  setState(kVXTarvoServiceStateConnecting);
  resetBusy();
}

std::optional<bool> VXTarvoService::centralDeviceDidDisconnect(
    YBTCentral&,
    const std::shared_ptr<VXDevice>&,
    const std::optional<platform::Error>& error) {
  ++connection_;
  if (state_ == kVXTarvoServiceStateConnecting) {
    setState(kVXTarvoServiceStateStarted);
    return error.has_value();
  }
  if (state_ == kVXTarvoServiceStateConnected) {
    // The tracker went away (out of range, switched off): look for it again.
    setState(kVXTarvoServiceStateStarted);
    return true;
  }
  return error.has_value();
}

// ---- post-connect sequence

bool VXTarvoService::isCurrentConnection(std::uint64_t connection) const {
  return connection == connection_;
}

std::optional<bool> VXTarvoService::centralDeviceDidConnect(
    YBTCentral&,
    const std::shared_ptr<VXDevice>& device,
    const platform::AdvertisementData& advertisementData) {
  // The number of this link; each step carries it along and gives up once connection_ has moved
  // on.
  auto connection = ++connection_;
  // The new tracker has proved nothing yet, so this must be cleared before the first request goes
  // out.
  peerChecked_ = false;
  discoveredDevices_.clear();
  device->setHardwareDeviceId(VXTarvoBluetoothTools::deviceIdFromAdvData(advertisementData));
  device->setIsAssigned(VXTarvoBluetoothTools::deviceIsAssignedFromAdvData(advertisementData));
  std::weak_ptr<VXTarvoService> weak = sharedAs<VXTarvoService>();
  // The level itself is not used here; the answer only starts the next step.
  handler_->readBatteryLevel([weak, connection](std::uint8_t) {
    if (auto self = weak.lock(); self && self->isCurrentConnection(connection))
      self->postConnectDeviceInfo(connection);
  });
  return false;
}

void VXTarvoService::postConnectDeviceInfo(std::uint64_t connection) {
  std::weak_ptr<VXTarvoService> weak = sharedAs<VXTarvoService>();
  handler_->readHardwareDeviceInfo([weak, connection](const std::optional<VXDeviceInfo>&,
                                                      const std::optional<platform::Error>& error) {
    auto self = weak.lock();
    if (!self || !self->isCurrentConnection(connection))
      return;
    if (error) {
      self->disconnectAndReconnect();
      return;
    }
    self->postConnectDate(connection);
  });
}

void VXTarvoService::postConnectDate(std::uint64_t connection) {
  std::weak_ptr<VXTarvoService> weak = sharedAs<VXTarvoService>();
  getDate([weak, connection](const std::optional<std::shared_ptr<VXTarvoDate>>& date,
                             const std::optional<platform::Error>& error) {
    auto self = weak.lock();
    if (!self || !self->isCurrentConnection(connection) || isCancellation(error))
      return;
    // An answer without an error may still carry no date, or a null one; both count as a failure.
    if (error || !date || !*date) {
      self->disconnectAndReconnect();
      return;
    }
    (*date)->isDeviceAssigned = self->currentlyConnectedDevice()->isAssigned();
    self->postConnectCoreConfiguration(connection);
  });
}

void VXTarvoService::postConnectCoreConfiguration(std::uint64_t connection) {
  std::weak_ptr<VXTarvoService> weak = sharedAs<VXTarvoService>();
  getCoreConfiguration([weak, connection](const std::optional<VXTarvoCoreConfiguration>&,
                                          const std::optional<platform::Error>& error) {
    auto self = weak.lock();
    if (!self || !self->isCurrentConnection(connection) || isCancellation(error))
      return;
    if (error) {
      self->disconnectAndReconnect();
      return;
    }
    self->postConnectMasterToken(connection);
  });
}

void VXTarvoService::postConnectMasterToken(std::uint64_t connection) {
  std::weak_ptr<VXTarvoService> weak = sharedAs<VXTarvoService>();
  getMasterToken([weak, connection](const std::optional<std::uint32_t>& token,
                                    const std::optional<platform::Error>& error) {
    auto self = weak.lock();
    if (!self || !self->isCurrentConnection(connection) || isCancellation(error))
      return;
    bool tooOld =
        error && error->domain == kVXTarvoErrorDomain && error->code == kVXTarvoErrorSoftwareTooOld;
    // Software too old is no reason to reconnect by itself: with no expected token such a tracker
    // is accepted, and with one it is handled as a mismatch below.
    if (error && !tooOld) {
      self->disconnectAndReconnect();
      return;
    }
    auto device = self->currentlyConnectedDevice();
    // The hardware id is public in every advertisement; the token is what tells the
    // owner's tracker from another one that claims its id. Once a token is known, an
    // answer without one (also a claim of software too old to keep one) proves nothing.
    bool mismatch =
        self->expectedMasterToken_ && (tooOld || !token || *token != *self->expectedMasterToken_);
    // With 7 expected, 7 passes, while 8, no token or software too old fails. With nothing
    // expected, each of these passes.
    if (mismatch) {
      VXLoggingService::sharedService()->logWarningWithFormat(
          "Tracker %s did not answer with its owner's master token; link dropped",
          device->hardwareDeviceId().value_or("?").c_str());
      notifications::postNotificationName(platform::NotificationCenter::defaultCenter(),
                                          kNotifyVXTarvoServiceMasterTokenMismatch, self,
                                          platform::Value(device));
      // The owner's tracker may be near as well: keep looking for it.
      self->disconnectAndReconnect();
      return;
    }
    // Set before the reset check, so that mayReceivePersonalData() already agrees while the
    // delegate is at work and the service is not yet connected.
    self->peerChecked_ = true;
    self->postConnectResetCheck(connection);
  });
}

// Lets the delegate deal with an unassigned tracker or a first connection before the service
// reports itself connected. postConnectFinish() waits for the completion, so a delegate that
// responds must call it, or the sequence stays where it is.
void VXTarvoService::postConnectResetCheck(std::uint64_t connection) {
  auto device = currentlyConnectedDevice();
  auto d = delegate();
  if ((isInitialConnect_ || !device->isAssigned()) && d && d->respondsToDeviceResetDetected()) {
    auto self = sharedAs<VXTarvoService>();
    d->serviceDeviceResetDetected(*this, device, isInitialConnect_,
                                  [self, connection](const std::optional<platform::Error>& error) {
                                    if (!self->isCurrentConnection(connection))
                                      return;
                                    if (error)
                                      self->disconnectAndReconnect();
                                    else
                                      self->postConnectFinish(connection);
                                  });
    return;
  }
  postConnectFinish(connection);
}

void VXTarvoService::postConnectFinish(std::uint64_t connection) {
  if (!isCurrentConnection(connection))
    return;
  isInitialConnect_ = false;
  setState(kVXTarvoServiceStateConnected);
  currentlyConnectedDevice()->setState(kVXDeviceStateConnected);
}

// ---- readiness and busy counting

bool VXTarvoService::isTarvoReady() const {
  // Service state, device and radio must all agree, because a link can be lost or Bluetooth
  // switched off before state_ follows.
  auto manager = central_->cbCentralManager();
  return state_ == kVXTarvoServiceStateConnected && currentlyConnectedDevice()->isConnected() &&
         manager && manager->state() == platform::CentralManagerState::kPoweredOn;
}

// Also true once the device is fully discovered but the sequence has not finished, which is when
// its steps send their requests.
bool VXTarvoService::internalIsTarvoReady() const {
  return isTarvoReady() ||
         currentlyConnectedDevice()->state() == kVXDeviceStateAllCharacteristicsDiscovered;
}

bool VXTarvoService::mayReceivePersonalData() const {
  return isTarvoReady() || peerChecked_;
}

platform::Error VXTarvoService::createTarvoNotReadyError() {
  return VXTarvoError::errorWithType(kVXTarvoErrorNotReady, "Tarvo not ready!");
}

void VXTarvoService::setBusy(bool busy) {
  if (busy) {
    // Requests overlap, so they are counted: two raised and one lowered leave 1, still busy. Only
    // the change from 0 to 1 raises the flag.
    if (++busyCount_ == 1)
      setIsBusy(true);
    return;
  }
  // A request that ends after resetBusy() would take the count to -1; it is held at 0 instead.
  busyCount_ = std::max(0, busyCount_ - 1);
  if (busyCount_ == 0)
    setIsBusy(false);
}

void VXTarvoService::setIsBusy(bool busy) {
  if (busy == isBusy_)
    return;
  // Raised only while connected; lowered always, so a lost link never leaves it up.
  if (busy && !currentlyConnectedDevice()->isConnected())
    return;
  isBusy_ = busy;
}

void VXTarvoService::resetBusy() {
  busyCount_ = 0;
  ++busyEpoch_;
  setIsBusy(false);
}
