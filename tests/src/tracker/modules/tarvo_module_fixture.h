#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_simulated.h"
#include "platform/bluetooth/simulated_devices.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/database/objects/vx_database_sport_device.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/heartrate/vx_heart_rate_module.h"
#include "src/tracker/modules/vx_tarvo_module_settings.h"
#include "src/tracker/modules/vx_tarvo_viewer_module.h"
#include "src/tracker/tarvo/vx_tarvo_protocol.h"
#include "tests/src/session/session_fixture.h"

namespace kv::test {

inline constexpr const char* kOwnTrackerId = "A1B2C3D4E5F6";
inline constexpr std::uint32_t kOwnMasterToken = 0x12345678;

// The simulated tracker's side of the talk: answers by command number (an empty
// acknowledgement unless told otherwise), can leave one occurrence of a command
// unanswered or answer it wrongly, and records every request and how many
// viewer-data requests were waiting at once.
class TrackerPeer {
 public:
  using Bytes = platform::BluetoothBytes;
  struct Answer {
    std::optional<Bytes> payload;  // nullopt: no answer
    double delay = 0;
  };

  // A bound tracker on 2.3, clock 2017-07-14 02:40 UTC +1 h, token 0x12345678, imperial
  // units, in the mode it was last switched to.
  TrackerPeer() {
    answers[2] = {Bytes{0x10, 0x61, 0x68, 0x59, 0x02}};
    answers[56] = {Bytes{0x78, 0x56, 0x34, 0x12}};
  }
  static Bytes coreConfiguration(bool viewerMode) {
    return Bytes{static_cast<std::uint8_t>(viewerMode ? 0x19 : 0x01),
                 0x06,
                 0xFA,
                 0x3C,
                 0x06,
                 0xFA,
                 0x0C,
                 0xFF,
                 0,
                 0,
                 0,
                 0,
                 0x10,
                 0,
                 0,
                 0x04,
                 0x1B};
  }

  void attach(platform::SimulatedTracker& tracker) {
    tracker.setResponder(
        [this](const Bytes& payload, const platform::SimulatedTracker::Reply& reply) {
          if (payload.empty())
            return;
          requests.push_back(payload);
          int command = payload[0];
          int occurrence = ++seen[command];
          if (command == 48 && payload.size() > 1)
            viewerMode = payload[1] == 2;
          Answer answer = answers.count(command)
                              ? answers[command]
                              : Answer{command == 6 ? coreConfiguration(viewerMode) : Bytes{}};
          if (auto it = overrides.find({command, occurrence}); it != overrides.end())
            answer = it->second;
          if (!answer.payload)
            return;
          if (command == 17)
            maxViewerDataWaiting = std::max(maxViewerDataWaiting, ++viewerDataWaiting);
          auto send = [this, reply, command, p = *answer.payload] {
            if (command == 17)
              --viewerDataWaiting;
            reply(p);
          };
          if (answer.delay > 0)
            platform::RunLoop::main().postAfter(answer.delay, send);
          else
            send();
        });
  }

  std::vector<int> commands(size_t from = 0) const {
    std::vector<int> out;
    for (size_t i = from; i < requests.size(); ++i)
      out.push_back(requests[i][0]);
    return out;
  }
  int count(int command) const {
    int n = 0;
    for (const auto& r : requests)
      n += r[0] == command;
    return n;
  }
  // How many requests were exactly these bytes.
  int countOf(const Bytes& request) const {
    int n = 0;
    for (const auto& r : requests)
      n += r == request;
    return n;
  }
  // Whether the tracker was asked to show the text (no icon).
  bool showedMessage(const std::string& text) const {
    return countOf(VXTarvoProtocol::setDisplayMessageRequest(text, std::nullopt, false).data()) > 0;
  }
  const Bytes* last(int command) const {
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
      if ((*it)[0] == command)
        return &*it;
    return nullptr;
  }

  bool viewerMode = false;  // switched by command 48, reported by command 6
  std::map<int, Answer> answers;
  std::map<std::pair<int, int>, Answer> overrides;  // (command, occurrence from 1)
  std::map<int, int> seen;
  std::vector<Bytes> requests;
  int viewerDataWaiting = 0;
  int maxViewerDataWaiting = 0;
};

// The viewer module in a framework beside the user, session and heart-rate modules, a
// logged-in user (who owns the simulated tracker unless ownsTracker is off), the simulated
// radio with the tracker, real stores and the virtual clock.
class TarvoModuleTest : public SessionModuleTest {
 public:
  void SetUp() override {
    VXSettings::clearAll();
    tracker = makeTracker({0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}, true);
    peer.attach(*tracker);
    SessionModuleTest::SetUp();
    ASSERT_TRUE(waitForBluetoothState(5));
  }
  void TearDown() override {
    viewer->service()->stop();
    pump(1.0);
    SessionModuleTest::TearDown();
    viewer.reset();
    heartRate.reset();
    pump(0.5);
    VXSettings::clearAll();
  }

