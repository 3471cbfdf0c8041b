/*
 * Checks when the auto-pause module pauses and resumes a running session, using raw GPS fixes
 * whose reported speed is the input. The fixture adds the auto-pause module to the GPS test
 * framework, and feed() moves the clock one second before each fix it hands to the GPS module. The
 * outcome is read back as the state of the session module. Since the pause depends on the fixes
 * that came before, each test first feeds enough moving or standing time to reach the situation it
 * wants to check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/framework/settings/vx_settings.h"
#include "src/session/vx_auto_pause_module.h"
#include "src/session/vx_session_settings.h"
#include "tests/src/session/gps_fixture.h"

namespace kv::test {
namespace {

class AutoPauseTest : public GpsModuleTest {
 public:
  void SetUp() override {
    // Set before the base SetUp, so that auto-pause is already on when the base class does its
    // set-up.
    VXSettings::settings()->set(settings::autoPauseEnabled, true);
    GpsModuleTest::SetUp();
  }
  void TearDown() override {
    GpsModuleTest::TearDown();
    autoPause.reset();
    VXSettings::clearAll();
  }
  void extraModules(const std::shared_ptr<VXFramework>& fw) override {
    GpsModuleTest::extraModules(fw);
    autoPause = std::make_shared<VXAutoPauseModule>();
    autoPause->setFramework(fw);
  }
  VXFramework::ModuleList modules() override {
    auto list = GpsModuleTest::modules();
    list.push_back(autoPause);
    return list;
  }
  void startWithSport(std::int64_t sportType) {
    auto p = parameters();
    p->setSportType(sportType);
    module->startSessionWithParameters(p);
  }
  // One raw fix a second for the given time at a speed (m/s).
  void feed(double seconds, double speedMps, double accuracy = 5) {
    // The count is whole fixes: feed(3, 0) sends three. Each has the same position, so only the
    // speed tells moving from standing.
    for (double t = 0; t < seconds; t += 1) {
      clock.advance(1.0);
      auto f = fix(0, accuracy, 0, speedMps);
      gps->processLocation(f);
    }
  }

  std::shared_ptr<VXAutoPauseModule> autoPause;
};

TEST_F(AutoPauseTest, StandingStillPausesAndMovingResumes) {
  startWithSport(1);
  EXPECT_TRUE(autoPause->isAutoPauseEnabled());
  feed(12, 3.0);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
  // The twelve moving fixes outlast the warm-up. Three standing fixes are then still too few for a
  // pause, and six in a row are enough.
  feed(3, 0);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
  feed(3, 0);
  EXPECT_EQ(module->currentState(), VXSessionModuleStatePaused);
  EXPECT_TRUE(autoPause->isAutoPauseActive());
  EXPECT_EQ(module->sessionAutoPausedCount(), 1);
  // Still a running session for the GPS hardware: an auto-pause keeps it on.
  clock.advance(40);
  EXPECT_TRUE(gps->locationManager());
  feed(6, 3.0);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
  EXPECT_FALSE(autoPause->isAutoPauseActive());
}

TEST_F(AutoPauseTest, EverySessionHasItsWarmUp) {
  startWithSport(1);
  feed(20, 3.0);
  module->stopSession();
  // A new session that starts standing still gets 10 s of warm-up again.
  startWithSport(1);
  // Nine standing fixes lie inside the new warm-up, seventeen in all lie beyond it. Had the first
  // session's warm-up carried over, six would have been enough to pause.
  feed(9, 0);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
  feed(8, 0);
  EXPECT_EQ(module->currentState(), VXSessionModuleStatePaused);
}

TEST_F(AutoPauseTest, OnlySupportedSportTypes) {
  struct Case {
    std::int64_t sportType;
    bool supported;
  };
  for (const Case& c : std::vector<Case>{{1, true},
                                         {2, false},
                                         {3, true},
                                         {4, true},
                                         {6, true},
                                         {8, true},
                                         {11, true},
                                         {12, true},
                                         {19, false},
                                         {22, true},
                                         {36, true},
                                         {0, false},
                                         {37, false},
                                         {1234, false}}) {
    EXPECT_EQ(VXAutoPauseModule::isAutoPauseSupportedForSportType(c.sportType), c.supported)
        << c.sportType;
  }
  startWithSport(2);
  feed(20, 3.0);
  // Ten standing fixes after twenty moving ones would pause a session of type 1; for type 2 the
  // state must stay running.
  feed(10, 0);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
  EXPECT_TRUE(autoPause->disabledBecauseOfUnsupportedSportType());
}

TEST_F(AutoPauseTest, AccuracyLimitsDependOnThePauseState) {
  startWithSport(1);
  feed(12, 3.0);
  // While moving, 45 m is ignored and 40 m is used.
  feed(10, 0, 45);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
  // The ten ignored fixes do not count towards the pause, and the limit itself, 40 m, is still
  // accepted.
  feed(6, 0, 40);
  EXPECT_EQ(module->currentState(), VXSessionModuleStatePaused);
  // While paused, 120 m is ignored.
  feed(10, 3.0, 120);
  EXPECT_EQ(module->currentState(), VXSessionModuleStatePaused);
  // The limit for resuming is wider than the one for pausing: 100 m is used here although it would
  // be ignored while moving.
  feed(6, 3.0, 100);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
}

TEST_F(AutoPauseTest, DisabledFollowsWithoutPausing) {
  VXSettings::settings()->set(settings::autoPauseEnabled, false);
  EXPECT_FALSE(autoPause->isAutoPauseEnabled());
  startWithSport(1);
  feed(12, 3.0);
  feed(8, 0);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
  // Active here means that the module would be pausing: it follows the standstill even though the
  // session itself keeps running.
  EXPECT_TRUE(autoPause->isAutoPauseActive());
  // Switching it on later changes nothing: the module already follows the filter.
  VXSettings::settings()->set(settings::autoPauseEnabled, true);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
  autoPause->setAutoPauseEnabled(false);
  VXSettings::settings()->set(settings::minGpsAccuracyEnter, 10);
  // The limit is taken from the changed setting without restarting the framework.
  EXPECT_EQ(autoPause->minimumHorizontalGPSAccuracyToDetectAutopause(), 10);
}

TEST_F(AutoPauseTest, ManualEndWaitsForAHundredMetres) {
  startWithSport(1);
  module->currentSession()->setDistance(250);
  autoPause->onAutoPauseManuallyEnd();
  // The threshold is the distance at the manual end plus a hundred: 250 + 100 = 350.
  EXPECT_FLOAT_EQ(autoPause->minimumDistanceToActivateAutoPause(), 350);
  feed(30, 0);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
  // Set by hand because feed() repeats one position. At 351 m, just past the threshold, standing
  // still pauses again.
  module->currentSession()->setDistance(351);
  feed(8, 0);
  EXPECT_EQ(module->currentState(), VXSessionModuleStatePaused);
}

}  // namespace
}  // namespace kv::test
