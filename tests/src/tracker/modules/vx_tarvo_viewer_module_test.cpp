// The viewer module's connecting half: check and connect, the Bluetooth watcher, pairing
// states and their classification, the app's life cycle and the companion app.
#include <gtest/gtest.h>

#include "platform/foundation/application.h"
#include "src/framework/helpers/tools.h"
#include "src/tracker/bluetooth/vx_bluetooth_device_discovery_service.h"
#include "tests/src/tracker/modules/tarvo_module_fixture.h"

namespace kv::test {
namespace {

using platform::CentralManagerState;

// Builds a scan result by hand, so a test needs no radio. The bound flag is what the device says
// about itself; whether the user owns the device depends on the user's tracker records, so the two
// vary independently in the tests. The signal strength decides sorting and can also disqualify a
// device, as the scan time-out test shows.
std::shared_ptr<VXDevice> foundDevice(const std::string& id, bool bound, std::optional<int> rssi) {
  auto device = std::make_shared<VXDevice>();
  device->setHardwareDeviceId(id);
  device->setIsAssigned(bound);
  device->setRSSI(rssi);
  return device;
}

// Keeps order and number of the posts, so comparing with a one-element list proves both the state
// and that it was posted exactly once.
std::vector<std::uint64_t> foundStates(const std::vector<platform::Value>& posted) {
  std::vector<std::uint64_t> out;
  for (const auto& v : posted)
    out.push_back(v.unsignedLongLongValue());
  return out;
}

class TarvoViewerModuleTest : public TarvoModuleTest {
 protected:
  // The observers go in after the base set-up and before the test body, so they count what the
  // body causes. They filter on no sender, so a post counts whoever sends it. The handler captures
  // the name pointer by value because the loop variable changes with each round.
  void SetUp() override {
    TarvoModuleTest::SetUp();
    for (const char* name : {kNotifyVXTarvoViewerModuleTarvoSearchWillStart,
                             kNotifyVXTarvoViewerModuleFoundTarvoWithState,
                             kNotifyVXTarvoViewerModuleTarvoPairedButBluetoothOff}) {
      tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, name](const platform::Notification& n) {
            posted[name].push_back(notifications::userObject(n));
          }));
    }
  }
  // A name that was never posted gets an empty entry from the map's index operator and so counts
  // as 0. That insertion is why the method cannot be const.
  size_t postedCount(const char* name) { return posted[name].size(); }

  std::map<std::string, std::vector<platform::Value>> posted;
  // Declared after the map the handlers write into, so the tokens are destroyed before it.
  std::vector<platform::ObserverToken> tokens;
};

// The state combines three facts: whether the device is one of the user's trackers, whether it is
// bound, and whether the user has any tracker at all. An own device gives 0 when bound and 1 when
// not. A foreign unbound one gives 2 or 3, and a foreign bound one 5 or 4, the first of each pair
// being for a user without a tracker.
TEST_F(TarvoViewerModuleTest, PairingStates) {
  auto other = addTracker("0000000000AA", std::nullopt);
  const struct {
    const char* id;
    bool bound;
    bool userOwnsTrackers;
    unsigned state;
  } cases[] = {
      {kOwnTrackerId, true, true, 0},    {kOwnTrackerId, false, true, 1},
      {"FFFFFFFFFFFF", false, false, 2}, {"FFFFFFFFFFFF", false, true, 3},
      {"FFFFFFFFFFFF", true, true, 4},   {"FFFFFFFFFFFF", true, false, 5},
      {"0000000000AA", true, true, 0},  // any of the user's trackers is own
  };
  // No tracker is ever added to this user, which makes it the "owns no trackers" side of the
  // table.
  auto stranger = VXDatabaseUser::createObject();
  for (const auto& c : cases) {
    auto device = foundDevice(c.id, c.bound, -60);
    EXPECT_EQ(
        VXTarvoViewerModule::pairingStateForDevice(*device, c.userOwnsTrackers ? user : stranger),
        c.state)
        << c.id << " bound " << c.bound;
  }
  // A null user is allowed and treated as one without trackers. The same bound device that gives 0
  // for its owner gives 5 here.
  EXPECT_EQ(
      VXTarvoViewerModule::pairingStateForDevice(*foundDevice(kOwnTrackerId, true, -60), nullptr),
      5u);
  // A deleted tracker record or another family makes no owner.
  ownTracker->setDeletedAt(platform::Date(1600000000));
  // Both records have to stop counting for the result below. If the deleted one still counted, the
  // device would be the user's own and give 0; if the one of family 2 still counted, the device
  // would be foreign to a tracker owner and give 4. Only a user with no tracker at all gives 5.
  other->setFamily(2);
  ASSERT_TRUE(user->save());
  EXPECT_EQ(
      VXTarvoViewerModule::pairingStateForDevice(*foundDevice(kOwnTrackerId, true, -60), user), 5u);
}

