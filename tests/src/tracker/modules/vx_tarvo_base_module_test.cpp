// The base module and battery states: the service started for the user's tracker, the
// logout, the battery bands and the tracker user made from the app's user.
#include <gtest/gtest.h>

#include "src/database/objects/vx_database_user.h"
#include "src/tracker/modules/vx_tarvo_battery_states_handler.h"
#include "src/tracker/modules/vx_tarvo_user_conversions.h"
#include "tests/src/tracker/modules/tarvo_module_fixture.h"

namespace kv::test {
namespace {

using Bytes = platform::BluetoothBytes;

// The fixture puts a handler over a service that is not started and feeds it through the
// notification center, as a real level change would arrive. Its observer keeps the state carried
// by each posted change in order, so a test can check both the handler's current state and how
// often it was announced.
class TarvoBatteryStatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With a null object the observer takes the notification from whichever sender posts it, so an
    // unexpected posting would show up in the list too.
    token = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyTarvoBatteryStateChanged, nullptr, [this](const platform::Notification& n) {
          posted.push_back(static_cast<unsigned>(notifications::userObject(n).integerValue()));
        });
  }
  // The sender is a parameter because the handler filters on it: the same level has to count from
  // the service's own device and be ignored from another one.
  void postLevel(const void* sender, platform::Value level) {
    platform::NotificationCenter::defaultCenter().post(kVXDeviceBatteryLevelDidChange, sender,
                                                       notifications::userInfoForUserObject(level));
  }

  // Members are initialized in the order they are declared, and the handler's initializer uses the
  // service, so the service must stay above it.
  std::shared_ptr<VXTarvoService> service = VXTarvoService::create();
  std::shared_ptr<VXTarvoBatteryStatesHandler> handler =
      std::make_shared<VXTarvoBatteryStatesHandler>(service);
  std::vector<unsigned> posted;
  platform::ObserverToken token;
};

// The pairs of levels sit on both sides of each band edge and show that a band's lower limit
// belongs to the band: 80 is still state 1, 79 is already state 2. An empty value gives 0, unlike
// a numeric zero, which gives 5, so a missing reading does not look like a flat battery.
TEST_F(TarvoBatteryStatesTest, StateOfALevelWithoutMargin) {
  const struct {
    platform::Value level;
    unsigned state;
  } cases[] = {{platform::Value(100), 0}, {platform::Value(90), 0}, {platform::Value(89), 1},
               {platform::Value(80), 1},  {platform::Value(79), 2}, {platform::Value(60), 2},
               {platform::Value(59), 3},  {platform::Value(50), 3}, {platform::Value(49), 4},
               {platform::Value(40), 4},  {platform::Value(39), 5}, {platform::Value(0), 5},
               {platform::Value(), 0}};
  for (const auto& c : cases)
    EXPECT_EQ(VXTarvoBatteryStatesHandler::batteryStateForBatteryLevel(c.level), c.state)
        << c.level.integerValue();
  // The limit agrees with the table above, where 60 is the lowest level that gives state 2. A
  // number past the last state, such as 9, yields 0 and no error.
  EXPECT_EQ(VXTarvoBatteryStatesHandler::lowerLevelForState(2), 60);
  EXPECT_EQ(VXTarvoBatteryStatesHandler::lowerLevelForState(5), 0);
  EXPECT_EQ(VXTarvoBatteryStatesHandler::lowerLevelForState(9), 0);
}

