// Replays every checked-in corpus file of every fuzz target through its entry function,
// so each build exercises the inputs the fuzzers found interesting.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The target list is included twice under different definitions of KV_FUZZ_TARGET: here each entry
// becomes a declaration, further down a table row of name and function pointer. The table feeds a
// parameterised test, so one new entry in the list gives a new test case, which expects a corpus
// folder of the same name.
#define KV_FUZZ_TARGET(name) int kvFuzz_##name(const std::uint8_t* data, std::size_t size);
#include "fuzz_targets.inc"
#undef KV_FUZZ_TARGET

namespace {

struct FuzzTarget {
  const char* name;
  int (*entry)(const std::uint8_t*, std::size_t);
};

const FuzzTarget kTargets[] = {
#define KV_FUZZ_TARGET(name) {#name, kvFuzz_##name},
#include "fuzz_targets.inc"
#undef KV_FUZZ_TARGET
};

class FuzzReplayTest : public testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplayTest, ReplaysCorpus) {
  const FuzzTarget& target = GetParam();
  std::filesystem::path folder = std::filesystem::path(KV_FUZZ_CORPUS_DIR) / target.name;
  // Must be fatal: directory_iterator throws on a missing folder.
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file())
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses keep this from parsing as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(target.entry(bytes.data(), bytes.size()), 0);
    ++files;
  }
  // Without this count an empty folder would pass unnoticed.
  EXPECT_GT(files, 0u) << "no corpus files in " << folder;
  // The empty input is always worth a run.
  EXPECT_EQ(target.entry(nullptr, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(AllTargets,
                         FuzzReplayTest,
                         testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<FuzzTarget>& info) {
                           // GoogleTest needs unique names of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
