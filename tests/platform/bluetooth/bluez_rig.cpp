#include <chrono>
#include <thread>

#include "platform/bluetooth/bluetooth_bluez.h"
#include "tests/platform/bluetooth/bluetooth_rig.h"
#include "tests/support/fake_bluez.h"

namespace platform::test {
namespace {

class BlueZRig final : public BluetoothRig {
 public:
  BlueZRig() : radio_(SimulatedRadio::install()), fake_(bus_.address(), radio_) {
    BluetoothServices::setBackendFactory([address = bus_.address()] {
      return makeBlueZBackend({address, ""});
    });
  }
  ~BlueZRig() override { BluetoothServices::setBackendFactory(nullptr); }
  std::string name() const override { return "bluez"; }
  void add(const std::shared_ptr<SimulatedPeripheral>& device) override { radio_->add(device); }
  SimulatedRadio& radio() override { return *radio_; }
  double step() const override { return 0.5; }
  // Virtual time moves only once the bus has been quiet for 15 ms of real time,
  // so an answer under way is not overtaken by a time-out; steps of 0.5 s keep
  // the contract's timelines (0.5 s, 2 s, 10 s) apart.
  void pump(double step) override {
    if (RunLoop::main().runUntilIdle() > 0)
      return;
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      if (RunLoop::main().runUntilIdle() > 0)
        return;
    }
    if (step > 0 && Clock::current().isVirtual())
      static_cast<VirtualClock&>(Clock::current()).advance(step);
  }

 private:
  kv::test::PrivateBus bus_;
  std::shared_ptr<SimulatedRadio> radio_;
  kv::test::FakeBlueZ fake_;
};

}  // namespace

std::unique_ptr<BluetoothRig> makeBlueZRig() {
  return std::make_unique<BlueZRig>();
}

}  // namespace platform::test
