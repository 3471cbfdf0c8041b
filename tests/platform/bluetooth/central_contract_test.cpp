// The central's contract, run on every radio: callback order and queue, reads
// answered through did-update-value, one callback per operation, and what a
// disconnect or a silent device does to operations under way.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bluetooth/central_manager.h"
#include "platform/foundation/clock.h"
#include "tests/platform/bluetooth/bluetooth_rig.h"
#include "tests/support/watchdog.h"

namespace platform::test {
namespace {

const BluetoothUUID kService = BluetoothUUID::from16(0xFFF0);

// Builds the scripted device the tests share. Each characteristic has one role (FFF1 read, FFF2
// write, FFF3 notify), so a case can also ask for something the properties forbid. The values come
// back in expected lines: FFF1 as "010203", the signal strength as "rssi -61 ok".
std::shared_ptr<SimulatedPeripheral> contractDevice() {
  AdvertisementData adv;
  adv.serviceUUIDs = {kService};
  // The company id goes in front, low byte first, so 0x0059 with 01 02 is later compared as
  // "59000102".
  adv.manufacturerData = manufacturerDataWithCompany(0x0059, {0x01, 0x02});
  adv.txPowerLevel = 4;
  SimulatedPeripheral::Characteristic read, write, notify;
  read.uuid = BluetoothUUID::from16(0xFFF1);
  read.properties = kCharacteristicPropertyRead;
  read.value = {0x01, 0x02, 0x03};
  write.uuid = BluetoothUUID::from16(0xFFF2);
  write.properties = kCharacteristicPropertyWrite | kCharacteristicPropertyWriteWithoutResponse;
  notify.uuid = BluetoothUUID::from16(0xFFF3);
  notify.properties = kCharacteristicPropertyNotify;
  return SimulatedPeripheral::Builder()
      .name("Contract")
      .rssi(-61)
      .advertisement(adv)
      .service(kService)
      .characteristic(read)
      .characteristic(write)
      .characteristic(notify)
      .build();
}

using RigFactory = std::unique_ptr<BluetoothRig> (*)();
struct Setup {
  const char* name;
  RigFactory rig;
  bool serialQueue;
};

// Runs each test on one radio and one kind of delegate queue. The virtual clock is a member, so it
// exists before SetUp builds the rig, and the waits below count virtual seconds.
class CentralContract : public ::testing::TestWithParam<Setup> {
 protected:
  void SetUp() override {
    // The old rig must be gone before the new one is built, since looping tests call SetUp again.
    // The BlueZ rig's destructor clears the back end factory; a plain assignment would run it
    // after the new rig had set its own.
    rig_.reset();
    rig_ = GetParam().rig();
    device_ = contractDevice();
    rig_->add(device_);
    queue_ = GetParam().serialQueue ? DispatchQueue::createSerial("com.kestravon.test.central")
                                    : DispatchQueue::main();
    // Only the BlueZ rig keeps the queue. The simulated rig inherits the empty watch, which is why
    // the loops below sync the queue themselves.
    rig_->watch(queue_);
    recorder_ = std::make_shared<Recorder>(queue_);
  }
  // The central goes first, so the drain can run what its end leaves queued while the recorder
  // still exists. Looping tests call this themselves and the framework calls it once more;
  // resetting empty pointers does no harm.
  void TearDown() override {
    central_.reset();
    drain();
    recorder_->peripheral.reset();
  }

  // Work may hop between the main loop and the delegate queue, so one pass can leave something
  // behind; five passes let such chains run out. A step of 0 keeps virtual time where it is.
  void drain() {
    for (int i = 0; i < 5; ++i) {
      // An empty synchronous block returns once earlier work on a serial queue has run. It is
      // skipped on the queue's own thread, which would otherwise wait for itself.
      if (!queue_->isCurrent())
        queue_->sync([] {});
      rig_->pump(0);
    }
  }

  // Pumps until the recorder holds n events, or fails after maxSeconds of virtual time.
  bool waitFor(size_t n, double maxSeconds = 30) {
    double start = Clock::current().monotonic();
    while (recorder_->count() < n) {
      if (Clock::current().monotonic() - start > maxSeconds)
        return false;
      if (!queue_->isCurrent())
        queue_->sync([] {});
      // The simulated rig moves 0.05 seconds in an idle pass; the BlueZ rig moves up to 1 second,
      // but not beyond the next deadline.
      rig_->pump(rig_->step());
    }
    // Lets callbacks already under way arrive too, so the recorder may hold more than n events on
    // return.
    drain();
    return true;
  }
  // Pumps this much virtual time.
  void settle(double seconds) {
    // Pumps by the clock and not by a number of passes, because a pass that finds work to do
    // leaves the time unchanged. The last step may overshoot the end slightly.
    double end = Clock::current().monotonic() + seconds;
    while (Clock::current().monotonic() < end) {
      if (!queue_->isCurrent())
        queue_->sync([] {});
      rig_->pump(rig_->step());
    }
    drain();
  }

