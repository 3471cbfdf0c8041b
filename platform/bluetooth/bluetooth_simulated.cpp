/*
 * Simulates a Bluetooth radio and its devices in memory, so that centrals can scan, connect and
 * use characteristics without hardware. Installing the radio sets a factory that gives each
 * central a link, whose calls are posted to the main run loop and act on the radio, the link's
 * state and the peripherals. Answers wait for the device's response delay and recheck the
 * connection before they are delivered. Events travel back through the link's sink until it is
 * shut down. Links refer to the radio weakly, and the radio to link states weakly, so neither
 * keeps the other alive.
 */
#include "platform/bluetooth/bluetooth_simulated.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/foundation/run_loop.h"

namespace platform {

// What the radio knows of one central's link. The sink and the alive flag may be
// touched from the central's thread (shutdown); everything else is main-thread only.
struct SimulatedRadio::LinkState {
  std::mutex mutex;
  bool alive = true;
  BluetoothBackend::Sink sink;

  bool scanning = false;
  bool allowDuplicates = false;
  std::vector<BluetoothUUID> filter;
  // Ids with a connect attempt under way. Erasing an id is how an attempt is cancelled: the
  // delayed step in SimulatedLink::connect goes on only if it can still erase it.
  std::set<std::string> connecting;
  std::set<std::string> connected;
  // Pairs of peripheral id and characteristic key; the key is the "service/characteristic" index
  // form that keyOf builds, such as "1/0".
  std::set<std::pair<std::string, std::string>> subscriptions;

  // Runs f with the mutex held, so once shutdown has returned no sink call is running or can
  // start. The mutex is not recursive: a sink callback must not call shutdown or emit on the same
  // link from within the call.
  template <typename F>
  void emit(F&& f) {
    std::lock_guard lock(mutex);
    if (alive)
      f(sink);
  }
  bool isAlive() {
    std::lock_guard lock(mutex);
    return alive;
  }
};

namespace {

// Even a zero delay goes through the run loop, so the work doesn't run inside the caller.
void later(double seconds, std::function<void()> work) {
  if (seconds > 0)
    RunLoop::main().postAfter(seconds, std::move(work));
  else
    RunLoop::main().post(std::move(work));
}

Error radioNotConnected() {
  return bluetoothError(kCBErrorNotConnected, "The device is not connected.");
}

}  // namespace

// One central's back end on the simulated radio. Calls may come from any thread;
// the work runs on the main run loop.
class SimulatedLink final : public BluetoothBackend {
 public:
  SimulatedLink(std::weak_ptr<SimulatedRadio> radio,
                std::shared_ptr<SimulatedRadio::LinkState> state)
      : radio_(std::move(radio)), state_(std::move(state)) {}
  // Work still queued holds the state by shared pointer; shutdown clears its alive flag, which
  // makes that work do nothing.
  ~SimulatedLink() override { shutdown(); }

  void start(Sink sink) override {
    {
      std::lock_guard lock(state_->mutex);
      // Stored before the posted step below, which reports the radio's current state through it.
      state_->sink = std::move(sink);
    }
    onMain([](SimulatedRadio& radio, SimulatedRadio::LinkState& link) {
      auto state = radio.state_;
      link.emit([state](Sink& s) { s.stateChanged(state); });
    });
  }

  // Waits for a sink call in progress, then drops the sink and whatever it captured. liveLinks
  // skips the link from then on, so its connections no longer count.
  void shutdown() override {
    std::lock_guard lock(state_->mutex);
    state_->alive = false;
    state_->sink = {};
  }

  void scan(const std::vector<BluetoothUUID>& services, bool allowDuplicates) override {
    onMain([services, allowDuplicates](SimulatedRadio& radio, SimulatedRadio::LinkState& link) {
      link.scanning = true;
      link.filter = services;
      link.allowDuplicates = allowDuplicates;
      radio.updateAdvertising();
      // Posts a round at once so that a new scan needn't wait a whole interval for the timer's
      // first tick. The weak pointer lets the radio go away in between.
      later(0, [weak = radio.weak_from_this()] {
        if (auto r = weak.lock())
          r->advertise();
      });
    });
  }