TEST_F(TarvoViewerModuleTest, TheLowestStateFoundIsPostedAndAForeignTrackerStopsTheSearch) {
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  // The service has to be running first, otherwise the stop awaited below would already hold and
  // prove nothing.
  viewer->startService();
  pump(0.3);
  ASSERT_NE(viewer->service()->state(), kVXTarvoServiceStateStopped);
  // The user owns a tracker, so the bound stranger is state 4 and the unbound one state 3. The
  // unbound one decides the post although its signal is weaker: state comes before signal
  // strength.
  viewer->connectIfPossibleWithDiscoveredDevices(
      {foundDevice("FFFFFFFFFFF1", true, -40), foundDevice("FFFFFFFFFFF2", false, -70)});
  EXPECT_EQ(foundStates(posted[kNotifyVXTarvoViewerModuleFoundTarvoWithState]),
            std::vector<std::uint64_t>{3});
  // The devices are kept grouped by state, including those whose state was not posted. A missing
  // group makes at() throw, which fails the test.
  EXPECT_EQ(viewer->sortedDiscoveredDevices().at(4).size(), 1u);
  EXPECT_EQ(viewer->sortedDiscoveredDevices().at(3).size(), 1u);
  // The stop is not complete when the call returns, so the run loop is pumped until the state
  // changes or the limit is reached.
  ASSERT_TRUE(
      pumpUntil([&] { return viewer->service()->state() == kVXTarvoServiceStateStopped; }, 5));

  // Nothing found: nothing posted, nothing stopped.
  viewer->startService();
  pump(0.3);
  viewer->connectIfPossibleWithDiscoveredDevices({});
  pump(0.3);
  // Still the single post from the first half.
  EXPECT_EQ(postedCount(kNotifyVXTarvoViewerModuleFoundTarvoWithState), 1u);
  EXPECT_NE(viewer->service()->state(), kVXTarvoServiceStateStopped);
}

// The same two devices as in the test before, but the user's only tracker record is deleted. The
// bound stranger now gives 5 and the unbound one 2, so the lowest state posted changes from 3 to
// 2.
TEST_F(TarvoViewerModuleTest, AUserWithoutTrackerSeesStateTwoBeforeFive) {
  ownTracker->setDeletedAt(platform::Date(1600000000));
  ASSERT_TRUE(user->save());
  viewer->connectIfPossibleWithDiscoveredDevices(
      {foundDevice("FFFFFFFFFFF1", true, -40), foundDevice("FFFFFFFFFFF2", false, -70)});
  EXPECT_EQ(foundStates(posted[kNotifyVXTarvoViewerModuleFoundTarvoWithState]),
            std::vector<std::uint64_t>{2});
}

