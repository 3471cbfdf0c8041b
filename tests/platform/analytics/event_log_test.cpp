/*
 * Tests the analytics event log through the local clients that write to it, and the screen
 * tracking through a fake. Most tests give the clients a log in a temporary folder, make calls and
 * read the file back as lines, one JSON object per call. They cover what must stay out of the
 * file, its permissions, its rotation and what happens when it cannot be written. The shared log
 * is tested apart because it follows the app's home folder, which is process-wide and has to be
 * put back at the end.
 */
#include "platform/analytics/event_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/analytics/analytics_fake.h"
#include "platform/analytics/analytics_local.h"
#include "platform/analytics/tracked_view_controller.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/log.h"
#include "tests/support/temp_dir.h"

namespace platform::analytics {
namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The newline that ends the last record adds no empty entry: "a\nb\n" gives two lines, so the size
// of the result is the number of records.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The members are built in this order, each from the one before. The "Analytics" folder is not
// created here, so the log has to make it on its first write.
class EventLogTest : public testing::Test {
 protected:
  kv::test::TempDir dir_{"kv-analytics"};
  std::filesystem::path path_ = dir_ / "Analytics" / "events.jsonl";
  std::shared_ptr<EventLog> log_ = std::make_shared<EventLog>(path_.string());
};

TEST_F(EventLogTest, KeysIdsAndTokensNeverReachTheFile) {
  const std::string secret = "SECRET-a0b1c2d3e4f5";
  LocalSessionClient session(log_);
  LocalUsageEventClient usage(log_);
  LocalAttributionClient attribution(log_);
  LocalConversionPing conversion(log_);
  LocalWebAnalytics web(log_);
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"session key", [&] { session.integrate(secret); }},
      {"push token", [&] { session.setPushToken(Data(secret.begin(), secret.end())); }},
      {"session URL", [&] { session.handleOpenURL("kestravon://open?token=" + secret); }},
      {"usage key", [&] { usage.startSession(secret); }},
      {"attribution client id", [&] { attribution.setClientId(secret); }},
      {"attribution URL", [&] { attribution.handleOpenURL("ad.x://launch?ADXID=" + secret); }},
      {"attribution event data", [&] { attribution.sendEvent("DeepLinkLaunch", secret); }},
      {"conversion ids", [&] { conversion.reportWithConversionID(secret, secret, "0", false); }},
      {"tracking id", [&] { web.trackerWithTrackingId(secret)->send(createScreenView()); }},
  };
  // The whole file is searched after each call, so the trace names the first call that let the
  // secret through.
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    call();
    std::string text = readFile(path_);
    EXPECT_EQ(text.find(secret), std::string::npos) << text;
  }
  // Nine calls and one creation make ten lines. The count shows that every call was really logged,
  // so the secret is missing from written records and not just from an empty file.
  EXPECT_EQ(lines(readFile(path_)).size(), calls.size() + 1);  // + the tracker's creation
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // Only the owner may read or write the log. The mask drops the file type bits that st_mode also
  // holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(EventLogTest, EventsAndUploadsAreWrittenAsJsonLines) {
  LocalSessionClient session(log_);
  session.tagEvent("App Launch", Value::dictionary({{"Mechanism", "Direct"}}));
  session.setCustomDimension(3, std::string("m"));
  session.upload();
  auto written = lines(readFile(path_));
  ASSERT_EQ(written.size(), 3u);
  EXPECT_NE(written[0].find(R"("attributes":{"Mechanism":"Direct"})"), std::string::npos) << written[0];
  EXPECT_NE(written[0].find(R"("call":"event")"), std::string::npos);
  EXPECT_NE(written[1].find(R"("index":3)"), std::string::npos);
  EXPECT_NE(written[2].find(R"("call":"upload")"), std::string::npos);
  // An upload leaves two traces: its line in the log and a separate marker file.
  EXPECT_TRUE(std::filesystem::exists(log_->uploadMarkerPath()));
}

