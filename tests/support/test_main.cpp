#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <unistd.h>

#include "tests/support/temp_dir.h"
#include "tests/support/thread_checks.h"

// Every test process runs against its own throw-away app home so no test can
// touch a real user's data.
int main(int argc, char** argv) {
  // A death test's child runs this program again and usually dies before it could remove a home
  // of its own, so it keeps the parent's.
  bool deathTestChild = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]).rfind("--gtest_internal_run_death_test", 0) == 0)
      deathTestChild = true;
  }
  testing::InitGoogleTest(&argc, argv);
  // Homes and temporary files live in memory where the machine has a tmpfs, unless TMPDIR
  // says otherwise: the stores sync every commit to disk, and on a shared or slow disk those
  // syncs took over nine tenths of the test time. Files, locks and renames work as on disk.
  if (!std::getenv("TMPDIR")) {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    // A container's /dev/shm is often 64 MB: only a roomy one takes the homes.
    constexpr std::uintmax_t kRoomForHomes = std::uintmax_t{1} << 30;
    const auto space = std::filesystem::space(shm, ec);
    if (!ec && space.available >= kRoomForHomes && access(shm.c_str(), W_OK | X_OK) == 0)
      setenv("TMPDIR", shm.c_str(), 1);
  }
  std::optional<kv::test::TempDir> home;
  if (!deathTestChild || !std::getenv("KESTRAVON_HOME")) {
    home.emplace("kv-home");
    setenv("KESTRAVON_HOME", home->path().c_str(), 1);
  } else {
    // Nor would it remove the temporary folders of its test's fixture: they go into the
    // parent's home, which the parent removes.
    const std::filesystem::path tmp =
        std::filesystem::path(std::getenv("KESTRAVON_HOME")) / "death-test-tmp";
    std::error_code ec;
    std::filesystem::create_directories(tmp, ec);
    if (!ec)
      setenv("TMPDIR", tmp.c_str(), 1);
  }
  // The machine's battery stays out of status bars drawn in tests (a folder with no supply).
  if (!std::getenv("KESTRAVON_POWER_SUPPLY"))
    setenv("KESTRAVON_POWER_SUPPLY",
           (std::filesystem::path(std::getenv("KESTRAVON_HOME")) / "no-power-supply").c_str(), 1);
  // A main-thread call from another thread fails the running test.
  kv::test::failTestsOnThreadChecks();
  return RUN_ALL_TESTS();
}
