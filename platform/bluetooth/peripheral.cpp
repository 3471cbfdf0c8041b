/*
 * Carries out operations on one remote device and answers each through the peripheral's delegate.
 * A request moves to the central's queue with run(), is checked there, registers itself with
 * begin() and goes to the backend; the backend's answer returns through run() and counts only if
 * finish() still finds the token. Time-outs and failAll() take tokens from the same pending_
 * table, so an operation is answered by whichever comes first. Discovery results are cached in
 * gatt_, and services_ holds the objects given to callers, both valid for one connection only.
 * Name, RSSI and delegate are guarded by mutex_, as they may be used from other threads.
 */
#include "platform/bluetooth/peripheral.h"

#include <algorithm>
#include <cstdio>

#include "platform/bluetooth/central_manager.h"

namespace platform {

Peripheral::Peripheral(std::weak_ptr<CentralManager> central, std::string id, UUID identifier)
    : central_(std::move(central)), id_(std::move(id)), identifier_(identifier) {}

std::optional<std::string> Peripheral::name() const {
  std::lock_guard lock(mutex_);
  return name_;
}

std::optional<int> Peripheral::RSSI() const {
  std::lock_guard lock(mutex_);
  return rssi_;
}

void Peripheral::setName(const std::string& name) {
  std::lock_guard lock(mutex_);
  name_ = name;
}

void Peripheral::setRSSI(int rssi) {
  std::lock_guard lock(mutex_);
  rssi_ = rssi;
}

void Peripheral::setDelegate(std::weak_ptr<PeripheralDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<PeripheralDelegate> Peripheral::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

// With the central gone the request is dropped without an answer. Otherwise the strong self keeps
// the peripheral alive until the work has run, so work may use its reference freely.
void Peripheral::run(std::function<void(Peripheral&)> work) {
  auto central = central_.lock();
  if (!central)
    return;
  auto self = sharedAs<Peripheral>();
  central->run([self, work = std::move(work)](CentralManager&) { work(*self); });
}

void Peripheral::deliver(std::function<void(PeripheralDelegate&, Peripheral&)> call) {
  auto central = central_.lock();
  if (!central)
    return;
  auto self = sharedAs<Peripheral>();
  // Always a later turn of the queue, so an answer never arrives inside the request.
  central->queue()->async([self, weakCentral = central_, call = std::move(call)] {
    // A central destroyed between posting and delivery silences the callback, even if the caller
    // still holds the peripheral.
    if (weakCentral.expired())
      return;
    if (auto d = self->delegate())
      call(*d, *self);
  });
}

// Registers an operation and starts its time-out; fail is called if the time-out or a disconnect
// comes before the backend's answer. Call it on the central's queue from within run(), which
// guarantees the living central that is used here without a check.
Peripheral::Token Peripheral::begin(std::function<void(const Error&)> fail) {
  Token token = nextToken_++;
  pending_[token] = Pending{std::move(fail)};
  auto central = central_.lock();
  std::weak_ptr<Peripheral> weak = sharedAs<Peripheral>();
  central->queue()->after(kOperationTimeout, [weak, token] {
    auto self = weak.lock();
    if (!self || self->central_.expired())
      return;
    auto it = self->pending_.find(token);
    if (it == self->pending_.end())
      return;
    // The entry is removed before fail runs, so a backend answer arriving later finds no token and
    // can't answer a second time.
    auto fail = std::move(it->second.fail);
    self->pending_.erase(it);
    std::fprintf(stderr, "Bluetooth: an operation on %s timed out\n", self->id_.c_str());
    fail(bluetoothError(kCBErrorConnectionTimeout, "The operation has timed out."));
  });
  return token;
}

// True for only one caller per token. If the operation with token 7 times out, the timer erases 7,
// and when the backend answers after that, finish(7) gives false and the result is discarded.
bool Peripheral::finish(Token token) {
  return pending_.erase(token) > 0;
}

// Ends all pending operations with the error and forgets the device's attributes. Handlers given
// to begin() only log or queue a callback, so the delegate hears of the failures after this has
// returned.
void Peripheral::failAll(const Error& error) {
  // The table is emptied before the handlers run, so the loop walks a private copy and no token
  // can be finished any more.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [token, op] : pending)
    op.fail(error);
  gatt_.reset();
  // Attributes are not valid beyond their connection.
  for (auto& service : services_)
    for (auto& ch : service->characteristics_)
      ch->notifying_ = false;
  services_.clear();
}

void Peripheral::didConnectionChange(PeripheralState state) {
  state_ = state;
  if (state == PeripheralState::kConnecting) {
    // Each attempt starts with no cached attributes, so services must be discovered again after a
    // reconnect.
    gatt_.reset();
    services_.clear();
  }
}

std::shared_ptr<BluetoothCharacteristic> Peripheral::characteristicForKey(
    const std::string& key) const {
  for (auto& service : services_)
    for (auto& ch : service->characteristics_)
      if (ch->key_ == key)
        return ch;
  return nullptr;
}

// Compares the object as well as the key: after a reconnect a characteristic may have the same
// key, but one kept from the old connection is another object and is refused. Null gives false.
bool Peripheral::owns(const std::shared_ptr<BluetoothCharacteristic>& characteristic) const {
  return characteristic && characteristicForKey(characteristic->key_) == characteristic;
}

void Peripheral::didUpdateValue(const std::string& key, const BluetoothBytes& value) {
  auto ch = characteristicForKey(key);
  if (!ch || !ch->notifying_)
    return;  // not asked for
  ch->value_ = value;
  deliver([ch](PeripheralDelegate& d, Peripheral& p) {
    d.peripheralDidUpdateValueForCharacteristic(p, ch, std::nullopt);
  });
}

namespace {
Error notConnected() {
  return bluetoothError(kCBErrorNotConnected, "The device is not connected.");
}
Error invalidCharacteristic() {
  return bluetoothError(kCBErrorInvalidHandle, "The characteristic is not one of this device's.");
}
}  // namespace

// Asks the backend once per connection for everything the device has, then applies uuids as a
// filter on the cached result. A later call with another filter is answered from gatt_ without the
// backend.
void Peripheral::discoverServices(const std::vector<BluetoothUUID>& uuids) {
  run([uuids](Peripheral& p) {
    auto answer = [&p](std::optional<Error> error) {
      p.deliver([error](PeripheralDelegate& d, Peripheral& pp) {
        d.peripheralDidDiscoverServices(pp, error);
      });
    };
    if (p.state() != PeripheralState::kConnected) {
      answer(notConnected());
      return;
    }
    // Adds matching services to services_ and leaves the ones already there, so objects given out
    // earlier stay valid: a call for 180D and then one with an empty filter keeps the 180D object
    // and adds the others. Needs gatt_ to be set.
    auto apply = [uuids](Peripheral& pp) {
      for (auto& info : *pp.gatt_) {
        if (!uuids.empty() && std::find(uuids.begin(), uuids.end(), info.uuid) == uuids.end())
          continue;
        bool known = std::any_of(pp.services_.begin(), pp.services_.end(),
                                 [&](auto& s) { return s->UUID() == info.uuid; });
        if (!known)
          pp.services_.push_back(std::make_shared<BluetoothService>(pp.sharedAs<Peripheral>(),
                                                                    info.uuid, info.isPrimary));
      }
    };
    if (p.gatt_) {
      apply(p);
      answer(std::nullopt);
      return;
    }
    auto token = p.begin([&p](const Error& e) {
      p.deliver(
          [e](PeripheralDelegate& d, Peripheral& pp) { d.peripheralDidDiscoverServices(pp, e); });
    });
    auto central = p.central_.lock();
    std::weak_ptr<Peripheral> weak = p.sharedAs<Peripheral>();
    // Only a weak reference goes with the request, so a slow backend doesn't keep the peripheral
    // alive; run() brings the answer back to the queue, whichever thread it came on.
    central->backend().discover(p.id_, [weak, token, apply](auto result) {
      auto self = weak.lock();
      if (!self)
        return;
      self->run([token, apply, result = std::move(result)](Peripheral& pp) {
        // Checked before the cache is touched: a result from a connection that has ended lost its
        // token in failAll() and can't fill gatt_ for the next one.
        if (!pp.finish(token))
          return;
        std::optional<Error> error;
        if (result.ok()) {
          pp.gatt_ = result.value();
          apply(pp);
        } else {
          error = result.error();
          std::fprintf(stderr, "Bluetooth: service discovery on %s failed: %s\n", pp.id_.c_str(),
                       error->localizedDescription().c_str());
        }
        pp.deliver([error](PeripheralDelegate& d, Peripheral& ppp) {
          d.peripheralDidDiscoverServices(ppp, error);
        });
      });
    });
  });
}

// Works from gatt_ alone, without a backend request or a token, so discoverServices() must have
// succeeded on this connection first. The answer is still delivered on a later turn.
void Peripheral::discoverCharacteristics(const std::vector<BluetoothUUID>& uuids,
                                         const std::shared_ptr<BluetoothService>& service) {
  run([uuids, service](Peripheral& p) {
    std::optional<Error> error;
    bool ours =
        service && std::find(p.services_.begin(), p.services_.end(), service) != p.services_.end();
    // A connected device whose services have not been discovered gets the same error as a
    // disconnected one.
    if (p.state() != PeripheralState::kConnected || !p.gatt_)
      error = notConnected();
    else if (!ours)
      error = bluetoothError(kCBErrorInvalidParameters, "The service is not one of this device's.");
    else {
      for (auto& info : *p.gatt_) {
        if (info.uuid != service->UUID())
          continue;
        for (auto& ci : info.characteristics) {
          if (!uuids.empty() && std::find(uuids.begin(), uuids.end(), ci.uuid) == uuids.end())
            continue;
          // Matched by key, not UUID, so two characteristics with the same UUID both get an
          // object, while a repeated discovery adds nothing.
          bool known =
              std::any_of(service->characteristics_.begin(), service->characteristics_.end(),
                          [&](auto& c) { return c->key_ == ci.key; });
          if (!known)
            service->characteristics_.push_back(
                std::make_shared<BluetoothCharacteristic>(service, ci.uuid, ci.properties, ci.key));
        }
        break;
      }
    }
    p.deliver([service, error](PeripheralDelegate& d, Peripheral& pp) {
      d.peripheralDidDiscoverCharacteristicsForService(pp, service, error);
    });
  });
}

void Peripheral::readValueForCharacteristic(
    const std::shared_ptr<BluetoothCharacteristic>& characteristic) {
  run([characteristic](Peripheral& p) {
    auto answer = [&p, characteristic](std::optional<Error> error) {
      p.deliver([characteristic, error](PeripheralDelegate& d, Peripheral& pp) {
        d.peripheralDidUpdateValueForCharacteristic(pp, characteristic, error);
      });
    };
    // Connection comes before ownership: a disconnect empties services_, so in the other order a
    // read after it would be blamed on the characteristic.
    if (p.state() != PeripheralState::kConnected)
      return answer(notConnected());
    if (!p.owns(characteristic))
      return answer(invalidCharacteristic());
    // The same answer serves time-out and disconnect; it refers to p directly, which is alive
    // wherever pending handlers are called.
    auto token = p.begin(answer);
    std::weak_ptr<Peripheral> weak = p.sharedAs<Peripheral>();
    p.central_.lock()->backend().read(
        p.id_, characteristic->key_, [weak, token, characteristic](Result<BluetoothBytes> result) {
          auto self = weak.lock();
          if (!self)
            return;
          self->run([token, characteristic, result = std::move(result)](Peripheral& pp) {
            if (!pp.finish(token))
              return;
            std::optional<Error> error;
            // On failure the previous value stays in place and only the error tells the delegate.
            // Reads and notifications share this callback.
            if (result.ok())
              characteristic->value_ = result.value();
            else
              error = result.error();
            pp.deliver([characteristic, error](PeripheralDelegate& d, Peripheral& ppp) {
              d.peripheralDidUpdateValueForCharacteristic(ppp, characteristic, error);
            });
          });
        });
  });
}

// A write with response ends in a delegate callback; one without response is never answered, and
// its failures are only logged. Both kinds take a token, so an unanswered write without response
// still times out.
void Peripheral::writeValue(const BluetoothBytes& data,
                            const std::shared_ptr<BluetoothCharacteristic>& characteristic,
                            CharacteristicWriteType type) {
  run([data, characteristic, type](Peripheral& p) {
    bool withResponse = type == CharacteristicWriteType::kWithResponse;
    auto answer = [&p, characteristic, withResponse](std::optional<Error> error) {
      if (!withResponse) {
        if (error)
          std::fprintf(stderr, "Bluetooth: write without response to %s dropped: %s\n",
                       p.id_.c_str(), error->localizedDescription().c_str());
        return;
      }
      p.deliver([characteristic, error](PeripheralDelegate& d, Peripheral& pp) {
        d.peripheralDidWriteValueForCharacteristic(pp, characteristic, error);
      });
    };
    if (p.state() != PeripheralState::kConnected)
      return answer(notConnected());
    if (!p.owns(characteristic))
      return answer(invalidCharacteristic());
    auto central = p.central_.lock();
    // The limit depends on the write type and is inclusive: if the backend gives 20, a value of 20
    // bytes is sent and one of 21 is refused before anything goes out.
    if (data.size() > central->backend().maximumWriteLength(p.id_, withResponse))
      return answer(bluetoothError(kCBErrorInvalidParameters,
                                   "The value is longer than the device accepts."));
    auto token = p.begin(answer);
    std::weak_ptr<Peripheral> weak = p.sharedAs<Peripheral>();
    central->backend().write(
        p.id_, characteristic->key_, data, withResponse,
        [weak, token, characteristic, withResponse](Status status) {
          auto self = weak.lock();
          if (!self)
            return;
          self->run([token, characteristic, withResponse, status](Peripheral& pp) {
            if (!pp.finish(token))
              return;
            std::optional<Error> error;
            if (!status.ok())
              error = status.error();
            if (!withResponse) {
              if (error)
                std::fprintf(stderr, "Bluetooth: write without response to %s failed: %s\n",
                             pp.id_.c_str(), error->localizedDescription().c_str());
              return;
            }
            pp.deliver([characteristic, error](PeripheralDelegate& d, Peripheral& ppp) {
              d.peripheralDidWriteValueForCharacteristic(ppp, characteristic, error);
            });
          });
        });
  });
}

void Peripheral::setNotifyValue(bool enabled,
                                const std::shared_ptr<BluetoothCharacteristic>& characteristic) {
  run([enabled, characteristic](Peripheral& p) {
    auto answer = [&p, characteristic](std::optional<Error> error) {
      p.deliver([characteristic, error](PeripheralDelegate& d, Peripheral& pp) {
        d.peripheralDidUpdateNotificationStateForCharacteristic(pp, characteristic, error);
      });
    };
    if (p.state() != PeripheralState::kConnected)
      return answer(notConnected());
    if (!p.owns(characteristic))
      return answer(invalidCharacteristic());
    // Either property is enough, and the check applies to turning notifications off as well.
    if (!(characteristic->properties() &
          (kCharacteristicPropertyNotify | kCharacteristicPropertyIndicate)))
      return answer(Error(kCBATTErrorDomain, 6, "The request is not supported."));
    auto token = p.begin(answer);
    std::weak_ptr<Peripheral> weak = p.sharedAs<Peripheral>();
    p.central_.lock()->backend().setNotify(
        p.id_, characteristic->key_, enabled,
        [weak, token, characteristic, enabled](Status status) {
          auto self = weak.lock();
          if (!self)
            return;
          self->run([token, characteristic, enabled, status](Peripheral& pp) {
            if (!pp.finish(token))
              return;
            std::optional<Error> error;
            // The flag changes only once the backend confirms. Until then didUpdateValue() drops
            // incoming values, and a failed request leaves the old setting.
            if (status.ok())
              characteristic->notifying_ = enabled;
            else
              error = status.error();
            pp.deliver([characteristic, error](PeripheralDelegate& d, Peripheral& ppp) {
              d.peripheralDidUpdateNotificationStateForCharacteristic(ppp, characteristic, error);
            });
          });
        });
  });
}

void Peripheral::readRSSI() {
  run([](Peripheral& p) {
    auto answer = [&p](std::optional<int> rssi, std::optional<Error> error) {
      p.deliver([rssi, error](PeripheralDelegate& d, Peripheral& pp) {
        d.peripheralDidReadRSSI(pp, rssi, error);
      });
    };
    if (p.state() != PeripheralState::kConnected)
      return answer(std::nullopt, notConnected());
    // begin() expects a handler taking just an error, so the missing RSSI is filled in here.
    auto token = p.begin([answer](const Error& e) { answer(std::nullopt, e); });
    std::weak_ptr<Peripheral> weak = p.sharedAs<Peripheral>();
    p.central_.lock()->backend().readRSSI(p.id_, [weak, token](Result<int> result) {
      auto self = weak.lock();
      if (!self)
        return;
      self->run([token, result](Peripheral& pp) {
        if (!pp.finish(token))
          return;
        std::optional<int> rssi;
        std::optional<Error> error;
        if (result.ok()) {
          rssi = result.value();
          // A successful reading also updates what RSSI() returns; a failed one leaves the last
          // known value.
          pp.setRSSI(*rssi);
        } else {
          error = result.error();
        }
        pp.deliver([rssi, error](PeripheralDelegate& d, Peripheral& ppp) {
          d.peripheralDidReadRSSI(ppp, rssi, error);
        });
      });
    });
  });
}

// Answers at once on the caller's thread instead of going through run(), as the result is returned
// and not delivered. With the central gone there is no backend to ask, and 20 is the fallback.
size_t Peripheral::maximumWriteValueLengthForType(CharacteristicWriteType type) const {
  auto central = central_.lock();
  if (!central)
    return 20;
  return central->backend().maximumWriteLength(id_, type == CharacteristicWriteType::kWithResponse);
}

}  // namespace platform