  void stopScan() override {
    onMain([](SimulatedRadio& radio, SimulatedRadio::LinkState& link) {
      link.scanning = false;
      radio.updateAdvertising();
    });
  }

  void connect(const std::string& id) override {
    onMain([id](SimulatedRadio& radio, SimulatedRadio::LinkState& link) {
      auto device = radio.byId(id);
      if (!device || !device->inRange_ ||
          device->connectBehaviour_ == SimulatedPeripheral::ConnectBehaviour::kNeverAnswer)
        return;  // the phone keeps trying; the central's time-out ends it
      // Recorded before the delay so that cancelConnection, a lost device or a power change can
      // withdraw the attempt. Two connects to one id share a single entry, so the second delayed
      // step finds it gone and reports nothing.
      link.connecting.insert(id);
      auto weakRadio = radio.weak_from_this();
      auto weakLink = std::weak_ptr<SimulatedRadio::LinkState>(radio.liveLinkFor(link));
      later(device->responseDelay_, [weakRadio, weakLink, id] {
        auto r = weakRadio.lock();
        auto l = weakLink.lock();
        if (!r || !l || l->connecting.erase(id) == 0)
          return;  // cancelled meanwhile
        // The device may have left or the radio gone off during the delay, so both are checked
        // again. The attempt then ends without an event, as with a device that never answers.
        auto d = r->byId(id);
        if (!d || !d->inRange_ || r->state_ != CentralManagerState::kPoweredOn)
          return;
        if (d->connectBehaviour_ == SimulatedPeripheral::ConnectBehaviour::kFail) {
          l->emit([id](Sink& s) {
            s.connectFailed(id, bluetoothError(kCBErrorConnectionFailed,
                                               "The connection has failed unexpectedly."));
          });
          return;
        }
        // Must be read before the insert, since isConnected looks at all live links. With two
        // centrals on one device, the handler hears true once while each central gets its own
        // connected event.
        bool first = !d->isConnected();
        l->connected.insert(id);
        if (first && d->connectionHandler_)
          d->connectionHandler_(true);
        l->emit([id](Sink& s) { s.connected(id); });
      });
    });
  }

  void cancelConnection(const std::string& id) override {
    onMain([id](SimulatedRadio& radio, SimulatedRadio::LinkState& link) {
      link.connecting.erase(id);
      // An attempt that was only pending ends here without an event; erasing its id above was
      // enough to stop it.
      if (link.connected.erase(id) == 0)
        return;
      std::erase_if(link.subscriptions, [&](auto& s) { return s.first == id; });
      auto d = radio.byId(id);
      // Checked after the erase, so the handler hears false only when the last central has left.
      // The missing error in the event below marks a disconnection that was asked for.
      if (d && !d->isConnected() && d->connectionHandler_)
        d->connectionHandler_(false);
      link.emit([id](Sink& s) { s.disconnected(id, std::nullopt); });
    });
  }

  void discover(const std::string& id,
                std::function<void(Result<std::vector<GattServiceInfo>>)> done) override {
    gatt(id, std::move(done),
         [](SimulatedPeripheral& d,
            SimulatedRadio::LinkState&) -> Result<std::vector<GattServiceInfo>> {
           std::vector<GattServiceInfo> out;
           for (size_t i = 0; i < d.services_.size(); ++i) {
             GattServiceInfo info;
             info.uuid = d.services_[i].uuid;
             for (size_t j = 0; j < d.services_[i].characteristics.size(); ++j) {
               auto& c = d.services_[i].characteristics[j];
               // The key is the pair of indices, so the first characteristic of the second service
               // gets "1/0". Characteristics with equal UUIDs still get different keys, and byKey
               // turns a key back into its entry.
               info.characteristics.push_back(
                   {c.uuid, c.properties, std::to_string(i) + "/" + std::to_string(j)});
             }
             out.push_back(std::move(info));
           }
           return out;
         });
  }

