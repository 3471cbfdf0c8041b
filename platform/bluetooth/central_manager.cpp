/*
 * Connects a Bluetooth backend to a delegate, with the delegate queue as the one place where work
 * happens. Requests enter through run(), backend events through the sink built in start(); both
 * end in code on that queue, which changes the maps and the peripherals and then posts the answer
 * with callDelegate(). The maps need no lock because of this, while delegate_ has a mutex and
 * state_ and scanning_ are atomic, as they are read from other threads. A connection attempt lives
 * as a token in connectAttempts_, and whoever removes the token decides how the attempt ends.
 */
#include "platform/bluetooth/central_manager.h"

#include <cstdio>

namespace platform {

std::shared_ptr<CentralManager> CentralManager::create(
    std::weak_ptr<CentralManagerDelegate> delegate,
    DispatchQueuePtr queue,
    CentralManagerOptions) {
  if (!queue)
    queue = DispatchQueue::main();
  std::shared_ptr<CentralManager> central(
      new CentralManager(std::move(delegate), std::move(queue)));
  // start() needs a shared pointer to the central, so it runs once one owns the object and not
  // from the constructor.
  central->start();
  return central;
}

CentralManager::CentralManager(std::weak_ptr<CentralManagerDelegate> delegate,
                               DispatchQueuePtr queue)
    : delegate_(std::move(delegate)),
      queue_(std::move(queue)),
      backend_(BluetoothServices::makeBackend()) {}

CentralManager::~CentralManager() {
  // By now the weak pointers held by queued work have expired, so events still waiting on the
  // queue do nothing.
  backend_->shutdown();
}

void CentralManager::start() {
  std::weak_ptr<CentralManager> weak = sharedAs<CentralManager>();
  // The sink keeps its own reference to the queue, so a late event can be posted without touching
  // a central that may be gone.
  auto queue = queue_;
  // Events hop to the delegate queue and are dropped once the central is gone.
  auto hop = [weak, queue](std::function<void(CentralManager&)> work) {
    queue->async([weak, work = std::move(work)] {
      if (auto self = weak.lock())
        work(*self);
    });
  };
  BluetoothBackend::Sink sink;
  sink.stateChanged = [hop](CentralManagerState state) {
    hop([state](CentralManager& c) { c.handleState(state); });
  };
  sink.discovered = [hop](const BluetoothBackend::Discovery& d) {
    // The event is copied into the work, since the backend's reference need not outlive this call.
    hop([d](CentralManager& c) { c.handleDiscovery(d); });
  };
  sink.connected = [hop](const std::string& id) {
    hop([id](CentralManager& c) { c.handleConnected(id); });
  };
  sink.connectFailed = [hop](const std::string& id, const Error& error) {
    hop([id, error](CentralManager& c) { c.handleConnectFailed(id, error); });
  };
  sink.disconnected = [hop](const std::string& id, const std::optional<Error>& error) {
    hop([id, error](CentralManager& c) { c.handleDisconnected(id, error); });
  };
  sink.valueChanged = [hop](const std::string& id, const std::string& key,
                            const BluetoothBytes& value) {
    // A value for an id that was never discovered is dropped; the peripheral itself drops values
    // of characteristics that are not notifying.
    hop([id, key, value](CentralManager& c) {
      if (auto p = c.peripheralFor(id))
        p->didUpdateValue(key, value);
    });
  };
  backend_->start(std::move(sink));
}

void CentralManager::setDelegate(std::weak_ptr<CentralManagerDelegate> delegate) {
  std::lock_guard lock(delegateMutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<CentralManagerDelegate> CentralManager::delegate() const {
  std::lock_guard lock(delegateMutex_);
  // The caller gets a strong reference, so the delegate can't vanish during a call; null once it
  // is gone.
  return delegate_.lock();
}

void CentralManager::run(std::function<void(CentralManager&)> work) {
  // Inline work means that a request made inside a delegate call has taken effect when it returns:
  // after stopScan() there, isScanning() is already false.
  if (queue_->isCurrent()) {
    work(*this);
    return;
  }
  std::weak_ptr<CentralManager> weak = sharedAs<CentralManager>();
  queue_->async([weak, work = std::move(work)] {
    if (auto self = weak.lock())
      work(*self);
  });
}

void CentralManager::callDelegate(std::function<void(CentralManagerDelegate&)> call) {
  // Always a later turn of the queue: callbacks keep the order of the events
  // behind them (an operation failed by a disconnect is told before the disconnect).
  std::weak_ptr<CentralManager> weak = sharedAs<CentralManager>();
  queue_->async([weak, call = std::move(call)] {
    auto self = weak.lock();
    if (!self)
      return;
    // The delegate is looked up when the call is due, so one replaced in the meantime gets the
    // call and one that is gone is skipped.
    if (auto d = self->delegate())
      call(*d);
  });
}

std::shared_ptr<Peripheral> CentralManager::peripheralFor(const std::string& id) const {
  auto it = peripherals_.find(id);
  return it == peripherals_.end() ? nullptr : it->second;
}

void CentralManager::scanForPeripheralsWithServices(const std::vector<BluetoothUUID>& serviceUUIDs,
                                                    bool allowDuplicates) {
  run([serviceUUIDs, allowDuplicates](CentralManager& c) {
    if (c.state() != CentralManagerState::kPoweredOn) {
      std::fprintf(stderr, "Bluetooth: scan asked for while the radio is not on; ignored\n");
      return;
    }
    c.allowDuplicates_ = allowDuplicates;
    // A new scan reports each device afresh, even one already reported by the scan before it.
    c.reported_.clear();
    c.scanning_ = true;
    c.backend().scan(serviceUUIDs, allowDuplicates);
  });
}

void CentralManager::stopScan() {
  run([](CentralManager& c) {
    // A second stop, or one after the radio went off and cleared the flag, doesn't reach the
    // backend.
    if (!c.scanning_.exchange(false))
      return;
    c.backend().stopScan();
  });
}

void CentralManager::connectPeripheral(const std::shared_ptr<Peripheral>& peripheral) {
  if (!peripheral)
    return;
  run([peripheral](CentralManager& c) {
    // Compares the objects, not just the ids: a peripheral of another central with the same id is
    // refused without a callback.
    if (c.peripheralFor(peripheral->id_) != peripheral)
      return;  // not one of ours
    auto st = peripheral->state();
    if (st == PeripheralState::kConnected || st == PeripheralState::kConnecting)
      return;
    if (c.state() != CentralManagerState::kPoweredOn) {
      // callDelegate() holds the central for the length of the call, so the captured reference to
      // c stays valid.
      c.callDelegate([&c, peripheral](CentralManagerDelegate& d) {
        d.centralManagerDidFailToConnectPeripheral(
            c, peripheral,
            bluetoothError(kCBErrorConnectionFailed, "Bluetooth is not powered on."));
      });
      return;
    }
    peripheral->didConnectionChange(PeripheralState::kConnecting);
    // The timer is not cancelled when an attempt ends, so it must recognise its own attempt. Say
    // attempt 1 starts at 0 s and is cancelled, and attempt 2 starts at 10 s: the first timer
    // fires at 20 s, finds token 2 instead of 1 and leaves it alone, and attempt 2 has until 30 s.
    auto attempt = c.nextAttempt_++;
    c.connectAttempts_[peripheral->id_] = attempt;
    std::weak_ptr<CentralManager> weak = c.sharedAs<CentralManager>();
    std::string id = peripheral->id_;
    c.queue_->after(kConnectTimeout, [weak, id, attempt] {
      auto self = weak.lock();
      if (!self)
        return;
      auto it = self->connectAttempts_.find(id);
      if (it == self->connectAttempts_.end() || it->second != attempt)
        return;
      std::fprintf(stderr, "Bluetooth: connection to %s timed out\n", id.c_str());
      self->backend().cancelConnection(id);
      // The token must still be in the map here, as handleConnectFailed() ignores an id without
      // one. It removes the token, so a connected event arriving late is dropped.
      self->handleConnectFailed(id, bluetoothError(kCBErrorConnectionTimeout,
                                                   "The connection has timed out unexpectedly."));
    });
    c.backend().connect(id);
  });
}

void CentralManager::cancelPeripheralConnection(const std::shared_ptr<Peripheral>& peripheral) {
  if (!peripheral)
    return;
  run([peripheral](CentralManager& c) {
    if (c.peripheralFor(peripheral->id_) != peripheral)
      return;
    auto st = peripheral->state();
    if (st == PeripheralState::kDisconnected)
      return;
    const std::string id = peripheral->id_;
    c.backend().cancelConnection(id);
    if (st == PeripheralState::kConnecting) {
      // The phone reports a cancelled attempt as a disconnect without error.
      c.connectAttempts_.erase(id);
      // The state becomes disconnected at once, so a disconnect event the backend may still send
      // for this id gives no second callback.
      c.handleDisconnected(id, std::nullopt);
      return;
    }
    // An established connection stays in this state until the backend reports its end; only then
    // do pending operations fail and the delegate hear of it.
    peripheral->didConnectionChange(PeripheralState::kDisconnecting);
  });
}

void CentralManager::handleState(CentralManagerState state) {
  auto old = state_.exchange(state);
  // Repeated states are dropped, except while the old one is unknown: a first report of "unknown"
  // still reaches the delegate.
  if (old == state && old != CentralManagerState::kUnknown)
    return;
  if (state != CentralManagerState::kPoweredOn) {
    scanning_ = false;
    // Connections end with the radio; their pending operations fail.
    std::vector<std::string> ids;
    for (auto& [id, p] : peripherals_)
      if (p->state() != PeripheralState::kDisconnected)
        ids.push_back(id);
    // Without an error, attempts still under way are told as disconnects too, not as failed
    // attempts. These callbacks are queued before the state callback below.
    for (auto& id : ids)
      handleDisconnected(id, std::nullopt);
  }
  callDelegate([this](CentralManagerDelegate& d) { d.centralManagerDidUpdateState(*this); });
}

void CentralManager::handleDiscovery(const BluetoothBackend::Discovery& discovery) {
  // Discoveries already queued when the scan stopped end here.
  if (!scanning_)
    return;
  auto peripheral = peripheralFor(discovery.id);
  if (!peripheral) {
    peripheral = std::make_shared<Peripheral>(sharedAs<CentralManager>(), discovery.id,
                                              discovery.identifier);
    // Nothing removes entries from this map, so a device keeps the same Peripheral object for the
    // central's whole life, which the identity checks in connect and cancel rely on.
    peripherals_[discovery.id] = peripheral;
  }
  // The backend's name wins over the advertised one; with neither, the earlier name stays.
  if (!discovery.name.empty())
    peripheral->setName(discovery.name);
  else if (discovery.advertisement.localName)
    peripheral->setName(*discovery.advertisement.localName);
  peripheral->setRSSI(discovery.rssi);
  // Name and RSSI are updated before this check, so a repeat still refreshes the peripheral. With
  // duplicates off, advertisements at -60 and then -72 give one callback, and RSSI() ends at -72.
  if (!allowDuplicates_ && !reported_.emplace(discovery.id, true).second)
    return;
  callDelegate([this, peripheral, adv = discovery.advertisement,
                rssi = discovery.rssi](CentralManagerDelegate& d) {
    d.centralManagerDidDiscoverPeripheral(*this, peripheral, adv, rssi);
  });
}

void CentralManager::handleConnected(const std::string& id) {
  auto peripheral = peripheralFor(id);
  auto it = connectAttempts_.find(id);
  if (!peripheral || it == connectAttempts_.end())
    return;  // cancelled or timed out meanwhile
  // Removing the token also disarms the time-out.
  connectAttempts_.erase(it);
  peripheral->didConnectionChange(PeripheralState::kConnected);
  callDelegate([this, peripheral](CentralManagerDelegate& d) {
    d.centralManagerDidConnectPeripheral(*this, peripheral);
  });
}

void CentralManager::handleConnectFailed(const std::string& id, const Error& error) {
  auto peripheral = peripheralFor(id);
  auto it = connectAttempts_.find(id);
  // Time-out and backend failure both come here; the first takes the token and the second finds
  // none, so the delegate is told once.
  if (!peripheral || it == connectAttempts_.end())
    return;
  connectAttempts_.erase(it);
  std::fprintf(stderr, "Bluetooth: connection to %s failed: %s\n", id.c_str(),
               error.localizedDescription().c_str());
  peripheral->didConnectionChange(PeripheralState::kDisconnected);
  callDelegate([this, peripheral, error](CentralManagerDelegate& d) {
    d.centralManagerDidFailToConnectPeripheral(*this, peripheral, error);
  });
}

void CentralManager::handleDisconnected(const std::string& id, const std::optional<Error>& error) {
  auto peripheral = peripheralFor(id);
  if (!peripheral || peripheral->state() == PeripheralState::kDisconnected)
    return;
  // The erase runs in either case, so no token outlives a disconnect; only with both a token and
  // an error is it told as a failed attempt.
  if (connectAttempts_.erase(id) > 0 && error) {
    // Lost before the connection was made: that is a failed attempt.
    peripheral->didConnectionChange(PeripheralState::kDisconnected);
    callDelegate([this, peripheral, error](CentralManagerDelegate& d) {
      d.centralManagerDidFailToConnectPeripheral(*this, peripheral, error);
    });
    return;
  }
  peripheral->didConnectionChange(PeripheralState::kDisconnected);
  // failAll() queues the failures of pending operations first, and the disconnect callback follows
  // them on the same queue.
  peripheral->failAll(error ? *error
                            : bluetoothError(kCBErrorPeripheralDisconnected,
                                             "The specified device has disconnected from us."));
  callDelegate([this, peripheral, error](CentralManagerDelegate& d) {
    d.centralManagerDidDisconnectPeripheral(*this, peripheral, error);
  });
}

}  // namespace platform
