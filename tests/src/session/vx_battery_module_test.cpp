/*
 * Checks how battery levels become warning bands, notifications and spoken cues, and how the level
 * is read from a folder of power supply files. Some tests set the level directly on the shared
 * device object, others write supply files and let the module's reader pick them up. In both cases
 * the main run loop has to run until idle before the result is checked. The plain reader tests at
 * the end need no framework and cover parsing and folders without a usable battery.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "src/framework/settings/vx_settings.h"
#include "src/session/vx_battery_module.h"
#include "src/session/vx_session_settings.h"
#include "tests/src/session/session_fixture.h"

namespace kv::test {
namespace {

using Names = std::vector<std::string>;

class BatteryTest : public SessionModuleTest {
 public:
  void SetUp() override {
    supplies = std::filesystem::path(platform::temporaryDirectory()) / "power_supply";
    // Removed first, so that files left by an interrupted run cannot supply a battery.
    std::filesystem::remove_all(supplies);
    std::filesystem::create_directories(supplies);
    // The GPS module registers this default.
    VXSettings::defaults()->set(settings::vfbSaySystemEvents, true);
    SessionModuleTest::SetUp();
  }
  void TearDown() override {
    SessionModuleTest::TearDown();
    battery.reset();
    // The device object is shared by the whole process, so monitoring must not stay on for the
    // next test.
    platform::Device::currentDevice()->setBatteryMonitoringEnabled(false);
    std::filesystem::remove_all(supplies);
    VXSettings::clearAll();
  }
  void extraModules(const std::shared_ptr<VXFramework>& fw) override {
    battery = std::make_shared<VXBatteryModule>();
    battery->setFramework(fw);
    // Points the reader at the test's folder, so that the battery of the machine running the tests
    // has no influence.
    battery->powerSupplyReader()->setFolder(supplies);
  }
  // The GPS module is not in this list, which is why SetUp has to provide the default for the
  // spoken events.
  VXFramework::ModuleList modules() override { return {users, module, battery}; }

  void writeSupply(const std::string& name,
                   const std::string& type,
                   const std::string& capacity,
                   const std::string& status) {
    const auto folder = supplies / name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "type") << type << "\n";
    // An empty capacity leaves the file out, as a mains supply has none. Writing a supply again
    // replaces the contents of its files.
    if (!capacity.empty())
      std::ofstream(folder / "capacity") << capacity << "\n";
    std::ofstream(folder / "status") << status << "\n";
  }
  void unplugAt(float level) {
    platform::Device::currentDevice()->updateBattery(level, platform::BatteryState::Unplugged);
    platform::RunLoop::main().runUntilIdle();
  }

  std::filesystem::path supplies;
  std::shared_ptr<VXBatteryModule> battery;
};

TEST_F(BatteryTest, BandsPostOnEntry) {
  struct Step {
    float level;
    platform::BatteryState power;
    std::uint64_t state;
    Names posted;
  };
  const auto off = platform::BatteryState::Unplugged;
  // The steps build on each other. A notification belongs to entering a band: 0.11 stays in band 1
  // and posts nothing, 0.10 enters band 2. The border of band 1 lies between 0.154 and 0.155,
  // which fits rounding to whole percent (15 and 16). Charging returns to 0, so unplugging at 0.03
  // enters band 3 again and posts once more, without the two milder warnings.
  const std::vector<Step> steps{
      {0.154f, off, 1, {VXBatteryModuleLowBatteryLevelNotification}},
      {0.155f, off, 0, {}},
      {0.15f, off, 1, {VXBatteryModuleLowBatteryLevelNotification}},
      {0.11f, off, 1, {}},
      {0.10f, off, 2, {VXBatteryModuleVeryLowBatteryLevelNotification}},
      {0.05f, off, 3, {VXBatteryModuleCriticalLowBatteryLevelNotification}},
      {0.03f, platform::BatteryState::Charging, 0, {}},
      {0.03f, off, 3, {VXBatteryModuleCriticalLowBatteryLevelNotification}},
  };
  int i = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(i++);
    Names posted;
    auto tokens = record(posted, {VXBatteryModuleLowBatteryLevelNotification,
                                  VXBatteryModuleVeryLowBatteryLevelNotification,
                                  VXBatteryModuleCriticalLowBatteryLevelNotification});
    platform::Device::currentDevice()->updateBattery(s.level, s.power);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(battery->batteryState(), s.state);
    EXPECT_EQ(posted, s.posted);
  }
  // Neither a level that is not a number nor a negative one is a reading, so band 3 from the last
  // step stays.
  battery->handleBatteryLevel(std::numeric_limits<float>::quiet_NaN());
  battery->handleBatteryLevel(-1);
  EXPECT_EQ(battery->batteryState(), 3u);
}

TEST_F(BatteryTest, CueSpokenOnlyWhileRunningAndWanted) {
  Names spoken;
  auto tokens = record(spoken, {"kNotifyVoiceFeedbackTextWithObject"});
  unplugAt(0.12f);
  EXPECT_TRUE(spoken.empty());  // no session
  start();
  // Every level in this test enters another band; a repeated band would be silent for that reason
  // alone and prove nothing.
  unplugAt(0.09f);
  EXPECT_EQ(spoken.size(), 1u);
  module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
  unplugAt(0.04f);
  EXPECT_EQ(spoken.size(), 1u);
  module->resumeSessionByTrigger(VXSessionPauseTriggerUser);
  VXSettings::settings()->set(settings::vfbSaySystemEvents, false);
  // Going up to 0.5 leaves the low bands, so 0.12 is a real entry and only the setting keeps it
  // silent.
  unplugAt(0.5f);
  unplugAt(0.12f);
  EXPECT_EQ(spoken.size(), 1u);
  VXSettings::settings()->set(settings::vfbSaySystemEvents, true);
  unplugAt(0.08f);
  EXPECT_EQ(spoken.size(), 2u);
}

TEST_F(BatteryTest, PowerSupplyFolderFeedsTheDevice) {
  writeSupply("AC", "Mains", "", "Charging");
  writeSupply("BAT0", "Battery", "9", "Discharging");
  // The files were written after the framework had started. The restart makes the module read them
  // at start, without waiting for a poll; the mains supply must not be taken for the battery.
  shutdownFramework();
  startFramework();
  EXPECT_FLOAT_EQ(platform::Device::currentDevice()->batteryLevel(), 0.09f);
  EXPECT_EQ(battery->batteryState(), 2u);
  // Polled while monitoring.
  writeSupply("BAT0", "Battery", "4", "Discharging");
  clock.advance(VXPowerSupplyReader::kPollInterval);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(battery->batteryState(), 3u);
  writeSupply("BAT0", "Battery", "4", "Charging");
  clock.advance(VXPowerSupplyReader::kPollInterval);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(battery->batteryState(), 0u);
}

TEST(PowerSupplyReader, ParsesCapacityAndStatus) {
  struct Case {
    const char* capacity;
    const char* status;
    std::optional<float> level;
    platform::BatteryState state;
  };
  using S = platform::BatteryState;
  // Space around the number is trimmed, space inside it is not accepted. Values outside 0 to 100
  // and numbers too large for an integer give no reading, while an unfamiliar status keeps the
  // level and only makes the state unknown.
  for (const Case& c : std::vector<Case>{{"42\n", "Discharging\n", 0.42f, S::Unplugged},
                                         {"100", "Full", 1.0f, S::Full},
                                         {" 7 ", "Charging", 0.07f, S::Charging},
                                         {"50", "Not charging", 0.5f, S::Full},
                                         {"50", "weird", 0.5f, S::Unknown},
                                         {"abc", "Discharging", std::nullopt, S::Unknown},
                                         {"150", "Discharging", std::nullopt, S::Unknown},
                                         {"-3", "Discharging", std::nullopt, S::Unknown},
                                         {"", "Discharging", std::nullopt, S::Unknown},
                                         {"99999999999999999999", "Full", std::nullopt, S::Unknown},
                                         {"4 2", "Full", std::nullopt, S::Unknown}}) {
    auto reading = platform::parsePowerSupply(c.capacity, c.status);
    // Asserted first, because the expected level may only be dereferenced when both sides have a
    // value.
    ASSERT_EQ(reading.has_value(), c.level.has_value()) << c.capacity;
    if (reading) {
      EXPECT_FLOAT_EQ(reading->level, *c.level);
      EXPECT_EQ(reading->state, c.state) << c.status;
    }
  }
}

TEST(PowerSupplyReader, NoBatteryReadsUnknown) {
  const auto folder = std::filesystem::path(platform::temporaryDirectory()) / "no_battery";
  std::filesystem::create_directories(folder / "AC");
  std::ofstream(folder / "AC" / "type") << "Mains\n";
  VXPowerSupplyReader reader(folder);
  // A mains supply alone counts as no battery: unknown state and level -1, the same answer as for
  // a folder that does not exist.
  EXPECT_EQ(reader.read().state, platform::BatteryState::Unknown);
  EXPECT_EQ(reader.read().level, -1);
  // An oversized attribute is no reading.
  std::filesystem::create_directories(folder / "BAT1");
  std::ofstream(folder / "BAT1" / "type") << "Battery\n";
  std::ofstream(folder / "BAT1" / "capacity") << std::string(4096, '5');
  EXPECT_EQ(reader.read().level, -1);
  VXPowerSupplyReader missing(folder / "absent");
  EXPECT_EQ(missing.read().state, platform::BatteryState::Unknown);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kv::test