  void read(const std::string& id,
            const std::string& key,
            std::function<void(Result<BluetoothBytes>)> done) override {
    gatt(id, std::move(done),
         [key](SimulatedPeripheral& d, SimulatedRadio::LinkState&) -> Result<BluetoothBytes> {
           auto* c = d.byKey(key);
           if (!c)
             return bluetoothError(kCBErrorInvalidHandle, "No such characteristic.");
           if (!(c->properties & kCharacteristicPropertyRead))
             return Error(kCBATTErrorDomain, 2, "Reading is not permitted.");
           // A read handler takes precedence over the stored value, and its own error becomes the
           // result of the read.
           return c->onRead ? c->onRead() : Result<BluetoothBytes>(c->value);
         });
  }

  void write(const std::string& id,
             const std::string& key,
             const BluetoothBytes& value,
             bool withResponse,
             std::function<void(Status)> done) override {
    gatt(id, std::move(done),
         [key, value, withResponse](SimulatedPeripheral& d, SimulatedRadio::LinkState&) -> Status {
           auto* c = d.byKey(key);
           if (!c)
             return bluetoothError(kCBErrorInvalidHandle, "No such characteristic.");
           // The two kinds of write need different property bits: a characteristic with only the
           // without-response bit refuses a write that asks for a response.
           auto wanted = withResponse ? kCharacteristicPropertyWrite
                                      : kCharacteristicPropertyWriteWithoutResponse;
           if (!(c->properties & wanted))
             return Error(kCBATTErrorDomain, 3, "Writing is not permitted.");
           if (value.size() > SimulatedRadio::kMaximumWriteLength)
             return Error(kCBATTErrorDomain, 13, "The value's length is invalid.");
           // Logged after the checks but before the handler, so writes_ also holds values that the
           // handler refuses, but not those rejected above.
           d.writes_.emplace_back(c->uuid, value);
           // With a handler the stored value is left as it is; a handler that wants later reads to
           // see the write has to update it.
           if (c->onWrite)
             return c->onWrite(value, withResponse);
           c->value = value;
           return {};
         });
  }

  void setNotify(const std::string& id,
                 const std::string& key,
                 bool on,
                 std::function<void(Status)> done) override {
    gatt(id, std::move(done),
         [id, key, on](SimulatedPeripheral& d, SimulatedRadio::LinkState& link) -> Status {
           auto* c = d.byKey(key);
           if (!c)
             return bluetoothError(kCBErrorInvalidHandle, "No such characteristic.");
           if (!(c->properties & (kCharacteristicPropertyNotify | kCharacteristicPropertyIndicate)))
             return Error(kCBATTErrorDomain, 6, "The request is not supported.");
           // Subscriptions form a set, so asking twice leaves one entry. The handler below is
           // still called for each request that gets this far, changed or not.
           if (on)
             link.subscriptions.emplace(id, key);
           else
             link.subscriptions.erase({id, key});
           if (c->onSubscribe)
             c->onSubscribe(on);
           return {};
         });
  }

  void readRSSI(const std::string& id, std::function<void(Result<int>)> done) override {
    gatt(id, std::move(done),
         [](SimulatedPeripheral& d, SimulatedRadio::LinkState&) -> Result<int> { return d.rssi_; });
  }

  size_t maximumWriteLength(const std::string&, bool) const override {
    return SimulatedRadio::kMaximumWriteLength;
  }

 private:
  // The lambda owns copies of the radio pointer and the state, so it may run after this link is
  // destroyed. It does nothing if the radio is gone or the link was shut down.
  void onMain(std::function<void(SimulatedRadio&, SimulatedRadio::LinkState&)> work) {
    RunLoop::main().post([radio = radio_, state = state_, work = std::move(work)] {
      auto r = radio.lock();
      if (r && state->isAlive())
        work(*r, *state);
    });
  }

