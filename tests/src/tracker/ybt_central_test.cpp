// The central on the simulated radio: scanning with duplicates, the connect
// decision, discovery of the required services and characteristics, the
// hand-over and its limits.
#include <gtest/gtest.h>

#include "platform/bluetooth/bluetooth_simulated.h"
#include "platform/bluetooth/simulated_devices.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "platform/foundation/dispatch_queue.h"
#include "src/tracker/bluetooth/vx_bluetooth_device_discovery_service.h"
#include "src/tracker/bluetooth/vx_bluetooth_helper.h"
#include "src/tracker/bluetooth/ybt_central.h"
#include "src/tracker/bluetooth/ybt_stream_connection_handler.h"
#include "src/tracker/tarvo/vx_tarvo_connection_handler.h"
#include "src/tracker/tarvo/vx_tarvo_service.h"
#include "tests/src/tracker/tracker_script.h"
#include "tests/support/virtual_time_pump.h"

namespace {

using platform::BluetoothUUID;

// Keeps the link open after the hand-over by storing the disconnect callback. The base class calls
// it straight away, which would end the connection before a test could look at it.
class KeepingHandler : public YBTStreamConnectionHandler {
 public:
  KeepingHandler()
      : YBTStreamConnectionHandler(BluetoothUUID::withString(kTarvoServiceUUID),
                                   BluetoothUUID::withString(kTarvoServiceReadCharacteristicUUID),
                                   BluetoothUUID::withString(kTarvoServiceWriteCharacteristicUUID)) {}
  void startStream(std::function<void()> disconnect) override { kept = std::move(disconnect); }
  std::function<void()> kept;
};

// Counts the central's calls. Tests read the counters to tell a connection attempt (connects) from
// a completed discovery (handOvers).
class RecordingServiceHandler : public YBTCentralServiceHandling {
 public:
  std::shared_ptr<YBTCentralConnectionHandling> connectionHandlerForCentral(YBTCentral&) override {
    ++handOvers;
    // Each hand-over gets a new handler, and the member refers to the latest one, so a test after
    // a reconnect sees the current callback.
    handler = std::make_shared<KeepingHandler>();
    return handler;
  }
  void centralIsConnectingToPeripheral(YBTCentral&,
                                       const std::shared_ptr<platform::Peripheral>&,
                                       const platform::AdvertisementData&,
                                       int) override {
    ++connects;
  }
  std::optional<bool> centralDeviceDidDisconnect(YBTCentral&,
                                                 const std::shared_ptr<VXDevice>&,
                                                 const std::optional<platform::Error>&) override {
    ++disconnects;
    return std::nullopt;
  }
  void scanningForPeripheralsTimedOut() override {
    // Virtual time, so the distance between time-outs can be checked closely.
    timeOuts.push_back(platform::Clock::current().monotonic());
  }
  int handOvers = 0, connects = 0, disconnects = 0;
  std::vector<double> timeOuts;
  std::shared_ptr<KeepingHandler> handler;
};

class YBTCentralTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tracker = platform::SimulatedTracker::create({});
    // Gives every answer of the peripheral 10 ms of virtual time, so the connection steps advance
    // when the clock is pumped.
    tracker->peripheral()->setResponseDelay(0.01);
    script.attach(*tracker);
    radio->add(tracker->peripheral());
    // No sender is named, because the device objects are made by the central and aren't known
    // here.
    deviceStates = platform::NotificationCenter::defaultCenter().addObserver(
        kVXDeviceConnectionStateDidChange, nullptr, [this](const platform::Notification& n) {
          states.push_back(static_cast<int>(notifications::userObject(n).integerValue()));
          // Runs after the state is recorded, so a hook can already find it in states.
          if (onState)
            onState(states.back());
        });
  }
  // The observer writes to states and onState, which are declared after the token and so destroyed
  // before it. Dropping the token here keeps a late notification from reaching dead members.
  void TearDown() override { deviceStates.reset(); }

  // Sets up a central for the tracker service with its read and write characteristics. Each
  // characteristic is registered under its service; the caller still has to start the central.
  std::shared_ptr<YBTCentral> trackerCentral(std::shared_ptr<RecordingServiceHandler> handler) {
    auto central = YBTCentral::create(handler);
    auto service = BluetoothUUID::withString(kTarvoServiceUUID);
    central->addDiscoveredService(service);
    central->addReadCharacteristic(BluetoothUUID::withString(kTarvoServiceReadCharacteristicUUID),
                                   service);
    central->addWriteCharacteristic(
        BluetoothUUID::withString(kTarvoServiceWriteCharacteristicUUID), service);
    return central;
  }
  void pump(double seconds) { kv::test::pumpVirtualTime(clock, seconds); }
  bool pumpUntil(const std::function<bool()>& condition, double seconds) {
    return kv::test::pumpVirtualTimeUntil(clock, condition, seconds);
  }

  // Must precede the radio and the tracker, so that they are created and destroyed under virtual
  // time.
  platform::ScopedVirtualClock clock;
  std::shared_ptr<platform::SimulatedRadio> radio = platform::SimulatedRadio::install();
  std::shared_ptr<platform::SimulatedTracker> tracker;
  tracker_test::TrackerScript script;
  platform::ObserverToken deviceStates;
  std::vector<int> states;
  std::function<void(int)> onState;
};

