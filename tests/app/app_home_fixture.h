#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/core/vx_app_start.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/notifications/local_notification_center.h"
#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_database.h"
#include "src/framework/settings/vx_settings.h"
#include "tests/support/recording_secret_store.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {

// The app in a fresh home against the loopback server, on the virtual clock; the app is
// stopped and every process-wide setting put back afterwards.
class AppHomeFixture : public ::testing::Test {
 protected:
  explicit AppHomeFixture(const char* dirName) : dir(dirName) {}

  void SetUp() override {
    platform::secrets::SecretStore::setShared(std::make_shared<RecordingSecretStore>());
    server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
    platform::setAppHome((dir.path() / "home").string());
    platform::createAppFolders();
    // The shared notification schedule belongs to one home.
    platform::LocalNotificationCenter::resetSharedCenter();
    VXSettings::clearAll();
    platform::UserDefaults::resetStandardUserDefaults();
    platform::Clock::setCurrent(clock);
  }
  void TearDown() override {
    VXStopApp();
    platform::RunLoop::main().runUntilIdle();
    // Stopping the app closes the stores it set up; a test may have set up more since, and the
    // next test's start would use them instead of opening its own.
    VXDatabase::reset();
    platform::LocalNotificationCenter::resetSharedCenter();
    VXSettings::clearAll();
    platform::UserDefaults::resetStandardUserDefaults();
    platform::Clock::setCurrent(nullptr);
    platform::setAppHome({});
    platform::secrets::SecretStore::setShared(nullptr);
  }

  TempDir dir;
  ServerDouble server;
  std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>(1.7e9);
};

// Documents/"database.sqlite3" of an installation of the previous generation, built from the
// fixture script and the extra statements.
inline void writeClassicDatabase(const std::string& extraSql = {}) {
  const auto old = std::filesystem::path(platform::documentsDirectory()) / "database.sqlite3";
  std::ifstream file(testDataDir() / "classic" / "classic_v36.sql");
  ASSERT_TRUE(file.is_open());
  const std::string sql = std::string(std::istreambuf_iterator<char>(file), {}) + extraSql;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(old.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

}  // namespace kv::test
