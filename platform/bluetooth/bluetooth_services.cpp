#include <mutex>

#include "platform/bluetooth/bluetooth_backend.h"
#include "platform/foundation/dispatch_queue.h"

namespace platform {
namespace {

std::mutex& factoryMutex() {
  static std::mutex m;
  return m;
}

// Read or replace this only with factoryMutex held. A local static exists from its first use, so
// static initialisation order in other files doesn't matter.
BluetoothBackendFactory& factory() {
  static BluetoothBackendFactory f;
  return f;
}

// No radio: reports unsupported, and every operation fails.
class UnsupportedBackend final : public BluetoothBackend {
 public:
  void start(Sink sink) override {
    // The state goes out through a queue rather than from inside start. The callback is copied
    // because the sink parameter ends with this call.
    auto state = sink.stateChanged;
    DispatchQueue::global()->async([state] { state(CentralManagerState::kUnsupported); });
  }
  void shutdown() override {}
  void scan(const std::vector<BluetoothUUID>&, bool) override {}
  void stopScan() override {}
  void connect(const std::string&) override {}
  void cancelConnection(const std::string&) override {}
  void discover(const std::string&,
                std::function<void(Result<std::vector<GattServiceInfo>>)> done) override {
    // Unlike the state report, failures are delivered in place: done runs before the call returns,
    // on the caller's thread.
    done(unsupported());
  }
  void read(const std::string&,
            const std::string&,
            std::function<void(Result<BluetoothBytes>)> done) override {
    done(unsupported());
  }
  void write(const std::string&,
             const std::string&,
             const BluetoothBytes&,
             bool,
             std::function<void(Status)> done) override {
    done(unsupported());
  }
  void setNotify(const std::string&,
                 const std::string&,
                 bool,
                 std::function<void(Status)> done) override {
    done(unsupported());
  }
  void readRSSI(const std::string&, std::function<void(Result<int>)> done) override {
    done(unsupported());
  }
  size_t maximumWriteLength(const std::string&, bool) const override { return 20; }

 private:
  static Error unsupported() {
    return bluetoothError(kCBErrorNotConnected, "Bluetooth is not supported here.");
  }
};

}  // namespace

void BluetoothServices::setBackendFactory(BluetoothBackendFactory f) {
  std::lock_guard lock(factoryMutex());
  factory() = std::move(f);
}

std::unique_ptr<BluetoothBackend> BluetoothServices::makeBackend() {
  BluetoothBackendFactory f;
  {
    // The lock covers only the copy. Running the factory under it would deadlock if the factory
    // itself called setBackendFactory.
    std::lock_guard lock(factoryMutex());
    f = factory();
  }
  if (f)
    if (auto backend = f())
      return backend;
  return makeUnsupportedBackend();
}

std::unique_ptr<BluetoothBackend> BluetoothServices::makeUnsupportedBackend() {
  return std::make_unique<UnsupportedBackend>();
}

}  // namespace platform
