/*
 * Exercises the app-home paths, the shared FileManager, atomic file writes and FileHandle against
 * real files on disk. The fixture makes a temporary directory the app home before each of its
 * tests, so tilde paths, the folder functions and path() resolve below one root. Tests mostly
 * create files with writeFileAtomically, act on them, then read the outcome back through text(),
 * FileManager or std::filesystem. The app home and the rename hook outlive a single test, so
 * TearDown resets both.
 */
#include "platform/foundation/file_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_handle.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FileManagerTest : public testing::Test {
 protected:
  void SetUp() override { setAppHome(home_.path().string()); }
  // This also runs when a fatal assertion has ended the test body early, so neither the override
  // nor a hook that captured a test's locals stays set for the next test.
  void TearDown() override {
    setAppHome({});
    setAtomicWriteRenameHookForTesting(nullptr);
  }
  std::string path(const std::string& name) const { return (home_ / name).string(); }
  // Unwraps the read without checking it, so call it only for files that must exist at that point.
  static std::string text(const std::string& path) { return readTextFile(path).value(); }

  // Built with the fixture object before SetUp and destroyed after TearDown, so the app home stops
  // naming this directory before the object goes away.
  kv::test::TempDir home_{"kv-fm"};
  FileManager& fm_ = FileManager::defaultManager();
};

// A plain TEST, since the fixture's SetUp would already have overridden the home. The variable
// must be set in the environment the tests run in.
TEST(AppHome, ComesFromTheEnvironmentUnlessOverridden) {
  const char* env = std::getenv("KESTRAVON_HOME");
  // Fatal because building a path from a null pointer below would be undefined.
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(appHome(), fs::path(env).string());
  // The trailing slash is dropped on the way in, and the empty string further down lifts the
  // override again.
  setAppHome("/srv/other/");
  EXPECT_EQ(appHome(), "/srv/other");
  setAppHome({});
  EXPECT_EQ(appHome(), fs::path(env).string());
}

TEST_F(FileManagerTest, PhoneFoldersLiveInTheAppHome) {
  createAppFolders();
  const std::pair<std::string, std::string> expected[] = {
      {documentsDirectory(), "Documents"},
      {libraryDirectory(), "Library"},
      {applicationSupportDirectory(), "Library/Application Support"},
      {cachesDirectory(), "Library/Caches"},
      {preferencesDirectory(), "Library/Preferences"},
  };
  for (const auto& [actual, relative] : expected) {
    EXPECT_EQ(actual, path(relative));
    EXPECT_TRUE(fs::is_directory(actual)) << actual;
  }
  // Unlike the folders above, the temporary directory is returned with a trailing slash, so a file
  // name can be appended directly.
  EXPECT_EQ(temporaryDirectory(), path("tmp") + "/");
  EXPECT_EQ(searchPathForDirectories(SearchPathDirectory::Document).front(), path("Documents"));
  EXPECT_EQ(expandTilde("~/Documents/a.txt"), path("Documents/a.txt"));
  EXPECT_EQ(expandTilde("~"), home_.path().string());
  // Only a leading tilde stands for the home; one in the middle of a path is an ordinary name.
  EXPECT_EQ(expandTilde("/abs/~/x"), "/abs/~/x");
  EXPECT_EQ(abbreviateWithTilde(path("Documents/a.txt")), "~/Documents/a.txt");
}