  void extraModules(const std::shared_ptr<VXFramework>& fw) override {
    user->setGlobalId(7);
    if (ownsTracker)
      ownTracker = addTracker(kOwnTrackerId, kOwnMasterToken);
    ASSERT_TRUE(user->save());
    heartRate = std::make_shared<VXHeartRateModule>();
    heartRate->userModule = users;
    heartRate->setFramework(fw);
    viewer = std::make_shared<VXTarvoViewerModule>();
    viewer->userModule = users;
    viewer->setFramework(fw);
  }
  VXFramework::ModuleList modules() override { return {users, module, heartRate, viewer}; }

  std::shared_ptr<VXDatabaseSportDevice> addTracker(const std::string& udid,
                                                    std::optional<std::int64_t> token,
                                                    std::uint64_t family = 1) {
    auto device = VXDatabaseSportDevice::createObject();
    device->setUdid(udid);
    device->setFamily(family);
    device->setMasterToken(token);
    user->addSportDevice(device);
    EXPECT_TRUE(user->save());
    return device;
  }

  std::shared_ptr<platform::SimulatedTracker> makeTracker(std::array<std::uint8_t, 6> id,
                                                          bool bound,
                                                          int rssi = -55) {
    platform::SimulatedTracker::Options options;
    options.hardwareId = id;
    options.bound = bound;
    auto t = platform::SimulatedTracker::create(options);
    t->peripheral()->setRSSI(rssi);
    t->peripheral()->setResponseDelay(0.01);
    radio->add(t->peripheral());
    return t;
  }

  // The module's own Bluetooth watcher reports on its queue; wait (in real time) until the
  // module recorded the state.
  bool waitForBluetoothState(int state) {
    return platform::RunLoop::main().runUntil(
        [&] { return viewer->currentCentralManagerState() == state; }, 10.0);
  }
  void setBluetooth(platform::CentralManagerState state) {
    radio->setState(state);
    ASSERT_TRUE(waitForBluetoothState(static_cast<int>(state)));
  }

  // Runs the loop and moves virtual time in small steps.
  void pump(double seconds) {
    double end = platform::Clock::current().monotonic() + seconds;
    while (platform::Clock::current().monotonic() < end) {
      if (platform::RunLoop::main().runUntilIdle() == 0)
        clock.advance(0.02);
    }
    platform::RunLoop::main().runUntilIdle();
  }
  bool pumpUntil(const std::function<bool()>& condition, double seconds) {
    double end = platform::Clock::current().monotonic() + seconds;
    while (!condition()) {
      if (platform::Clock::current().monotonic() > end)
        return false;
      if (platform::RunLoop::main().runUntilIdle() == 0)
        clock.advance(0.02);
    }
    return true;
  }

  // Connects the user's tracker and waits until the start chain posted state 6.
  bool connectAndShowViewer(double seconds = 15) {
    std::vector<std::uint64_t> states;
    auto token = observeStates(states);
    viewer->checkAndConnectTarvo();
    return pumpUntil([&] { return std::find(states.begin(), states.end(), 6u) != states.end(); },
                     seconds);
  }
  platform::ObserverToken observeStates(std::vector<std::uint64_t>& into) {
    return platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyVXTarvoViewerModuleDeviceConnectionStateChanged, nullptr,
        [&into](const platform::Notification& n) {
          into.push_back(notifications::userObject(n).unsignedLongLongValue());
        });
  }
  // The heart-rate module's sensor, connected or not.
  std::shared_ptr<VXSensor> setHeartRateSensor(bool connected) {
    auto sensor = std::make_shared<VXSensor>();
    sensor->setSensorType(VXSensorTypeHeartRate);
    sensor->setSensorStatus(connected ? VXSensorStatusConnected : VXSensorStatusNotConnected);
    heartRate->notifySensorStatusChangedForSensor(sensor);
    return sensor;
  }

  std::shared_ptr<platform::SimulatedRadio> radio = platform::SimulatedRadio::install();
  std::shared_ptr<platform::SimulatedTracker> tracker;
  TrackerPeer peer;
  bool ownsTracker = true;
  std::shared_ptr<VXDatabaseSportDevice> ownTracker;
  std::shared_ptr<VXHeartRateModule> heartRate;
  std::shared_ptr<VXTarvoViewerModule> viewer;
};

}  // namespace kv::test