TEST_F(TarvoViewerModuleTest, ScanTimeOutSortsStrongestFirstAndSkipsWhatIsNoTracker) {
  // With a second record both ids belong to the user, so both devices land in group 0 and their
  // order can be checked.
  auto second = addTracker("0000000000AA", kOwnMasterToken);
  // The weaker own device, at -80, comes first on purpose: only real sorting brings the one at -50
  // to the front.
  platform::Array devices{
      platform::Value(foundDevice("0000000000AA", true, -80)),
      platform::Value(foundDevice(kOwnTrackerId, true, -50)),
      platform::Value(foundDevice("FFFFFFFFFFF1", true, 0)),  // no valid signal
      platform::Value(std::string("not a device")),
      platform::Value(42),
  };
  platform::Value userInfo;
  userInfo.set("discoveredDevices", platform::Value(std::move(devices)));
  // The module listens for the time-out of its own service, so the service has to be the sender
  // for the list to be taken.
  platform::NotificationCenter::defaultCenter().post(kNotifyVXTarvoServiceScanPeripheralTimedOut,
                                                     viewer->service(), userInfo);
  // One group only. The foreign bound device would have opened a group 4 for this tracker owner,
  // but its signal of 0 rules it out, and the entries that are no devices are passed over without
  // upsetting the rest.
  ASSERT_EQ(viewer->sortedDiscoveredDevices().size(), 1u);
  const auto& own = viewer->sortedDiscoveredDevices().at(0);
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own.front()->hardwareDeviceId(), std::string(kOwnTrackerId));
  EXPECT_EQ(foundStates(posted[kNotifyVXTarvoViewerModuleFoundTarvoWithState]),
            std::vector<std::uint64_t>{0});

  // Another sender's time-out, or no list at all, is not the service's search.
  platform::NotificationCenter::defaultCenter().post(kNotifyVXTarvoServiceScanPeripheralTimedOut,
                                                     static_cast<const void*>(this), userInfo);
  // The right sender, but the payload is a bare number without a device list.
  platform::NotificationCenter::defaultCenter().post(kNotifyVXTarvoServiceScanPeripheralTimedOut,
                                                     viewer->service(), platform::Value(7));
  EXPECT_EQ(postedCount(kNotifyVXTarvoViewerModuleFoundTarvoWithState), 1u);
}

TEST_F(TarvoViewerModuleTest, OwnBoundTrackerFoundWhileReadySwitchesToIt) {
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  viewer->startService();
  // The switch is tested from a working connection; the test after this one covers the same kind
  // of find while the service is not ready.
  ASSERT_TRUE(pumpUntil([&] { return viewer->tarvoIsReady(); }, 15));
  // The token differs from the first tracker's record, so the check below shows that id and token
  // are replaced together. A new id with the old token would expect the wrong tracker.
  auto second = addTracker("0000000000AA", 0x01020304);
  viewer->connectIfPossibleWithDiscoveredDevices({foundDevice("0000000000AA", true, -50)});
  // Checked without pumping: the new target is set before the call returns.
  EXPECT_EQ(viewer->service()->hardwareDeviceId(), std::string("0000000000AA"));
  EXPECT_EQ(viewer->service()->expectedMasterToken(), 0x01020304u);
  // Gives a stop that is still under way time to show. Switching must leave the service running
  // for the new tracker.
  pump(0.5);
  EXPECT_NE(viewer->service()->state(), kVXTarvoServiceStateStopped);
}

TEST_F(TarvoViewerModuleTest, OwnTrackerWhileTheServiceIsNotReadyStopsIt) {
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  viewer->startService();
  // Nothing has been pumped since the start, so the service runs but has no ready tracker yet.
  // This precondition separates the case from the switch above.
  ASSERT_FALSE(viewer->service()->isTarvoReady());
  // An own bound tracker gives state 0, which is posted, and the search then ends instead of
  // moving on to the device.
  viewer->connectIfPossibleWithDiscoveredDevices({foundDevice(kOwnTrackerId, true, -50)});
  EXPECT_EQ(foundStates(posted[kNotifyVXTarvoViewerModuleFoundTarvoWithState]),
            std::vector<std::uint64_t>{0});
  ASSERT_TRUE(
      pumpUntil([&] { return viewer->service()->state() == kVXTarvoServiceStateStopped; }, 5))
      << viewer->service()->state();
}

