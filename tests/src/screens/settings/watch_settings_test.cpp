// The smart-watch settings and the CASIO help screen, with the sensor module's kit listener
// over a kit connector whose pairings live in the temp home.

#include <gtest/gtest.h>

#include "platform/bluetooth/bluetooth_backend.h"
#include "platform/bluetooth/bluetooth_simulated.h"
#include "platform/sensorkit/hardware_connector.h"
#include "platform/sensorkit/watch_display.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/screens/settings/vx_settings_casio_view_controller.h"
#include "src/screens/settings/vx_settings_smart_watch_view_controller.h"
#include "src/sensors/kit/vx_wahoo_sensor_listener.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "src/sensors/vx_sensor_settings.h"
#include "tests/src/screens/settings/settings_fixture.h"
#include "tests/src/sensors/fake_receiver_listener.h"
#include "tests/support/idle_probe.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using Watch = VXSettingsSmartWatchViewController;
using Casio = VXSettingsCasioViewController;

// Runs the watch screens against a simulated radio and a real kit connector, joined by a sensor
// module that is installed as the shared instance. SetUp builds the chain from the radio upwards
// and TearDown takes it apart from the module downwards.
class WatchSettingsTest : public SettingsScreenTest {
 protected:
  void SetUp() override {
    SettingsScreenTest::SetUp();
    // The simulated radio goes in before the connector is created and Bluetooth is enabled, so the
    // connector finds it instead of real hardware.
    radio = platform::SimulatedRadio::install();
    // The pairing file lies in a temporary folder belonging to this fixture object, so a watch
    // paired in one test is unknown to the next.
    connector = platform::HardwareConnector::create(
        (pairings.path() / platform::ConnectorSettings::kFileName).string());
    connector->setWatchDisplay(display);
    connector->enableBTLE(true);
    sensors = std::make_shared<VXSensorModule>();
    sensors->setWahooListener(VXWahooSensorListener::create(connector));
    sensors->setKestravonListener(std::make_shared<FakeReceiverListener>());
    sensors->setSharedInstance(sensors);
  }
  void TearDown() override {
    sensors->setSharedInstance(nullptr);
    sensors.reset();
    connector.reset();
    // Lets work still queued on the main loop finish while the simulated radio exists; the radio
    // and the backend factory go only afterwards.
    platform::RunLoop::main().runUntilIdle();
    radio.reset();
    platform::BluetoothServices::setBackendFactory(nullptr);
    SettingsScreenTest::TearDown();
  }
  std::shared_ptr<Watch> showWatch() {
    return showScene<Watch>(kVXSettingsStoryboardName, Watch::kSceneName);
  }
  // The switch is in row 1 of both sections, CASIO in 0 and Pebble in 1. The result is null if the
  // cell has another type or its switch is gone. Tests ask again for each check instead of keeping
  // the pointer, since a reload may put another cell there.
  std::shared_ptr<platform::ui::Switch> switchAt(Watch& screen, int section) {
    auto cell = cellAt<VXLabelSwitchCell>(*screen.tableView(), section, 1);
    return cell ? cell->enabledSwitch.lock() : nullptr;
  }
  // A watch-display connection the kit holds, as after pairing the watch.
  size_t displayConnections() { return connector->getSensorConnections(kVXKitCodeDisplay).size(); }

  TempDir pairings{"kv-watch-pairings"};
  std::shared_ptr<platform::SimulatedRadio> radio;
  std::shared_ptr<platform::SimulatedWatchDisplay> display =
      platform::SimulatedWatchDisplay::create();
  std::shared_ptr<platform::HardwareConnector> connector;
  std::shared_ptr<VXSensorModule> sensors;
};

TEST_F(WatchSettingsTest, FreshInstallHasPebbleOnAndCasioOff) {
  auto screen = showWatch();
  ASSERT_TRUE(screen);
  auto& table = *screen->tableView();
  ASSERT_EQ(table.numberOfSections(), 2);
  EXPECT_EQ(table.numberOfRowsInSection(0), 3);
  EXPECT_EQ(table.numberOfRowsInSection(1), 2);
  EXPECT_FALSE(switchAt(*screen, 0)->isOn());
  EXPECT_TRUE(switchAt(*screen, 0)->isEnabled());
  EXPECT_TRUE(switchAt(*screen, 1)->isOn());
  EXPECT_EQ(screen->title(), "Smartwatch");
  EXPECT_EQ(screen->screenName(), std::optional<std::string>("settings_smartwatch"));
  // forRow takes the row first, so this is row 0 of section 1, the reverse of the order in cellAt
  // and tapRow.
  EXPECT_EQ(table.rectForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 1)).size.height, 88);
}

