#include "src/framework/logging/vx_logging_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "src/framework/logging/vx_benchmark.h"
#include "src/framework/logging/vx_event_log.h"
#include "src/framework/logging/vx_log_redactor.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

TEST(VXLogRedactorTest, MasksSecretValuesInEveryShape) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"GET /login?user=ann&password=hunter2&x=1", "GET /login?user=ann&password=***&x=1"},
      {"https://h/a?access_token=abc.def#f", "https://h/a?access_token=***#f"},
      {"X-Auth-Token: 12345 abc\nAccept: */*", "X-Auth-Token: ***\nAccept: */*"},
      {"  Authorization: Bearer xyz", "  Authorization: ***"},
      {R"({"email":"a@b.c","password":"p\"w","n":1})",
       R"({"email":"a@b.c","password":"***","n":1})"},
      {R"({"client_secret" : "s1", "refresh_token":"t"})",
       R"({"client_secret" : "***", "refresh_token":"***"})"},
      {R"({ secret = "x y"; name = "z"; })", R"({ secret = "***"; name = "z"; })"},
      {"https://ann:pw@example.com/x", "https://ann:***@example.com/x"},
      {"PASSWORD=abc", "PASSWORD=***"},
      {"POST /oauth?oauth_signature=a%2Bb&oauth_nonce=1",
       "POST /oauth?oauth_signature=***&oauth_nonce=1"},
      {R"({"signature":"c2ln","n":1})", R"({"signature":"***","n":1})"},
      {"the password is set; token count 3", "the password is set; token count 3"},
      {"nothing secret here=ok", "nothing secret here=ok"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXLogRedactor::redact(c.in), c.out) << c.in;
}

class VXLoggingServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    service_ = std::make_shared<VXLoggingService>();
    service_->setObserverForTesting(
        [this](std::uint64_t flag, const std::string& line) { lines_.emplace_back(flag, line); });
  }
  std::shared_ptr<VXLoggingService> service_;
  std::vector<std::pair<std::uint64_t, std::string>> lines_;
};

TEST_F(VXLoggingServiceTest, LevelDecidesWhichMessagesPass) {
  EXPECT_EQ(service_->loggingLevel(), 7u);
  testing::internal::CaptureStderr();
  service_->logVerboseWithFormat("verbose %d", 1);
  service_->logInfoWithFormat("info %s", "a");
  service_->logErrorWithFormat(nullptr);
  service_->setLoggingLevel(kVXLogLevelAll);
  service_->logVerboseWithFormat("verbose %d", 2);
  service_->setLoggingLevel(VXLogFlagError);
  service_->logWarningWithFormat("warning");
  service_->logErrorWithFormat("error %.1f", 2.5);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_EQ(lines_[0], std::make_pair(std::uint64_t{VXLogFlagInfo}, std::string("info a")));
  EXPECT_EQ(lines_[1].second, "verbose 2");
  EXPECT_EQ(lines_[2].second, "error 2.5");
  EXPECT_THAT(err, HasSubstr("info a"));
  EXPECT_THAT(err, Not(HasSubstr("verbose 1")));
}

TEST_F(VXLoggingServiceTest, SecretsNeverReachTheConsole) {
  testing::internal::CaptureStderr();
  service_->logInfoWithFormat("login body %s", "email=a&password=topsecret");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, Not(HasSubstr("topsecret")));
  EXPECT_THAT(err, HasSubstr("password=***"));
}