TEST_F(YBTCentralTest, ConnectsOnceDiscoversAndHandsOver) {
  auto handler = std::make_shared<RecordingServiceHandler>();
  auto central = trackerCentral(handler);
  central->start();
  ASSERT_TRUE(pumpUntil([&] { return central->currentDevice()->isConnected(); }, 5));
  pump(2);  // further advertisements while connected ask nothing
  EXPECT_EQ(handler->connects, 1);
  EXPECT_EQ(handler->handOvers, 1);
  // The exact list shows that each state was passed once and in order; a second attempt or a
  // skipped step would change it.
  EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(handler->handler->kept);
  EXPECT_TRUE(tracker->peripheral()->isSubscribed(platform::ble::kTrackerService,
                                                  platform::ble::kTrackerNotify));
  // The kept completion ends the link.
  handler->handler->kept();
  // The disconnect takes virtual time to reach the peripheral, so it is awaited rather than
  // checked at once.
  ASSERT_TRUE(pumpUntil([&] { return !tracker->peripheral()->isConnected(); }, 2));
  EXPECT_EQ(handler->disconnects, 1);
  EXPECT_EQ(central->currentDevice()->state(), kVXDeviceStateDisconnected);
}

TEST_F(YBTCentralTest, PeripheralWithoutRequiredServicesIsDroppedAndScanningGoesOn) {
  // The complete tracker of the fixture would satisfy the central, so it leaves the radio first.
  radio->remove(tracker->peripheral());
  // Advertises the tracker service but carries no battery or device information.
  platform::SimulatedPeripheral::Builder b;
  platform::AdvertisementData adv;
  adv.serviceUUIDs = {platform::ble::kTrackerService};
  platform::SimulatedPeripheral::Characteristic write, notify;
  write.uuid = platform::ble::kTrackerWrite;
  write.properties = platform::kCharacteristicPropertyWriteWithoutResponse;
  notify.uuid = platform::ble::kTrackerNotify;
  notify.properties = platform::kCharacteristicPropertyNotify;
  b.advertisement(adv).service(platform::ble::kTrackerService).characteristic(write).characteristic(
      notify);
  auto bare = b.build();
  bare->setResponseDelay(0.01);
  radio->add(bare);
  auto handler = std::make_shared<RecordingServiceHandler>();
  auto central = trackerCentral(handler);
  central->start();
  // One attempt would only show that the peripheral was tried. The second proves that it was
  // dropped and that scanning resumed and found it again.
  ASSERT_TRUE(pumpUntil([&] { return handler->connects >= 2; }, 5));
  EXPECT_EQ(handler->handOvers, 0);

  // Without the battery and device-information requirement it is taken.
  auto lenient = std::make_shared<RecordingServiceHandler>();
  auto other = trackerCentral(lenient);
  // Stopped first, so that the two centrals don't compete for the same peripheral.
  central->stop();
  other->setIncludeBatteryAndDeviceInfoServiceDiscovery(false);
  other->start();
  ASSERT_TRUE(pumpUntil([&] { return lenient->handOvers == 1; }, 5));
}

TEST_F(YBTCentralTest, StartRightAfterStopKeepsAWorkingManager) {
  auto handler = std::make_shared<RecordingServiceHandler>();
  auto central = trackerCentral(handler);
  central->start();
  ASSERT_TRUE(pumpUntil([&] { return central->currentDevice()->isConnected(); }, 5));
  central->stop();
  // A short gap, so the restart follows closely on the stop instead of waiting for its
  // after-effects to settle.
  pump(0.2);
  central->start();
  // Leaves time for anything the stop may have postponed; the manager must still be there
  // afterwards.
  pump(1.0);
  ASSERT_TRUE(central->cbCentralManager());
  // The first connection made one hand-over, so the second can only come from the restarted
  // central.
  ASSERT_TRUE(pumpUntil([&] { return handler->handOvers == 2; }, 5));
}