TEST_F(WatchSettingsTest, CasioOnForgetsThePairedDisplayAndOffOnlyWritesTheSetting) {
  auto screen = showWatch();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(
      connector->requestSensorConnection(platform::ConnectionParams::wildcard(kVXKitCodeDisplay)));
  settle();
  // Confirms that a display is connected first; without it, the zero expected after the tap would
  // prove nothing.
  ASSERT_EQ(displayConnections(), 1u);

  tapView(*switchAt(*screen, 0));
  EXPECT_TRUE(VXSettings::settings()->get(settings::wahooDisplayEnabled));
  // Switching on drops the display the kit already held, so the count falls from 1 to 0.
  EXPECT_EQ(displayConnections(), 0u);
  EXPECT_TRUE(switchAt(*screen, 0)->isOn());

  // This tap goes the other way, from on to off, and is expected to change the setting and the
  // switch alone.
  tapView(*switchAt(*screen, 0));
  EXPECT_FALSE(VXSettings::settings()->get(settings::wahooDisplayEnabled));
  EXPECT_FALSE(switchAt(*screen, 0)->isOn());
  // The Pebble switch was left alone.
  EXPECT_TRUE(VXSettings::settings()->get(settings::pebbleSupportEnabled));
}

TEST_F(WatchSettingsTest, EachSwitchWritesOnlyItsOwnWatchAlsoAfterReuse) {
  auto screen = showWatch();
  ASSERT_TRUE(screen);
  // Repeated reloads make the table reuse its cells. An action left over from an earlier use would
  // make one tap write twice, or write the other watch's setting.
  for (int i = 0; i < 3; ++i) {
    screen->tableView()->reloadData();
    settle();
  }
  tapView(*switchAt(*screen, 1));
  EXPECT_FALSE(VXSettings::settings()->get(settings::pebbleSupportEnabled));
  EXPECT_FALSE(VXSettings::settings()->get(settings::wahooDisplayEnabled));
  // Tapping back proves that one tap is one change: a doubled action would cancel itself out.
  tapView(*switchAt(*screen, 1));
  EXPECT_TRUE(VXSettings::settings()->get(settings::pebbleSupportEnabled));
  EXPECT_FALSE(VXSettings::settings()->get(settings::wahooDisplayEnabled));
}

TEST_F(WatchSettingsTest, ASettingChangedElsewhereShowsAtOnce) {
  auto screen = showWatch();
  ASSERT_TRUE(screen);
  // Both values are the opposite of the fresh-install state, so each switch has to move. The test
  // doesn't reload the table; the screen must notice the change by itself, and the layout pass
  // only applies it.
  VXSettings::settings()->set(settings::wahooDisplayEnabled, true);
  VXSettings::settings()->set(settings::pebbleSupportEnabled, false);
  window->layoutIfNeeded();
  EXPECT_TRUE(switchAt(*screen, 0)->isOn());
  EXPECT_FALSE(switchAt(*screen, 1)->isOn());
}

TEST_F(WatchSettingsTest, OnlyTheHowToRowOpensTheCasioHelp) {
  auto screen = showWatch();
  ASSERT_TRUE(screen);
  auto& table = *screen->tableView();
  // These are the rows without a link, including both switch rows; row 2 of section 0 is left for
  // the end. The tap must also leave no row selected.
  for (auto [section, row] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
    tapRow(table, section, row);
    EXPECT_EQ(navigation->topViewController(), screen) << section << "/" << row;
    EXPECT_FALSE(table.indexPathForSelectedRow()) << section << "/" << row;
  }
  // The loop tapped the Pebble row itself, not its switch, and that must not flip the setting.
  EXPECT_TRUE(VXSettings::settings()->get(settings::pebbleSupportEnabled));
  tapRow(table, 0, 2);
  auto help = std::dynamic_pointer_cast<Casio>(navigation->topViewController());
  ASSERT_TRUE(help);
  EXPECT_EQ(help->title(), "How to use your STB-1000");
}