  // A GATT request: answered after the device's delay unless it fails, hangs or
  // the link is gone by then.
  template <typename R, typename Serve>
  void gatt(const std::string& id, std::function<void(R)> done, Serve serve) {
    // Works in two steps: this one checks the connection and starts the delay, and the later one
    // checks again and runs serve. The characteristic is therefore looked up, and its value read
    // or changed, at answer time.
    onMain([id, done = std::move(done), serve = std::move(serve)](SimulatedRadio& radio,
                                                                  SimulatedRadio::LinkState& link) {
      auto d = radio.byId(id);
      if (!d || !link.connected.count(id)) {
        done(R(radioNotConnected()));
        return;
      }
      // Sees requests that will be withheld or fail as well. It runs from a copy, so it may
      // replace requestObserver_ while running.
      if (auto observe = d->requestObserver_)
        observe();
      // The request hangs: done is not called, which lets a central's own time-out be exercised.
      if (d->withholdAnswers_)
        return;
      auto weakRadio = radio.weak_from_this();
      auto weakLink = radio.liveLinkFor(link);
      later(d->responseDelay_, [weakRadio, weakLink, id, done, serve] {
        auto r = weakRadio.lock();
        auto l = weakLink.lock();
        if (!r || !l || !l->isAlive())
          return;
        auto dev = r->byId(id);
        if (!dev || !l->connected.count(id))
          return;  // lost meanwhile: the disconnect ends the operation
        // A planned failure is used up by the first request to reach this point. It replaces
        // serve, so a write that fails this way changes no value and isn't logged. It is cleared
        // before done runs, so done may plan another.
        if (dev->nextFailure_) {
          auto e = *dev->nextFailure_;
          dev->nextFailure_.reset();
          done(R(e));
          return;
        }
        done(serve(*dev, *l));
      });
    });
  }