TEST_F(FileManagerTest, CreateListMoveCopyAndRemove) {
  ASSERT_TRUE(fm_.createDirectoryAtPath("~/a/b/c", true));
  EXPECT_FALSE(fm_.createDirectoryAtPath("~/x/y", false)) << "no parents without intermediates";
  ASSERT_TRUE(writeFileAtomically(path("a/b/c/file.txt"), std::string_view("hello")));
  ASSERT_TRUE(writeFileAtomically(path("a/b/top.txt"), std::string_view("top")));
  bool isDir = false;
  EXPECT_TRUE(fm_.fileExistsAtPath(path("a/b"), &isDir));
  EXPECT_TRUE(isDir);
  EXPECT_TRUE(fm_.fileExistsAtPath("~/a/b/top.txt", &isDir));
  EXPECT_FALSE(isDir);

  // The comparison is exact, so it fixes the order of the listing as well as its entries, and
  // shows that it does not descend into c.
  EXPECT_EQ(*fm_.contentsOfDirectoryAtPath(path("a/b")),
            (std::vector<std::string>{"c", "top.txt"}));
  // Subpaths are relative to the directory asked about, and each folder comes directly before its
  // own contents: b, then all of b/c, then b/top.txt.
  EXPECT_EQ(*fm_.subpathsOfDirectoryAtPath(path("a")),
            (std::vector<std::string>{"b", "b/c", "b/c/file.txt", "b/top.txt"}));

  ASSERT_TRUE(fm_.copyItemAtPath(path("a"), path("copy")));
  EXPECT_EQ(text(path("copy/b/c/file.txt")), "hello");
  // The destination now exists from the first copy, so the second is refused instead of being
  // merged into it.
  Status exists = fm_.copyItemAtPath(path("a"), path("copy"));
  ASSERT_FALSE(exists);
  EXPECT_EQ(exists.error().code, kFileWriteFileExistsError);

  ASSERT_TRUE(fm_.moveItemAtPath(path("a/b/top.txt"), path("moved.txt")));
  EXPECT_FALSE(fm_.fileExistsAtPath(path("a/b/top.txt")));
  EXPECT_EQ(text(path("moved.txt")), "top");
  EXPECT_FALSE(fm_.moveItemAtPath(path("copy/b/c/file.txt"), path("moved.txt")))
      << "moving onto an existing file fails and keeps both";
  EXPECT_EQ(text(path("moved.txt")), "top");

  // Removes a folder that still has contents, so removal is recursive.
  ASSERT_TRUE(fm_.removeItemAtPath(path("copy")));
  EXPECT_FALSE(fm_.fileExistsAtPath(path("copy")));
  Status missing = fm_.removeItemAtPath(path("copy"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, kFileNoSuchFileError);
  EXPECT_EQ(missing.error().userInfo[kFilePathErrorKey].asString(), path("copy"));
  EXPECT_FALSE(fm_.contentsOfDirectoryAtPath(path("nothing")).ok());
}

TEST_F(FileManagerTest, AttributesSizesDatesAndFreeSpace) {
  ASSERT_TRUE(writeFileAtomically(path("f.bin"), Data(1234, 7)));
  auto attrs = fm_.attributesOfItemAtPath(path("f.bin"));
  ASSERT_TRUE(attrs.ok());
  EXPECT_EQ(attrs->size, 1234u);
  EXPECT_FALSE(attrs->isDirectory);
  EXPECT_LE(attrs->creationDate, attrs->modificationDate);
  // A lower bound on the time rules out a date left at zero or near it.
  EXPECT_GT(attrs->modificationDate.secondsSince1970, 1.6e9);

  // The half second checks that fractions are stored: a time cut to whole seconds would be off by
  // 0.5, far beyond the tolerance of 1e-3.
  ASSERT_TRUE(fm_.setModificationDate(path("f.bin"), Date(1500000000.5)));
  EXPECT_NEAR(fm_.attributesOfItemAtPath(path("f.bin"))->modificationDate.secondsSince1970,
              1500000000.5, 1e-3);
  EXPECT_EQ(*fm_.fileSizeAtPath(path("f.bin")), 1234u);
  EXPECT_EQ(fm_.fileSizeAtPath(path("none")).error().code, kFileNoSuchFileError);

  auto volume = fm_.attributesOfFileSystemForPath(home_.path().string());
  ASSERT_TRUE(volume.ok());
  EXPECT_GT(volume->size, 0u);
  EXPECT_LE(volume->freeSize, volume->size);
}

TEST_F(FileManagerTest, ExcludedFromBackupIsStoredWithTheFile) {
  ASSERT_TRUE(writeFileAtomically(path("cache.db"), std::string_view("x")));
  EXPECT_FALSE(fm_.isExcludedFromBackup(path("cache.db")));
  ASSERT_TRUE(fm_.setExcludedFromBackup(path("cache.db"), true));
  EXPECT_TRUE(fm_.isExcludedFromBackup(path("cache.db")));
  // The mark has to survive a rename, which it would not if it were kept in a list of paths.
  ASSERT_TRUE(fm_.moveItemAtPath(path("cache.db"), path("renamed.db")));
  EXPECT_TRUE(fm_.isExcludedFromBackup(path("renamed.db")));
  ASSERT_TRUE(fm_.setExcludedFromBackup(path("renamed.db"), false));
  EXPECT_FALSE(fm_.isExcludedFromBackup(path("renamed.db")));
  // Marking a missing file fails; nothing is remembered for a file created there later.
  EXPECT_FALSE(fm_.setExcludedFromBackup(path("missing"), true));
}

// Flushed or not, the write replaces the file whole or not at all.
TEST_F(FileManagerTest, AtomicWriteLeavesTheOldOrTheNewFile) {
  for (auto durability : {WriteDurability::Synced, WriteDurability::CrashSafe}) {
    SCOPED_TRACE(durability == WriteDurability::Synced ? "synced" : "crash-safe");
    std::string file = path("state.plist");
    ASSERT_TRUE(writeFileAtomically(file, std::string_view("old contents"), durability));

    int calls = 0;
    // Returning false makes the write fail at the point where it would rename its temporary file
    // over the target. The lambda refers to locals of this loop pass, so it must be cleared before
    // they go out of scope.
    setAtomicWriteRenameHookForTesting([&](const std::string& target) {
      ++calls;
      EXPECT_EQ(target, file);
      return false;  // as if the process died before the rename
    });
    Status failed = writeFileAtomically(file, std::string_view("new contents"), durability);
    EXPECT_FALSE(failed);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(text(file), "old contents");
    // The home holds state.plist alone, so a count of 2 would mean the failed write left its
    // temporary file behind.
    EXPECT_EQ(fm_.contentsOfDirectoryAtPath(home_.path().string())->size(), 1u) << "no temp left";

    setAtomicWriteRenameHookForTesting(nullptr);
    ASSERT_TRUE(writeFileAtomically(file, std::string_view("new contents"), durability));
    EXPECT_EQ(text(file), "new contents");
    EXPECT_EQ(fm_.contentsOfDirectoryAtPath(home_.path().string())->size(), 1u);

    // Missing parent folders are not created by the write; it fails.
    EXPECT_FALSE(writeFileAtomically(path("no/such/folder/f"), std::string_view("x"), durability));
    fs::remove(file);
  }
}

TEST_F(FileManagerTest, AtomicWriteKeepsTheModeOfTheFileItReplaces) {
  // Modes the creation mask leaves whole and modes it would cut (group or other writes).
  for (auto mode : {fs::perms(0600), fs::perms(0640), fs::perms(0755), fs::perms(0444),
                    fs::perms(0666), fs::perms(0620)}) {
    std::string file = path("secret");
    ASSERT_TRUE(writeFileAtomically(file, std::string_view("old")));
    // Setting permissions explicitly is not subject to the creation mask, so the old file has
    // exactly this mode before it is replaced.
    fs::permissions(file, mode);
    ASSERT_TRUE(writeFileAtomically(file, std::string_view("new")));
    // With a mask of 022, for example, a new file created with 0666 would end up as 0644, so
    // equality needs the mode to be set on the replacement itself. The 0444 case also shows that a
    // read-only file can be replaced.
    EXPECT_EQ(fs::status(file).permissions(), mode) << std::oct << static_cast<int>(mode);
    EXPECT_EQ(text(file), "new");
    fs::remove(file);
  }
}

TEST_F(FileManagerTest, AtomicWriteGoesThroughSymbolicLinksToTheirTarget) {
  fs::create_directories(path("real"));
  fs::create_directories(path("links"));
  struct Case {
    const char* name;
    std::function<void()> link;  // makes links/state pointing (maybe indirectly) at the target
    // The file the link finally leads to. In the dangling case it does not exist until the write
    // creates it.
    std::string target;
  };
  const Case cases[] = {
      {"absolute", [&] { fs::create_symlink(path("real/state"), path("links/state")); },
       path("real/state")},
      {"relative", [&] { fs::create_symlink("../real/state", path("links/state")); },
       path("real/state")},
      {"chain",
       [&] {
         // Relative links resolve from the folder that holds them: links/state leads to
         // real/alias, and "state" there means real/state.
         fs::create_symlink("state", path("real/alias"));
         fs::create_symlink("../real/alias", path("links/state"));
       },
       path("real/state")},
      {"dangling", [&] { fs::create_symlink("../real/new", path("links/state")); },
       path("real/new")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty folders, since creating a symlink over an existing name would
    // throw.
    fs::remove_all(path("real"));
    fs::remove_all(path("links"));
    fs::create_directories(path("real"));
    fs::create_directories(path("links"));
    if (std::string(c.name) != "dangling") {
      ASSERT_TRUE(writeFileAtomically(c.target, std::string_view("old")));
      // A mode unlike the usual default, so the check after the write shows it was taken from the
      // target behind the link.
      fs::permissions(c.target, fs::perms(0600));
    }
    c.link();
    auto linkTarget = fs::read_symlink(path("links/state"));

    ASSERT_TRUE(writeFileAtomically(path("links/state"), std::string_view("new")));
    // Renaming onto the given path would turn the link into a regular file; the new contents must
    // go to the target and the link text stay as it was.
    ASSERT_TRUE(fs::is_symlink(path("links/state")));
    EXPECT_EQ(fs::read_symlink(path("links/state")), linkTarget);
    EXPECT_EQ(text(c.target), "new");
    if (std::string(c.name) != "dangling") {
      EXPECT_EQ(fs::status(c.target).permissions(), fs::perms(0600));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(path("links")), fs::directory_iterator()), 1)
        << "nothing but the link in its folder";
  }

  // The two links point at each other, so no target can be found. The write must fail and leave
  // the link in place.
  fs::create_symlink("loop-b", path("links/loop-a"));
  fs::create_symlink("loop-a", path("links/loop-b"));
  EXPECT_FALSE(writeFileAtomically(path("links/loop-a"), std::string_view("x")));
  EXPECT_TRUE(fs::is_symlink(path("links/loop-a")));
}

TEST_F(FileManagerTest, ConcurrentAtomicWritesNeverMix) {
  std::string file = path("shared.txt");
  // Two bodies that differ in every byte and are long, so a partial or mixed file would match
  // neither.
  const std::string a(100000, 'a'), b(100000, 'b');
  std::thread t1([&] {
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(writeFileAtomically(file, std::string_view(a)));
  });
  std::thread t2([&] {
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(writeFileAtomically(file, std::string_view(b)));
  });
  for (int i = 0; i < 50; ++i) {
    auto contents = readTextFile(file);
    // A read may come before the first write has created the file, so a failed read is skipped and
    // only contents actually read are judged.
    if (contents.ok()) {
      EXPECT_TRUE(*contents == a || *contents == b);
    }
  }
  t1.join();
  t2.join();
}

TEST_F(FileManagerTest, FileHandleReadsSeeksAppendsAndTruncates) {
  std::string file = path("trace.bin");
  // The convenience opener reports a missing file as null, while open() below gives the error
  // code.
  EXPECT_EQ(FileHandle::fileHandleForUpdatingAtPath(file), nullptr) << "file must exist";
  auto opened = FileHandle::open(file, FileHandle::Mode::Reading);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().code, kFileNoSuchFileError);

  ASSERT_TRUE(writeFileAtomically(file, std::string_view("0123456789")));
  auto handle = FileHandle::fileHandleForUpdatingAtPath(file);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(*handle->readDataOfLength(4), (Data{'0', '1', '2', '3'}));
  EXPECT_EQ(handle->offsetInFile(), 4u);
  ASSERT_TRUE(handle->seekToFileOffset(8));
  EXPECT_EQ(*handle->readDataToEndOfFile(), (Data{'8', '9'}));
  EXPECT_TRUE(handle->readDataOfLength(5)->empty()) << "at the end";

  // Reads and writes share one offset. AB lands at offset 10, then x overwrites the byte at offset
  // 2, which turns 0123456789 into 01x3456789AB.
  EXPECT_EQ(*handle->seekToEndOfFile(), 10u);
  ASSERT_TRUE(handle->writeData(Data{'A', 'B'}));
  ASSERT_TRUE(handle->seekToFileOffset(2));
  ASSERT_TRUE(handle->writeData(Data{'x'}));
  ASSERT_TRUE(handle->synchronizeFile());
  EXPECT_EQ(text(file), "01x3456789AB");

  // Truncating also moves the offset, which was 3 after writing x, to the new end at 5. The next
  // write therefore appends and gives 01x34! instead of 01x!4.
  ASSERT_TRUE(handle->truncateFileAtOffset(5));
  EXPECT_EQ(handle->offsetInFile(), 5u);
  ASSERT_TRUE(handle->writeData(Data{'!'}));
  handle->closeFile();
  EXPECT_EQ(text(file), "01x34!");
  // Using a closed handle reports failure for writes and reads alike.
  EXPECT_FALSE(handle->writeData(Data{'z'})) << "closed";
  EXPECT_FALSE(handle->readDataToEndOfFile().ok());

  auto reader = FileHandle::fileHandleForReadingAtPath(file);
  ASSERT_NE(reader, nullptr);
  EXPECT_FALSE(reader->writeData(Data{'z'})) << "read-only handle";
  EXPECT_EQ(text(file), "01x34!");
}

}  // namespace
}  // namespace platform
