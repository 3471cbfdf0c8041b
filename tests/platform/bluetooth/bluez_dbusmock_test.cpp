// The BlueZ back end against python-dbusmock's "bluez5" template: an independent BlueZ
// beside the project's own fake, on a private bus (with_dbusmock_bluez.sh starts both; the
// tests skip without it). Real time: the mock is another process.
#include <gtest/gtest.h>

#if KV_HAVE_BLUEZ

#include <algorithm>

#include "platform/bluetooth/bluetooth_bluez.h"
#include "platform/bluetooth/central_manager.h"
#include "platform/bluetooth/peripheral.h"
#include "platform/bluetooth/simulated_devices.h"
#include "tests/platform/bluetooth/bluetooth_rig.h"
#include "tests/platform/bluetooth/dbusmock_bluez.h"

namespace platform::test {
namespace {

constexpr const char* kStrapAddress = "AA:BB:CC:DD:EE:01";
const std::string kHeartRateService = ble::kHeartRateService.fullString();
const std::string kHeartRateMeasurement = ble::kHeartRateMeasurement.fullString();
const std::string kBodySensorLocation = ble::kBodySensorLocation.fullString();
const std::string kControlService = "0000fff0-0000-1000-8000-00805f9b34fb";
const std::string kControlPoint = "0000fff2-0000-1000-8000-00805f9b34fb";

class BlueZDbusmock : public ::testing::Test {
 protected:
  void SetUp() override {
    address_ = DbusmockBlueZ::busAddress();
    if (address_.empty())
      GTEST_SKIP() << "needs python-dbusmock's bluez5 template (with_dbusmock_bluez.sh)";
    mock_ = std::make_unique<DbusmockBlueZ>(address_);
    ASSERT_TRUE(mock_->isConnected());
    BluetoothServices::setBackendFactory([address = address_] {
      return makeBlueZBackend({address, ""});
    });
    recorder_ = std::make_shared<Recorder>(DispatchQueue::main());
  }
  void TearDown() override {
    central_.reset();
    if (recorder_)
      recorder_->peripheral.reset();
    RunLoop::main().runUntilIdle();
    BluetoothServices::setBackendFactory(nullptr);
  }

  bool waitFor(const std::string& event, double seconds = 20) {
    return RunLoop::main().runUntil([&] { return recorder_->has(event); }, seconds);
  }
  // A heart-rate strap as BlueZ shows it once it has resolved the device's services: the
  // measurement (notify), the body sensor location (read) and a control point written
  // without response, on a link whose MTU is mtu.
  void addStrap(std::optional<std::uint16_t> mtu) {
    strap_ = mock_->addDevice(adapter_, kStrapAddress, "KV Heart Strap");
    auto heartRate = mock_->addService(strap_, 0x0a, kHeartRateService);
    measurement_ =
        mock_->addCharacteristic(heartRate, 0x0b, kHeartRateMeasurement, {"notify"}, {}, mtu);
    mock_->addCharacteristic(heartRate, 0x0e, kBodySensorLocation, {"read"}, {0x01}, mtu);
    auto control = mock_->addService(strap_, 0x10, kControlService);
    controlPoint_ = mock_->addCharacteristic(control, 0x11, kControlPoint,
                                             {"write", "write-without-response"}, {}, mtu);
    mock_->setServicesResolved(strap_, true);
  }
  // Scans, finds the strap, connects and discovers both services.
  void connectStrap() {
    central_ = CentralManager::create(recorder_);
    ASSERT_TRUE(waitFor("state 5"));
    central_->scanForPeripheralsWithServices({ble::kHeartRateService});
    mock_->advertise(strap_, -58, {kHeartRateService}, std::make_pair(0x0059, Bytes{0x01, 0x02}));
    ASSERT_TRUE(waitFor("discover KV Heart Strap"));
    central_->stopScan();
    peripheral_ = recorder_->peripheral;
    ASSERT_TRUE(peripheral_);
    EXPECT_EQ(peripheral_->RSSI(), -58);
    ASSERT_TRUE(recorder_->lastAdvertisement.manufacturerData);
    EXPECT_EQ(hex(*recorder_->lastAdvertisement.manufacturerData), "59000102");
    peripheral_->setDelegate(recorder_);
    central_->connectPeripheral(peripheral_);
    ASSERT_TRUE(waitFor("connect"));
    peripheral_->discoverServices({});
    ASSERT_TRUE(waitFor("services 2 ok"));
    for (const auto& service : peripheral_->services())
      peripheral_->discoverCharacteristics({}, service);
    ASSERT_TRUE(waitFor("characteristics FFF0 ok"));
    ASSERT_TRUE(waitFor("characteristics 180D ok"));
  }
  std::shared_ptr<BluetoothCharacteristic> characteristic(const std::string& uuid) const {
    return recorder_->characteristic(uuid);
  }

