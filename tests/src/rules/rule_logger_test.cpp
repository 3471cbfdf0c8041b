/*
 * Checks the text log of reported events: what an entry looks like and when it is written, how
 * much of a long log is returned, and what clearing or an unreadable file leads to. The tests
 * write the log file themselves or let the engine or logger append to it, then compare the
 * returned text with what is left on disk. The logger is a shared instance, so the fixture removes
 * its file before and after each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_logger.h"
#include "tests/src/rules/rule_engine_fixture.h"

namespace kv::test {
namespace {

std::string readAll(const std::string& path) {
  // A file that is missing or can't be opened reads as an empty string, because the stream then
  // yields no characters.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class RuleLoggerTest : public RuleEngineTest {
 protected:
  void SetUp() override {
    RuleEngineTest::SetUp();
    logger = VXRuleLogger::sharedInstance();
    std::filesystem::remove(logger->logfilePath());
  }
  void TearDown() override {
    std::filesystem::remove(logger->logfilePath());
    RuleEngineTest::TearDown();
  }
  std::shared_ptr<VXRuleLogger> logger;
};

TEST_F(RuleLoggerTest, EachReportAppendsOneEntryAfterTheRulesRan) {
  // 2027-01-15 08:00:00 UTC
  clock->setWallTime(1800000000.0);
  // Starts with a value the file can't give, so an empty result proves that the callback ran and
  // found no entry yet.
  std::string logAtCallback = "unset";
  engine->addRule(VXHitRule::hitRuleWithName("r", "", kMasterViewControllerAppStarted, 1, {},
                                             [&](const auto&, const auto&) {
                                               logAtCallback = readAll(logger->logfilePath());
                                             }));
  engine->setLoggingEnabled(true);
  engine->reportEvent(kMasterViewControllerAppStarted);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(logAtCallback, "");
  EXPECT_EQ(readAll(logger->logfilePath()), "\n [2027-01-15 08:00:00 +0000]: master.appStarted");

  engine->setLoggingEnabled(false);
  engine->reportEvent("quiet");
  platform::RunLoop::main().runUntilIdle();
  // Still the one entry: 31 characters up to the event name and 17 for "master.appStarted".
  EXPECT_EQ(readAll(logger->logfilePath()).size(), 48u);
}

TEST_F(RuleLoggerTest, ReadingKeepsShortLogsAndShortensLongOnes) {
  struct Case {
    size_t size;
    // The first byte is 'a' and the rest are 'b', so the prefix tells whether the start of the log
    // was kept.
    std::string expectedPrefix;
    size_t expectedSize;
    size_t leftInFile;
  };
  // The limit is inclusive: 10240 bytes come back whole and stay in the file. One byte more drops
  // the leading 'a', returns the last 10240 bytes and leaves the file empty but present.
  for (const auto& c : std::vector<Case>{{0, "", 0, 0},
                                          {10240, "a", 10240, 10240},
                                          {10241, "b", 10240, 0}}) {
    SCOPED_TRACE(c.size);
    std::string bytes(c.size, 'b');
    if (!bytes.empty())
      bytes[0] = 'a';
    writeAll(logger->logfilePath(), bytes);
    auto text = logger->stringFromLogfile();
    EXPECT_EQ(text.size(), c.expectedSize);
    EXPECT_EQ(text.substr(0, 1), c.expectedPrefix);
    EXPECT_EQ(std::filesystem::file_size(logger->logfilePath()), c.leftInFile);
  }
}

TEST_F(RuleLoggerTest, ATailCutInsideACharacterStartsAtTheNextOne) {
  // "ü" is two bytes; the 10240-byte tail of this file begins with its second.
  std::string bytes = "x\xC3\xBC" + std::string(10239, 'z');
  writeAll(logger->logfilePath(), bytes);
  auto text = logger->stringFromLogfile();
  EXPECT_EQ(text, std::string(10239, 'z'));
}

TEST_F(RuleLoggerTest, ClearingRemovesTheFileAndAnUnreadableLogGivesTheFallback) {
  logger->logEvent("e");
  // The result is false both with and without a file to remove, so the file's existence is checked
  // separately.
  EXPECT_FALSE(logger->clearLogfile());
  EXPECT_FALSE(std::filesystem::exists(logger->logfilePath()));
  EXPECT_FALSE(logger->clearLogfile());  // nothing to remove
  // Reading a missing log gives empty text, not the fallback, and creates the file.
  EXPECT_EQ(logger->stringFromLogfile(), "");
  EXPECT_TRUE(std::filesystem::exists(logger->logfilePath()));

  // Root can read a file whatever its mode, so the fallback can't be provoked there.
  if (::geteuid() != 0) {
    writeAll(logger->logfilePath(), "secret");
    ::chmod(logger->logfilePath().c_str(), 0);
    EXPECT_EQ(logger->stringFromLogfile(), kVXRuleLoggerUnavailableText);
    ::chmod(logger->logfilePath().c_str(), 0644);
  }
}

}  // namespace
}  // namespace kv::test