// ---- check and connect

struct CheckAndConnectCase {
  // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
  // digits or underscores.
  const char* name;
  bool bluetoothOn;
  bool ownsTracker;
  bool hasEverConnected;
  // Empty means the setting is never written, which is not the same as false: a new owner with no
  // value is switched to true, while an explicit false stays.
  std::optional<bool> shouldConnect;  // the user's value, if any
  // The counter's value before the call, as left by earlier notices.
  std::int32_t shownAlerts;
  bool fromSettings;
  // Expected:
  bool searchWillStart;
  // Separate from the search post: with Bluetooth on, the post comes even where the service then
  // stays stopped.
  bool serviceStarted;
  bool bluetoothNotice;
  // The setting as read back after the call, since the check itself may write it.
  bool shouldConnectAfter;
};

class TarvoCheckAndConnectTest : public TarvoViewerModuleTest,
                                 public ::testing::WithParamInterface<CheckAndConnectCase> {
 protected:
  // The flag is set first, so that it already holds the case's value when the base set-up runs.
  void SetUp() override {
    ownsTracker = GetParam().ownsTracker;
    TarvoViewerModuleTest::SetUp();
  }
};

TEST_P(TarvoCheckAndConnectTest, Matrix) {
  const auto& c = GetParam();
  auto store = VXSettings::settings();
  store->set(settings::hasEverConnectedToTarvo, c.hasEverConnected);
  // Writing a default here would hide the difference between no value and false.
  if (c.shouldConnect)
    store->set(settings::shouldConnectToTarvo, *c.shouldConnect);
  store->set(settings::tarvoViewerShownBluetoothAlerts, c.shownAlerts);
  if (!c.bluetoothOn)
    setBluetooth(CentralManagerState::kPoweredOff);

  // Settings and Bluetooth state must be in place before this call, as they are its input.
  viewer->checkAndConnectTarvoFromSettings(c.fromSettings);
  pump(0.2);
  EXPECT_EQ(postedCount(kNotifyVXTarvoViewerModuleTarvoSearchWillStart),
            c.searchWillStart ? 1u : 0u);
  // In the cases below the service starts exactly when Bluetooth is on and the wish to connect
  // ends up true.
  EXPECT_EQ(viewer->service()->state() != kVXTarvoServiceStateStopped, c.serviceStarted);
  EXPECT_EQ(postedCount(kNotifyVXTarvoViewerModuleTarvoPairedButBluetoothOff),
            c.bluetoothNotice ? 1u : 0u);
  // For an owner who has never connected and has no stored value, the check turns the wish on,
  // even while Bluetooth is off. Without a tracker it stays false.
  EXPECT_EQ(store->get(settings::shouldConnectToTarvo), c.shouldConnectAfter);

  // The shell's notice comes at most once a run; the settings screen's every time.
  viewer->checkAndConnectTarvo();
  // The count must not grow: a notice already given is not repeated by the shell, and a case that
  // had none still gets none.
  EXPECT_EQ(postedCount(kNotifyVXTarvoViewerModuleTarvoPairedButBluetoothOff),
            c.bluetoothNotice ? 1u : 0u);
}

