#include "platform/foundation/user_defaults_suite.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/log.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

class UserDefaultsSuiteTest : public testing::Test {
 protected:
  std::shared_ptr<UserDefaultsSuite> open() { return std::make_shared<UserDefaultsSuite>(path_); }
  kv::test::TempDir dir_{"kv-suite"};
  std::string path_ = (dir_ / "Shared" / "group.com.kestravon.pro.plist").string();
};

TEST_F(UserDefaultsSuiteTest, TwoWritersKeepEachOthersKeys) {
  {
    auto seed = open();
    seed->setObject("stale", "old");
    seed->setObject("-", "activityLive.value0");
    ASSERT_TRUE(seed->synchronize());
  }
  auto app = open();
  auto widget = open();  // both loaded before either writes
  app->setObject("12.3", "activityLive.value0");
  app->setBool(true, "activitySummary.changed");
  widget->setInteger(4, "activityLive.viewCount");
  widget->removeObjectForKey("old");
  ASSERT_TRUE(app->synchronize());
  ASSERT_TRUE(widget->synchronize());

  auto fresh = open();
  EXPECT_EQ(fresh->stringForKey("activityLive.value0"), "12.3");
  EXPECT_TRUE(fresh->boolForKey("activitySummary.changed"));
  EXPECT_EQ(fresh->integerForKey("activityLive.viewCount"), 4);
  EXPECT_TRUE(fresh->objectForKey("old").isNull());
  // The widget's write merged the app's keys it had not seen.
  EXPECT_EQ(widget->stringForKey("activityLive.value0"), "12.3");
  // Without changes of its own, synchronize() picks up what the widget wrote.
  EXPECT_EQ(app->integerForKey("activityLive.viewCount"), 0);
  ASSERT_TRUE(app->synchronize());
  EXPECT_EQ(app->integerForKey("activityLive.viewCount"), 4);
  EXPECT_TRUE(app->objectForKey("old").isNull());
}

TEST_F(UserDefaultsSuiteTest, SynchronizeReloadsWhatAnotherProcessWrote) {
  auto app = open();
  app->setObject("mine", "pending");
  EXPECT_EXIT(
      {
        UserDefaultsSuite widget(path_);
        widget.setInteger(7, "activityLive.viewCount");
        _exit(widget.synchronize() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  ASSERT_TRUE(app->synchronize());
  EXPECT_EQ(app->integerForKey("activityLive.viewCount"), 7);
  EXPECT_EQ(open()->stringForKey("pending"), "mine");
  EXPECT_EQ(open()->integerForKey("activityLive.viewCount"), 7);
}

TEST_F(UserDefaultsSuiteTest, ConcurrentWritersLoseNoKey) {
  constexpr int kWriters = 4, kKeys = 20;
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([this, w] {
      auto suite = open();
      for (int k = 0; k < kKeys; ++k) {
        suite->setInteger(k, "writer" + std::to_string(w) + ".key" + std::to_string(k));
        suite->synchronize();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(open()->dictionaryRepresentation().size(), static_cast<size_t>(kWriters * kKeys));
}

TEST_F(UserDefaultsSuiteTest, SuiteNamesStayInsideTheSharedFolder) {
  for (const char* bad : {"", ".", "..", "../escape", "a/b", "a\\b"}) {
    EXPECT_EQ(UserDefaultsSuite::initWithSuiteName(bad), nullptr) << bad;
  }
  auto suite = UserDefaultsSuite::initWithSuiteName("group.com.kestravon.lite");
  ASSERT_NE(suite, nullptr);
  EXPECT_EQ(suite->path(), (std::filesystem::path(appHome()) / "Shared" / "group.com.kestravon.lite.plist").string());
}

TEST_F(UserDefaultsSuiteTest, DamagedFileIsMovedAsideAndLogged) {
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
  std::ofstream(path_) << "<plist><dict><key>x";
  std::vector<std::string> lines;
  setLogSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
  auto suite = open();
  setLogSink({});
  EXPECT_TRUE(suite->dictionaryRepresentation().empty());
  EXPECT_TRUE(std::filesystem::exists(path_ + ".damaged"));
  EXPECT_EQ(lines.size(), 1u);
  suite->setObject("v", "k");
  EXPECT_TRUE(suite->synchronize());
  EXPECT_EQ(open()->stringForKey("k"), "v");
}

}  // namespace
}  // namespace platform
