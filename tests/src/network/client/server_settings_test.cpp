/*
 * Checks how a server settings answer reaches the settings store: fields in the JSON overwrite
 * stored values, absent ones leave them alone, and a failed request changes nothing. Both tests
 * seed values, script the GET answer, call retrieveAndSaveServerSettings and wait before reading
 * the store back, because the answer is applied later.
 */
#include "src/network/client/vx_server_settings.h"

#include <gtest/gtest.h>

#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "tests/src/network/client/client_fixture.h"

namespace kv::test {
namespace {

TEST_F(ClientTest, ServerSettingsAreWrittenIntoTheUserLayer) {
  auto s = VXSettings::settings();
  s->set(settings::autoPauseEnabled, true);
  s->set(settings::minGpsAccuracyEnter, 15);
  s->set(settings::minGpsAccuracyExit, 25);
  s->set(settings::liveTrackingUpdateInterval, 9);
  s->set(settings::showRateDialog, true);
  server.get("/webapps/services/settings/apps", Reply::json(R"({
      "adRequestInterval": 45,
      "autoPause": {"allowed": false},
      "liveTracking": {"maxNumberOfLocations": 120},
      "flatGradientZoneBorderHigh": 1.5,
      "goodGpsAccuracy": 20,
      "maxGpsPositionAge": 179.9,
      "weatherCacheTimeout": 900,
      "useKestravonElevationService": true})"));
  std::atomic<bool> seen{false};
  // The observer is the signal that the answer has been applied. Without it the checks below could
  // still read the seeded values.
  auto token = s->addObserverForSetting(settings::adRequestInterval,
                                        std::function<void()>([&] { seen = true; }));
  retrieveAndSaveServerSettings(*engine);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return seen.load(); }, 60.0));

  EXPECT_EQ(45, s->get(settings::adRequestInterval));
  EXPECT_FALSE(s->get(settings::autoPauseAllowed));
  // The answer says nothing about enabling, but auto pause was on before: disallowing it must also
  // switch it off.
  EXPECT_FALSE(s->get(settings::autoPauseEnabled));
  // Sub-fields the server left out keep their values.
  EXPECT_EQ(15, s->get(settings::minGpsAccuracyEnter));
  EXPECT_EQ(25, s->get(settings::minGpsAccuracyExit));
  EXPECT_EQ(120, s->get(settings::liveTrackingMaxNumberOfLocationsToSend));
  EXPECT_EQ(9, s->get(settings::liveTrackingUpdateInterval));
  EXPECT_FLOAT_EQ(1.5f, s->get(settings::flatGradeZoneBorderHigh));
  EXPECT_EQ(20, s->get(settings::goodGPSAccuracy));
  // The fraction of 179.9 is dropped, not rounded to 180, while the gradient border above keeps
  // its 1.5.
  EXPECT_FLOAT_EQ(179.0f, s->get(settings::maxGpsPositionAge));
  EXPECT_EQ(900, s->get(settings::weatherRefreshInterval));
  EXPECT_TRUE(s->get(settings::useKestravonElevationService));
  // Fields the server did not send stay as they were.
  EXPECT_TRUE(s->get(settings::showRateDialog));
  EXPECT_TRUE(s->objectForKey(settings::gpsLostTimeout.name()).isNull());
}

TEST_F(ClientTest, FailedServerSettingsChangeNothing) {
  auto s = VXSettings::settings();
  s->set(settings::adRequestInterval, 12);
  server.get("/webapps/services/settings/apps", Reply::withStatus(500));
  retrieveAndSaveServerSettings(*engine);
  // No setting changes here, so there is nothing to observe. The barrier lets the failed answer be
  // handled before the check.
  barrier();
  EXPECT_EQ(12, s->get(settings::adRequestInterval));
}

}  // namespace
}  // namespace kv::test