  // Power on, scan, connect and discover everything; the recorder is cleared after.
  void connectAndDiscover() {
    central_ = CentralManager::create(recorder_, queue_);
    // The counts are totals since the recorder was last empty: the first state makes 1, the first
    // advertisement 2.
    ASSERT_TRUE(waitFor(1));
    central_->scanForPeripheralsWithServices({kService}, true);
    ASSERT_TRUE(waitFor(2));
    central_->stopScan();
    // With duplicates allowed, advertisements may still be queued when the scan stops. They must
    // land before the clear below, or a late "discover" would spoil the exact list checked at the
    // end.
    drain();
    auto p = recorder_->peripheral;
    ASSERT_TRUE(p);
    p->setDelegate(recorder_);
    // Counting restarts here, so connect, services and characteristics are events 1, 2 and 3.
    recorder_->clear();
    central_->connectPeripheral(p);
    ASSERT_TRUE(waitFor(1));
    p->discoverServices({});
    ASSERT_TRUE(waitFor(2));
    p->discoverCharacteristics({}, p->services().at(0));
    ASSERT_TRUE(waitFor(3));
    ASSERT_EQ(recorder_->events(),
              (std::vector<std::string>{"connect", "services 1 ok", "characteristics FFF0 ok"}));
    recorder_->clear();
  }