TEST_F(YBTCentralTest, CharacteristicDiscoveryThatNeverCompletesIsGivenUpAfterTenSeconds) {
  radio->remove(tracker->peripheral());
  // The battery service answers its discovery with no characteristics at all.
  platform::SimulatedPeripheral::Builder b;
  platform::AdvertisementData adv;
  adv.serviceUUIDs = {platform::ble::kTrackerService};
  platform::SimulatedPeripheral::Characteristic write, notify;
  write.uuid = platform::ble::kTrackerWrite;
  write.properties = platform::kCharacteristicPropertyWriteWithoutResponse;
  notify.uuid = platform::ble::kTrackerNotify;
  notify.properties = platform::kCharacteristicPropertyNotify;
  b.advertisement(adv).service(platform::ble::kTrackerService).characteristic(write).characteristic(
      notify);
  platform::addDeviceInformation(b, "Kestravon", "Tracker T1");
  // The service itself is present, so service discovery succeeds and the central goes on to wait
  // for characteristics that never come.
  b.service(platform::ble::kBatteryService);
  auto broken = b.build();
  broken->setResponseDelay(0.01);
  radio->add(broken);
  std::vector<double> connectTimes;
  // Times each attempt by its change to the connecting state; the gap between two attempts holds
  // the whole wait.
  onState = [&](int state) {
    if (state == kVXDeviceStateConnecting)
      connectTimes.push_back(platform::Clock::current().monotonic());
  };
  auto handler = std::make_shared<RecordingServiceHandler>();
  auto central = trackerCentral(handler);
  central->start();
  // The limit has to exceed the ten-second wait plus the time to find the peripheral again.
  ASSERT_TRUE(pumpUntil([&] { return connectTimes.size() >= 2; }, 15));
  // The tolerance leaves room for the steps before the wait begins and for the next advertisement
  // after it ends.
  EXPECT_NEAR(connectTimes[1] - connectTimes[0], 10.0, 0.6);
  EXPECT_EQ(handler->handOvers, 0);
  // Shows that the attempt got as far as characteristic discovery and wasn't already turned away
  // for a missing service, as in the test with the bare peripheral.
  EXPECT_NE(std::find(states.begin(), states.end(), kVXDeviceStateDiscoverCharacteristics),
            states.end());
  // Stopping and pumping lets outstanding work finish while the fixture and the locals captured by
  // onState still exist.
  central->stop();
  pump(1);
}

TEST_F(YBTCentralTest, DeviceInformationThatNeverArrivesReconnectsTheService) {
  // Settings outlive a single test, so values from an earlier one could steer this service.
  VXSettings::clearAll();
  auto service = VXTarvoService::create();
  bool hang = true;
  // The battery level serves as the trigger: once it has arrived, the peripheral goes silent and
  // later answers stay out. The hang flag limits this to the first time, so the battery report of
  // the reconnect doesn't silence it again.
  auto battery = platform::NotificationCenter::defaultCenter().addObserver(
      kVXDeviceBatteryLevelDidChange, nullptr, [&](const platform::Notification&) {
        if (hang)
          tracker->peripheral()->setWithholdAnswers(true);
        hang = false;
      });
  // The id that the simulated tracker reports by default, as the discovery test confirms.
  service->startWithHardwareDeviceId(std::string("A1B2C3D4E5F6"));
  ASSERT_TRUE(pumpUntil(
      [&] { return service->currentlyConnectedDevice()->state() ==
                   kVXDeviceStateAllCharacteristicsDiscovered; },
      5));
  // Long enough for the service to give up on the silent device and go back to connecting.
  pump(4.5);
  EXPECT_EQ(service->state(), kVXTarvoServiceStateConnecting);
  // No command may go out before the device information is complete, so the script has seen
  // nothing yet.
  EXPECT_TRUE(script.requests.empty());
  tracker->peripheral()->setWithholdAnswers(false);
  ASSERT_TRUE(pumpUntil([&] { return service->isTarvoReady(); }, 10));
  // The exact list shows that the three start-up requests ran once, on the new connection, with
  // nothing repeated from the stalled one.
  EXPECT_EQ(script.commands(), (std::vector<int>{2, 6, 56}));
  service->stop();
  pump(1);
}

TEST_F(YBTCentralTest, ScanTimeOutFiresEveryPeriodWithoutAdvertisements) {
  radio->remove(tracker->peripheral());
  auto handler = std::make_shared<RecordingServiceHandler>();
  auto central = trackerCentral(handler);
  central->start();
  // Lets the scan begin before the reference time is taken. The slight offset this causes is
  // covered by the wider tolerance on the first time-out.
  pump(0.1);
  double start = platform::Clock::current().monotonic();
  // With a period of 20 s, time-outs fall near 20 and 40 s; the third would come at 60 s, outside
  // the 45 s.
  pump(45);
  ASSERT_EQ(handler->timeOuts.size(), 2u);
  EXPECT_NEAR(handler->timeOuts[0] - start, 20.0, 0.2);
  EXPECT_NEAR(handler->timeOuts[1] - handler->timeOuts[0], 20.0, 0.05);
  // Advertisements keep restarting it.
  auto handler2 = std::make_shared<RecordingServiceHandler>();
  central->stop();
  radio->add(tracker->peripheral());
  auto other = YBTCentral::create(handler2);
  other->addDiscoveredService(platform::ble::kTrackerService);
  other->start();
  // The same span that brought two time-outs on the silent radio.
  pump(45);
  EXPECT_TRUE(handler2->timeOuts.empty());
  other->stop();
  pump(1);
}

