#include <gtest/gtest.h>

#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/core/vx_framework_state_storage.h"
#include "tests/src/database/classic/classic_fixture.h"

namespace kv::test {
namespace {

TEST_F(ClassicImportTest, UsersArriveWithTheirPasswordOnlyInTheSecretStore) {
  loadFixture("classic_v36.sql");
  defaults()->setInteger(120, "heartRateZoneBegin");
  defaults()->setInteger(190, "heartRateZoneEnd");
  defaults()->setInteger(0, "restingHeartRate");
  auto handler = VXClassicMigrationHandler::createWithWorkers(
      {VXClassicMigrationWorker<VXClassicMigrationWorkerDBUser>()});
  runToEnd(handler);
  EXPECT_TRUE(delegate->errors.empty());

  auto anna =
      found(VXDatabaseUser::findAllByProperty("email", platform::Value("anna@example.org")));
  ASSERT_EQ(anna.size(), 1u);
  EXPECT_EQ(anna[0]->globalId(), 98765u);
  EXPECT_EQ(anna[0]->password(), "hunter2-classic");
  EXPECT_EQ(anna[0]->heartRateZones().zoneBegin, 120);
  EXPECT_EQ(anna[0]->heartRateZones().zoneEnd, 190);
  EXPECT_EQ(found(VXDatabaseUser::findAll()).size(), 2u);  // text in numeric columns reads as 0

  // The logged-in user is handed to the user module's saved state.
  VXFrameworkStateStorage state(nullptr);
  state.loadModuleStates();
  ASSERT_TRUE(state.stateDictionary().count("VXUserModule"));
  EXPECT_EQ(
      state.stateDictionary().at("VXUserModule").asDictionary().at("lastLoggedInUserId").asString(),
      anna[0]->objectId());

  // No store file, journal or state file holds the password.
  dropStack();
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(platform::applicationSupportDirectory()))
    if (entry.is_regular_file()) {
      EXPECT_EQ(contentsOf(entry.path()).find("hunter2-classic"), std::string::npos)
          << entry.path();
    }
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(platform::libraryDirectory()))
    if (entry.is_regular_file()) {
      EXPECT_EQ(contentsOf(entry.path()).find("hunter2-classic"), std::string::npos)
          << entry.path();
    }
}

}  // namespace
}  // namespace kv::test
