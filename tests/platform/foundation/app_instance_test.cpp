#include "platform/foundation/app_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// Each test runs in its own runtime folder and home.
class AppInstanceTest : public ::testing::Test {
 protected:
  AppInstanceTest() {
    std::filesystem::create_directories(runtime.path());
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
  }
  kv::test::TempDir runtime{"kv-runtime"};
  kv::test::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path().c_str()};
  kv::test::TempDir home{"kv-instance-home"};
};

TEST(ForwardedURLTest, OnlyAnAbsoluteURLWithoutSpacesIsHandedOver) {
  struct Case {
    std::string link;
    bool ok;
  };
  const Case cases[] = {
      {"com.kestravon.ios.pro://section.activity?x=1", true},
      {"fb381740596214kestravonpro://authorize?code=c&state=s", true},
      {"http://127.0.0.1:4711/cb?code=%20", true},
      {"mailto:a@example.com", true},
      {"", false},
      {"no-scheme", false},
      {"://x", false},
      {"1abc://x", false},
      {"sch eme://x", false},
      {"app://x y", false},
      {"app://x\ny", false},
      {"app://x\ty", false},
      {"app://\x7f", false},
      {"app://\xc3\x28", false},
      {"app:", false},
      {"app://" + std::string(kMaximumForwardedURLLength, 'a'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link.substr(0, 60));
    auto parsed = parseForwardedURL(c.link);
    EXPECT_EQ(parsed.ok(), c.ok);
    if (parsed) {
      EXPECT_EQ(*parsed, c.link);
    } else {
      EXPECT_EQ(parsed.error().code, kAppInstanceErrorBadLink);
    }
  }
}

// One running app per home: the second start is told so; another home is free; the home is
// free again once the first goes.
TEST_F(AppInstanceTest, OneAppPerHome) {
  auto first = AppInstance::acquire(home.path().string());
  ASSERT_TRUE(first) << first.error().localizedDescription();
  auto second = AppInstance::acquire(home.path().string());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, kAppInstanceErrorAlreadyRunning);
  // The same home written otherwise is the same home.
  auto again = AppInstance::acquire((home.path() / "." / "").string());
  ASSERT_FALSE(again);
  kv::test::TempDir other{"kv-instance-other"};
  EXPECT_TRUE(AppInstance::acquire(other.path().string()));
  first->reset();
  EXPECT_TRUE(AppInstance::acquire(home.path().string()));
}

// A later start hands its link to the running app, whose handler gets it on the main queue; the
// socket is private to the user and gone with the app.
TEST_F(AppInstanceTest, ALaterStartHandsItsLinkToTheRunningApp) {
  auto running = AppInstance::acquire(home.path().string());
  ASSERT_TRUE(running);
  std::vector<std::string> links;
  ASSERT_TRUE((*running)->listen([&](const std::string& url) { links.push_back(url); }));
  const std::string socket = *AppInstance::socketPath(home.path().string());
  struct stat st {};
  ASSERT_EQ(::stat(socket.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_TRUE(AppInstance::forwardURL(home.path().string(), "com.kestravon.ios.pro://a?b=1"));
  ASSERT_TRUE(AppInstance::forwardURL(home.path().string(), "fb1pro://authorize?code=c"));
  auto bad = AppInstance::forwardURL(home.path().string(), "not a link");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, kAppInstanceErrorBadLink);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return links.size() == 2; }, 10));
  EXPECT_EQ(links, (std::vector<std::string>{"com.kestravon.ios.pro://a?b=1",
                                             "fb1pro://authorize?code=c"}));

  running->reset();
  EXPECT_FALSE(std::filesystem::exists(socket));
  auto nobody = AppInstance::forwardURL(home.path().string(), "app://x", 0.2);
  ASSERT_FALSE(nobody);
  EXPECT_EQ(nobody.error().code, kAppInstanceErrorNotDelivered);
}

TEST_F(AppInstanceTest, ARunThatTakesNoLinksRefusesThem) {
  auto running = AppInstance::acquire(home.path().string());
  ASSERT_TRUE(running);
  ASSERT_TRUE((*running)->listen(nullptr));
  auto refused = AppInstance::forwardURL(home.path().string(), "app://x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, kAppInstanceErrorNotDelivered);
  EXPECT_NE(refused.error().localizedDescription().find("takes no links"), std::string::npos);
}

// A runtime folder others can enter is not used: the lock and socket go to a private folder.
TEST_F(AppInstanceTest, AnOpenRuntimeFolderIsPassedOver) {
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::all,
                               std::filesystem::perm_options::replace);
  auto folder = AppInstance::runtimeDirectory();
  ASSERT_TRUE(folder);
  EXPECT_NE(*folder, runtime.path().string());
  struct stat st {};
  ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 077, 0u);
}

}  // namespace
}  // namespace platform