// The values are positional, so their order must follow the struct; two swapped booleans would
// still compile. With Bluetooth off the notice needs the wish to connect. From the shell it also
// needs a tracker and fewer than two notices shown: counters 0 and 1 give one, 2 does not. From
// the settings screen neither of these two conditions applies, so 2 shown, or no tracker, still
// gives the notice.
INSTANTIATE_TEST_SUITE_P(Cases,
                         TarvoCheckAndConnectTest,
                         ::testing::Values(
                             // name, bluetooth, tracker, ever, should, shown, settings -> search,
                             // started, notice, should
                             CheckAndConnectCase{"NewOwnerBluetoothOn",
                                                 true,
                                                 true,
                                                 false,
                                                 {},
                                                 0,
                                                 false,
                                                 true,
                                                 true,
                                                 false,
                                                 true},
                             CheckAndConnectCase{"NoTrackerNoWish",
                                                 true,
                                                 false,
                                                 false,
                                                 {},
                                                 0,
                                                 false,
                                                 true,
                                                 false,
                                                 false,
                                                 false},
                             CheckAndConnectCase{"KnownOwnerWhoSwitchedOff", true, true, true,
                                                 false, 0, false, true, false, false, false},
                             CheckAndConnectCase{"OffFirstNotice",
                                                 false,
                                                 true,
                                                 false,
                                                 {},
                                                 0,
                                                 false,
                                                 false,
                                                 false,
                                                 true,
                                                 true},
                             CheckAndConnectCase{"OffSecondNotice", false, true, true, true, 1,
                                                 false, false, false, true, true},
                             CheckAndConnectCase{"OffTwoShownAlready", false, true, true, true, 2,
                                                 false, false, false, false, true},
                             CheckAndConnectCase{"OffTwoShownFromSettings", false, true, true, true,
                                                 2, true, false, false, true, true},
                             CheckAndConnectCase{"OffNoTrackerFromSettings", false, false, false,
                                                 true, 0, true, false, false, true, true},
                             CheckAndConnectCase{"OffNoTrackerFromShell", false, false, false, true,
                                                 0, false, false, false, false, true},
                             CheckAndConnectCase{"OffNoWishFromSettings", false, true, true, false,
                                                 0, true, false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TarvoViewerModuleTest, NothingWithoutALoggedInUser) {
  // A global id of 0 marks a user who is not logged in, although the user object and its tracker
  // still exist.
  user->setGlobalId(0);
  ASSERT_TRUE(user->save());
  setBluetooth(CentralManagerState::kPoweredOff);
  // The settings entry is the more permissive one for notices, so its silence here comes from the
  // missing login.
  viewer->checkAndConnectTarvoFromSettings(true);
  // Powering on is itself an event the module watches, so this covers the watcher's path as well
  // as the explicit check that follows.
  setBluetooth(CentralManagerState::kPoweredOn);
  viewer->checkAndConnectTarvo();
  EXPECT_EQ(postedCount(kNotifyVXTarvoViewerModuleTarvoSearchWillStart), 0u);
  EXPECT_EQ(postedCount(kNotifyVXTarvoViewerModuleTarvoPairedButBluetoothOff), 0u);
  EXPECT_EQ(viewer->service()->state(), kVXTarvoServiceStateStopped);
}

TEST_F(TarvoViewerModuleTest, BluetoothWatcherStopsAndRestartsTheSearchOnTheMainQueue) {
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  viewer->checkAndConnectTarvo();
  ASSERT_TRUE(pumpUntil([&] { return viewer->tarvoIsReady(); }, 15));
  setBluetooth(CentralManagerState::kPoweredOff);
  ASSERT_TRUE(
      pumpUntil([&] { return viewer->service()->state() == kVXTarvoServiceStateStopped; }, 5));
  // Losing Bluetooth during a connection only stops the service; the notice belongs to the check
  // made while Bluetooth is already off.
  EXPECT_EQ(postedCount(kNotifyVXTarvoViewerModuleTarvoPairedButBluetoothOff), 0u);
  setBluetooth(CentralManagerState::kPoweredOn);
  // One post from the explicit check at the start, the second from Bluetooth coming back on, with
  // no further call by the test.
  EXPECT_EQ(postedCount(kNotifyVXTarvoViewerModuleTarvoSearchWillStart), 2u);
  ASSERT_TRUE(pumpUntil([&] { return viewer->tarvoIsReady(); }, 15));
}

// ---- life cycle

TEST_F(TarvoViewerModuleTest, BackgroundStopsWithoutASessionAndForegroundComesBack) {
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  viewer->checkAndConnectTarvo();
  ASSERT_TRUE(pumpUntil([&] { return viewer->tarvoIsReady(); }, 15));

  // An active session must survive the background, so the first half expects that nothing changes.
  module->startSessionWithParameters(parameters());
  pump(0.2);
  ASSERT_TRUE(module->sessionIsActive());
  notifications::postNotificationName(platform::kUIApplicationDidEnterBackgroundNotification);
  // Gives a wrong stop time to happen; checking at once could pass too early.
  pump(0.5);
  EXPECT_TRUE(viewer->tarvoIsReady());
  EXPECT_NE(viewer->centralManager()->delegate(), nullptr);

  // The same notification is sent again, and the ended session is the only difference. The session
  // has to be seen as inactive first, or the background handler would keep the connection.
  module->stopSession();
  pump(0.2);
  ASSERT_FALSE(module->sessionIsActive());
  notifications::postNotificationName(platform::kUIApplicationDidEnterBackgroundNotification);
  ASSERT_TRUE(
      pumpUntil([&] { return viewer->service()->state() == kVXTarvoServiceStateStopped; }, 5));
  // With the delegate gone the module no longer hears Bluetooth changes while in the background.
  EXPECT_EQ(viewer->centralManager()->delegate(), nullptr);

  // The delegate is back as soon as the notification has been handled, while the connection itself
  // takes time and is waited for.
  notifications::postNotificationName(platform::kUIApplicationWillEnterForegroundNotification);
  EXPECT_NE(viewer->centralManager()->delegate(), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return viewer->tarvoIsReady(); }, 15));

  // Sent while the tracker is ready, so the stop is caused by the termination.
  notifications::postNotificationName(platform::kUIApplicationWillTerminateNotification);
  ASSERT_TRUE(
      pumpUntil([&] { return viewer->service()->state() == kVXTarvoServiceStateStopped; }, 5));
}