// A state is left only when the level is more than ten points past the edge of its band. State 2
// covers 60 to 79: going down, 50 (60 - 10) still holds and 49 moves on; going up, 90 (80 + 10)
// holds and 91 moves on. The new state is then the plain one for that level, so 49 gives 4. State
// 1 stays even at 100, because 90 + 10 is not exceeded.
TEST_F(TarvoBatteryStatesTest, BandsKeepTheStateWithinTenPoints) {
  const struct {
    unsigned from;
    unsigned level;
    unsigned expected;
  } cases[] = {
      {0, 85, 0}, {0, 80, 0}, {0, 79, 2},  // from 0 (also: no reading yet)
      {2, 90, 2}, {2, 91, 0}, {2, 50, 2},  {2, 49, 4}, {5, 50, 5}, {5, 51, 3},
      {5, 0, 5},  {0, 35, 5},  // straight down, no stepping through the states between
      {1, 70, 1}, {1, 69, 2}, {1, 100, 1}, {3, 71, 2}, {4, 30, 4}, {4, 29, 5},
  };
  for (const auto& c : cases) {
    // The starting state is seeded first and the list emptied afterwards, so that only what the
    // update itself posts is compared.
    handler->setBatteryState(c.from);
    posted.clear();
    handler->updateBattyStateWithNewBetteryLevel(c.level);
    EXPECT_EQ(handler->batteryState(), c.expected) << "from " << c.from << " at " << c.level;
    // A change is announced exactly once with the new state, and a level that keeps the state
    // announces nothing.
    EXPECT_EQ(posted,
              c.expected == c.from ? std::vector<unsigned>{} : std::vector<unsigned>{c.expected})
        << "from " << c.from << " at " << c.level;
  }
}

TEST_F(TarvoBatteryStatesTest, OnlyTheServicesOwnDeviceCounts) {
  // A level of 20 would mean state 5, so a handler that ignored the sender would be caught by the
  // checks below.
  auto stranger = std::make_shared<VXDevice>();
  postLevel(stranger.get(), platform::Value(20));
  EXPECT_EQ(handler->batteryState(), 0u);
  // The sender is right here but the payload is no number. Neither the text nor the empty value
  // may move the state or post anything.
  postLevel(service->currentlyConnectedDevice().get(), platform::Value("low"));
  postLevel(service->currentlyConnectedDevice().get(), platform::Value());
  EXPECT_EQ(handler->batteryState(), 0u);
  EXPECT_TRUE(posted.empty());
  // The same sender with a usable number shows that the earlier silence came from the filters and
  // not from a handler that was not listening.
  postLevel(service->currentlyConnectedDevice().get(), platform::Value(20));
  EXPECT_EQ(handler->batteryState(), 5u);
  EXPECT_EQ(posted, std::vector<unsigned>{5});
}

using TarvoUserConversionTest = DatabaseTest;

// Fractions are cut off and not rounded: 63.9 kg becomes 63 and 171.6 cm becomes 171. The stride
// length and the daily goal come from the two arguments, the remaining values from the database
// user.
TEST_F(TarvoUserConversionTest, TrackerUserFromTheAppsUser) {
  auto user = VXDatabaseUser::createObject();
  ASSERT_TRUE(user);
  user->setGenderIsMale(false);
  user->setWeightInKg(63.9f);
  user->setHeightInCm(171.6f);
  user->setBirthday(platform::Date(500000000));
  auto tarvoUser = tarvoUserWithStrideLengthInCm(*user, 74, 9000);
  EXPECT_EQ(tarvoUser.gender, 1u);
  EXPECT_EQ(tarvoUser.weight, 63u);
  EXPECT_EQ(tarvoUser.height, 171u);
  EXPECT_EQ(tarvoUser.birthday, platform::Date(500000000));
  EXPECT_EQ(tarvoUser.strideLength, 74u);
  EXPECT_EQ(tarvoUser.dailyGoalInSteps, 9000u);

  // The update writes into the struct filled above, so the old 63 and 171 would still be there if
  // absent values were skipped. They have to become 0 instead. The gender value flips from 1 to 0.
  user->setGenderIsMale(true);
  user->setWeightInKg(std::nullopt);
  user->setHeightInCm(std::nullopt);
  updateValuesFromDatabaseUser(tarvoUser, *user);
  EXPECT_EQ(tarvoUser.gender, 0u);
  EXPECT_EQ(tarvoUser.weight, 0u);
  EXPECT_EQ(tarvoUser.height, 0u);
  EXPECT_EQ(tarvoUser.strideLength, 74u);  // left as it was
}

using TarvoBaseModuleTest = TarvoModuleTest;