TEST_F(WatchSettingsTest, TheHelpShowsFourNumberedButtonsAndTheNoteWraps) {
  auto help = showScene<Casio>(kVXSettingsStoryboardName, Casio::kSceneName);
  ASSERT_TRUE(help);
  auto& table = *help->tableView();
  ASSERT_EQ(table.numberOfSections(), 2);
  EXPECT_EQ(table.numberOfRowsInSection(0), 1);
  EXPECT_EQ(table.rectForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0)).size.height, 184);
  // A missing style value becomes 0 and stops the test at the assertion, so the circles aren't
  // compared with a meaningless width.
  const double circle = VXStyleSheet::globalStyleSheet()->tableCircleWidth().value_or(0);
  ASSERT_GT(circle, 0);
  for (int row = 0; row < 4; ++row) {
    auto cell = cellAt<VXSettingsCasioDescriptionCell>(table, 1, row);
    ASSERT_TRUE(cell);
    // Numbers start at 1 while rows start at 0: row 0 shows "1" and row 3 shows "4".
    EXPECT_EQ(cell->circleText(), std::to_string(row + 1));
    EXPECT_EQ(cell->circleLabel.lock()->text(), std::to_string(row + 1));
    EXPECT_EQ(cell->circleView.lock()->frame().size.width, circle);
    // A corner radius of half the width turns the square view into a circle; a width of 30, for
    // example, needs 15.
    EXPECT_EQ(cell->circleView.lock()->layer()->cornerRadius(), circle / 2);
    // The separator starts under the title.
    EXPECT_EQ(cell->separatorInset().left, cell->titleLabel.lock()->frame().origin.x);
  }
  auto footer = table.tableFooterView();
  ASSERT_TRUE(footer);
  const double line = VXStyleSheet::globalStyleSheet()->fontSubline()->font().lineHeight();
  // Two line heights less one point of tolerance for rounding. A note left on a single line would
  // fall well short of that.
  EXPECT_GE(footer->frame().size.height, 2 * line - 1);  // wrapped
  EXPECT_EQ(footer->frame().size.width, table.bounds().size.width);

  // Taps open nothing and leave no selection; the picture never highlights.
  for (auto [section, row] : {std::pair{0, 0}, {1, 2}}) {
    tapRow(table, section, row);
    EXPECT_EQ(navigation->topViewController(), help);
    EXPECT_FALSE(table.indexPathForSelectedRow());
  }
  auto picture = cellAt<VXSettingsCasioCell>(table, 0, 0);
  ASSERT_TRUE(picture);
  // Checked on the cell's style as well, since a cleared selection alone would not show whether
  // the picture flashed during the tap.
  EXPECT_EQ(picture->selectionStyle(), platform::ui::TableViewCellSelectionStyle::None);
}

TEST_F(WatchSettingsTest, ShownScreensLetTheLoopGoIdle) {
  ASSERT_TRUE(showWatch());
  expectSettles(clock, *window, 4);
  // The help screen is checked separately, after the watch screen, so that a failure to settle in
  // either one is noticed.
  ASSERT_TRUE(showScene<Casio>(kVXSettingsStoryboardName, Casio::kSceneName));
  expectSettles(clock, *window, 4);
}

TEST_F(WatchSettingsTest, PicturesInEnglishAndGerman) {
  for (bool german : {false, true}) {
    if (german)
      useGerman();
    const std::string lang = german ? "de" : "en";
    // Off in the English round and on in the German one, so the two pictures together cover both
    // positions of the CASIO switch.
    VXSettings::settings()->set(settings::wahooDisplayEnabled, german);
    ASSERT_TRUE(showWatch());
    EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "smartwatch_" + lang + ".png", 6));
    ASSERT_TRUE(showScene<Casio>(kVXSettingsStoryboardName, Casio::kSceneName));
    EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "casio_help_" + lang + ".png", 6));
  }
}

}  // namespace
}  // namespace kv::test
