#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "src/rules/engine/vx_rule_engine.h"

namespace kv::test {

// A fresh engine over an empty store file; reports are one virtual second apart
// so their dates differ.
class RuleEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().runUntilIdle();
    VXRuleEngine::resetDefaultEngine();
    removeStoreFiles();
    engine = VXRuleEngine::defaultEngine();
  }
  void TearDown() override {
    platform::RunLoop::main().runUntilIdle();
    engine.reset();
    VXRuleEngine::resetDefaultEngine();
    removeStoreFiles();
  }
  static void removeStoreFiles() {
    auto path = VXRuleEventStore::create()->storePath();
    for (const char* suffix : {"", "-wal", "-shm", ".damaged", ".damaged-wal", ".damaged-shm"})
      std::filesystem::remove(path + suffix);
  }
  void report(const std::string& id, const platform::Value& object = {}) {
    engine->reportEvent(id, object);
    platform::RunLoop::main().runUntilIdle();
    clock.advance(1);
  }
  // Drops the engine (as at the end of a launch) and starts a new one on the same file.
  void relaunch() {
    platform::RunLoop::main().runUntilIdle();
    engine.reset();
    VXRuleEngine::resetDefaultEngine();
    engine = VXRuleEngine::defaultEngine();
  }

  platform::ScopedVirtualClock clock{1800000000.0};
  std::shared_ptr<VXRuleEngine> engine;
};

}  // namespace kv::test
