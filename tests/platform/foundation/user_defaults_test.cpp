#include "platform/foundation/user_defaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <limits>
#include <thread>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/run_loop.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

class UserDefaultsTest : public testing::Test {
 protected:
  std::shared_ptr<UserDefaults> open() { return std::make_shared<UserDefaults>(path_); }
  kv::test::TempDir dir_{"kv-defaults"};
  std::string path_ = (dir_ / "com.kestravon.test.plist").string();
};

TEST_F(UserDefaultsTest, TypedValuesSurviveANewObject) {
  {
    auto defaults = open();
    defaults->setBool(true, "bool");
    defaults->setInteger(-5000000000LL, "integer");
    defaults->setFloat(1.5f, "float");
    defaults->setDouble(0.1, "double");
    defaults->setInt(-7, "int");
    defaults->setUnsignedInt(4000000000u, "uint");
    defaults->setLongLong(std::numeric_limits<std::int64_t>::min(), "longlong");
    defaults->setUnsignedLongLong(std::numeric_limits<std::uint64_t>::max(), "ulonglong");
    defaults->setObject("text", "string");
    defaults->setObject(Data{1, 2, 3}, "data");
    defaults->setObject(Date(1433161800.0), "date");
    defaults->setObject(Value::array({"de", "en"}), "AppleLanguages");
    defaults->setObject(Value::dictionary({{"a", 1}}), "dict");
  }  // dropping the object writes pending changes
  auto defaults = open();
  EXPECT_TRUE(defaults->boolForKey("bool"));
  EXPECT_EQ(defaults->integerForKey("integer"), -5000000000LL);
  EXPECT_FLOAT_EQ(defaults->floatForKey("float"), 1.5f);
  EXPECT_DOUBLE_EQ(defaults->doubleForKey("double"), 0.1);
  EXPECT_EQ(defaults->intForKey("int"), -7);
  EXPECT_EQ(defaults->unsignedIntForKey("uint"), 4000000000u);
  EXPECT_EQ(defaults->longLongForKey("longlong"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(defaults->unsignedLongLongForKey("ulonglong"),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(defaults->stringForKey("string"), "text");
  EXPECT_EQ(defaults->dataForKey("data"), (Data{1, 2, 3}));
  EXPECT_EQ(defaults->objectForKey("date"), Value(Date(1433161800.0)));
  EXPECT_EQ(defaults->arrayForKey("AppleLanguages")->size(), 2u);
  EXPECT_EQ(defaults->dictionaryForKey("dict")->at("a"), Value(1));
}

TEST_F(UserDefaultsTest, MissingAndMistypedKeysReadAsNothing) {
  auto defaults = open();
  defaults->setObject("12abc", "numericString");
  defaults->setObject(Value::array({1}), "array");
  EXPECT_TRUE(defaults->objectForKey("missing").isNull());
  EXPECT_EQ(defaults->integerForKey("missing"), 0);
  EXPECT_FALSE(defaults->boolForKey("missing"));
  EXPECT_EQ(defaults->stringForKey("missing"), std::nullopt);
  EXPECT_EQ(defaults->integerForKey("numericString"), 12);
  EXPECT_EQ(defaults->integerForKey("array"), 0);
  EXPECT_EQ(defaults->stringForKey("array"), std::nullopt);
  EXPECT_EQ(defaults->dictionaryForKey("array"), std::nullopt);
  EXPECT_EQ(defaults->arrayForKey("numericString"), std::nullopt);
  defaults->setInteger(3, "number");
  EXPECT_EQ(defaults->stringForKey("number"), "3");
}

TEST_F(UserDefaultsTest, RegisteredDefaultsFillInUntilSetAndAreNotStored) {
  auto defaults = open();
  defaults->registerDefaults({{"autoPause", true}, {"volume", 0.8}});
  EXPECT_TRUE(defaults->boolForKey("autoPause"));
  defaults->setBool(false, "autoPause");
  EXPECT_FALSE(defaults->boolForKey("autoPause"));
  defaults->removeObjectForKey("autoPause");
  EXPECT_TRUE(defaults->boolForKey("autoPause"));
  defaults->setObject(Value(), "volume");  // null removes, leaving the registered value
  EXPECT_DOUBLE_EQ(defaults->doubleForKey("volume"), 0.8);
  defaults->setInteger(1, "stored");

  Dictionary all = defaults->dictionaryRepresentation();
  EXPECT_EQ(all.size(), 3u);
  EXPECT_EQ(all.at("stored"), Value(1));
  ASSERT_TRUE(defaults->synchronize());
  auto stored = PropertyListSerialization::propertyListWithContentsOfFile(path_);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(*stored, Value::dictionary({{"stored", 1}}));
}

TEST_F(UserDefaultsTest, ValuesWithoutPlistFormAreRefusedAndNothingIsLost) {
  auto defaults = open();
  defaults->setInteger(1, "kept");
  ASSERT_TRUE(defaults->synchronize());
  struct Thing : Object {};
  EXPECT_FALSE(defaults->setObject(Value(std::make_shared<Thing>()), "object"));
  EXPECT_FALSE(defaults->setObject(Value::array({1, Value()}), "arrayWithNull"));
  EXPECT_TRUE(defaults->objectForKey("object").isNull());
  ASSERT_TRUE(defaults->synchronize());
  defaults.reset();
  EXPECT_EQ(open()->dictionaryRepresentation(), (Dictionary{{"kept", 1}}));
}

TEST_F(UserDefaultsTest, DamagedFileIsKeptAsideAndDefaultsStartEmpty) {
  ASSERT_TRUE(writeFileAtomically(path_, std::string_view("bplist00 truncated")));
  auto defaults = open();
  EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
  EXPECT_EQ(*readTextFile(path_ + ".damaged"), "bplist00 truncated");
  defaults->setInteger(2, "fresh");
  ASSERT_TRUE(defaults->synchronize());
  EXPECT_EQ(open()->integerForKey("fresh"), 2);
  EXPECT_EQ(*readTextFile(path_ + ".damaged"), "bplist00 truncated");
}

TEST_F(UserDefaultsTest, FailedWriteKeepsChangesPendingAndTheOldFile) {
  auto defaults = open();
  defaults->setInteger(1, "v");
  ASSERT_TRUE(defaults->synchronize());
  // The change schedules a background write: the failing rename is in place before it, and
  // stays until the old file is checked, so that write cannot land the value early.
  setAtomicWriteRenameHookForTesting([](const std::string&) { return false; });
  defaults->setInteger(2, "v");
  EXPECT_FALSE(defaults->synchronize());
  EXPECT_EQ(UserDefaults(path_).integerForKey("v"), 1);
  setAtomicWriteRenameHookForTesting(nullptr);
  EXPECT_TRUE(defaults->synchronize());
  EXPECT_EQ(UserDefaults(path_).integerForKey("v"), 2);
}

// A background write in flight must not keep the object alive: its last owner's release
// writes what changed after that write took its copy, before the release returns.
TEST_F(UserDefaultsTest, LastReleaseWritesEverythingWhileABackgroundWriteRuns) {
  struct RemoveHook {
    ~RemoveHook() { setAtomicWriteRenameHookForTesting(nullptr); }
  } removeHook;
  const auto testThread = std::this_thread::get_id();
  for (int i = 1; i <= 8; ++i) {
    SCOPED_TRACE(i);
    auto entered = std::make_shared<std::promise<void>>();
    auto permit = std::make_shared<std::promise<void>>();
    auto gated = std::make_shared<std::atomic<bool>>(false);
    // Holds the first background write just before its rename.
    setAtomicWriteRenameHookForTesting(
        [=, permitted = permit->get_future().share()](const std::string&) {
          if (std::this_thread::get_id() != testThread && !gated->exchange(true)) {
            entered->set_value();
            permitted.wait();
          }
          return true;
        });
    auto defaults = open();
    defaults->setInteger(i, "first");
    entered->get_future().wait();
    defaults->setInteger(i, "second");
    permit->set_value();
    defaults.reset();
    auto stored = PropertyListSerialization::propertyListWithContentsOfFile(path_);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ((*stored)["first"].integerValue(), i);
    EXPECT_EQ((*stored)["second"].integerValue(), i);
  }
}

TEST_F(UserDefaultsTest, ChangesAreWrittenInTheBackgroundAndNotified) {
  auto defaults = open();
  int notified = 0;
  auto token = NotificationCenter::defaultCenter().addObserver(
      UserDefaults::kDidChangeNotification, defaults.get(),
      [&](const Notification&) { ++notified; });
  defaults->setInteger(5, "a");
  defaults->setInteger(6, "b");
  EXPECT_EQ(notified, 2);
  defaults->waitForPendingWrites();
  EXPECT_EQ(UserDefaults(path_).integerForKey("b"), 6) << "written without synchronize";
  EXPECT_EQ(RunLoop::main().pendingCount(), 0u) << "no file work on the main thread";
}

TEST_F(UserDefaultsTest, SafeFromSeveralThreads) {
  auto defaults = open();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        std::string key = "k" + std::to_string(t) + "_" + std::to_string(i % 10);
        defaults->setInteger(i, key);
        (void)defaults->integerForKey(key);
        (void)defaults->dictionaryRepresentation();
        if (i % 50 == 0)
          defaults->synchronize();
      }
    });
  }
  for (auto& th : threads)
    th.join();
  ASSERT_TRUE(defaults->synchronize());
  auto reread = open();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(reread->integerForKey("k" + std::to_string(t) + "_9"), 199);
  }
}

TEST(StandardUserDefaults, LiveInPreferencesNamedAfterTheBundleAndReloadAfterReset) {
  kv::test::TempDir home("kv-home-defaults");
  setAppHome(home.path().string());
  UserDefaults::resetStandardUserDefaults();
  std::string path = UserDefaults::standardDefaultsPath();
  EXPECT_EQ(std::filesystem::path(path).parent_path(), home / "Library/Preferences");
  EXPECT_EQ(std::filesystem::path(path).extension(), ".plist");

  UserDefaults::standardUserDefaults()->setObject("kept", "key");
  UserDefaults::resetStandardUserDefaults();
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(UserDefaults::standardUserDefaults()->stringForKey("key"), "kept");
  UserDefaults::resetStandardUserDefaults();
  setAppHome({});
}

}  // namespace
}  // namespace platform
