#include "platform/secrets/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/secrets/secrets_file_format.h"
#include "tests/support/child_process.h"
#include "tests/support/keyring_session.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/watchdog.h"

namespace platform::secrets {
namespace {

namespace fs = std::filesystem;

Data bytes(std::string_view s) {
  return Data(s.begin(), s.end());
}

// A service name no other test (or repeat) uses: keyring items live as long as
// the test process's keyring.
std::string freshService(const std::string& base) {
  static std::atomic<int> counter{0};
  return base + "." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

unsigned modeOf(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 0777;
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One case table over every back end.
struct Backend {
  const char* name;
  // Makes the store, or skips the test (keyring not available here).
  std::function<std::shared_ptr<SecretStore>(const fs::path& folder)> make;
};

std::shared_ptr<SecretStore> openKeyringOrSkip() {
  std::string why;
  if (!keyringSupported())
    return nullptr;
  if (!kv::test::KeyringSession::shared(&why))
    return nullptr;
  auto store = openKeyringSecretStore();
  return store ? *store : nullptr;
}

class SecretStoreBackendTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    store_ = GetParam().make(dir_.path());
    if (!store_) {
      std::string why = "this build has no libsecret";
      if (keyringSupported())
        kv::test::KeyringSession::shared(&why);
      GTEST_SKIP() << "no keyring for this test: " << why;
    }
    service_ = freshService("org.kestravon.test");
  }

  kv::test::TempDir dir_{"kv-secrets"};
  std::shared_ptr<SecretStore> store_;
  std::string service_;
};

TEST_P(SecretStoreBackendTest, StoresReplacesListsAndRemovesBytes) {
  struct Case {
    const char* what;
    std::string account;
    Data secret;
  };
  const Case cases[] = {
      {"plain", "runner@example.com", bytes("hunter2")},
      {"NUL bytes", "nul", Data{'a', 0, 'b', 0, 0, 0xff}},
      {"Unicode name", "L\u00e4ufer \u8dd1\u8005 \U0001F3C3", bytes("\u00fc\u00f1\u00ee")},
      {"empty secret", "empty", Data{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(store_->setSecret(service_, c.account, c.secret, "Test"));
    auto read = store_->secret(service_, c.account);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ(**read, c.secret);
  }

  // Replacing keeps one entry with the new bytes.
  ASSERT_TRUE(store_->setSecret(service_, "plain-replaced", bytes("old")));
  ASSERT_TRUE(store_->setSecret(service_, "plain-replaced", bytes("new")));
  EXPECT_EQ(**store_->secret(service_, "plain-replaced"), bytes("new"));

  auto listed = store_->accounts(service_);
  ASSERT_TRUE(listed);
  std::vector<std::string> expected{"L\u00e4ufer \u8dd1\u8005 \U0001F3C3", "empty", "nul",
                                    "plain-replaced", "runner@example.com"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(*listed, expected);

  ASSERT_TRUE(store_->removeSecret(service_, "nul"));
  EXPECT_FALSE(store_->secret(service_, "nul")->has_value());
  EXPECT_TRUE(store_->removeSecret(service_, "nul")) << "removing a missing entry succeeds";
  EXPECT_EQ(store_->accounts(service_)->size(), expected.size() - 1);

  // Other services are separate.
  EXPECT_TRUE(store_->accounts(service_ + ".other")->empty());
  EXPECT_FALSE(store_->secret(service_ + ".other", "runner@example.com")->has_value());
}

TEST_P(SecretStoreBackendTest, RefusesBadNamesAndOversizedSecrets) {
  const std::string badNames[] = {"", "line\nbreak", std::string("nul\0x", 5), "\xff\xfe",
                                  std::string(kMaximumNameLength + 1, 'a')};
  for (const auto& name : badNames) {
    auto set = store_->setSecret(service_, name, bytes("x"));
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().code, kErrorInvalidName);
    EXPECT_EQ(store_->secret(name, "account").error().code, kErrorInvalidName);
  }
  auto badLabel = store_->setSecret(service_, "labelled", bytes("x"), "\xc3(");
  ASSERT_FALSE(badLabel);
  EXPECT_EQ(badLabel.error().code, kErrorInvalidName);
  EXPECT_FALSE(store_->secret(service_, "labelled")->has_value());
  auto big = store_->setSecret(service_, "big", Data(kMaximumSecretLength + 1, 'x'));
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().code, kErrorTooLarge);
}

INSTANTIATE_TEST_SUITE_P(
    Backends,
    SecretStoreBackendTest,
    ::testing::Values(Backend{"memory", [](const fs::path&) { return makeMemorySecretStore(); }},
                      Backend{"file",
                              [](const fs::path& folder) -> std::shared_ptr<SecretStore> {
                                return FileSecretStore::open(
                                    (folder / "Secrets" / "secrets.json").string());
                              }},
                      Backend{"keyring", [](const fs::path&) { return openKeyringOrSkip(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The file back end on disk.
class FileSecretStoreTest : public ::testing::Test {
 protected:
  fs::path folder() const { return dir_.path() / "Secrets"; }
  fs::path file() const { return folder() / "secrets.json"; }
  std::shared_ptr<FileSecretStore> open() { return FileSecretStore::open(file().string()); }

  kv::test::TempDir dir_{"kv-secrets"};
};

TEST_F(FileSecretStoreTest, WritesOnlyForItsOwnerAndKeepsNoSecretInTheClear) {
  ASSERT_TRUE(open()->setSecretString("svc", "acc", "s3cret-token"));
  EXPECT_EQ(modeOf(file()), 0600u);
  EXPECT_EQ(modeOf(folder()), 0700u);
  std::string onDisk = readText(file());
  EXPECT_EQ(onDisk.find("s3cret-token"), std::string::npos);
  // A second store reads what the first wrote; no temporary file stays behind.
  EXPECT_EQ(**open()->secretString("svc", "acc"), "s3cret-token");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
}

TEST_F(FileSecretStoreTest, NarrowsAWiderModeOfFileAndFolder) {
  ASSERT_TRUE(open()->setSecretString("svc", "acc", "x"));
  fs::permissions(file(), fs::perms(0644));
  fs::permissions(folder(), fs::perms(0755));
  EXPECT_EQ(**open()->secretString("svc", "acc"), "x");
  EXPECT_EQ(modeOf(file()), 0600u);
  EXPECT_EQ(modeOf(folder()), 0700u);
}

TEST_F(FileSecretStoreTest, RefusesASymbolicLinkAndLeavesItsTargetAlone) {
  fs::create_directories(folder());
  fs::path target = dir_.path() / "elsewhere.txt";
  { std::ofstream(target) << "keep me"; }
  fs::create_symlink(target, file());
  auto store = open();
  auto set = store->setSecretString("svc", "acc", "x");
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().code, kErrorRefused);
  EXPECT_EQ(store->secret("svc", "acc").error().code, kErrorRefused);
  EXPECT_EQ(readText(target), "keep me");
  EXPECT_TRUE(fs::is_symlink(file()));
}

TEST_F(FileSecretStoreTest, RefusesASymbolicLinkedFolder) {
  fs::path real = dir_.path() / "real";
  fs::create_directories(real);
  fs::create_directory_symlink(real, folder());
  auto set = open()->setSecretString("svc", "acc", "x");
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().code, kErrorRefused);
  EXPECT_TRUE(fs::is_empty(real));
}

TEST_F(FileSecretStoreTest, MovesADamagedFileAsideAndStartsEmpty) {
  fs::create_directories(folder());
  const std::string damagedTexts[] = {
      "not json at all",
      R"({"format":"kestravon-secrets","version":1,"items":[{"service":"s","account":"a","secret":"zz"}]})",
      R"({"format":"kestravon-secrets","version":9,"items":[]})",
  };
  for (const auto& text : damagedTexts) {
    SCOPED_TRACE(text);
    fs::remove_all(folder());
    fs::create_directories(folder());
    { std::ofstream(file()) << text; }
    auto store = open();
    auto read = store->secret("s", "a");
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->has_value());
    EXPECT_EQ(readText(file().string() + ".damaged"), text);
    ASSERT_TRUE(store->setSecretString("s", "a", "fresh"));
    EXPECT_EQ(**open()->secretString("s", "a"), "fresh");
  }
}

TEST_F(FileSecretStoreTest, MigrationMovesEveryEntryOutOfTheFile) {
  auto file = open();
  ASSERT_TRUE(file->setSecret("svc", "one", Data{1, 0, 2}));
  ASSERT_TRUE(file->setSecretString("other", "two", "zwei"));
  auto target = makeMemorySecretStore();
  auto moved = migrateSecrets(*file, *target);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, 2u);
  EXPECT_EQ(**target->secret("svc", "one"), (Data{1, 0, 2}));
  EXPECT_EQ(**target->secretString("other", "two"), "zwei");
  EXPECT_TRUE(open()->entries()->empty());
}

// Two stores that read the file before either wrote keep both changes.
TEST_F(FileSecretStoreTest, TwoStoresOnTheSameFileKeepEachOthersChanges) {
  ASSERT_TRUE(open()->setSecretString("svc", "kept", "from before"));
  auto first = open();
  auto second = open();
  ASSERT_TRUE(first->secret("svc", "kept"));
  ASSERT_TRUE(second->secret("svc", "kept"));
  ASSERT_TRUE(first->setSecretString("svc", "first", "one"));
  ASSERT_TRUE(second->setSecretString("svc", "second", "two"));
  ASSERT_TRUE(second->removeSecret("svc", "kept"));
  EXPECT_EQ(*first->secretString("svc", "second"), std::optional<std::string>("two"))
      << "a store reads what another wrote";
  EXPECT_FALSE(first->secret("svc", "kept")->has_value());
  EXPECT_EQ(*open()->accounts("svc"), (std::vector<std::string>{"first", "second"}));
}

// Processes writing to one file at the same time lose none of each other's entries.
TEST_F(FileSecretStoreTest, ProcessesWritingAtOnceLoseNothing) {
  constexpr int kProcesses = 3;
  constexpr int kEntriesEach = 25;
  kv::test::Watchdog watchdog("processes writing one secrets file", 120);
  std::vector<kv::test::ProcessResult> results(kProcesses);
  std::vector<std::thread> starters;
  for (int p = 0; p < kProcesses; ++p) {
    starters.emplace_back([&, p] {
      results[p] = kv::test::runProcess({KV_SECRETS_FILE_WRITER, file().string(),
                                         "p" + std::to_string(p), std::to_string(kEntriesEach)});
    });
  }
  // This process writes meanwhile too, with a store of its own.
  auto store = open();
  for (int i = 0; i < kEntriesEach; ++i)
    EXPECT_TRUE(store->setSecretString("svc", "here-" + std::to_string(i), "here"));
  for (auto& t : starters)
    t.join();
  for (const auto& r : results)
    EXPECT_EQ(r.exitStatus, 0) << r.output;
  auto accounts = open()->accounts("svc");
  ASSERT_TRUE(accounts);
  EXPECT_EQ(accounts->size(), static_cast<size_t>((kProcesses + 1) * kEntriesEach));
  EXPECT_EQ(*open()->secretString("svc", "p2-24"), std::optional<std::string>("secret of p2-24"));
  EXPECT_EQ(*store->secretString("svc", "p0-7"), std::optional<std::string>("secret of p0-7"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1)
      << "no temporary file stays behind";
}

// A change that cannot be written (the disk is full) fails and leaves the file as it was.
TEST_F(FileSecretStoreTest, AFailedWriteLeavesTheFileAsItWas) {
  ASSERT_TRUE(open()->setSecretString("svc", "kept", "old secret"));
  const std::string before = readText(file());
  auto result = kv::test::runProcess({KV_SECRETS_FILE_WRITER, file().string(), "--full-disk"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, "set: " + std::to_string(kErrorStorage) + "\nremove: " +
                               std::to_string(kErrorStorage) + "\nkept: old secret\n");
  EXPECT_EQ(readText(file()), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1)
      << "the partial file is removed";
}

// The file format's parser takes only well-formed files.
TEST(SecretsFileFormatTest, RoundTripsAndRejectsMalformedFiles) {
  std::vector<SecretsFileEntry> entries{{"svc", "a", "label", Data{0, 1, 0xfe}},
                                        {"svc", "b", "", Data{}}};
  auto parsed = parseSecretsFile(serializeSecretsFile(entries));
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[0].secret, (Data{0, 1, 0xfe}));
  EXPECT_EQ((*parsed)[1].account, "b");

  const char* bad[] = {
      "[]",
      R"({"format":"other","version":1,"items":[]})",
      R"({"format":"kestravon-secrets","version":1})",
      R"({"format":"kestravon-secrets","version":1,"items":[{"service":"","account":"a","secret":""}]})",
      R"({"format":"kestravon-secrets","version":1,"items":[{"service":"s","account":"a","secret":"abc"}]})",
      R"({"format":"kestravon-secrets","version":1,"items":[{"service":"s","account":"a","secret":""},{"service":"s","account":"a","secret":""}]})",
      R"({"format":"kestravon-secrets","version":1,"items":[{"service":"s","account":"a","secret":1}]})",
  };
  for (const char* text : bad)
    EXPECT_FALSE(parseSecretsFile(text)) << text;
}

// The app's store: chosen once, the keyring when one answers.
class SharedSecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setAppHome(home_.path().string());
    SecretStore::setShared(nullptr);
  }
  void TearDown() override {
    SecretStore::setShared(nullptr);
    setAppHome("");
  }
  kv::test::TempDir home_{"kv-home"};
};

TEST_F(SharedSecretStoreTest, WithoutASessionBusTheFileInTheAppHomeServes) {
  kv::test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  auto store = SecretStore::shared();
  EXPECT_EQ(store->backendName(), "file");
  EXPECT_EQ(store, SecretStore::shared()) << "chosen once";
  ASSERT_TRUE(store->setSecretString("svc", "acc", "x"));
  EXPECT_TRUE(fs::exists(defaultSecretsFilePath()));
  EXPECT_EQ(fs::path(defaultSecretsFilePath()).parent_path().parent_path(),
            fs::path(home_.path()) / "Library");
}

TEST_F(SharedSecretStoreTest, AKeyringThatAppearsTakesOverTheFilesEntries) {
  auto keyring = openKeyringOrSkip();
  if (!keyring)
    GTEST_SKIP() << "no keyring here";
  std::string service = freshService("org.kestravon.migration");
  ASSERT_TRUE(FileSecretStore::open(defaultSecretsFilePath())
                  ->setSecret(service, "token", Data{'t', 0, 'k'}));
  auto store = SecretStore::shared();
  EXPECT_EQ(store->backendName(), "keyring");
  EXPECT_EQ(**store->secret(service, "token"), (Data{'t', 0, 'k'}));
  EXPECT_TRUE(FileSecretStore::open(defaultSecretsFilePath())->entries()->empty());
}

TEST(KeyringSecretStoreTest, FindsEntriesAUserAddedWithSecretTool) {
  auto keyring = openKeyringOrSkip();
  if (!keyring)
    GTEST_SKIP() << "no keyring here";
  std::string service = freshService("org.kestravon.tool");
  auto added = kv::test::KeyringSession::shared(nullptr)->secretTool(
      {"store", "--label=Added by hand", "service", service, "account", "me"}, "typed-secret");
  ASSERT_EQ(added.exitStatus, 0);
  EXPECT_EQ(**keyring->secretString(service, "me"), "typed-secret");
  EXPECT_EQ(*keyring->accounts(service), std::vector<std::string>{"me"});
}

}  // namespace
}  // namespace platform::secrets
