/*
 * Drives the watch handler against a simulated display: connecting, writing values at ticks,
 * reacting to buttons and seeing the display go away. The fixture registers a sensor module as the
 * shared instance, plugs the display into the connector and records the connect and control
 * notifications in two vectors. A test calls connectDisplay() first; session() then supplies the
 * values and tick() posts the notification that makes the handler write them. Results are read
 * back from the display's screen map after a short pump, since the writes need the run loop.
 */
#include <gtest/gtest.h>

#include "platform/sensorkit/watch_display.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "src/sensors/watch/vx_smart_watch_settings.h"
#include "src/sensors/watch/vx_smart_watch_wahoo_handler.h"
#include "tests/src/sensors/fake_receiver_listener.h"
#include "tests/src/sensors/sensors_fixture.h"

namespace kv::test {
namespace {

// The Casio display within the kit's reach, the kit listener listening for it, the handler.
class WatchDisplayTest : public KitTest {
 public:
  void SetUp() override {
    KitTest::SetUp();
    sensors = std::make_shared<VXSensorModule>();
    sensors->setWahooListener(listener);
    sensors->setKestravonListener(std::make_shared<FakeReceiverListener>());
    // The module is reached through a shared instance, so TearDown() has to clear it again or the
    // next test would find this one.
    sensors->setSharedInstance(sensors);
    store()->set(settings::isMetric, true);
    store()->set(settings::casioAppName, std::optional<std::string>("VX"));
    store()->set(settings::wahooDisplayEnabled, true);
    store()->set(settings::wahooBTLEEnabled, true);
    display = platform::SimulatedWatchDisplay::create();
    connector->setWatchDisplay(display);
    handler = VXSmartWatchWahooHandler::create();
    handler->setSessionModule(module);
    // The observers capture this, so their tokens are kept and dropped first in TearDown().
    tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        kNotifySmartWatchConnected, nullptr, [this](const platform::Notification& n) {
          connected.push_back(static_cast<int>(notifications::userObject(n).integerValue()));
        }));
    // Both names go into one vector, which makes their relative order testable.
    for (const char* name : {kNotifySmartWatchControlEvent, kNotifySmartWatchControlEventStop})
      tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, name](const platform::Notification&) { controls.push_back(name); }));
  }
  void TearDown() override {
    tokens.clear();
    handler.reset();
    sensors->setSharedInstance(nullptr);
    sensors.reset();
    KitTest::TearDown();
  }
  // A failed ASSERT in here leaves just this helper, not the calling test.
  void connectDisplay() {
    // The handler listens before the sensor is activated, so it sees the connected status that
    // arrives during the pump.
    handler->startListening();
    listener->activateDisplaySensor();
    listener->startListening();
    pump(3);
    ASSERT_TRUE(handler->isCasioWatchConnected());
    ASSERT_TRUE(handler->displayConnection());
  }
  // A running session of the given length in milliseconds and metres.
  void session(std::int32_t milliseconds, float metres) {
    start();
    pump(0.1);
    auto s = module->currentSession();
    ASSERT_TRUE(s);
    // The values are set straight on the session, so no sensor or GPS data is needed to reach
    // them.
    s->setDuration(milliseconds);
    s->setDistance(metres);
    s->setCalories(321);
  }
  void tick() { notifications::postNotificationName(kNotifySessionDurationUpdate); }

  std::shared_ptr<VXSensorModule> sensors;
  std::shared_ptr<platform::SimulatedWatchDisplay> display;
  std::shared_ptr<VXSmartWatchWahooHandler> handler;
  std::vector<platform::ObserverToken> tokens;
  std::vector<int> connected;
  std::vector<std::string> controls;
};

TEST_F(WatchDisplayTest, TheDisplayConnectsWithTheAppsNameAndItsConfiguration) {
  connectDisplay();
  EXPECT_EQ(connected, std::vector<int>{1});
  EXPECT_EQ(display->applicationName(), "VX");
  ASSERT_TRUE(display->configuration());
  EXPECT_EQ(display->configuration()->name(), "Casio STB-1000");
  EXPECT_EQ(display->configuration()->pages().size(), 5u);
  // A second report of the connected status tells it again; other sensors change nothing.
  handler->notifySensorStatusChangedForSensor(listener->displaySensor());
  // The second 1 shows that a repeated status is passed on and not filtered out as a duplicate.
  EXPECT_EQ(connected, (std::vector<int>{1, 1}));
  listener->activateHeartrateSensor();
  auto hr = listener->heartrateSensor();
  hr->setSensorStatus(VXSensorStatusNotConnected);
  handler->notifySensorStatusChangedForSensor(hr);
  EXPECT_TRUE(handler->isCasioWatchConnected());
}

