/*
 * Checks the framework manager's two class tables and the values it gives to modules. The tables
 * are ordered lists of class names, and the "used" lists hold the classes that are present, in the
 * same order; module order matters because a dependency must be created before the module that
 * needs it. configureModule() takes its values from the shared settings and the main bundle, so a
 * test has to set those up before the call.
 */
#include "app/core/vx_framework_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/bundle.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/splits/vx_split_calculator_module.h"
#include "src/network/client/vx_network_engine.h"
#include "src/routes/vx_route_module.h"
#include "src/voice/vx_music_player_module.h"
#include "src/voice/vx_voice_feedback_module.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FrameworkManagerTest, SharedInstanceIsOneObject) {
  EXPECT_EQ(VXFrameworkManager::sharedInstance(), VXFrameworkManager::sharedInstance());
}

TEST(FrameworkManagerTest, DatabaseTableIsTheSeventeenClassesInOrderAndAllAreBuilt) {
  const auto& table = VXFrameworkManager::databaseClassTable();
  // Fatal, as are the checks on the used list, because the code below indexes both lists up to 16.
  ASSERT_EQ(table.size(), 17u);
  EXPECT_EQ(table.front(), "VXDatabaseUser");
  EXPECT_EQ(table[12], "VXDatabaseLocation");
  EXPECT_EQ(table.back(), "VXDatabaseRecordsInfo");
  const auto used = VXFrameworkManager::databaseClassesUsed();
  ASSERT_EQ(used.size(), 17u);
  // Only positions 0, 12 and 16 are named above; this loop ties the used list to the table slot by
  // slot, so a missing or swapped class shows up at its index.
  for (size_t i = 0; i < used.size(); ++i)
    EXPECT_EQ(used[i]->className, table[i]);
}

TEST(FrameworkManagerTest, ModuleTableKeepsOrderAndSkipsClassesNotBuilt) {
  const auto& table = VXFrameworkManager::moduleClassTable();
  std::vector<std::string> names;
  // Names are collected for entries without a class too, so a module that is not built still holds
  // its place. Adding, removing or moving a module means changing the expected list as well.
  for (const auto& e : table)
    names.emplace_back(e.name);
  const std::vector<std::string> expected{
      "VXNetworkEngine", "VXUserModule", "VXSessionModule", "VXInternetReachabilityModule",
      "VXDistanceModule", "VXAudioSessionModule", "VXVoiceFeedbackModule", "VXSensorModule",
      "VXHeartRateModule", "VXOutdoorVoiceFeedbackController", "VXSpeedModule",
      "VXElevationModule", "VXGradeModule", "VXGPSModule", "VXAutoPauseModule",
      "VXBatteryModule", "VXSplitCalculatorModule", "VXWeatherModule", "VXSmartWatchModule",
      "VXSessionSyncModule", "VXWorkoutModule", "VXRouteModule", "VXGeoTaggingModule",
      "VXLiveTrackingModule", "VXMusicPlayerModule", "VXStoryRunningModule",
      "VXTrainingPlanModule", "VXCaloriesModule", "VXPullNotificationModule",
      "VXHydrationModule", "VXTarvoViewerModule", "VXRecordsModule"};
  EXPECT_EQ(names, expected);

  // Each built entry names its own class; the used list is the built ones in table order.
  std::vector<std::string> built;
  for (const auto& e : table) {
    // A null cls marks an entry whose class is not built. For the others the name in the table
    // must match the class's own name, since lookups go by that text.
    if (e.cls) {
      EXPECT_EQ(e.cls->name, e.name);
      built.emplace_back(e.name);
    }
  }
  std::vector<std::string> used;
  for (const auto* cls : VXFrameworkManager::moduleClassesUsed())
    used.push_back(cls->name);
  EXPECT_EQ(used, built);
}

// Every dependency a module declares is of a class the table creates before it, so the
// container can inject it.
TEST(FrameworkManagerTest, DependenciesComeEarlierInTheTable) {
  // Holds the names of the modules already passed. A name is added only after its own properties
  // were checked, so a module that depends on itself fails as well.
  std::vector<std::string> before;
  for (const auto* cls : VXFrameworkManager::moduleClassesUsed()) {
    for (const auto& property : cls->properties) {
      // A property without a class name gives nothing to look up in the table.
      if (property.className.empty())
        continue;
      bool built = false;
      for (const auto& e : VXFrameworkManager::moduleClassTable())
        built = built || (e.name == property.className && e.cls);
      if (!built)
        continue;  // a module of a subsystem not built yet stays empty
      EXPECT_NE(std::find(before.begin(), before.end(), property.className), before.end())
          << cls->name << "." << property.name << " needs " << property.className;
    }
    before.push_back(cls->name);
  }
}