// The connect switch is true in the first layer but false in the app's defaults, and the combined
// lookup answers false, so the app's value wins over the built-in one.
TEST_F(TarvoBaseModuleTest, SettingLayers) {
  EXPECT_TRUE(VXSettings::defaults()->get(settings::shouldConnectToTarvo));
  EXPECT_FALSE(VXSettings::appDefaults()->get(settings::shouldConnectToTarvo));
  EXPECT_FALSE(VXSettings::settings()->get(settings::shouldConnectToTarvo));
  EXPECT_TRUE(VXSettings::settings()->get(settings::tarvoViewerHeartRateEnabled));
  EXPECT_EQ(VXSettings::settings()->get(settings::tarvoViewerCaloriesIndex), 6u);
  EXPECT_FALSE(VXSettings::settings()->get(settings::hasEverConnectedToTarvo));
  EXPECT_EQ(viewer->service()->peripheralScanTimeoutInterval(), 10.0);
  EXPECT_EQ(VXTarvoViewerModule::sharedModule(), viewer);
  EXPECT_EQ(VXTarvoBaseModule::sharedModule(), nullptr);  // a class of its own
}

TEST_F(TarvoBaseModuleTest, StartServiceOnlyWhenTheUserWantsTheTracker) {
  // The qualified call runs the base class's version even if the viewer module overrides it, so
  // the rule is tested where it lives.
  viewer->VXTarvoBaseModule::startService();
  // A service that started by mistake would need the run loop to get going, so the loop runs for a
  // while before the state is read.
  pump(0.5);
  EXPECT_EQ(viewer->service()->state(), kVXTarvoServiceStateStopped);

  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  viewer->VXTarvoBaseModule::startService();
  // The id and the token are handed to the service during the call itself and can be read at once.
  // Readiness needs the connection and therefore the pumping below.
  EXPECT_EQ(viewer->service()->hardwareDeviceId(), std::string(kOwnTrackerId));
  EXPECT_EQ(viewer->service()->expectedMasterToken(), kOwnMasterToken);
  ASSERT_TRUE(pumpUntil([&] { return viewer->tarvoIsReady(); }, 15));
  EXPECT_TRUE(viewer->canConnectToTarvo());
}

TEST_F(TarvoBaseModuleTest, ATrackerAnsweringWithAnotherTokenIsDropped) {
  // The stored record is made to disagree with the token the simulated tracker answers with. It is
  // changed and saved before the start, since the start takes the expected token from the user's
  // tracker.
  ownTracker->setMasterToken(0x0BADF00D);
  ASSERT_TRUE(user->save());
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  std::vector<std::string> seen;
  // Recording begins before the service starts so that the first mismatch cannot be missed, and
  // the returned tokens are kept for the whole test.
  auto tokens = record(seen, {kNotifyVXTarvoServiceMasterTokenMismatch});
  viewer->startService();
  ASSERT_TRUE(pumpUntil([&] { return !seen.empty(); }, 15));
  EXPECT_FALSE(viewer->tarvoIsReady());
}

// Trust on first use: the record of the user's tracker starts without a token (nothing
// else fills it); the first completed connection keeps the tracker's token in it.
struct LaterPeer {
  // It becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  // An empty optional leaves what the simulated tracker already reports in place, so each case
  // changes one thing only.
  std::optional<Bytes> tokenAnswer;     // the answer to command 56
  std::optional<std::string> software;  // the software revision it claims
};

class TarvoFirstUseTest : public TarvoBaseModuleTest,
                          public ::testing::WithParamInterface<LaterPeer> {};

