/*
 * Checks how a crash reporter judges the run before it from what that run left in a folder.
 * Death-test children start a reporter and end by a signal or an exit, then the parent starts
 * another reporter on the same folder and asks it what happened. Starting a reporter also opens a
 * session of its own, so the parent marks its reporters as cleanly ended; otherwise the next one
 * on that folder would see a crash.
 */
#include "platform/crash/crash_reporter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

class LogDelegate : public CrashReporterDelegate {
 public:
  // Asked in the parent's reporter, as the child sets no delegate. The line break checks that a
  // log of several lines reaches the report unchanged.
  std::string applicationLogForCrashReporter(CrashReporter&) override { return "Screen log:\nmain page"; }
};

// Gives an empty string when the file can't be opened, so the searches in the report then fail
// instead of throwing.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The child runs the reporter and ends as the case says; the parent's next
// reporter looks at what it left.
TEST(CrashReporterTest, NextRunTellsCrashKillAndCleanExitApart) {
  struct Case {
    const char* name;
    void (*end)(CrashReporter&);
    int signal;  // 0: exits with code 0
    bool crashed;
    // False where the time of death can't be known: SIGKILL can't be caught, so the dying process
    // has no chance to note it.
    bool offsetKnown;
    // The app's clock in the crashing run, this many seconds from the real one (a replay on
    // a virtual clock runs ahead of it).
    double appClockOffset = 0;
  };
  const Case cases[] = {
      {"abort", [](CrashReporter&) { std::abort(); }, SIGABRT, true, true},
      {"segmentation fault", [](CrashReporter&) { raise(SIGSEGV); }, SIGSEGV, true, true},
      {"abort on a clock a day ahead", [](CrashReporter&) { std::abort(); }, SIGABRT, true, true,
       86400},
      {"abort on a clock a day behind", [](CrashReporter&) { std::abort(); }, SIGABRT, true, true,
       -86400},
      {"killed", [](CrashReporter&) { raise(SIGKILL); }, SIGKILL, true, false},
      {"clean exit",
       [](CrashReporter& r) {
         // _exit skips destructors and atexit handlers, so this call alone accounts for the clean
         // ending.
         r.markCleanExit();
         _exit(0);
       },
       0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kv::test::TempDir dir("kv-crash");
    const std::string folder = (dir / "Crash").string();
    // Runs in the death test's child process, so the replaced clock doesn't reach the parent. The
    // crash must still be placed within the last 30 real seconds, even when the app's clock was
    // 86400 seconds off.
    auto child = [&] {
      if (c.appClockOffset != 0)
        Clock::setCurrent(std::make_shared<VirtualClock>(SystemClock().now() + c.appClockOffset));
      CrashReporter reporter(folder);
      reporter.startManager();
      c.end(reporter);
    };
    if (c.signal) {
      EXPECT_EXIT(child(), testing::KilledBySignal(c.signal), "");
    } else {
      EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
    }
    auto delegate = std::make_shared<LogDelegate>();
    CrashReporter next(folder);
    next.configureWithIdentifier("beta", "live", delegate);
    next.startManager();
    EXPECT_EQ(next.didCrashInLastSession(), c.crashed);
    if (c.offsetKnown) {
      EXPECT_GE(next.timeintervalCrashInLastSessionOccurred(), 0.0);
      EXPECT_LT(next.timeintervalCrashInLastSessionOccurred(), 30.0);
    } else {
      EXPECT_EQ(next.timeintervalCrashInLastSessionOccurred(), -1.0);
    }
    auto reports = next.reportPaths();
    // A kill gets a report too, though without a check for its signal number.
    ASSERT_EQ(reports.size(), c.crashed ? 1u : 0u);
    if (c.crashed) {
      std::string report = readFile(reports[0]);
      EXPECT_NE(report.find("Screen log:\nmain page"), std::string::npos) << report;
      if (c.offsetKnown) {
        EXPECT_NE(report.find("signal " + std::to_string(c.signal)), std::string::npos) << report;
      }
    }
    next.markCleanExit();
    // A third run shows that a crash is told once: after a clean second run it is no longer
    // reported.
    CrashReporter third(folder);
    third.startManager();
    EXPECT_FALSE(third.didCrashInLastSession());
    third.markCleanExit();
  }
}

// Nothing here marks the exit as clean, so the shared manager has to do it itself while std::exit
// runs. The default folder is used, not a temporary one, because that is where the shared manager
// keeps its state.
TEST(CrashReporterTest, SharedManagerEndsCleanlyAtExit) {
  EXPECT_EXIT(
      {
        CrashReporter::sharedManager()->startManager();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  CrashReporter next(CrashReporter::defaultFolder());
  next.startManager();
  EXPECT_FALSE(next.didCrashInLastSession());
  next.markCleanExit();
}

TEST(CrashReporterTest, DamagedMarkerIsMovedAsideAndLogged) {
  kv::test::TempDir dir("kv-crash");
  const std::string folder = (dir / "Crash").string();
  std::filesystem::create_directories(folder);
  // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
  // reporter starts.
  std::ofstream(folder + "/session.marker") << "\x01garbage";
  std::vector<std::string> lines;
  setLogSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
  CrashReporter reporter(folder);
  reporter.startManager();
  // The sink holds a reference to the local lines, so it is taken out before they go away.
  setLogSink({});
  EXPECT_TRUE(std::filesystem::exists(folder + "/session.marker.damaged"));
  EXPECT_EQ(lines.size(), 1u);
  // An unreadable marker still counts as a crash, but at an unknown time, hence -1.
  EXPECT_TRUE(reporter.didCrashInLastSession());
  EXPECT_EQ(reporter.timeintervalCrashInLastSessionOccurred(), -1.0);
  reporter.markCleanExit();
}

TEST(CrashReporterTest, UserBuildsAreStoreBuilds) {
#ifdef KV_DEVELOPER_BUILD
  EXPECT_FALSE(CrashReporter::isAppStoreEnvironment());
#else
  EXPECT_TRUE(CrashReporter::isAppStoreEnvironment());
#endif
}

}  // namespace
}  // namespace platform