TEST_F(VXLoggingServiceTest, ColoursFollowTheEnvironmentAndTheTable) {
  VXLogColors colors;
  ASSERT_TRUE(VXLogColorsForFlag(VXLogFlagError, &colors));
  EXPECT_TRUE(colors.hasBackground);
  EXPECT_DOUBLE_EQ(colors.background.red, 1.0);
  ASSERT_TRUE(VXLogColorsForFlag(VXLogFlagWarning, &colors));
  EXPECT_FALSE(colors.hasBackground);
  EXPECT_DOUBLE_EQ(colors.foreground.green, 0.475);
  EXPECT_FALSE(VXLogColorsForFlag(8, &colors));

  // The line about the phone's debugger colours goes to the system journal, never to the
  // terminal of someone running the app.
  std::vector<std::string> journal;
  VXSetSystemJournalSinkForTesting([&](const std::string& line) { journal.push_back(line); });
  testing::internal::CaptureStderr();
  setenv("XcodeColors", "YES", 1);
  service_->updateEnableXcodeColors();
  EXPECT_TRUE(service_->consoleColorsEnabled());
  unsetenv("XcodeColors");
  service_->updateEnableXcodeColors();
  EXPECT_FALSE(service_->consoleColorsEnabled());
  service_->setEnableXcodeColors(false);
  EXPECT_TRUE(service_->enableXcodeColors());
  VXSetSystemJournalSinkForTesting({});
  EXPECT_THAT(testing::internal::GetCapturedStderr(), Not(HasSubstr("XcodeColors")));
  EXPECT_THAT(journal,
              testing::ElementsAre("Log > envVar XcodeColors: 1", "Log > envVar XcodeColors: 0"));
}

