/*
 * Checks the defaults that setDefaultSettings() puts into the app layer of the settings, with the
 * units taken from the current locale. The tests read them back through VXSettings::settings(),
 * where a stored user value hides the default. The settings are shared by the whole process, so
 * the fixture clears them before and after each test.
 */
#include "src/framework/appsettings/vx_kestravon_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/locale.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/settings/vx_settings.h"

namespace {

class KestravonSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { VXSettings::clearAll(); }
  void TearDown() override { VXSettings::clearAll(); }
};

TEST_F(KestravonSettingsTest, UnitDefaultsFollowTheLocale) {
  struct Case {
    const char* locale;
    bool metric;
    std::uint64_t weightUnit;
  } cases[] = {{"de_AT", true, 0},
               {"en_US", false, 1},
               // No measurement system known: the non-metric defaults.
               {"xx_YY", false, 1},
               {"en_ZZ", false, 1}};
  for (const auto& c : cases) {
    // The locale has to be in place before setDefaultSettings(), which reads it when called.
    // Nothing is cleared between passes, so each call must also overwrite the last one: en_US
    // turns the true left by de_AT into false.
    platform::ScopedCurrentLocale locale(c.locale);
    setDefaultSettings();
    auto s = VXSettings::settings();
    EXPECT_EQ(c.metric, s->get(settings::isMetric)) << c.locale;
    EXPECT_EQ(c.metric, s->get(settings::isCelsius)) << c.locale;
    EXPECT_EQ(c.weightUnit, s->get(settings::weightUnit)) << c.locale;
    EXPECT_EQ(c.metric, VXHelper::currentLocaleUsesMetric()) << c.locale;
  }
}

TEST_F(KestravonSettingsTest, DefaultsTable) {
  setDefaultSettings();
  auto s = VXSettings::settings();
  EXPECT_EQ(1, s->get(settings::currentSportType));
  EXPECT_EQ(1, s->get(settings::currentManualSportType));
  EXPECT_EQ(3, s->get(settings::currentHistoryViewFilterType));
  EXPECT_TRUE(s->get(settings::splitBase).isNumber());
  EXPECT_EQ(0, s->get(settings::splitBase).intValue());
  EXPECT_FALSE(s->get(settings::autoPauseEnabled));
  EXPECT_TRUE(s->get(settings::vfbEnabled));
  EXPECT_TRUE(s->get(settings::currentMapZoomState).isInteger());
  EXPECT_EQ(1, s->get(settings::currentMapZoomState).intValue());
  EXPECT_TRUE(s->get(settings::countdownOnStartEnabled));
  EXPECT_FALSE(s->get(settings::liveTrackingEnabled));
  EXPECT_TRUE(s->get(settings::liveTrackingCheeringEnabled));
  EXPECT_TRUE(s->get(settings::autoPauseAllowed));
  EXPECT_TRUE(s->get(settings::pebbleSupportEnabled));
  EXPECT_FALSE(s->get(settings::showFacebookLikeDialog));
  EXPECT_TRUE(s->get(settings::localNotificationsEnabled));
  EXPECT_EQ(0, s->get(settings::numberOfAppLaunches));
  const auto server = s->get(settings::enterpriseServer);
  // The address is optional, so the test stops here if it is absent; the next lines dereference
  // it.
  ASSERT_TRUE(server);
  // With start position 0, rfind can match at the very beginning alone, which makes this a prefix
  // test.
  EXPECT_EQ(0u, server->rfind("https://", 0));
  EXPECT_NE(std::string::npos, server->find("/webapps/services"));
  EXPECT_EQ(64u, s->get(settings::serverAppUidFullEdition)->size());
  EXPECT_EQ(64u, s->get(settings::serverAppUidBasicEdition)->size());
  // Defaults live in the app layer only; nothing is stored for the user.
  EXPECT_TRUE(VXSettings::settings()->get(settings::enterpriseServer));
  // A user copy would still be readable once the default is gone, so reading nothing afterwards
  // shows that the app layer was the sole source.
  VXSettings::appDefaults()->remove(settings::enterpriseServer);
  EXPECT_FALSE(VXSettings::settings()->get(settings::enterpriseServer));
}

TEST_F(KestravonSettingsTest, StoreBuildForcesProductionAddresses) {
  const std::string configured = "http://127.0.0.1:9/webapps/services";
  // This user value outranks the default, so it survives the call with false. The call with true
  // has to replace it as well, and comes second because it would leave nothing of the configured
  // address to check.
  VXSettings::settings()->set(settings::enterpriseServer, configured);
  setDefaultSettings(false);
  EXPECT_EQ(configured, *VXSettings::settings()->get(settings::enterpriseServer));
  setDefaultSettings(true);
  EXPECT_EQ(kVXProductionServerURLString, *VXSettings::settings()->get(settings::enterpriseServer));
  EXPECT_EQ(kVXProductionWebsiteURLString,
            *VXSettings::settings()->get(settings::kestravonWebsiteURLString));
}

}  // namespace