TEST_F(YBTCentralTest, DiscoveryListsEachTrackerOnceWithItsNewestSignal) {
  auto discovery = VXBluetoothDeviceDiscoveryService::create({});
  int posts = 0;
  // Bound to this discovery object as sender, so posts from other instances wouldn't be counted.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyVXDeviceDiscovered, discovery.get(), [&](const platform::Notification& n) {
        ++posts;
        // The list is keyed by device, so repeated advertisements of one tracker still leave a
        // single entry in each post.
        EXPECT_EQ(notifications::userObject(n).count(), 1u);
      });
  discovery->discoverDevices();
  pump(1.2);
  // Changed between two rounds of advertisements: the existing entry has to take the new value
  // rather than gain a second one.
  tracker->peripheral()->setRSSI(-77);
  pump(1.2);
  EXPECT_GE(posts, 2);
  ASSERT_EQ(discovery->discoveredDevices().size(), 1u);
  auto& device = discovery->discoveredDevices().begin()->second;
  EXPECT_EQ(device->hardwareDeviceId(), "A1B2C3D4E5F6");
  EXPECT_EQ(device->RSSI(), -77);
  // Discovery works from advertisements alone and must not open a connection.
  EXPECT_FALSE(tracker->peripheral()->isConnected());
  discovery->stop();
  pump(1);
}

}  // namespace

namespace {

// The callback runs on the central's queue while the test polls from the main loop, so both fields
// are atomic.
class StateWatcher : public platform::CentralManagerDelegate {
 public:
  void centralManagerDidUpdateState(platform::CentralManager& central) override {
    // There may be no current queue, so the pointer is tested before its label is read.
    onQueue = platform::DispatchQueue::current() && platform::DispatchQueue::current()->label() ==
                                                         VXBluetoothHelper::kCentralQueueName;
    // Raised last: a test that sees updates above zero can rely on onQueue being set already.
    ++updates;
  }
  std::atomic<bool> onQueue{false};
  std::atomic<int> updates{0};
};

TEST(VXTarvoConnectionHandlersTest, OnlyTheBaseHandlerDisconnectsWhenTheStreamStarts) {
  bool disconnected = false;
  YBTStreamConnectionHandler base(BluetoothUUID::from16(0x180D), BluetoothUUID::from16(0x2A37),
                                  BluetoothUUID::from16(0x2A39));
  // The base handler has no use for the stream and calls the callback within startStream, so the
  // flag can be checked at once.
  base.startStream([&] { disconnected = true; });
  EXPECT_TRUE(disconnected);
  // The flag is shared by the next two handlers, so the later check for false covers both the
  // firmware handler and the tracker handler.
  disconnected = false;
  auto firmware = std::make_shared<VXTarvoFirmwareUpdateConnectionHandler>();
  firmware->startStream([&] { disconnected = true; });
  // The weak pointer is empty, so the handler has to keep and release its callback without a
  // service behind it.
  auto tracker = std::make_shared<VXTarvoConnectionHandler>(std::weak_ptr<VXTarvoService>());
  tracker->finishCommunication();  // nothing kept yet: nothing happens
  tracker->startStream([&] { disconnected = true; });
  EXPECT_FALSE(disconnected);
  tracker->finishCommunication();
  EXPECT_TRUE(disconnected);
}

TEST(VXBluetoothHelperTest, StateWatchersReportOnTheirOwnSerialQueue) {
  // Installed before the manager is created, and held for the whole test, so that the manager
  // finds the simulated radio.
  auto radio = platform::SimulatedRadio::install();
  auto watcher = std::make_shared<StateWatcher>();
  auto manager = VXBluetoothHelper::cbCentralInstanceWithDelegate(watcher);
  EXPECT_EQ(manager->queue()->label(), VXBluetoothHelper::kCentralQueueName);
  EXPECT_TRUE(manager->queue()->isSerial());
  // No virtual clock is installed here. The state report comes from another queue, so the main
  // loop waits for it, for at most 5 seconds.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return watcher->updates > 0; }, 5.0));
  EXPECT_TRUE(watcher->onQueue);
  EXPECT_EQ(manager->state(), platform::CentralManagerState::kPoweredOn);
  // Releases the manager while its watcher and the radio are still alive.
  manager.reset();
}

}  // namespace