TEST_F(TarvoViewerModuleTest, ForegroundAfterTheCompanionAppAsksForTheProfileFirst) {
  // The wish is set so that the missing search below can only come from the outstanding profile
  // request and not from a switched-off connection.
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  viewer->requestUsersMeOnEnterForeground();
  notifications::postNotificationName(platform::kUIApplicationWillEnterForegroundNotification);
  // The request is used up by this return to the foreground.
  EXPECT_FALSE(viewer->triggerUsersMe());
  pump(0.3);
  // The profile request has no server here: no connection attempt without its answer.
  EXPECT_EQ(postedCount(kNotifyVXTarvoViewerModuleTarvoSearchWillStart), 0u);
}

TEST_F(TarvoViewerModuleTest, SportDevicesOfTheTrackerFamilyOnlyReconnect) {
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  viewer->startService();
  auto scale = VXDatabaseSportDevice::createObject();
  // Family 2 is not the tracker family, which is 1 in the removal further down. Adding and
  // removing such a device must leave the tracker connection alone.
  scale->setFamily(2);
  scale->setUdid("SCALE");
  viewer->userModuleDidAddSportDevice(*users, scale);
  viewer->userModuleDidRemoveSportDeviceWithUdid(*users, "SCALE", 2);
  // Starting the service and both scale events together account for one post, and the service
  // still looks for the user's own tracker.
  EXPECT_EQ(postedCount(kNotifyVXTarvoViewerModuleTarvoSearchWillStart), 1u);
  EXPECT_EQ(viewer->service()->hardwareDeviceId(), std::string(kOwnTrackerId));

  // The user replaced the tracker: the service looks for the new one and its token.
  user->removeSportDevice(ownTracker);
  // The user's records are changed before the module is told, because the id and token expected
  // below are those of the new record.
  auto replacement = addTracker("0000000000AA", 0x01020304);
  viewer->userModuleDidAddSportDevice(*users, replacement);
  EXPECT_EQ(viewer->service()->hardwareDeviceId(), std::string("0000000000AA"));
  EXPECT_EQ(viewer->service()->expectedMasterToken(), 0x01020304u);
  EXPECT_NE(viewer->service()->state(), kVXTarvoServiceStateStopped);

  // No tracker left: the search for the removed one ends.
  user->removeSportDevice(replacement);
  ASSERT_TRUE(user->save());
  // The callback comes after the record is gone and saved, so the module finds no tracker to fall
  // back on. Compare the replacement above, where the service kept running.
  viewer->userModuleDidRemoveSportDeviceWithUdid(*users, "0000000000AA", 1);
  ASSERT_TRUE(
      pumpUntil([&] { return viewer->service()->state() == kVXTarvoServiceStateStopped; }, 5));
}

