#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

#include "platform/bluetooth/bluetooth_bluez.h"
#include "tests/platform/bluetooth/bluetooth_rig.h"
#include "tests/support/fake_bluez.h"

namespace platform::test {
namespace {

// The centrals' BlueZ back ends, each wrapped so the rig can count what goes
// through it and ask it for a round trip to the fake.
class Links {
 public:
  class Link;

  std::unique_ptr<BluetoothBackend> make(const std::string& address);

  // Asks every live back end for a round trip and waits for all answers.
  void flushAll() {
    auto left = std::make_shared<Countdown>();
    {
      std::lock_guard lock(mutex_);
      left->count = static_cast<int>(live_.size());
      for (auto* link : live_)
        flushOne(*link, left);
    }
    std::unique_lock lock(left->mutex);
    left->changed.wait(lock, [&] { return left->count == 0; });
  }

 private:
  struct Countdown {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
  };
  void flushOne(Link& link, const std::shared_ptr<Countdown>& left);
  void remove(Link* link) {
    std::lock_guard lock(mutex_);
    live_.erase(link);
  }

  std::mutex mutex_;
  std::set<Link*> live_;
};

class Links::Link final : public BluetoothBackend {
 public:
  Link(Links& links, std::unique_ptr<BluetoothBackend> inner)
      : links_(links), inner_(std::move(inner)) {}
  ~Link() override { shutdown(); }

  void start(Sink sink) override {
    auto counted = sink;
    counted.stateChanged = [s = sink.stateChanged](CentralManagerState st) {
      touch();
      s(st);
    };
    counted.discovered = [s = sink.discovered](const Discovery& d) {
      touch();
      s(d);
    };
    counted.connected = [s = sink.connected](const std::string& id) {
      touch();
      s(id);
    };
    counted.connectFailed = [s = sink.connectFailed](const std::string& id, const Error& e) {
      touch();
      s(id, e);
    };
    counted.disconnected = [s = sink.disconnected](const std::string& id,
                                                   const std::optional<Error>& e) {
      touch();
      s(id, e);
    };
    counted.valueChanged = [s = sink.valueChanged](const std::string& id, const std::string& key,
                                                   const BluetoothBytes& v) {
      touch();
      s(id, key, v);
    };
    inner_->start(std::move(counted));
  }
  // Leaves the rig's list first: a flush asked before shutdown is answered,
  // none is asked after.
  void shutdown() override {
    links_.remove(this);
    inner_->shutdown();
  }
  void scan(const std::vector<BluetoothUUID>& services, bool allowDuplicates) override {
    touch();
    inner_->scan(services, allowDuplicates);
  }
  void stopScan() override {
    touch();
    inner_->stopScan();
  }
  void connect(const std::string& id) override {
    touch();
    inner_->connect(id);
  }
  void cancelConnection(const std::string& id) override {
    touch();
    inner_->cancelConnection(id);
  }
  void discover(const std::string& id,
                std::function<void(Result<std::vector<GattServiceInfo>>)> done) override {
    touch();
    inner_->discover(id, [done](Result<std::vector<GattServiceInfo>> r) {
      touch();
      done(std::move(r));
    });
  }
  void read(const std::string& id,
            const std::string& key,
            std::function<void(Result<BluetoothBytes>)> done) override {
    touch();
    inner_->read(id, key, [done](Result<BluetoothBytes> r) {
      touch();
      done(std::move(r));
    });
  }
  void write(const std::string& id,
             const std::string& key,
             const BluetoothBytes& value,
             bool withResponse,
             std::function<void(Status)> done) override {
    touch();
    inner_->write(id, key, value, withResponse, [done](Status s) {
      touch();
      done(std::move(s));
    });
  }
  void setNotify(const std::string& id,
                 const std::string& key,
                 bool on,
                 std::function<void(Status)> done) override {
    touch();
    inner_->setNotify(id, key, on, [done](Status s) {
      touch();
      done(std::move(s));
    });
  }
  void readRSSI(const std::string& id, std::function<void(Result<int>)> done) override {
    touch();
    inner_->readRSSI(id, [done](Result<int> r) {
      touch();
      done(std::move(r));
    });
  }
  size_t maximumWriteLength(const std::string& id, bool withResponse) const override {
    return inner_->maximumWriteLength(id, withResponse);
  }
  void flush(std::function<void()> done) override { inner_->flush(std::move(done)); }

 private:
  static void touch() { ++rigActivity(); }
  Links& links_;
  std::unique_ptr<BluetoothBackend> inner_;
};

std::unique_ptr<BluetoothBackend> Links::make(const std::string& address) {
  auto link = std::make_unique<Link>(*this, makeBlueZBackend({address, ""}));
  std::lock_guard lock(mutex_);
  live_.insert(link.get());
  return link;
}

void Links::flushOne(Link& link, const std::shared_ptr<Countdown>& left) {
  link.flush([left] {
    std::lock_guard lock(left->mutex);
    --left->count;
    left->changed.notify_all();
  });
}

class BlueZRig final : public BluetoothRig {
 public:
  BlueZRig() : radio_(SimulatedRadio::install()), fake_(bus().address(), radio_) {
    BluetoothServices::setBackendFactory(
        [this, address = bus().address()] { return links_.make(address); });
  }
  ~BlueZRig() override { BluetoothServices::setBackendFactory(nullptr); }
  static const kv::test::PrivateBus& bus() { return kv::test::PrivateBus::shared(); }
  std::string name() const override { return "bluez"; }
  void add(const std::shared_ptr<SimulatedPeripheral>& device) override { radio_->add(device); }
  SimulatedRadio& radio() override { return *radio_; }
  void watch(DispatchQueuePtr queue) override { queues_.push_back(std::move(queue)); }
  double step() const override { return 1.0; }

  // Virtual time moves only when nothing is under way anywhere: a pass runs
  // the main loop, lets the fake's bus thread finish what it holds, makes a
  // round trip from every central to the fake (its answer follows every signal
  // sent before it) and drains the delegate queues. A pass in which nothing
  // happened anywhere means the whole chain is quiet.
  void pump(double step) override {
    bool busy = false;
    for (;;) {
      auto before = rigActivity().load() + fake_.activity();
      size_t ran = RunLoop::main().runUntilIdle();
      fake_.sync();
      links_.flushAll();
      for (auto& q : queues_)
        if (!q->isCurrent())
          q->sync([] {});
      ran += RunLoop::main().runUntilIdle();
      if (ran == 0 && rigActivity().load() + fake_.activity() == before)
        break;
      busy = true;
    }
    if (busy || step <= 0 || !Clock::current().isVirtual())
      return;
    // To the next deadline only, so whatever it starts settles before the next.
    auto& clock = static_cast<VirtualClock&>(Clock::current());
    clock.advance(std::min(step, std::max(0.0, clock.nextDeadline() - clock.monotonic())));
  }

 private:
  std::shared_ptr<SimulatedRadio> radio_;
  kv::test::FakeBlueZ fake_;
  Links links_;
  std::vector<DispatchQueuePtr> queues_;
};

}  // namespace

std::unique_ptr<BluetoothRig> makeBlueZRig() {
  return std::make_unique<BlueZRig>();
}

}  // namespace platform::test
