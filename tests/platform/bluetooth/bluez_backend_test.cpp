// BlueZ's back end where there is no BlueZ: the radio is unsupported, said once.
#include <gtest/gtest.h>

#if KV_HAVE_BLUEZ

#include "platform/bluetooth/bluetooth_bluez.h"
#include "platform/bluetooth/central_manager.h"
#include "tests/platform/bluetooth/bluetooth_rig.h"
#include "tests/support/fake_bluez.h"

namespace platform::test {
namespace {

TEST(BlueZBackend, WithoutBluetoothdOrBusTheStateIsUnsupported) {
  auto& bus = kv::test::PrivateBus::shared();  // nobody owns org.bluez between tests
  ASSERT_FALSE(bus.address().empty());
  // Two ways to have no BlueZ: a live bus on which nobody owns the name, and a socket path that
  // does not exist. Both must end in the same single state line.
  for (const std::string& address : {bus.address(), std::string("unix:path=/nonexistent/kv-bus")}) {
    SCOPED_TRACE(address);
    // Set before the central is created, so that this central gets a back end for this address.
    BluetoothServices::setBackendFactory([address] { return makeBlueZBackend({address, ""}); });
    auto recorder = std::make_shared<Recorder>(DispatchQueue::main());
    auto central = CentralManager::create(recorder);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return recorder->count() > 0; }, 30));
    // The whole list is compared, so a repeated or later state would fail as well as a wrong one.
    EXPECT_EQ(recorder->events(), std::vector<std::string>{"state 2"});
    // Nothing else happens: a scan is refused, a connect fails.
    central->scanForPeripheralsWithServices({});
    EXPECT_FALSE(central->isScanning());
    central.reset();
    BluetoothServices::setBackendFactory(nullptr);
  }
}

// Here the fake does serve BlueZ on the bus, and only the requested adapter, hci7, is absent. The
// outcome must match that of having no BlueZ at all.
TEST(BlueZBackend, AnAdapterThatIsNotThereIsUnsupported) {
  auto& bus = kv::test::PrivateBus::shared();
  auto radio = SimulatedRadio::install();
  kv::test::FakeBlueZ fake(bus.address(), radio);
  BluetoothServices::setBackendFactory([address = bus.address()] {
    return makeBlueZBackend({address, "hci7"});
  });
  auto recorder = std::make_shared<Recorder>(DispatchQueue::main());
  auto central = CentralManager::create(recorder);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return recorder->count() > 0; }, 30));
  EXPECT_EQ(recorder->events(), std::vector<std::string>{"state 2"});
  central.reset();
  BluetoothServices::setBackendFactory(nullptr);
}

}  // namespace
}  // namespace platform::test

#endif