TEST_F(TarvoViewerModuleTest, CompanionAppByItsSchemeOrItsWebPage) {
  auto application = platform::Application::sharedApplication();
  // No page is configured and no handler is registered for the app's scheme yet, so this takes the
  // last fallback, the page on the default website.
  viewer->openKestravonLumeoApp();
  ASSERT_FALSE(application->openedURLs().empty());
  const auto page = application->openedURLs().back();
  EXPECT_EQ(page, "https://" + Tools::websiteHost() +
                      "/apps/lumeo?utm_campaign=tarvo&utm_medium=ios&utm_source=" +
                      Tools::systemAppName());

  VXSettings::settings()->set(settings::kestravonLumeoWebPageURLString,
                              std::string("https://portal.example/lumeo?lang=de"));
  // The configured address already has a query, so the campaign parameters are joined with an
  // ampersand and its own language parameter is kept. Searching backwards from position 0 can only
  // match at the start, which makes this a prefix check.
  viewer->openKestravonLumeoApp();
  EXPECT_EQ(application->openedURLs().back().rfind("https://portal.example/lumeo?lang=de&utm_", 0),
            0u);
  VXSettings::settings()->set(settings::kestravonLumeoWebPageURLString,
                              std::string("http://portal.example/lumeo"));
  // Without a query of its own the address gets a question mark instead. Plain http is accepted as
  // well as https.
  viewer->openKestravonLumeoApp();
  EXPECT_EQ(application->openedURLs().back().rfind("http://portal.example/lumeo?utm_", 0), 0u);

  // Only web pages: an address of another scheme opens nothing.
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)",
                              "com.other.app://connect", "ftp://portal.example/lumeo", "https:"}) {
    // The last address in the list has an allowed scheme but no host, so checking the scheme alone
    // would not be enough.
    VXSettings::settings()->set(settings::kestravonLumeoWebPageURLString, std::string(address));
    // The count is compared because the last opened URL would still be the page from before and
    // could not show that nothing happened.
    const auto opened = application->openedURLs().size();
    viewer->openKestravonLumeoApp();
    EXPECT_EQ(application->openedURLs().size(), opened) << address;
  }

  std::vector<std::string> opened;
  // A registered handler stands for the installed app. The page setting still holds the last
  // refused address, which shows that the app's scheme is tried without needing a usable page.
  application->registerURLHandler("com.kestravon.iphone.lumeo.lite", [&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  viewer->openKestravonLumeoApp();
  // The application object is shared and the handler refers to a local list, so it must be removed
  // before the test ends; otherwise a later call would write to a list that no longer exists.
  application->unregisterURLHandler("com.kestravon.iphone.lumeo.lite");
  // Exactly one call, with the app's own address and no campaign parameters added.
  EXPECT_EQ(opened, std::vector<std::string>{VXTarvoViewerModule::kLumeoAppURLString});
}

}  // namespace
}  // namespace kv::test
