/*
 * Checks how the settings body is turned into optional fields and two nested parts, auto-pause and
 * live tracking. One test reads a full body with values of mixed JSON kinds; the others cover
 * missing keys, nulls, incomplete parts and a second parse of the same response. Throughout, an
 * absent key leaves a field unset while a null under a present key reads as zero or false.
 */
#include "src/network/objects/server_side_settings.h"

#include <gtest/gtest.h>

#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;

// Runs the body through a real settings response. The settings are returned by value because the
// response is a temporary that ends with this statement.
VXNetworkServerSideSettings parse(const char* body) {
  return VXNSettingsSuccessResponse(200, json(body)).settings;
}

TEST(ServerSideSettingsTest, ReadsEveryKey) {
  // Some values are given in an unusual kind on purpose to show they are converted: 12.7 for an
  // integer, "90" as text, and 1, "false" and "YES" for booleans.
  VXNetworkServerSideSettings s = parse(R"({
      "adRequestInterval": 60, "elevationServiceCanyonThreshold": 12.5,
      "elevationServiceRefreshRate": 30, "enableCrossPromoScreen": true,
      "flatGradientZoneBorderHigh": 1.5, "flatGradientZoneBorderLow": -1.5,
      "goodGpsAccuracy": 12.7, "goodGpsModuleQuality": "false", "gpsLostTimeout": 20,
      "hrmDongleNoiseThreshold": 400, "invalidSpeedGuardInterval": 5,
      "maxAverageFilterDistanceFactor": 2.25, "maxGeoImageSize": 1024,
      "maxGpsPositionAge": "90", "maxValidGpsAccuracy": 50, "maxValidGpsVerticalAccuracy": 70,
      "showRateDialog": 1, "speedFilterForInvalidAcceleration": 0.75,
      "useKestravonElevationService": false, "weatherCacheTimeout": 3600,
      "showFacebookLikeDialog": "YES",
      "autoPause": {"allowed": true, "minGpsAccuracyEnter": 30, "minGpsAccuracyExit": 20},
      "liveTracking": {"updateInterval": 15, "maxNumberOfLocations": 100}})");
  EXPECT_EQ(s.adRequestInterval, 60);
  // The fractions used here, such as 12.5, 2.25 and 0.75, are exact in binary, so plain equality
  // works for floats.
  EXPECT_EQ(s.elevationServiceCanyonThreshold, 12.5f);
  EXPECT_EQ(s.elevationServiceRefreshRate, 30);
  EXPECT_EQ(s.enableCrossPromoScreen, true);
  EXPECT_EQ(s.flatGradientZoneBorderHigh, 1.5f);
  EXPECT_EQ(s.flatGradientZoneBorderLow, -1.5f);
  // 12.7 is cut to 12, not rounded to 13.
  EXPECT_EQ(s.goodGpsAccuracy, 12);
  // The text is read for its meaning; a test for mere non-emptiness would make "false" true.
  EXPECT_EQ(s.goodGpsModuleQuality, false);
  EXPECT_EQ(s.gpsLostTimeout, 20);
  EXPECT_EQ(s.hrmDongleNoiseThreshold, 400);
  EXPECT_EQ(s.invalidSpeedGuardInterval, 5);
  EXPECT_EQ(s.maxAverageFilterDistanceFactor, 2.25f);
  EXPECT_EQ(s.maxGeoImageSize, 1024);
  EXPECT_EQ(s.maxGpsPositionAge, 90);
  EXPECT_EQ(s.maxValidGpsAccuracy, 50);
  EXPECT_EQ(s.maxValidGpsVerticalAccuracy, 70);
  EXPECT_EQ(s.showRateDialog, true);
  EXPECT_EQ(s.speedFilterForInvalidAcceleration, 0.75f);
  EXPECT_EQ(s.useKestravonElevationService, false);
  EXPECT_EQ(s.weatherCacheTimeout, 3600);
  EXPECT_EQ(s.showFacebookLikeDialog, true);
  // An assertion, because the next lines dereference the part.
  ASSERT_TRUE(s.autoPause.has_value());
  EXPECT_EQ(s.autoPause->allowed, true);
  EXPECT_EQ(s.autoPause->minGpsAccuracyEnter, 30);
  EXPECT_EQ(s.autoPause->minGpsAccuracyExit, 20);
  ASSERT_TRUE(s.liveTracking.has_value());
  EXPECT_EQ(s.liveTracking->updateInterval, 15);
  EXPECT_EQ(s.liveTracking->maxNumberOfLocations, 100);
}

