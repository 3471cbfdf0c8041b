#include "app/core/vx_app_start.h"

#include <gtest/gtest.h>

#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/database/migration/vx_migration.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/settings/vx_settings.h"
#include "tests/app/app_home_fixture.h"

namespace {

class AppStartImportTest : public kv::test::AppHomeFixture {
 protected:
  AppStartImportTest() : AppHomeFixture("kv-app-start-import") {}
};

// The headless start returns only once the import of an old installation has ended: the modules
// start right after it, and a kill of an unfinished import wipes every store at the next start.
TEST_F(AppStartImportTest, TheStartReturnsOnceTheImportIsComplete) {
  // The voice worker fails early; the workers after it still write.
  kv::test::writeClassicDatabase("DROP TABLE voice;");
  ASSERT_TRUE(VXStartApp({server.baseUrl()}));
  auto s = VXSettings::settings();
  EXPECT_EQ(s->get(settings::kestravonClassicMigrationVersion).integerValue(), 1);
  EXPECT_FALSE(s->get(settings::classicImportRunning));
  auto users = VXDatabaseUser::findAllByProperty("email", platform::Value("anna@example.org"));
  ASSERT_TRUE(users);
  EXPECT_EQ(users->size(), 1u);
  // The migrations ran after the import, as on a first start of the app.
  EXPECT_EQ(s->get(settings::lastMigratedVersion), 2);
}

}  // namespace
