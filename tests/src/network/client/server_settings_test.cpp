#include "src/network/client/vx_server_settings.h"

#include <gtest/gtest.h>

#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "tests/src/network/client/client_fixture.h"

namespace kv::test {
namespace {

TEST_F(ClientTest, ServerSettingsAreWrittenIntoTheUserLayer) {
  auto s = VXSettings::settings();
  s->setObject(true, "autoPauseEnabled");
  s->setObject(15, "minGpsAccuracyEnter");
  s->setObject(25, "minGpsAccuracyExit");
  s->setObject(9, "liveTrackingUpdateInterval");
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
  auto token = s->addObserverForSetting(settings::adRequestInterval,
                                        std::function<void()>([&] { seen = true; }));
  retrieveAndSaveServerSettings(*engine);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return seen.load(); }));

  EXPECT_EQ(45, s->get(settings::adRequestInterval));
  EXPECT_FALSE(s->get(settings::autoPauseAllowed));
  EXPECT_FALSE(s->objectForKey("autoPauseEnabled").boolValue());
  // Sub-fields the server left out keep their values.
  EXPECT_EQ(15, s->objectForKey("minGpsAccuracyEnter").intValue());
  EXPECT_EQ(25, s->objectForKey("minGpsAccuracyExit").intValue());
  EXPECT_EQ(120, s->objectForKey("liveTrackingMaxNumberOfLocationsToSend").intValue());
  EXPECT_EQ(9, s->objectForKey("liveTrackingUpdateInterval").intValue());
  EXPECT_FLOAT_EQ(1.5f, s->objectForKey("flatGradeZoneBorderHigh").floatValue());
  EXPECT_EQ(20, s->objectForKey("goodGPSAccuracy").intValue());
  EXPECT_DOUBLE_EQ(179.0, s->objectForKey("maxGpsPositionAge").doubleValue());
  EXPECT_EQ(900, s->objectForKey("weatherRefreshInterval").intValue());
  EXPECT_TRUE(s->objectForKey("useKestravonElevationService").boolValue());
  // Fields the server did not send stay as they were.
  EXPECT_TRUE(s->get(settings::showRateDialog));
  EXPECT_TRUE(s->objectForKey("gpsLostTimeout").isNull());
}

TEST_F(ClientTest, FailedServerSettingsChangeNothing) {
  auto s = VXSettings::settings();
  s->set(settings::adRequestInterval, 12);
  server.get("/webapps/services/settings/apps", Reply::withStatus(500));
  retrieveAndSaveServerSettings(*engine);
  barrier();
  EXPECT_EQ(12, s->get(settings::adRequestInterval));
}

}  // namespace
}  // namespace kv::test