  std::unique_ptr<BluetoothRig> rig_;
  std::shared_ptr<SimulatedPeripheral> device_;
  DispatchQueuePtr queue_;
  std::shared_ptr<Recorder> recorder_;
  std::shared_ptr<CentralManager> central_;
  ScopedVirtualClock clock_;
  kv::test::Watchdog watchdog_{"bluetooth contract", 120};
};

TEST_P(CentralContract, FirstStateComesAfterCreationThenScanReportsTheAdvertisement) {
  central_ = CentralManager::create(recorder_, queue_);
  EXPECT_EQ(recorder_->count(), 0u);  // not from inside create
  ASSERT_TRUE(waitFor(1));
  EXPECT_EQ(central_->state(), CentralManagerState::kPoweredOn);
  central_->scanForPeripheralsWithServices({kService}, true);
  ASSERT_TRUE(waitFor(3));  // duplicates allowed: advertisements keep coming
  central_->stopScan();
  drain();
  auto events = recorder_->events();
  // The recorder writes the state as its number, and 5 is the powered-on state checked above.
  EXPECT_EQ(events[0], "state 5");
  EXPECT_EQ(events[1], "discover Contract");
  EXPECT_EQ(hex(*recorder_->lastAdvertisement.manufacturerData), "59000102");
  EXPECT_EQ(recorder_->lastAdvertisement.txPowerLevel, 4);
  EXPECT_EQ(recorder_->lastAdvertisement.serviceUUIDs, std::vector<BluetoothUUID>{kService});
  EXPECT_EQ(recorder_->peripheral->RSSI(), -61);
  // Counts callbacks that came while the expected queue was not current; one is enough to break
  // the contract.
  EXPECT_EQ(recorder_->offQueue(), 0);
}

TEST_P(CentralContract, WithoutDuplicatesEachDeviceIsReportedOncePerScan) {
  central_ = CentralManager::create(recorder_, queue_);
  ASSERT_TRUE(waitFor(1));
  central_->scanForPeripheralsWithServices({kService}, false);
  // There is no event to wait for when the point is that nothing more comes, so the test lets
  // three seconds pass in which the device could be reported again.
  settle(3);
  EXPECT_EQ(recorder_->events(), (std::vector<std::string>{"state 5", "discover Contract"}));
}

// The device advertises only FFF0, so a scan for 180D must leave the first state line as the only
// event.
TEST_P(CentralContract, ScanForOtherServicesSeesNothing) {
  central_ = CentralManager::create(recorder_, queue_);
  ASSERT_TRUE(waitFor(1));
  central_->scanForPeripheralsWithServices({BluetoothUUID::from16(0x180D)}, true);
  settle(3);
  EXPECT_EQ(recorder_->count(), 1u);
}

// One operation on a connected, discovered device; what the device does; what
// the recorder must hold afterwards (exactly, in order).
struct OperationCase {
  const char* name;
  // Prepares the device before the operation starts; null when it should behave normally.
  std::function<void(SimulatedPeripheral&)> script;
  std::function<void(Peripheral&, Recorder&, SimulatedPeripheral&)> act;
  // An empty list means that no callback at all may come.
  std::vector<std::string> expected;
};

// Takes the short form, such as "FFF1", and gives null for a characteristic that was not
// discovered.
std::shared_ptr<BluetoothCharacteristic> ch(Recorder& r, const char* uuid) {
  return r.characteristic(uuid);
}

// Drops the link half a second (virtual) after the device got the request, so
// the request is under way whatever the bus's latency.
void dropHalfASecondAfterTheRequest(SimulatedPeripheral& d) {
  // The device is captured by reference, so it must outlive the posted task; the fixture holds it
  // while the test settles. With a response delay of 2.0 the link drops at 0.5 seconds, well
  // before the answer is due.
  d.setRequestObserver([&d] { RunLoop::main().postAfter(0.5, [&d] { d.dropConnection(); }); });
}

// The table is built once and shared by every radio. Cases keep no state between runs, as each
// gets its device and recorder as arguments.
const std::vector<OperationCase>& operationCases() {
  static const std::vector<OperationCase> cases = {
      {"read answers through did-update-value",
       nullptr,
       [](Peripheral& p, Recorder& r, SimulatedPeripheral&) {
         p.readValueForCharacteristic(ch(r, "FFF1"));
       },
       {"update FFF1 010203"}},
      {"read refused by the device",
       [](SimulatedPeripheral& d) {
         d.failNextOperation(Error(kCBATTErrorDomain, 2, "Reading is not permitted."));
       },
       [](Peripheral& p, Recorder& r, SimulatedPeripheral&) {
         p.readValueForCharacteristic(ch(r, "FFF1"));
       },
       {"update FFF1 error CBATTErrorDomain/2"}},
      {"read of a device that never answers times out",
       [](SimulatedPeripheral& d) { d.setWithholdAnswers(true); },
       [](Peripheral& p, Recorder& r, SimulatedPeripheral&) {
         // The device stays connected and silent, so the error can come only from the time-out,
         // and no disconnect line may follow it.
         p.readValueForCharacteristic(ch(r, "FFF1"));
       },
       {"update FFF1 error CBErrorDomain/6"}},
      {"read not permitted by the characteristic's properties",
       nullptr,
       [](Peripheral& p, Recorder& r, SimulatedPeripheral&) {
         // FFF3 has only the notify property. The error is the same ATT code 2 that the scripted
         // refusal above uses, so callers see one kind of failure for both.
         p.readValueForCharacteristic(ch(r, "FFF3"));
       },
       {"update FFF3 error CBATTErrorDomain/2"}},
      {"disconnect mid-read fails the read before the disconnect",
       [](SimulatedPeripheral& d) { d.setResponseDelay(2.0); },
       [](Peripheral& p, Recorder& r, SimulatedPeripheral& d) {
         // Installed before the read, so the observer is in place when the request reaches the
         // device.
         dropHalfASecondAfterTheRequest(d);
         p.readValueForCharacteristic(ch(r, "FFF1"));
       },
       {"update FFF1 error CBErrorDomain/6", "disconnect error CBErrorDomain/6"}},
      {"write with response",
       nullptr,
       [](Peripheral& p, Recorder& r, SimulatedPeripheral&) {
         p.writeValue({0x0A}, ch(r, "FFF2"), CharacteristicWriteType::kWithResponse);
       },
       {"write FFF2 ok"}},
      {"write without response has no callback",
       nullptr,
       [](Peripheral& p, Recorder& r, SimulatedPeripheral&) {
         // Silence alone does not prove delivery; WriteWithoutResponseReachesTheDevice checks that
         // the bytes arrive.
         p.writeValue({0x0B}, ch(r, "FFF2"), CharacteristicWriteType::kWithoutResponse);
       },
       {}},
      {"oversize write is refused",
       nullptr,
       [](Peripheral& p, Recorder& r, SimulatedPeripheral&) {
         // One byte more than the limit the peripheral itself reports, so the case holds whatever
         // limit a radio has.
         p.writeValue(
             BluetoothBytes(
                 p.maximumWriteValueLengthForType(CharacteristicWriteType::kWithResponse) + 1, 0),
             ch(r, "FFF2"), CharacteristicWriteType::kWithResponse);
       },
       {"write FFF2 error CBErrorDomain/1"}},
      {"disconnect mid-write",
       [](SimulatedPeripheral& d) { d.setResponseDelay(2.0); },
       [](Peripheral& p, Recorder& r, SimulatedPeripheral& d) {
         dropHalfASecondAfterTheRequest(d);
         p.writeValue({0x0C}, ch(r, "FFF2"), CharacteristicWriteType::kWithResponse);
       },
       {"write FFF2 error CBErrorDomain/6", "disconnect error CBErrorDomain/6"}},
      {"notify on, then notifications come as value updates",
       nullptr,
       [](Peripheral& p, Recorder& r, SimulatedPeripheral& d) {
         p.setNotifyValue(true, ch(r, "FFF3"));
         // The one-second delay lets the enable be confirmed first, which fixes the order of the
         // two expected lines.
         RunLoop::main().postAfter(
             1.0, [&d] { d.notify(kService, BluetoothUUID::from16(0xFFF3), {0x2A}); });
       },
       {"notifying FFF3 on ok", "update FFF3 2a"}},
      {"notify on a characteristic without notify",
       nullptr,
       [](Peripheral& p, Recorder& r, SimulatedPeripheral&) {
         p.setNotifyValue(true, ch(r, "FFF1"));
       },
       {"notifying FFF1 off error CBATTErrorDomain/6"}},
      {"disconnect mid-notify",
       [](SimulatedPeripheral& d) { d.setResponseDelay(2.0); },
       [](Peripheral& p, Recorder& r, SimulatedPeripheral& d) {
         dropHalfASecondAfterTheRequest(d);
         p.setNotifyValue(true, ch(r, "FFF3"));
       },
       {"notifying FFF3 off error CBErrorDomain/6", "disconnect error CBErrorDomain/6"}},
      {"read RSSI gives the last value",
       nullptr,
       [](Peripheral& p, Recorder&, SimulatedPeripheral&) { p.readRSSI(); },
       {"rssi -61 ok"}},
      {"operations after a disconnect fail at once",
       nullptr,
       [](Peripheral& p, Recorder& r, SimulatedPeripheral& d) {
         // Starts both operations from inside the disconnect callback, the earliest moment a
         // client could try. Their own lines pass through this handler too, but do not begin with
         // "disconnect", so it does not call itself over and over.
         r.onEvent = [&p, &r](const std::string& e) {
           if (e.rfind("disconnect", 0) == 0) {
             p.readValueForCharacteristic(ch(r, "FFF1"));
             p.discoverServices({});
           }
         };
         d.dropConnection();
       },
       {"disconnect error CBErrorDomain/6", "update FFF1 error CBErrorDomain/3",
        "services 0 error CBErrorDomain/3"}},
      {"the device vanishes from the radio mid-read",
       [](SimulatedPeripheral& d) { d.setResponseDelay(2.0); },
       [](Peripheral& p, Recorder& r, SimulatedPeripheral& d) {
         // Same timing as a dropped link, but the device leaves the radio's range; the client must
         // see the same two errors in the same order.
         d.setRequestObserver(
             [&d] { RunLoop::main().postAfter(0.5, [&d] { d.setInRange(false); }); });
         p.readValueForCharacteristic(ch(r, "FFF1"));
       },
       {"update FFF1 error CBErrorDomain/6", "disconnect error CBErrorDomain/6"}},
  };
  return cases;
}

TEST_P(CentralContract, EveryOperationEndsInExactlyOneCallback) {
  for (const auto& c : operationCases()) {
    SCOPED_TRACE(c.name);
    // Every case gets a fresh rig, device and recorder, so delays, observers and handlers set by
    // one case cannot reach the next.
    SetUp();
    connectAndDiscover();
    // A failed assertion inside the helper returns only from the helper, so the test has to stop
    // itself before it uses a missing peripheral.
    if (HasFatalFailure())
      return;
    if (c.script)
      c.script(*device_);
    c.act(*recorder_->peripheral, *recorder_, *device_);
    // Long enough for every time-out; nothing may come twice or late.
    settle(Peripheral::kOperationTimeout + 2);
    // Comparing the whole list catches a missing, repeated or misplaced callback alike.
    EXPECT_EQ(recorder_->events(), c.expected);
    EXPECT_EQ(recorder_->offQueue(), 0);
    TearDown();
  }
}

TEST_P(CentralContract, WriteWithoutResponseReachesTheDevice) {
  connectAndDiscover();
  recorder_->peripheral->writeValue({0x0B, 0x0C}, recorder_->characteristic("FFF2"),
                                    CharacteristicWriteType::kWithoutResponse);
  // This kind of write has no callback to wait for, so a second of virtual time is given instead.
  settle(1);
  ASSERT_EQ(device_->writes().size(), 1u);
  EXPECT_EQ(hex(device_->writes()[0].second), "0b0c");
}

TEST_P(CentralContract, ConnectFailuresAndTimeOuts) {
  struct Case {
    const char* name;
    SimulatedPeripheral::ConnectBehaviour behaviour;
    std::string expected;
  };
  for (const auto& c : {Case{"refused", SimulatedPeripheral::ConnectBehaviour::kFail,
                             "fail-connect error CBErrorDomain/10"},
                        Case{"never answered", SimulatedPeripheral::ConnectBehaviour::kNeverAnswer,
                             "fail-connect error CBErrorDomain/6"}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    central_ = CentralManager::create(recorder_, queue_);
    ASSERT_TRUE(waitFor(1));
    central_->scanForPeripheralsWithServices({kService}, false);
    ASSERT_TRUE(waitFor(2));
    // Changed only after the device was found, so that scanning works normally and just the
    // connection attempt is affected.
    device_->setConnectBehaviour(c.behaviour);
    recorder_->clear();
    central_->connectPeripheral(recorder_->peripheral);
    // Outlasts the connect time-out, so the silent device has to produce its error and the refused
    // one has time to show a wrong second callback.
    settle(CentralManager::kConnectTimeout + 2);
    EXPECT_EQ(recorder_->events(), std::vector<std::string>{c.expected});
    EXPECT_EQ(recorder_->peripheral->state(), PeripheralState::kDisconnected);
    TearDown();
  }
}

TEST_P(CentralContract, CancelConnectionDisconnectsWithoutError) {
  connectAndDiscover();
  central_->cancelPeripheralConnection(recorder_->peripheral);
  settle(1);
  // A disconnect the client asked for carries no error, whereas a lost link is reported as
  // "disconnect error CBErrorDomain/6".
  EXPECT_EQ(recorder_->events(), std::vector<std::string>{"disconnect ok"});
  EXPECT_FALSE(device_->isConnected());
}

TEST_P(CentralContract, PowerOffEndsConnectionsAndOperations) {
  connectAndDiscover();
  device_->setResponseDelay(2.0);
  recorder_->peripheral->readValueForCharacteristic(recorder_->characteristic("FFF1"));
  // The read is answered after 2.0 seconds at the earliest, so at 0.5 it is still under way when
  // the power goes. The expected order is the failed read, then the disconnect, then the new
  // state.
  RunLoop::main().postAfter(0.5,
                            [this] { rig_->radio().setState(CentralManagerState::kPoweredOff); });
  settle(Peripheral::kOperationTimeout + 2);
  EXPECT_EQ(recorder_->events(), (std::vector<std::string>{"update FFF1 error CBErrorDomain/7",
                                                           "disconnect ok", "state 4"}));
}

// The recorder was emptied after discovery, so a count of 0 means total silence. The wait covers
// both the answer due after one second and the operation's time-out, either of which could
// otherwise call a delegate of a central that no longer exists.
TEST_P(CentralContract, NoCallbackAfterTheCentralIsGone) {
  connectAndDiscover();
  device_->setResponseDelay(1.0);
  recorder_->peripheral->readValueForCharacteristic(recorder_->characteristic("FFF1"));
  central_.reset();
  drain();
  settle(Peripheral::kOperationTimeout + 2);
  EXPECT_EQ(recorder_->count(), 0u);
}

// Runs the suite on the main queue and on a serial queue for each radio; the BlueZ rows exist only
// in builds that have BlueZ. The names become part of the test names, so they must be unique and
// purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(Radios,
                         CentralContract,
                         ::testing::Values(Setup{"SimulatedMain", &makeSimulatedRig, false},
                                           Setup{"SimulatedSerial", &makeSimulatedRig, true}
#if KV_HAVE_BLUEZ
                                           ,
                                           Setup{"BlueZMain", &makeBlueZRig, false},
                                           Setup{"BlueZSerial", &makeBlueZRig, true}
#endif
                                           ),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::test
