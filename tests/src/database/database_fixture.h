#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_object.h"

namespace kv::test {

// Every test starts from the full start-up stack over empty stores and resets it afterwards.
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  }
  void TearDown() override { VXDatabase::reset(); }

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