std::string gunzip(const fs::path& path) {
  gzFile in = gzopen(path.c_str(), "rb");
  std::string out;
  char buffer[4096];
  int n;
  while ((n = gzread(in, buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<size_t>(n));
  gzclose(in);
  return out;
}

std::vector<fs::path> archives(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().string().ends_with(".log.gz"))
      found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

TEST_F(VXLoggingServiceTest, FileLoggerRollsCompressesAndKeepsTheNewestFiles) {
  platform::ScopedVirtualClock clock;
  kv::test::TempDir dir;
  testing::internal::CaptureStderr();
  service_->addFileLogger(dir.path().string(), 60.0, 0, 2);
  for (int i = 0; i < 4; ++i) {
    service_->logInfoWithFormat("entry %d token=t%d", i, i);
    clock.advance(61);
  }
  service_->logInfoWithFormat("last");
  service_->flush();
  testing::internal::GetCapturedStderr();

  auto rolled = archives(dir.path());
  ASSERT_EQ(rolled.size(), 2u);  // the oldest roll was dropped
  EXPECT_THAT(gunzip(rolled[0]), HasSubstr("entry 2 token=***"));
  EXPECT_THAT(gunzip(rolled[1]), HasSubstr("entry 3"));
  std::ifstream current(dir / "kestravon.log");
  std::stringstream text;
  text << current.rdbuf();
  EXPECT_THAT(text.str(), HasSubstr("last"));
  EXPECT_THAT(text.str(), Not(HasSubstr("entry")));
}

TEST_F(VXLoggingServiceTest, FileLoggerRollsBySize) {
  kv::test::TempDir dir;
  testing::internal::CaptureStderr();
  service_->addFileLoggerWithRollingFrequency(0, 200, 10);
  service_->addFileLogger(dir.path().string(), 0, 200, 10);
  for (int i = 0; i < 10; ++i)
    service_->logInfoWithFormat("%s", std::string(60, 'a' + i).c_str());
  service_->flush();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(service_->fileLoggerFolder(), dir.path().string());
  EXPECT_GE(archives(dir.path()).size(), 3u);
  EXPECT_LE(fs::file_size(dir / "kestravon.log"), 200u);
}

TEST(VXBenchmarkTest, TicsNestAndNamedTicsAreIndependent) {
  platform::ScopedVirtualClock clock;
  VXBenchmark::tic("A");
  clock.advance(1.0);
  VXBenchmark::tic("B");
  clock.advance(0.25);
  EXPECT_DOUBLE_EQ(VXBenchmark::toc(), 0.25);
  EXPECT_DOUBLE_EQ(VXBenchmark::toc(), 1.25);
  EXPECT_EQ(VXBenchmark::toc(), 0.0);

  VXBenchmark::namedTic("x");
  VXBenchmark::namedTic("y", "Y", kVXLogLevelAll);
  clock.advance(2.0);
  VXBenchmark::namedTic("x");  // restarts x
  clock.advance(0.5);
  EXPECT_EQ(VXBenchmark::namedToc("never"), 0.0);
  EXPECT_EQ(VXBenchmark::sharedService()->namedTicCount(), 2u);
  EXPECT_DOUBLE_EQ(VXBenchmark::namedToc("x"), 0.5);
  EXPECT_DOUBLE_EQ(VXBenchmark::namedToc("y"), 2.5);
  EXPECT_EQ(VXBenchmark::namedToc("y"), 0.0);
}

TEST(VXBenchmarkTest, MessagesSwitchToSecondsAtOneSecond) {
  EXPECT_EQ(VXBenchmarkDiffMessage("Benchmark", 0.25), "Benchmark done (250.0 ms)");
  EXPECT_EQ(VXBenchmarkDiffMessage("Benchmark", 1.0), "Benchmark done (1.000 s)");
  EXPECT_EQ(VXBenchmarkDiffMessage("Load", 2.5), "Load done (2.500 s)");
}

struct RecordingLogger : VXEventLogger {
  std::vector<std::string> events;
  void logEvent(const std::string& name) override { events.push_back(name); }
  void logEvent(const std::string& name, const platform::Value& parameters) override {
    events.push_back(name + ":" + parameters["k"].stringValue());
  }
};

TEST(VXEventLogTest, FansOutInOrderAndToDuplicates) {
  VXEventLog log;
  auto a = std::make_shared<RecordingLogger>();
  auto flurryClient = std::make_shared<RecordingLogger>();
  struct Client : VXFlurryEventClient {
    std::shared_ptr<RecordingLogger> sink;
    void logEvent(const std::string& n) override { sink->logEvent(n); }
    void logEvent(const std::string& n, const platform::Value& p) override { sink->logEvent(n, p); }
  };
  auto client = std::make_shared<Client>();
  client->sink = flurryClient;
  log.addLogger(a);
  log.addLogger(a);
  log.addLogger(std::make_shared<VXFlurryLogger>(client));
  log.addLogger(std::make_shared<VXFlurryLogger>());  // no client: dropped
  log.logEvent("start");
  log.logEvent("stop", platform::Value::dictionary({{"k", "v"}}));
  EXPECT_THAT(a->events, testing::ElementsAre("start", "start", "stop:v", "stop:v"));
  EXPECT_THAT(flurryClient->events, testing::ElementsAre("start", "stop:v"));
}

TEST(VXEventLogTest, ConsoleAndNotificationLoggers) {
  testing::internal::CaptureStderr();
  VXConsoleLogger console;
  console.logEvent("opened");
  console.logEvent("login", platform::Value::dictionary({{"password", "pw1"}}));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("LOGGER > opened\n"));
  EXPECT_THAT(err, HasSubstr("LOGGER > login | "));
  EXPECT_THAT(err, Not(HasSubstr("pw1")));

  auto logger = std::make_shared<VXNotificationLogger>();
  std::vector<std::shared_ptr<VXNotificationLoggerObject>> seen;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kVXNotificationLoggerNotification, logger.get(), [&](const platform::Notification& n) {
        seen.push_back(
            n.userInfo[kVXNotificationLoggerObjectKey].asObjectOf<VXNotificationLoggerObject>());
      });
  logger->logEvent("plain");
  logger->logEvent("with", platform::Value::dictionary({{"k", 1}}));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0]->logEventName(), "plain");
  EXPECT_TRUE(seen[0]->logEventParameters().isNull());
  EXPECT_EQ(seen[1]->logEventParameters()["k"].integerValue(), 1);
}

}  // namespace
