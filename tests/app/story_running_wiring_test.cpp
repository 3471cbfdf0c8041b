/*
 * Checks that the app knows the story running module and that a started app refreshes its
 * catalogue from the configured server. The first test looks only at the framework's static
 * tables. The second prepares an old installation in a temporary home, starts the app, then brings
 * up the framework and pumps the main run loop until the request arrives.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/vx_app_start.h"
#include "app/core/vx_framework_manager.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/secrets/secret_store.h"
#include "src/database/migration/vx_migration.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/stories/vx_story_run_settings.h"
#include "src/stories/vx_story_running_module.h"
#include "tests/app/app_home_fixture.h"

namespace {

constexpr const char* kCataloguePath = "/assets/storyrunning/v3/storyrun_metadata.json";

TEST(StoryRunningWiringTest, ModuleTableCreatesTheStoryModule) {
  bool inTable = false;
  for (const auto& entry : VXFrameworkManager::moduleClassTable()) {
    // The table pairs a name with a class pointer, so both are checked: the right name must also
    // lead to this very class object. The null check stops the test before the comparison.
    if (entry.name == "VXStoryRunningModule") {
      ASSERT_NE(entry.cls, nullptr);
      EXPECT_EQ(entry.cls, &VXStoryRunningModule::moduleClass());
      inTable = true;
    }
  }
  EXPECT_TRUE(inTable);
  bool used = false;
  for (const auto* cls : VXFrameworkManager::moduleClassesUsed())
    used = used || cls == &VXStoryRunningModule::moduleClass();
  EXPECT_TRUE(used);
}

// The app started against the loopback server: the story module's first catalogue refresh and
// its downloads go to that server, and the update's migration drops the stale catalogue copy.
class StoryRunningAppTest : public kv::test::AppHomeFixture {
 protected:
  StoryRunningAppTest() : AppHomeFixture("kv-app-stories") {}
};

TEST_F(StoryRunningAppTest, StartedModuleTalksToTheConfiguredServerOnly) {
  const auto copy =
      std::filesystem::path(platform::documentsDirectory()) / "storyrun_metadata.json";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the app starts.
  std::ofstream(copy) << "{\"stale\": true}";
  // An update from an installation that never migrated.
  VXSettings::settings()->set(settings::numberOfAppLaunches, 4);
  VXSettings::settings()->set(settings::lastMigratedVersion, 0);

  // The server address is handed in here, ahead of initializeFramework, and the catalogue host
  // must already equal it when the call returns.
  ASSERT_TRUE(VXStartApp({server.baseUrl()}));
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_EQ(storyRunSetting(settings::storyRunCatalogueHost), server.baseUrl());

  VXFrameworkManager::sharedInstance()->initializeFramework();
  auto module = VXStoryRunningModule::sharedModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->stories().count(), 4u);  // the app's own catalogue
  // The refresh is not awaited by any call above, so the run loop is driven until the server has
  // seen the request, for 30 seconds at most.
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return !server.requestsTo(kCataloguePath).empty(); }, 30));
  EXPECT_EQ(module->downloadManager()->baseAddress,
            storyRunSetting(settings::storyRunCatalogueHost));
}

}  // namespace
