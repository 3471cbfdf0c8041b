#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_object.h"
#include "tests/support/recording_secret_store.h"

namespace kv::test {

// The value of a finder's result; a failure is reported and reads as empty.
template <typename T>
T found(platform::Result<T> result) {
  EXPECT_TRUE(result.ok()) << (result ? "" : result.error().localizedDescription());
  return result ? std::move(*result) : T();
}

// Every test starts from the full start-up stack over empty stores and resets it afterwards.
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The users' secrets never reach the machine's keyring or a file.
    platform::secrets::SecretStore::setShared(secrets);
    ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  }
  void TearDown() override {
    VXDatabase::reset();
    platform::secrets::SecretStore::setShared(nullptr);
    // Stores that could not be opened belong to no stack, so reset leaves them.
    std::error_code ec;
    std::filesystem::remove_all(storeFolder(), ec);
  }

  std::shared_ptr<RecordingSecretStore> secrets = std::make_shared<RecordingSecretStore>();

  static std::filesystem::path storeFolder() {
    return std::filesystem::path(platform::applicationSupportDirectory()) / "Kestravon";
  }

  // Runs work on a new thread while the main loop serves the main context.
  static void onWorker(const std::function<void()>& work) {
    bool done = false;
    std::thread t([&] {
      work();
      platform::RunLoop::main().post([&] { done = true; });
    });
    platform::RunLoop::main().runUntil([&] { return done; }, 20);
    t.join();
  }

  // Overwrites 8 KB of a store file after its first page, as a failing disk might.
  static void damageStore(const std::string& fileName) {
    std::fstream file(storeFolder() / fileName, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.is_open()) << fileName;
    file.seekp(4096);
    const std::string junk(8192, '\xA5');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    ASSERT_TRUE(file.good());
  }
  static std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  // Forgets the stack without deleting the files, as a restart of the app does.
  static void dropStack() {
    VXDatabase::cleanUp();
    for (const auto* cls : VXDatabaseClassesUsed()) {
      const auto& key = cls->modelName;
      if (auto c = VXDatabase::persistentStoreCoordinatorForKey(key))
        c->removePersistentStore();
      VXDatabase::setRootManagedObjectContext(nullptr, key);
      VXDatabase::setManagedObjectContext(nullptr, key);
      VXDatabase::setPersistentStoreCoordinator(nullptr, key);
    }
  }
};

}  // namespace kv::test