TEST_F(WatchDisplayTest, EachTickWritesTheDurationAndTheRecommendedPages) {
  connectDisplay();
  // 3723999 ms is 3600 + 120 + 3 seconds and 999 ms. The display must cut the rest off: rounding
  // would show 01:02:04. The 5020 metres appear as 5.02.
  session(3723999, 5020);
  display->showPage(0);  // distance, then pace
  tick();
  pump(0.1);
  EXPECT_EQ(display->screen().at("duration.ValueString"), "01:02:03");
  ASSERT_TRUE(display->screen().count("distance.ValueString"));
  EXPECT_NE(display->screen().at("distance.ValueString").find("5.02"), std::string::npos)
      << display->screen().at("distance.ValueString");
  EXPECT_TRUE(display->screen().count("avgPace.ValueString"));
  // Calories are not on page 0, so their key must be absent although the session has a value of
  // 321.
  EXPECT_FALSE(display->screen().count("calories.ValueString"));
  // A copy, because the next tick overwrites the element on the screen.
  const auto distanceMetric = display->screen().at("distance.ValueString");
  // Imperial units change distance, pace and elevation; the duration stays.
  store()->set(settings::isMetric, false);
  tick();
  pump(0.1);
  EXPECT_NE(display->screen().at("distance.ValueString"), distanceMetric);
  EXPECT_EQ(display->screen().at("duration.ValueString"), "01:02:03");
  // Another page: its keys are written from then on.
  display->showPage(2);  // calories, then elevation gain
  tick();
  pump(0.1);
  EXPECT_TRUE(display->screen().count("calories.ValueString"));
  EXPECT_TRUE(display->screen().count("elevationGain.ValueString"));
  // The reset writes zeros into the same elements.
  handler->sessionDidReset(platform::Notification{});
  pump(0.1);
  EXPECT_EQ(display->screen().at("duration.ValueString"), "00:00:00");
  // The session was given 321 calories, so this number would still show if the reset had left the
  // old value standing.
  EXPECT_EQ(display->screen().at("calories.ValueString").find("321"), std::string::npos);
}

TEST_F(WatchDisplayTest, ButtonsStopPauseAndSwitchTheBacklight) {
  connectDisplay();
  // The test compares with the stored setting, so it holds for either starting value: from true
  // the first press gives 0, from false 100.
  const bool before = store()->get(settings::casioBacklightEnabled);
  display->pressButton(1);
  pump(0.1);
  EXPECT_NE(store()->get(settings::casioBacklightEnabled), before);
  EXPECT_EQ(display->backlight(), before ? 0 : 100);
  display->pressButton(1);
  pump(0.1);
  EXPECT_EQ(store()->get(settings::casioBacklightEnabled), before);
  EXPECT_EQ(display->backlight(), before ? 100 : 0);
  // Three presses leave two entries, so at least one of these buttons posts neither of the
  // observed notifications.
  for (int button : {5, 0, 3})
    display->pressButton(button);
  pump(0.1);
  EXPECT_EQ(controls, (std::vector<std::string>{kNotifySmartWatchControlEvent,
                                                kNotifySmartWatchControlEventStop}));
}

TEST_F(WatchDisplayTest, AGoneDisplayLosesTheDelegateButKeepsItsConnection) {
  connectDisplay();
  auto connection = handler->displayConnection();
  // A fresh sensor object, not the listener's own: the type and the status are enough for the
  // handler to treat the display as gone.
  auto gone = std::make_shared<VXSensor>();
  gone->setSensorType(VXSensorTypeWatchDisplay);
  gone->setSensorStatus(VXSensorStatusNotConnected);
  handler->notifySensorStatusChangedForSensor(gone);
  EXPECT_FALSE(handler->isCasioWatchConnected());
  // The connection object outlives the loss; what ends is its link back through the delegate.
  EXPECT_EQ(handler->displayConnection(), connection);
  EXPECT_EQ(connection->displayDelegate(), nullptr);
}

}  // namespace
}  // namespace kv::test
