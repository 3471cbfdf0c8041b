#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/thread_checks.h"

// Every test process runs against its own throw-away app home so no test can
// touch a real user's data.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  kv::test::TempDir home("kv-home");
  setenv("KESTRAVON_HOME", home.path().c_str(), 1);
  // A main-thread call from another thread fails the running test.
  kv::test::failTestsOnThreadChecks();
  return RUN_ALL_TESTS();
}