TEST(ServerSideSettingsTest, EmptyBodyLeavesEverythingUnset) {
  VXNSettingsSuccessResponse response(200, platform::Value());
  EXPECT_FALSE(response.settings.adRequestInterval.has_value());
  EXPECT_FALSE(response.settings.showRateDialog.has_value());
  EXPECT_FALSE(response.settings.autoPause.has_value());
  EXPECT_FALSE(response.settings.liveTracking.has_value());
}

TEST(ServerSideSettingsTest, AutoPauseParts) {
  // Copies the part out of the temporary settings, so it stays valid after the statement.
  auto allowedOnly = parse(R"({"autoPause": {"allowed": false}})").autoPause;
  ASSERT_TRUE(allowedOnly.has_value());
  EXPECT_EQ(allowedOnly->allowed, false);
  // The two accuracies are missing together here, which does not stop allowed from being read.
  EXPECT_FALSE(allowedOnly->minGpsAccuracyEnter.has_value());
  EXPECT_FALSE(allowedOnly->minGpsAccuracyExit.has_value());

  // One accuracy alone is dropped, but the part still exists.
  auto enterOnly = parse(R"({"autoPause": {"minGpsAccuracyEnter": 30}})").autoPause;
  ASSERT_TRUE(enterOnly.has_value());
  EXPECT_FALSE(enterOnly->allowed.has_value());
  EXPECT_FALSE(enterOnly->minGpsAccuracyEnter.has_value());
  EXPECT_FALSE(enterOnly->minGpsAccuracyExit.has_value());

  // An empty object makes no part, whereas the object above with a single accuracy did, even
  // though nothing from it was kept.
  EXPECT_FALSE(parse(R"({"autoPause": {}})").autoPause.has_value());
  EXPECT_FALSE(parse(R"({"autoPause": null})").autoPause.has_value());
  EXPECT_FALSE(parse(R"({"autoPause": "on"})").autoPause.has_value());
  // Other JSON kinds, a list included, are treated as if the part were missing.
  EXPECT_FALSE(parse(R"({"autoPause": [1, 2]})").autoPause.has_value());
}

TEST(ServerSideSettingsTest, LiveTrackingPartsAreIndependent) {
  auto live = parse(R"({"liveTracking": {"updateInterval": 15}})").liveTracking;
  ASSERT_TRUE(live.has_value());
  EXPECT_EQ(live->updateInterval, 15);
  // A lone value is kept here, unlike the auto-pause accuracies, which are accepted just as a
  // pair.
  EXPECT_FALSE(live->maxNumberOfLocations.has_value());
  EXPECT_FALSE(parse(R"({"liveTracking": null})").liveTracking.has_value());
}

TEST(ServerSideSettingsTest, NullScalarsReadAsZero) {
  VXNetworkServerSideSettings s = parse(R"({"gpsLostTimeout": null, "showRateDialog": null,
                                           "autoPause": {"allowed": null}})");
  // The key is present, so null becomes 0 instead of leaving the field unset.
  EXPECT_EQ(s.gpsLostTimeout, 0);
  EXPECT_EQ(s.showRateDialog, false);
  // A null inside the object still counts as a present key, so the part is created with allowed
  // set to false.
  ASSERT_TRUE(s.autoPause.has_value());
  EXPECT_EQ(s.autoPause->allowed, false);
}

TEST(ServerSideSettingsTest, ParseResponseReplacesTheSettings) {
  VXNSettingsSuccessResponse response(200, json(R"({"gpsLostTimeout": 20})"));
  response.parseResponse(json(R"({"maxGeoImageSize": 5})"));
  // A second parse starts from blank settings: the 20 from the first body is gone, not merged with
  // the new value.
  EXPECT_FALSE(response.settings.gpsLostTimeout.has_value());
  EXPECT_EQ(response.settings.maxGeoImageSize, 5);
}

}  // namespace