TEST(FrameworkManagerTest, ConfiguresModulesWithTheAppsValues) {
  // Set before any module is configured, because the route and store addresses expected below are
  // built from it. The value ends in a slash, and the results must have a single slash at the
  // joint.
  VXSettings::settings()->set(settings::kestravonWebsiteURLString,
                              std::string("https://portal.example/"));
  auto manager = VXFrameworkManager::sharedInstance();

  auto splits = std::make_shared<VXSplitCalculatorModule>();
  manager->configureModule(splits);
  ASSERT_EQ(splits->splitCalculationClasses().size(), 1u);
  EXPECT_EQ(splits->splitCalculationClasses()[0].name, "VXSpeedAndPaceSplitCalculation");

  auto routes = std::make_shared<VXRouteModule>();
  manager->configureModule(routes);
  // The %@ has to stay in the text: it is a format that gets filled in later, not a finished
  // address.
  EXPECT_EQ(routes->routeStaticMapUrlFormat(), "https://portal.example/routes/%@/static_map");
  EXPECT_TRUE(routes->checkForCorrectConfiguration());
  EXPECT_EQ(VXSettings::settings()->get(settings::appStoreURLString),
            "https://portal.example/apps/iphone/kestravon/pro");

  auto music = std::make_shared<VXMusicPlayerModule>();
  manager->configureModule(music);
  EXPECT_FALSE(music->autoPlayMusicAfterChoosingItemCollection());

  auto vfb = std::make_shared<VXVoiceFeedbackModule>();
  manager->configureModule(vfb);
  EXPECT_EQ(vfb->vfbVoicesDownloadURLExtension(), "");

  const auto voices = VXFrameworkManager::availableVoices();
  // Without this fatal check an empty voice list would pass, since the loop below would compare
  // nothing.
  ASSERT_FALSE(voices.empty());
  for (const auto& voice : voices)
    EXPECT_EQ(voice->currentMaxVersion(), 4);
}

// The server client of each edition: the edition's key and client id from the bundle, its
// feature set, logging (redacted) and compression on.
TEST(FrameworkManagerTest, ConfiguresTheServerClientPerEdition) {
  // The plist written below holds both client ids in both passes, so only the base identifier can
  // decide the choice: the pro identifier must lead to uid-full and feature set 1, the lite one to
  // uid-basic and 2.
  struct Case {
    const char* baseIdentifier;
    const char* uid;
    std::uint64_t featureSet;
  } cases[] = {{"com.kestravon.ios.pro", "uid-full", 1}, {"com.kestravon.ios.lite", "uid-basic", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baseIdentifier);
    kv::test::TempDir dir;
    // The stream is a temporary that closes at the end of this statement, so the plist is complete
    // on disk before the bundle is opened from the directory.
    std::ofstream(dir / "Info.plist")
        << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
        << "<key>baseBundleIdentifier</key><string>" << c.baseIdentifier << "</string>"
        << "<key>CFBundleShortVersionString</key><string>6.2</string>"
        << "<key>VXServiceIdentifiers</key><dict>"
        << "<key>serverAppUidFullEdition</key><string>uid-full</string>"
        << "<key>serverAppUidBasicEdition</key><string>uid-basic</string>"
        << "</dict></dict></plist>";
    platform::Bundle::setMainBundle(platform::Bundle::bundleWithPath(dir.path().string()));
    // The order counts: clearing removes what the previous pass or test left, the defaults fill
    // the empty settings, and the secret and server address come last so that the defaults cannot
    // overwrite them.
    VXSettings::clearAll();
    setDefaultSettings();
    VXSettings::settings()->set(settings::serverAppSecret, std::string("s3cret"));
    VXSettings::settings()->set(settings::enterpriseServer,
                                std::string("https://api.example/webapps/services"));
    // A new engine for each edition, so no value from the first pass can satisfy the checks of the
    // second.
    auto engine = std::make_shared<VXNetworkEngine>();
    VXFrameworkManager::sharedInstance()->configureModule(engine);
    EXPECT_EQ(engine->appKey(), c.baseIdentifier);
    EXPECT_EQ(engine->appUid(), c.uid);
    EXPECT_EQ(engine->appFeatureSet(), c.featureSet);
    EXPECT_EQ(engine->appVersion(), "6.2");
    EXPECT_EQ(engine->serverDomain(), "https://api.example/webapps/services");
    EXPECT_TRUE(engine->isLoggingEnabled());
    EXPECT_TRUE(engine->isDeflateCompressionEnabled());
  }
  // The bundle was opened from a temporary directory whose scope ended with the loop, so it must
  // not remain the main bundle for later tests; the settings are emptied for the same reason.
  platform::Bundle::setMainBundle(nullptr);
  VXSettings::clearAll();
}

}  // namespace
