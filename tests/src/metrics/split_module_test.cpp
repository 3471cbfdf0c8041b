/*
 * Runs the split calculator inside a live session: fixes are stored, a test clock ticks, and
 * splits appear without the tests feeding the calculator themselves. The split module builds its
 * calculator manager from the unit setting and replaces it when that setting changes, carrying the
 * running session over; one test uses a manager on its own. A fix has to be stored before the
 * clock advances, since the tick is what brings it to the calculator.
 */
#include "src/metrics/splits/vx_split_calculator_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/metrics/splits/vx_split_calculations.h"
#include "tests/src/session/session_fixture.h"

namespace kv::test {
namespace {

class SplitModuleTest : public SessionModuleTest {
 protected:
  // The module and manager are released before the session parts go down, and the settings are
  // cleared last so that a unit chosen by one test does not reach the next.
  void TearDown() override {
    splits.reset();
    manager.reset();
    SessionModuleTest::TearDown();
    VXSettings::clearAll();
  }
  // One stored fix at 10 m/s, then a one-second tick.
  void runSeconds(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      // Keeps counting over several calls, so distance and duration of the stored fixes never jump
      // back.
      ++second;
      auto row = VXDatabaseLocation::createObject();
      row->setSessionDistance(10.0f * static_cast<float>(second));
      row->setSessionDuration(second * 1000);
      module->currentSession()->locationInfo()->addLocation(row);
      clock.advance(1.0);
    }
  }
  // Asks the module for its calculator each time, because a unit change replaces the manager and a
  // kept pointer would show the old splits.
  std::size_t liveSplits() const { return splits->calculator()->model()->splitItems.size(); }

  int second = 0;
  std::shared_ptr<VXSplitCalculatorManager> manager;
  std::shared_ptr<VXSplitCalculatorModule> splits;
};

TEST_F(SplitModuleTest, SplitDistanceFollowsTheUnitSetting) {
  VXSettings::settings()->set(settings::isMetric, true);
  splits = std::make_shared<VXSplitCalculatorModule>();
  splits->frameworkDidFinishStartup();
  EXPECT_FLOAT_EQ(splits->calculator()->splitValue(), 1000);
  EXPECT_EQ(splits->calculator()->calculations().size(), 4u);
  EXPECT_TRUE(splits->calculator()->enableNotifications());
  auto metric = splits->calculatorManager();
  splits->updateSplitCalculator();  // unchanged: the same manager
  EXPECT_EQ(splits->calculatorManager(), metric);
  VXSettings::settings()->set(settings::isMetric, false);
  // Changing the setting is enough; no update call is needed before the new split value is in
  // place.
  EXPECT_FLOAT_EQ(splits->calculator()->splitValue(), VXUnitConverter::milesToMeter(1.0f));
  EXPECT_NE(splits->calculatorManager(), metric);
}

TEST_F(SplitModuleTest, TicksFeedTheRunningSessionOnly) {
  manager = std::make_shared<VXSplitCalculatorManager>(
      100.0f, 0u,
      std::vector<VXSplitCalculationClass>{
          VXSplitCalculationClass::of<VXSpeedAndPaceSplitCalculation>()});
  start();
  clock.advance(3.0);  // nothing stored yet: nothing happens
  EXPECT_EQ(manager->calculator()->lastLocation(), nullptr);
  EXPECT_EQ(manager->calculator()->session(), module->currentSession());
  runSeconds(25);
  // 25 fixes of 10 m reach 250 m: two splits and 50 m still running.
  ASSERT_EQ(manager->model()->splitItems.size(), 2u);
  // The tick carries the session time: 100 m in the 13 s since the start.
  EXPECT_NEAR(manager->model()->splitItems[0]->speed, 100.0f / 13.0f, 1e-3);
  ASSERT_NE(manager->currentSplitItem(), nullptr);
  EXPECT_FLOAT_EQ(manager->currentSplitItem()->overallDistance, 250);
  module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
  // These fixes are stored and pass the 300 m boundary, so a calculator that still received ticks
  // would show a third split.
  runSeconds(10);  // paused: the ticks do not reach the calculator
  EXPECT_EQ(manager->model()->splitItems.size(), 2u);
  module->resumeSessionByTrigger(VXSessionPauseTriggerUser);
  module->stopSession();
  EXPECT_TRUE(manager->model()->splitItems.empty());  // reset after the stop, no final split
}

TEST_F(SplitModuleTest, UnitChangeMidSessionKeepsTheSplits) {
  VXSettings::settings()->set(settings::isMetric, true);
  splits = std::make_shared<VXSplitCalculatorModule>();
  splits->frameworkDidFinishStartup();
  start();
  runSeconds(250);  // 2.5 km
  EXPECT_EQ(liveSplits(), 2u);
  std::vector<std::string> posted;
  platform::RunLoop::main().runUntilIdle();  // the splits posted so far
  auto tokens = record(posted, {kSplitCalculatorNewSplitAvailable});
  VXSettings::settings()->set(settings::isMetric, false);
  // At 2500 m just one mile boundary has been passed, so the two kilometre splits give way to a
  // single one.
  EXPECT_EQ(liveSplits(), 1u);  // 1609 m
  EXPECT_EQ(splits->calculator()->session(), module->currentSession());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(posted.empty());  // recovered silently
  // 320 fixes make 3200 m, short of the second mile boundary at about 3218.7 m. Two more seconds
  // bring 3220 m and cut it.
  runSeconds(70);               // 3.2 km
  EXPECT_EQ(liveSplits(), 1u);
  runSeconds(2);
  EXPECT_EQ(liveSplits(), 2u);
  platform::RunLoop::main().runUntilIdle();
  // The one post shows that notifications are on again after the silent recovery.
  EXPECT_EQ(posted.size(), 1u);
  // Duration splits of the bound session, with the final partial split.
  splits->switchSplitTypeTo(1);
  // Five full splits reach 300 s and the remaining 22 s form the sixth.
  EXPECT_EQ(liveSplits(), 6u);  // 322 s in 60 s splits
}

}  // namespace
}  // namespace kv::test