TEST_P(TarvoFirstUseTest, TheFirstConnectionsTokenIsKeptAndCheckedLater) {
  const auto& later = GetParam();
  // Clearing and saving the token puts the record into the state it has before any connection. The
  // connection that follows must then fill it.
  ownTracker->setMasterToken(std::nullopt);
  ASSERT_TRUE(user->save());
  std::vector<std::uint64_t> states;
  auto stateTokens = observeStates(states);
  ASSERT_TRUE(connectAndShowViewer());
  EXPECT_EQ(ownTracker->masterToken(), std::optional<std::int64_t>(kOwnMasterToken));
  EXPECT_EQ(viewer->service()->expectedMasterToken(), kOwnMasterToken);
  // Kept in the store, not only in memory.
  auto stored = VXDatabaseSportDevice::findTarvoByUDID(kOwnTrackerId, user.get());
  ASSERT_TRUE(stored.ok() && *stored);
  EXPECT_EQ((*stored)->masterToken(), std::optional<std::int64_t>(kOwnMasterToken));

  // Later a device answers under the owner's hardware id (public in every advertisement).
  if (later.tokenAnswer)
    peer.answers[56] = {*later.tokenAnswer};
  if (later.software)
    tracker->peripheral()->setValue(platform::ble::kDeviceInformationService,
                                    platform::ble::kSoftwareRevision,
                                    Bytes(later.software->begin(), later.software->end()));
  std::vector<std::string> seen;
  auto mismatchTokens = record(seen, {kNotifyVXTarvoServiceMasterTokenMismatch});
  // The state list goes on growing through the reconnection attempts, so the number of completed
  // connections so far is the baseline for the check that none is added.
  const int connectedBefore = static_cast<int>(std::count(states.begin(), states.end(), 6u));
  tracker->peripheral()->closeConnection();
  // The position is taken before the loop runs again, so the requests of the coming attempts all
  // lie behind it.
  const auto before = peer.requests.size();
  // Waiting for a second mismatch shows that the service tries again after the first refusal and
  // refuses again, and does not accept the device on a later attempt.
  ASSERT_TRUE(pumpUntil([&] { return seen.size() >= 2; }, 30));
  EXPECT_FALSE(viewer->tarvoIsReady());
  // State 6 stands for a completed connection, and an unchanged count means that no refused
  // attempt was reported as one.
  EXPECT_EQ(std::count(states.begin(), states.end(), 6u), connectedBefore);
  // Nothing beyond the checks themselves went to it.
  for (int command : peer.commands(before))
    EXPECT_TRUE(command == 2 || command == 6 || command == 56) << command;
  // The service still searches for the owner's tracker, and the kept token stays.
  EXPECT_NE(viewer->service()->state(), kVXTarvoServiceStateStopped);
  EXPECT_EQ(ownTracker->masterToken(), std::optional<std::int64_t>(kOwnMasterToken));
}

// The first answer is 0x0BADF00D with its lowest byte first, a plain wrong token. The second is
// four zero bytes, which must not pass as having nothing to compare. The third leaves the token
// answer alone and changes only the software revision, and this alone must lead to a refusal.
INSTANTIATE_TEST_SUITE_P(
    Peers,
    TarvoFirstUseTest,
    ::testing::Values(LaterPeer{"AnotherToken", Bytes{0x0D, 0xF0, 0xAD, 0x0B}, std::nullopt},
                      LaterPeer{"NoToken", Bytes{0, 0, 0, 0}, std::nullopt},
                      LaterPeer{"OldFirmwareClaim", std::nullopt, std::string("2.2")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TarvoBaseModuleTest, LogoutStopsTheService) {
  VXSettings::settings()->set(settings::shouldConnectToTarvo, true);
  viewer->startService();
  // The logout has to hit a running service, since a stopped state at the end would otherwise
  // prove nothing.
  ASSERT_TRUE(pumpUntil([&] { return viewer->tarvoIsReady(); }, 15));
  notifications::postNotificationName(kNotifyVXUserModuleUserLoggedOut);
  ASSERT_TRUE(
      pumpUntil([&] { return viewer->service()->state() == kVXTarvoServiceStateStopped; }, 5));
  // A second logout finds nothing left to stop and must neither fail nor start the service again.
  notifications::postNotificationName(kNotifyVXUserModuleUserLoggedOut);  // stopped already
  pump(0.5);
  EXPECT_EQ(viewer->service()->state(), kVXTarvoServiceStateStopped);
}

}  // namespace
}  // namespace kv::test