  using Bytes = DbusmockBlueZ::Bytes;
  std::string address_;
  std::unique_ptr<DbusmockBlueZ> mock_;
  std::shared_ptr<Recorder> recorder_;
  std::shared_ptr<CentralManager> central_;
  std::shared_ptr<Peripheral> peripheral_;
  std::string adapter_ = "hci0";
  std::string strap_, measurement_, controlPoint_;
};

TEST_F(BlueZDbusmock, NoAdapterIsUnsupportedUntilOneAppears) {
  central_ = CentralManager::create(recorder_);
  ASSERT_TRUE(waitFor("state 2"));
  mock_->addAdapter(adapter_);
  ASSERT_TRUE(waitFor("state 5"));
  EXPECT_EQ(recorder_->events(), (std::vector<std::string>{"state 2", "state 5"}));
}

TEST_F(BlueZDbusmock, TheStrapIsFoundConnectedReadAndNotifies) {
  mock_->addAdapter(adapter_);
  ASSERT_NO_FATAL_FAILURE(addStrap(std::nullopt));
  ASSERT_NO_FATAL_FAILURE(connectStrap());
  peripheral_->readValueForCharacteristic(characteristic("2A38"));
  ASSERT_TRUE(waitFor("update 2A38 01"));
  peripheral_->setNotifyValue(true, characteristic("2A37"));
  ASSERT_TRUE(waitFor("notifying 2A37 on ok"));
  EXPECT_EQ(mock_->calls(measurement_, "StartNotify"), 1);
  // An 8-bit heart rate with contact, as a strap sends it, arrives as it was sent.
  mock_->notify(measurement_, {0x06, 131});
  ASSERT_TRUE(waitFor("update 2A37 0683"));
  EXPECT_EQ(characteristic("2A37")->value(), (Bytes{0x06, 131}));
}

// A write without response must fit one packet of the link: the MTU BlueZ reports, less the
// 3 bytes of its header; 20 bytes while none is known.
TEST_F(BlueZDbusmock, WritesWithoutResponseFitTheMtuBlueZReports) {
  mock_->addAdapter(adapter_);
  ASSERT_NO_FATAL_FAILURE(addStrap(std::uint16_t{185}));
  ASSERT_NO_FATAL_FAILURE(connectStrap());
  auto control = characteristic("FFF2");
  ASSERT_TRUE(control);
  EXPECT_EQ(peripheral_->maximumWriteValueLengthForType(CharacteristicWriteType::kWithoutResponse),
            182u);
  EXPECT_EQ(peripheral_->maximumWriteValueLengthForType(CharacteristicWriteType::kWithResponse),
            512u);
  peripheral_->writeValue(Bytes(182, 0x5A), control, CharacteristicWriteType::kWithoutResponse);
  peripheral_->writeValue(Bytes(3, 0x01), control, CharacteristicWriteType::kWithResponse);
  ASSERT_TRUE(waitFor("write FFF2 ok"));
  ASSERT_TRUE(
      RunLoop::main().runUntil([&] { return mock_->writes(controlPoint_).size() == 2; }, 20));
  auto writes = mock_->writes(controlPoint_);
  EXPECT_EQ(writes[0].value, Bytes(182, 0x5A));
  EXPECT_EQ(writes[0].type, "command");
  EXPECT_EQ(writes[1].value, Bytes(3, 0x01));
  EXPECT_EQ(writes[1].type, "request");

  // One byte more than a packet holds is refused before it reaches BlueZ.
  recorder_->clear();
  peripheral_->writeValue(Bytes(183, 0x5A), control, CharacteristicWriteType::kWithoutResponse);
  RunLoop::main().runUntil([] { return false; }, 0.5);
  EXPECT_EQ(mock_->writes(controlPoint_).size(), 2u);

  // BlueZ lowers the MTU (a new link): the limit follows.
  mock_->setMtu(controlPoint_, 23);
  ASSERT_TRUE(RunLoop::main().runUntil(
      [&] {
        return peripheral_->maximumWriteValueLengthForType(
                   CharacteristicWriteType::kWithoutResponse) == 20u;
      },
      20));
}

TEST_F(BlueZDbusmock, WithoutAReportedMtuWritesWithoutResponseStayAtTwentyBytes) {
  mock_->addAdapter(adapter_);
  ASSERT_NO_FATAL_FAILURE(addStrap(std::nullopt));
  ASSERT_NO_FATAL_FAILURE(connectStrap());
  EXPECT_EQ(peripheral_->maximumWriteValueLengthForType(CharacteristicWriteType::kWithoutResponse),
            20u);
}

}  // namespace
}  // namespace platform::test

#endif
