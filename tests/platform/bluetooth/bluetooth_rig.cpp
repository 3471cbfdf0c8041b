/*
 * Turns central and peripheral callbacks into short text lines that tests compare, and supplies
 * the rig that runs straight on the simulated radio. Each callback formats its line and hands it
 * to record, which raises the shared activity counter, checks the queue, stores the line and then
 * calls onEvent. Callbacks that also keep objects store them before recording, so a test that
 * waits for the line finds them ready.
 */
#include "tests/platform/bluetooth/bluetooth_rig.h"

#include <cstdio>

namespace platform::test {

std::string hex(const BluetoothBytes& bytes) {
  std::string out;
  // Two hex digits and the terminating NUL; the byte 0x0A becomes "0a", so the output has exactly
  // two characters per byte.
  char buf[3];
  for (auto b : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

std::string describe(const std::optional<Error>& error) {
  if (!error)
    return "ok";
  return "error " + error->domain + "/" + std::to_string(error->code);
}

namespace {

class SimulatedRig final : public BluetoothRig {
 public:
  SimulatedRig() : radio_(SimulatedRadio::install()) {}
  std::string name() const override { return "simulated"; }
  void add(const std::shared_ptr<SimulatedPeripheral>& device) override { radio_->add(device); }
  SimulatedRadio& radio() override { return *radio_; }
  // Time moves only in a pass where the main loop ran nothing, so work started by one step
  // finishes before the next. The cast is valid only for a virtual clock; under any other clock an
  // idle pump does nothing.
  void pump(double step) override {
    if (RunLoop::main().runUntilIdle() == 0)
      Clock::current().isVirtual() ? static_cast<VirtualClock&>(Clock::current()).advance(step)
                                   : void();
  }

 private:
  std::shared_ptr<SimulatedRadio> radio_;
};

}  // namespace

std::unique_ptr<BluetoothRig> makeSimulatedRig() {
  return std::make_unique<SimulatedRig>();
}

std::atomic<std::uint64_t>& rigActivity() {
  static std::atomic<std::uint64_t> activity{0};
  return activity;
}

void Recorder::record(std::string line) {
  ++rigActivity();
  {
    std::lock_guard lock(mutex_);
    if (!queue_->isCurrent())
      ++offQueue_;
    events_.push_back(line);
  }
  // Called after the lock is released, because a handler may ask the recorder for a characteristic
  // or its events, and that takes the same non-recursive mutex.
  if (onEvent)
    onEvent(line);
}

std::vector<std::string> Recorder::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

size_t Recorder::count() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

// Searching backwards from position 0 can match only at the start, so "connect" does not match
// "disconnect ok".
bool Recorder::has(const std::string& prefix) const {
  std::lock_guard lock(mutex_);
  for (auto& e : events_)
    if (e.rfind(prefix, 0) == 0)
      return true;
  return false;
}

int Recorder::offQueue() const {
  std::lock_guard lock(mutex_);
  return offQueue_;
}

// Drops only the lines. The peripheral, the characteristics and the off-queue count stay, so a
// test can clear after discovery and still look characteristics up.
void Recorder::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

// Matches the UUIDString form, "FFF1" rather than the full 128-bit text. Returns null when nothing
// matches, and the earliest one found when discovery ran more than once.
std::shared_ptr<BluetoothCharacteristic> Recorder::characteristic(const std::string& uuid) const {
  std::lock_guard lock(mutex_);
  for (auto& c : characteristics)
    if (c->UUID().UUIDString() == uuid)
      return c;
  return nullptr;
}

void Recorder::centralManagerDidUpdateState(CentralManager& central) {
  record("state " + std::to_string(static_cast<int>(central.state())));
}

void Recorder::centralManagerDidDiscoverPeripheral(CentralManager&,
                                                   const std::shared_ptr<Peripheral>& p,
                                                   const AdvertisementData& adv,
                                                   int RSSI) {
  {
    std::lock_guard lock(mutex_);
    // Keeps the first device seen, while the advertisement below is replaced by each later report.
    if (!peripheral)
      peripheral = p;
    lastAdvertisement = adv;
  }
  record("discover " + p->name().value_or("?"));
}

void Recorder::centralManagerDidConnectPeripheral(CentralManager&,
                                                  const std::shared_ptr<Peripheral>&) {
  record("connect");
}

void Recorder::centralManagerDidFailToConnectPeripheral(CentralManager&,
                                                        const std::shared_ptr<Peripheral>&,
                                                        const std::optional<Error>& error) {
  record("fail-connect " + describe(error));
}

void Recorder::centralManagerDidDisconnectPeripheral(CentralManager&,
                                                     const std::shared_ptr<Peripheral>&,
                                                     const std::optional<Error>& error) {
  record("disconnect " + describe(error));
}

void Recorder::peripheralDidDiscoverServices(Peripheral& p, const std::optional<Error>& error) {
  record("services " + std::to_string(p.services().size()) + " " + describe(error));
}

void Recorder::peripheralDidDiscoverCharacteristicsForService(
    Peripheral&,
    const std::shared_ptr<BluetoothService>& service,
    const std::optional<Error>& error) {
  if (service) {
    std::lock_guard lock(mutex_);
    for (auto& c : service->characteristics())
      characteristics.push_back(c);
  }
  record("characteristics " + (service ? service->UUID().UUIDString() : "?") + " " +
         describe(error));
}

void Recorder::peripheralDidUpdateValueForCharacteristic(
    Peripheral&,
    const std::shared_ptr<BluetoothCharacteristic>& c,
    const std::optional<Error>& error) {
  record("update " + c->UUID().UUIDString() + " " + (error ? describe(error) : hex(c->value())));
}

void Recorder::peripheralDidWriteValueForCharacteristic(
    Peripheral&,
    const std::shared_ptr<BluetoothCharacteristic>& c,
    const std::optional<Error>& error) {
  record("write " + c->UUID().UUIDString() + " " + describe(error));
}

void Recorder::peripheralDidUpdateNotificationStateForCharacteristic(
    Peripheral&,
    const std::shared_ptr<BluetoothCharacteristic>& c,
    const std::optional<Error>& error) {
  // The on or off comes from the characteristic, not from what was requested, so a refused enable
  // is recorded as "off" with its error.
  record("notifying " + c->UUID().UUIDString() + " " + (c->isNotifying() ? "on " : "off ") +
         describe(error));
}

void Recorder::peripheralDidReadRSSI(Peripheral&,
                                     std::optional<int> rssi,
                                     const std::optional<Error>& error) {
  record("rssi " + (rssi ? std::to_string(*rssi) : std::string("-")) + " " + describe(error));
}

}  // namespace platform::test
