/*
 * Hands out sensor connections over Bluetooth LE or ANT+, keeps the list of them and reports to a
 * delegate. State changes and new connections are posted to the main run loop, while fresh data is
 * announced straight from a repeating timer that runs only while there is both a delegate and a
 * connection. Radio switches and resets end in one state check that reports differences only.
 * Timer, posted tasks and ANT+ events hold the connector weakly, so none of them keeps it alive.
 */
#include "platform/sensorkit/hardware_connector.h"

#include <algorithm>

#include "platform/foundation/app_home.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/sensorkit/ant_plus_radio.h"
#include "platform/sensorkit/ant_sensor_connection.h"
#include "platform/sensorkit/ble_sensor_radio.h"
#include "platform/sensorkit/watch_display.h"

namespace platform {
namespace {

std::shared_ptr<HardwareConnector>& sharedSlot() {
  static std::shared_ptr<HardwareConnector> shared;
  return shared;
}

bool isKnownType(std::uint32_t t) {
  switch (t) {
    case kSensorTypeBikeSpeed:
    case kSensorTypeBikeCadence:
    case kSensorTypeBikeSpeedCadence:
    case kSensorTypeFootpod:
    case kSensorTypeHeartrate:
    case kSensorTypeDisplay:
      return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<HardwareConnector> HardwareConnector::sharedConnector() {
  auto& slot = sharedSlot();
  // Created on first use. Setting the shared connector to null empties the slot, so the next call
  // here creates a new one.
  if (!slot)
    slot = create(applicationSupportDirectory() + "/" + ConnectorSettings::kFileName);
  return slot;
}

void HardwareConnector::setSharedConnector(std::shared_ptr<HardwareConnector> connector) {
  sharedSlot() = std::move(connector);
}

// The connector must be owned by a shared_ptr, because its callbacks get their weak pointers
// through sharedAs.
std::shared_ptr<HardwareConnector> HardwareConnector::create(std::string pairingsPath) {
  return std::shared_ptr<HardwareConnector>(new HardwareConnector(std::move(pairingsPath)));
}

HardwareConnector::HardwareConnector(std::string pairingsPath)
    : settings_(std::make_unique<ConnectorSettings>(std::move(pairingsPath))) {}

HardwareConnector::~HardwareConnector() {
  if (pollTimer_)
    pollTimer_->invalidate();
  if (ble_)
    ble_->stop();
  // The ANT+ radio is shared and may outlive the connector, so its event handlers are taken away.
  if (ant_)
    ant_->setEvents({});
}

// Runs f later on the main run loop. The delegate is looked up when the task runs, not when it is
// posted: one set in between receives the event, and if it has gone by then the event is dropped.
template <typename F>
void HardwareConnector::tellDelegate(F&& f) {
  std::weak_ptr<HardwareConnector> weak = sharedAs<HardwareConnector>();
  RunLoop::main().post([weak, f = std::forward<F>(f)] {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto d = self->delegate())
      f(*d, *self);
  });
}

void HardwareConnector::setDelegate(std::weak_ptr<HardwareConnectorDelegate> delegate) {
  delegate_ = std::move(delegate);
  restartPoll();
}

void HardwareConnector::setSampleRate(double seconds) {
  // Zero and negative rates become 0.1 seconds, which keeps the repeating timer from spinning.
  sampleRate_ = std::max(0.1, seconds);
  restartPoll();
}

void HardwareConnector::restartPoll() {
  // The old timer is stopped before a new one is made, so two never sample side by side. Every
  // change of delegate or rate comes through here and restarts the interval.
  if (pollTimer_)
    pollTimer_->invalidate();
  pollTimer_.reset();
  // Without a connection there is nothing to sample: an idle app does not wake for it.
  if (delegate_.expired() || connections_.empty())
    return;
  std::weak_ptr<HardwareConnector> weak = sharedAs<HardwareConnector>();
  pollTimer_ = RunLoop::main().scheduleTimer(sampleRate_, true, [weak](Timer&) {
    if (auto self = weak.lock())
      self->poll();
  });
}

void HardwareConnector::poll() {
  if (ble_)
    ble_->poll();
  // One call covers all connections: the delegate hears once per tick however many have new data,
  // and not at all when none has.
  bool fresh = std::any_of(connections_.begin(), connections_.end(),
                           [](auto& c) { return c->hasNewData(); });
  if (!fresh)
    return;
  if (auto d = delegate())
    d->hardwareConnectorHasData(*this);
}

void HardwareConnector::enableBTLE(bool enabled) {
  if (enabled == btleEnabled_)
    return;
  btleEnabled_ = enabled;
  if (enabled) {
    ble_ = std::make_shared<BLESensorRadio>(sharedAs<HardwareConnector>());
    ble_->start();
  } else if (ble_) {
    // Moving the pointer out first leaves ble_ empty while stop() runs, so a state query or
    // connection request made meanwhile finds no Bluetooth radio. The local keeps the radio alive
    // until stop() returns.
    auto radio = std::move(ble_);
    radio->stop();
  }
  stateMayHaveChanged();
}

bool HardwareConnector::hasBTLESupport() const {
  // Without a radio the answer is unknown and counts as supported; only a radio that reports
  // itself unsupported gives false.
  return !ble_ || ble_->state() != CentralManagerState::kUnsupported;
}

bool HardwareConnector::isANTPlusAccessoryConnected() const {
  return ant_ && ant_->isAttached();
}

bool HardwareConnector::isCommunicationHWReady() const {
  return currentState() & kHardwareConnectorStateActive;
}

// Builds the bit set afresh from the radios on each call. An attached ANT+ accessory and a
// powered-on Bluetooth radio each add their own bit plus the shared Active bit, so Active stays
// set while either one works.
std::uint32_t HardwareConnector::currentState() const {
  std::uint32_t state = 0;
  if (isANTPlusAccessoryConnected())
    state |= kHardwareConnectorStateConnected | kHardwareConnectorStateActive;
  if (ble_ && ble_->state() == CentralManagerState::kPoweredOn)
    state |= kHardwareConnectorStateBTLEEnabled | kHardwareConnectorStateActive;
  if (resetting_)
    state |= kHardwareConnectorStateReset;
  return state;
}

void HardwareConnector::stateMayHaveChanged() {
  auto state = currentState();
  // Callers may call this after anything that could matter; an unchanged state stays silent.
  if (state == reportedState_)
    return;
  reportedState_ = state;
  logInfo("Sensor kit: connector state " + std::to_string(state));
  // The state is captured by value, so the delegate sees each reported step even if the state has
  // moved on before the task runs.
  tellDelegate([state](HardwareConnectorDelegate& d, HardwareConnector& c) {
    d.hardwareConnectorStateChanged(c, state);
  });
}

void HardwareConnector::resetConnections() {
  resetting_ = true;
  stateMayHaveChanged();
  // Iterates over a copy, because a disconnect may lead to remove(), which erases from
  // connections_ and would invalidate the iterators.
  for (auto& c : std::vector(connections_))
    c->disconnect();
  resetting_ = false;
  stateMayHaveChanged();
}

std::vector<std::shared_ptr<SensorConnection>> HardwareConnector::getSensorConnections(
    std::uint32_t sensorType) const {
  // kSensorTypeNone selects every connection. The result is a copy, which callers can walk while
  // connections are being removed.
  std::vector<std::shared_ptr<SensorConnection>> out;
  for (auto& c : connections_)
    if (sensorType == kSensorTypeNone || c->sensorType() == sensorType)
      out.push_back(c);
  return out;
}

std::shared_ptr<SensorConnection> HardwareConnector::requestSensorConnection(
    const ConnectionParams& params) {
  if (!isKnownType(params.sensorType))
    return nullptr;
  // One active connection per sensor type: a second heart rate request gets the existing
  // connection, even if its params name other devices. Idle and disconnecting ones do not count,
  // so a new connection can be made beside them.
  for (auto& c : connections_)
    if (c->sensorType() == params.sensorType &&
        c->connectionStatus() != SensorConnectionStatus::kDisconnecting &&
        c->connectionStatus() != SensorConnectionStatus::kIdle)
      return c;
  std::shared_ptr<SensorConnection> connection;
  auto self = sharedAs<HardwareConnector>();
  if (params.sensorType == kSensorTypeDisplay) {
    if (display_ && btleEnabled_ && hasBTLESupport())
      connection = WatchDisplayConnection::create(self, display_);
  } else {
    // An unspecified network type wants both radios. Bluetooth LE is tried first, and ANT+ only if
    // that gave no connection and its accessory is attached; naming one network rules out the
    // other.
    bool wantsANT = params.networkType != kNetworkTypeBTLE;
    bool wantsBLE = params.networkType != kNetworkTypeANTPlus;
    if (wantsBLE && ble_)
      connection = ble_->connect(params);
    if (!connection && wantsANT && isANTPlusAccessoryConnected())
      connection = ANTSensorConnection::create(self, ant_, params);
  }
  if (!connection) {
    logInfo("Sensor kit: no radio serves " + sensorTypeName(params.sensorType));
    return nullptr;
  }
  connections_.push_back(connection);
  // The first connection starts the timer; for later ones it is left alone, so its rhythm is not
  // reset.
  if (!pollTimer_)
    restartPoll();
  return connection;
}

void HardwareConnector::remove(const SensorConnection* connection) {
  std::erase_if(connections_, [&](auto& c) { return c.get() == connection; });
  // With the list empty, restartPoll() only stops the timer.
  if (connections_.empty())
    restartPoll();
}

void HardwareConnector::connected(const std::shared_ptr<SensorConnection>& connection) {
  logInfo("Sensor kit: " + sensorTypeName(connection->sensorType()) + " connected, device " +
          std::to_string(connection->deviceNumber()));
  // Held weakly, so a connection released before the task runs is not announced.
  std::weak_ptr<SensorConnection> weak = connection;
  tellDelegate([weak](HardwareConnectorDelegate& d, HardwareConnector& c) {
    if (auto connection = weak.lock())
      d.hardwareConnectorConnectedSensor(c, connection);
  });
}

// The order matters: silence the old radio, disconnect the connections that run on it, and only
// then swap the pointer. A null radio is allowed and leaves the connector without ANT+.
void HardwareConnector::setANTPlusRadio(std::shared_ptr<ANTPlusRadio> radio) {
  if (ant_)
    ant_->setEvents({});
  for (auto& c : std::vector(connections_))
    if (c->networkType() == kNetworkTypeANTPlus)
      c->disconnect();
  ant_ = std::move(radio);
  if (ant_) {
    std::weak_ptr<HardwareConnector> weak = sharedAs<HardwareConnector>();
    ANTPlusRadio::Events events;
    events.attachmentChanged = [weak](bool attached) {
      auto self = weak.lock();
      if (!self)
        return;
      // The list walked here is a copy, so radioGone() may end in remove() without upsetting the
      // loop.
      if (!attached)
        for (auto& c : self->getSensorConnections(kSensorTypeNone))
          if (c->networkType() == kNetworkTypeANTPlus)
            std::static_pointer_cast<ANTSensorConnection>(c)->radioGone();
      self->stateMayHaveChanged();
    };
    // Pages go to the connection that owns the channel.
    auto owner = [weak](int channel) -> std::shared_ptr<ANTSensorConnection> {
      auto self = weak.lock();
      if (!self)
        return nullptr;
      for (auto& c : self->connections_)
        if (c->networkType() == kNetworkTypeANTPlus) {
          // The cast is unchecked and relies on every connection with the ANT+ network type being
          // an ANTSensorConnection.
          auto ant = std::static_pointer_cast<ANTSensorConnection>(c);
          if (ant->channel() == channel)
            return ant;
        }
      // Events for a channel that no connection owns any more are dropped by the handlers below.
      return nullptr;
    };
    events.broadcast = [owner](int channel, std::uint16_t deviceNumber, const ANTPage& page,
                               int signal) {
      if (auto c = owner(channel))
        c->received(deviceNumber, page, signal);
    };
    events.channelClosed = [owner](int channel) {
      if (auto c = owner(channel))
        c->channelClosed();
    };
    ant_->setEvents(std::move(events));
  }
  // Runs for a null radio too, since losing the accessory also changes the state.
  stateMayHaveChanged();
}

void HardwareConnector::setWatchDisplay(std::shared_ptr<SimulatedWatchDisplay> display) {
  // Used from the next display request on; an existing display connection was created with the
  // earlier object.
  display_ = std::move(display);
}

}  // namespace platform