TEST_F(EventLogTest, ALogAboutToPassItsLimitIsRotated) {
  auto small = std::make_shared<EventLog>(path_.string(), 1000);
  LocalUsageEventClient usage(small);
  for (int i = 0; i < 40; ++i) usage.logEvent("event number " + std::to_string(i));
  ASSERT_TRUE(std::filesystem::exists(path_.string() + ".1"));
  // The check for the limit comes before the write, so neither file may exceed 1000 bytes, not
  // even by the line that caused the rotation.
  EXPECT_LE(std::filesystem::file_size(path_), 1000u);
  EXPECT_LE(std::filesystem::file_size(path_.string() + ".1"), 1000u);
  auto current = lines(readFile(path_));
  ASSERT_FALSE(current.empty());
  EXPECT_NE(current.back().find("event number 39"), std::string::npos);
  auto previous = lines(readFile(path_.string() + ".1"));
  ASSERT_FALSE(previous.empty());
  // No line is lost between the two files.
  EXPECT_NE(previous.back().find("event number " + std::to_string(39 - current.size())), std::string::npos);
}

TEST_F(EventLogTest, AnUnwritableLogWarnsOnce) {
  std::filesystem::create_directories(path_);  // a folder where the file should be
  std::vector<std::string> warnings;
  setLogSink([&](LogLevel, const std::string& line) { warnings.push_back(line); });
  LocalUsageEventClient usage(log_);
  for (int i = 0; i < 5; ++i) usage.logEvent("x");
  // The sink refers to the local vector, so it is removed before the vector goes out of scope.
  setLogSink({});
  EXPECT_EQ(warnings.size(), 1u);
}

// The shared log (the one the app's clients keep) writes into whatever home is current, and a
// home that was given up and removed is never made again by a late event.
TEST(SharedEventLogTest, FollowsTheAppHome) {
  kv::test::TempDir first("kv-analytics-first"), second("kv-analytics-second");
  // The log is fetched before either home is set, and the same object is used throughout, so it
  // has to look up its path at each write rather than keep the first one.
  auto shared = EventLog::shared();
  // The home is a subfolder so that the test can delete it while the temporary folder around it
  // stays. A log that creates its missing parents would then bring it back.
  std::filesystem::create_directories(first / "home");
  platform::setAppHome((first / "home").string());
  shared->append("test", "first");
  const auto firstLog = first / "home" / "Library" / "Analytics" / "events.jsonl";
  EXPECT_EQ(lines(readFile(firstLog)).size(), 1u);
  std::filesystem::remove_all(first / "home");
  shared->append("test", "late");
  shared->writeUploadMarker("test");
  EXPECT_FALSE(std::filesystem::exists(first / "home"));

  std::filesystem::create_directories(second / "home");
  platform::setAppHome((second / "home").string());
  shared->append("test", "second");
  shared->writeUploadMarker("test");
  platform::setAppHome({});
  const auto secondLog = second / "home" / "Library" / "Analytics" / "events.jsonl";
  auto written = lines(readFile(secondLog));
  // The event and the upload marker each add a line. The "late" event is not among them, so it was
  // dropped and not held back for the next home.
  ASSERT_EQ(written.size(), 2u);
  EXPECT_NE(written[0].find(R"("call":"second")"), std::string::npos) << written[0];
  EXPECT_TRUE(std::filesystem::exists(secondLog.parent_path() / "upload.marker"));
}

TEST(TrackedViewControllerTest, EachAppearanceSendsOneScreenViewAndClearsTheName) {
  FakeAnalytics fake;
  fake.install();
  auto tracker = Services::webAnalytics()->trackerWithTrackingId("UA-1");
  auto screen = std::make_shared<TrackedViewController>();
  screen->viewDidAppear(false);  // no name: nothing
  screen->setScreenName("login_terms_of_service");
  screen->viewDidAppear(false);
  screen->viewDidAppear(false);
  tracker->send(createEvent("drawer", "opened", std::nullopt, std::nullopt));
  Services::reset();
  auto calls = fake.calls();
  // The four calls are the tracker's creation, two screen views and the event. The appearance
  // without a name adds none.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].fields[kGAIHitType].asString(), "screenview");
  EXPECT_EQ(calls[1].fields[kGAIScreenName].asString(), "login_terms_of_service");
  EXPECT_EQ(calls[3].fields[kGAIHitType].asString(), "event");
  // A screen name left set on the tracker would be sent along with this later event.
  EXPECT_FALSE(calls[3].fields.contains(kGAIScreenName));
  EXPECT_FALSE(calls[3].fields.contains("&el"));
}

}  // namespace
}  // namespace platform::analytics