  std::weak_ptr<SimulatedRadio> radio_;
  std::shared_ptr<SimulatedRadio::LinkState> state_;
};

// SimulatedPeripheral::Builder

SimulatedPeripheral::Builder& SimulatedPeripheral::Builder::name(std::string name) {
  name_ = std::move(name);
  return *this;
}
SimulatedPeripheral::Builder& SimulatedPeripheral::Builder::identifier(UUID identifier) {
  identifier_ = identifier;
  return *this;
}
SimulatedPeripheral::Builder& SimulatedPeripheral::Builder::rssi(int rssi) {
  rssi_ = rssi;
  return *this;
}
SimulatedPeripheral::Builder& SimulatedPeripheral::Builder::advertisement(AdvertisementData data) {
  advertisement_ = std::move(data);
  return *this;
}
SimulatedPeripheral::Builder& SimulatedPeripheral::Builder::service(BluetoothUUID uuid) {
  services_.push_back(Service{uuid, {}});
  return *this;
}
// Adds to the service named last, so the order of calls matters: service A, x, y, service B, z
// gives keys "0/0", "0/1" and "1/0". Without a service before it, a default one is made to hold
// the characteristic.
SimulatedPeripheral::Builder& SimulatedPeripheral::Builder::characteristic(Characteristic c) {
  if (services_.empty())
    services_.push_back(Service{});
  services_.back().characteristics.push_back(std::move(c));
  return *this;
}
// Copies the builder's fields rather than moving them, so the builder can be used again.
std::shared_ptr<SimulatedPeripheral> SimulatedPeripheral::Builder::build() {
  std::shared_ptr<SimulatedPeripheral> p(new SimulatedPeripheral());
  p->identifier_ = identifier_.value_or(UUID());
  p->name_ = name_;
  p->rssi_ = rssi_;
  p->advertisement_ = advertisement_;
  // A local name set in the advertisement is kept; the device name only fills a gap.
  if (!p->advertisement_.localName && !name_.empty())
    p->advertisement_.localName = name_;
  p->services_ = services_;
  return p;
}

// SimulatedPeripheral

SimulatedPeripheral::Characteristic* SimulatedPeripheral::find(const BluetoothUUID& service,
                                                               const BluetoothUUID& ch) {
  for (auto& s : services_)
    if (s.uuid == service)
      for (auto& c : s.characteristics)
        if (c.uuid == ch)
          return &c;
  return nullptr;
}

// Undoes keyOf. A key without a slash or with an index past the end gives null; the parts around
// the slash must be numbers, as they are in keys from discover and keyOf.
SimulatedPeripheral::Characteristic* SimulatedPeripheral::byKey(const std::string& key) {
  auto slash = key.find('/');
  if (slash == std::string::npos)
    return nullptr;
  size_t i = std::stoul(key.substr(0, slash));
  size_t j = std::stoul(key.substr(slash + 1));
  if (i >= services_.size() || j >= services_[i].characteristics.size())
    return nullptr;
  return &services_[i].characteristics[j];
}

// Returns an empty string when nothing matches, which isSubscribed takes as not subscribed.
std::string SimulatedPeripheral::keyOf(const BluetoothUUID& service,
                                       const BluetoothUUID& ch) const {
  for (size_t i = 0; i < services_.size(); ++i)
    if (services_[i].uuid == service)
      for (size_t j = 0; j < services_[i].characteristics.size(); ++j)
        if (services_[i].characteristics[j].uuid == ch)
          return std::to_string(i) + "/" + std::to_string(j);
  return {};
}

// Leaving range ends connections and pending attempts. Coming back doesn't restore them; the
// device just advertises again while someone scans.
void SimulatedPeripheral::setInRange(bool inRange) {
  if (inRange_ == inRange)
    return;
  inRange_ = inRange;
  if (!inRange)
    dropConnection();
}

void SimulatedPeripheral::dropConnection() {
  if (auto radio = radio_.lock())
    radio->disconnectAll(
        sharedAs<SimulatedPeripheral>(),
        bluetoothError(kCBErrorConnectionTimeout, "The connection has timed out unexpectedly."));
}

// Ends the connection without an error, so the central sees the same event as after its own
// cancelConnection; dropConnection reports a time-out instead.
void SimulatedPeripheral::closeConnection() {
  if (auto radio = radio_.lock())
    radio->disconnectAll(sharedAs<SimulatedPeripheral>(), std::nullopt);
}

bool SimulatedPeripheral::isConnected() const {
  auto radio = radio_.lock();
  if (!radio)
    return false;
  const std::string id = identifier_.UUIDString();
  for (auto& link : radio->liveLinks())
    if (link->connected.count(id))
      return true;
  return false;
}

bool SimulatedPeripheral::isSubscribed(const BluetoothUUID& service,
                                       const BluetoothUUID& characteristic) const {
  auto radio = radio_.lock();
  auto key = keyOf(service, characteristic);
  if (!radio || key.empty())
    return false;
  const std::string id = identifier_.UUIDString();
  for (auto& link : radio->liveLinks())
    if (link->subscriptions.count({id, key}))
      return true;
  return false;
}

void SimulatedPeripheral::notify(const BluetoothUUID& service,
                                 const BluetoothUUID& characteristic,
                                 const BluetoothBytes& value) {
  auto* c = find(service, characteristic);
  if (!c)
    return;
  // Stored before the radio is consulted, so a later read without a handler sees the value even if
  // nobody was subscribed.
  c->value = value;
  if (auto radio = radio_.lock())
    radio->notify(*this, keyOf(service, characteristic), value);
}

// Changes what a read returns without telling subscribers; use notify for that.
void SimulatedPeripheral::setValue(const BluetoothUUID& service,
                                   const BluetoothUUID& characteristic,
                                   BluetoothBytes value) {
  if (auto* c = find(service, characteristic))
    c->value = std::move(value);
}

// SimulatedRadio

namespace {
// The radio whose factory is installed; a radio destroyed after a newer one was
// installed leaves the newer one's factory alone.
SimulatedRadio* installedRadio = nullptr;
}  // namespace

// The caller must keep the returned pointer, because the factory holds the radio weakly. Once the
// radio is gone, the factory returns null and makeBackend gives an unsupported back end.
std::shared_ptr<SimulatedRadio> SimulatedRadio::install() {
  std::shared_ptr<SimulatedRadio> radio(new SimulatedRadio());
  installedRadio = radio.get();
  std::weak_ptr<SimulatedRadio> weak = radio;
  BluetoothServices::setBackendFactory([weak]() -> std::unique_ptr<BluetoothBackend> {
    auto r = weak.lock();
    return r ? r->makeLink() : nullptr;
  });
  return radio;
}

SimulatedRadio::~SimulatedRadio() {
  if (installedRadio == this) {
    installedRadio = nullptr;
    // Clears the factory rather than restoring the one from before install, so later back ends are
    // unsupported until another is set.
    BluetoothServices::setBackendFactory(nullptr);
  }
  if (advertisingTimer_)
    advertisingTimer_->invalidate();
}

std::unique_ptr<BluetoothBackend> SimulatedRadio::makeLink() {
  auto state = std::make_shared<LinkState>();
  // links_ holds this weakly; the SimulatedLink is the lasting owner, so destroying it lets
  // liveLinks drop the entry.
  links_.push_back(state);
  return std::make_unique<SimulatedLink>(weak_from_this(), state);
}

// Finds the owning pointer behind a plain reference, so that delayed work can watch the link
// without keeping it alive.
std::weak_ptr<SimulatedRadio::LinkState> SimulatedRadio::liveLinkFor(LinkState& link) {
  for (auto& w : links_)
    if (auto l = w.lock(); l.get() == &link)
      return l;
  return {};
}

// Drops entries whose state is gone and skips links that were shut down but still exist. The
// result is a list of strong pointers, so handlers may add or drop links while a caller loops over
// it.
std::vector<std::shared_ptr<SimulatedRadio::LinkState>> SimulatedRadio::liveLinks() {
  std::vector<std::shared_ptr<LinkState>> out;
  std::erase_if(links_, [](auto& w) { return w.expired(); });
  for (auto& w : links_)
    if (auto l = w.lock(); l && l->isAlive())
      out.push_back(l);
  return out;
}

void SimulatedRadio::add(const std::shared_ptr<SimulatedPeripheral>& peripheral) {
  peripheral->radio_ = weak_from_this();
  peripherals_.push_back(peripheral);
}

void SimulatedRadio::remove(const std::shared_ptr<SimulatedPeripheral>& peripheral) {
  // Must come before radio_ is reset: isConnected goes through radio_, and without it
  // disconnectAll would see no connection and not call the handler.
  disconnectAll(peripheral, bluetoothError(kCBErrorConnectionTimeout,
                                           "The connection has timed out unexpectedly."));
  std::erase(peripherals_, peripheral);
  peripheral->radio_.reset();
}

std::shared_ptr<SimulatedPeripheral> SimulatedRadio::byId(const std::string& id) const {
  for (auto& p : peripherals_)
    if (p->identifier_.UUIDString() == id)
      return p;
  return nullptr;
}

// Leaving the powered-on state wipes each live link before telling it. Centrals get the state
// change alone, without a disconnected event per device, and must scan and connect again after
// power returns.
void SimulatedRadio::setState(CentralManagerState state) {
  if (state_ == state)
    return;
  state_ = state;
  for (auto& link : liveLinks()) {
    if (state != CentralManagerState::kPoweredOn) {
      link->scanning = false;
      link->connecting.clear();
      link->connected.clear();
      link->subscriptions.clear();
    }
    link->emit([state](BluetoothBackend::Sink& s) { s.stateChanged(state); });
  }
  if (state != CentralManagerState::kPoweredOn)
    for (auto& p : peripherals_)
      if (p->connectionHandler_)
        p->connectionHandler_(false);
  updateAdvertising();
}

// One repeating timer serves all links. It runs while the radio is on and at least one live link
// scans, so call this after either changes.
void SimulatedRadio::updateAdvertising() {
  bool wanted = false;
  if (state_ == CentralManagerState::kPoweredOn)
    for (auto& link : liveLinks())
      wanted = wanted || link->scanning;
  if (!wanted) {
    if (advertisingTimer_)
      advertisingTimer_->invalidate();
    advertisingTimer_.reset();
    return;
  }
  // A running timer is kept, so a second scan doesn't push back the next round.
  if (advertisingTimer_ && advertisingTimer_->isValid())
    return;
  std::weak_ptr<SimulatedRadio> weak = weak_from_this();
  advertisingTimer_ = RunLoop::main().scheduleTimer(advertisingInterval_, true, [weak](Timer&) {
    if (auto r = weak.lock())
      r->advertise();
  });
}

void SimulatedRadio::advertise() {
  if (state_ != CentralManagerState::kPoweredOn)
    return;
  // Both lists are copies, so a callback that adds or removes links or devices doesn't disturb the
  // loops.
  auto links = liveLinks();
  auto devices = peripherals_;
  for (auto& d : devices) {
    if (!d->inRange_ || d->isConnected())
      continue;  // connected devices stop advertising
    BluetoothBackend::Discovery discovery;
    discovery.id = d->identifier_.UUIDString();
    discovery.identifier = d->identifier_;
    discovery.name = d->name_;
    discovery.rssi = d->rssi_;
    discovery.advertisement = d->advertisement_;
    for (auto& link : links) {
      if (!link->scanning)
        continue;
      // An empty filter accepts each device; otherwise one shared service is enough. Filter {A, B}
      // against advertised {B, C} matches through B.
      bool match = link->filter.empty();
      for (auto& u : d->advertisement_.serviceUUIDs)
        match =
            match || std::find(link->filter.begin(), link->filter.end(), u) != link->filter.end();
      if (match)
        link->emit([&](BluetoothBackend::Sink& s) { s.discovered(discovery); });
    }
  }
}

void SimulatedRadio::disconnectAll(const std::shared_ptr<SimulatedPeripheral>& peripheral,
                                   const std::optional<Error>& error) {
  const std::string id = peripheral->identifier_.UUIDString();
  // Read before the loop, which erases the connections. The handler is then called once at the
  // end, however many centrals were connected.
  bool was = peripheral->isConnected();
  for (auto& link : liveLinks()) {
    // A pending attempt is withdrawn without an event; only links that were connected get one.
    link->connecting.erase(id);
    if (link->connected.erase(id) == 0)
      continue;
    std::erase_if(link->subscriptions, [&](auto& s) { return s.first == id; });
    link->emit([&](BluetoothBackend::Sink& s) { s.disconnected(id, error); });
  }
  if (was && peripheral->connectionHandler_)
    peripheral->connectionHandler_(false);
}

void SimulatedRadio::notify(SimulatedPeripheral& peripheral,
                            const std::string& key,
                            const BluetoothBytes& value) {
  // Nothing is queued for later: a value sent while the device is out of range or the radio is off
  // doesn't reach subscribers, though the characteristic has already stored it.
  if (!peripheral.inRange_ || state_ != CentralManagerState::kPoweredOn)
    return;
  const std::string id = peripheral.identifier_.UUIDString();
  for (auto& link : liveLinks())
    if (link->subscriptions.count({id, key}))
      link->emit([&](BluetoothBackend::Sink& s) { s.valueChanged(id, key, value); });
}

}  // namespace platform
