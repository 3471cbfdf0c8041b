/*
 * Packs small archives with ZipWriter, unpacks them with ZipArchive::unzipFile and inspects the
 * folder left on disk. The fixture supplies a temporary directory in which pack.zip and the
 * destination folder voice lie side by side, so leftovers next to either can be noticed. Archives
 * that the writer would not produce by itself are made by patching the finished file's bytes. The
 * failure tests check both the error reported and that the destination is as it was before the
 * call.
 */
#include "platform/foundation/zip_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a content
// mismatch.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Truncates an existing file. The temporary stream is closed at the end of the statement, so the
// bytes can be read back at once.
void writeAll(const fs::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Replaces every occurrence of `from` in the file's bytes (names sit in two headers).
void patchBytes(const fs::path& path, const std::string& from, const std::string& to) {
  // The replacement must be as long as the original, because the headers of a zip store name
  // lengths, sizes and offsets that would no longer fit.
  std::string bytes = readAll(path);
  for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
    bytes.replace(at, from.size(), to);
  writeAll(path, bytes);
}

std::int64_t code(ZipArchiveError e) {
  return static_cast<std::int64_t>(e);
}

class ZipArchiveTest : public testing::Test {
 protected:
  fs::path zipPath() const { return dir_ / "pack.zip"; }
  fs::path destination() const { return dir_ / "voice"; }

  // The archive is complete only after close, so callers may patch or unpack it once this returns.
  // A failed ASSERT here or in fill leaves only that function, and the test itself goes on.
  void writeZip(const std::function<void(ZipWriter&)>& fill) {
    auto writer = ZipWriter::create(zipPath());
    ASSERT_TRUE(writer.ok());
    fill(**writer);
    ASSERT_TRUE((*writer)->close().ok());
  }

  // GoogleTest builds a new fixture for each test, so no test sees another's archive or folder.
  kv::test::TempDir dir_{"kv-zip"};
};

// Unpacking merges: one.mp3 is in both places and is replaced, two.mp3 is only in the folder and
// stays, and tools is created although the archive has no directory entry for it.
TEST_F(ZipArchiveTest, UnpacksIntoFolderReplacingSameNamesAndKeepingOthers) {
  fs::create_directories(destination() / "words");
  writeAll(destination() / "words" / "one.mp3", "old one");
  writeAll(destination() / "words" / "two.mp3", "old two");
  writeZip([](ZipWriter& zip) {
    ASSERT_TRUE(zip.addDirectory("words").ok());
    ASSERT_TRUE(zip.addFile("words/one.mp3", std::string(5000, 'x')).ok());
    ZipWriter::EntryOptions exec;
    // The regular-file type bit with rwxrwxr-x. The file is expected as 0755 below, so the execute
    // bits survive while the group's write bit does not.
    exec.unixMode = 0100775;
    exec.compress = false;
    ASSERT_TRUE(zip.addFile("tools/run.sh", "#!/bin/sh\n", exec).ok());
  });
  const auto status = ZipArchive::unzipFile(zipPath(), destination());
  ASSERT_TRUE(status.ok()) << status.error().localizedDescription();
  EXPECT_EQ(readAll(destination() / "words" / "one.mp3"), std::string(5000, 'x'));
  EXPECT_EQ(readAll(destination() / "words" / "two.mp3"), "old two");
  EXPECT_EQ(readAll(destination() / "tools" / "run.sh"), "#!/bin/sh\n");
  struct stat st{};
  ASSERT_EQ(::stat((destination() / "tools" / "run.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(::stat((destination() / "words" / "one.mp3").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // Nothing of the staging folder is left beside the destination.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_.path()))
    names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"pack.zip", "voice"}));
}

// Neither new nor folder exists beforehand, so parents have to be created as well.
TEST_F(ZipArchiveTest, CreatesAMissingDestination) {
  writeZip([](ZipWriter& zip) { ASSERT_TRUE(zip.addFile("a.txt", "A").ok()); });
  ASSERT_TRUE(ZipArchive::unzipFile(zipPath(), dir_ / "new" / "folder").ok());
  EXPECT_EQ(readAll(dir_ / "new" / "folder" / "a.txt"), "A");
}

// One archive that must be refused. The fill callback adds its entries after a good one, patch
// then alters the finished file, and limits apply to the unpacking.
struct HostileCase {
  const char* label;
  std::function<void(ZipWriter&)> fill;
  std::function<void(const fs::path& zip)> patch;  // after writing, or null
  ZipLimits limits;
  ZipArchiveError expected;
  const char* named;  // the message names this entry (or nothing when null)
};

// Each case starts from a folder holding only keep.txt with the text "stored", and must end with
// the same folder whatever entry caused the failure.
TEST_F(ZipArchiveTest, HostileArchivesFailWithoutChangingTheFolder) {
  ZipWriter::EntryOptions stored;
  stored.compress = false;
  ZipWriter::EntryOptions locked;
  locked.password = "secret";
  // The duplicate case repeats the keep.txt that the loop adds first. The bomb is 1 MiB of zeros,
  // which packs small but exceeds its limit of 64 KiB once unpacked. The CRC case stores its data
  // uncompressed so that the payload can be found and changed by one letter while the recorded
  // checksum stays.
  const std::vector<HostileCase> cases = {
      {"absolute", [](ZipWriter& z) { (void)z.addFile("/tmp/evil", "x"); }, nullptr, {},
       ZipArchiveError::kUnsafeName, "/tmp/evil"},
      {"dot-dot", [](ZipWriter& z) { (void)z.addFile("../evil", "x"); }, nullptr, {},
       ZipArchiveError::kUnsafeName, "../evil"},
      {"dot-dot inside", [](ZipWriter& z) { (void)z.addFile("a/../../evil", "x"); }, nullptr, {},
       ZipArchiveError::kUnsafeName, "a/../../evil"},
      {"backslash", [](ZipWriter& z) { (void)z.addFile("..\\evil", "x"); }, nullptr, {},
       ZipArchiveError::kUnsafeName, "..\\evil"},
      {"NUL", [](ZipWriter& z) { (void)z.addFile("evil#name", "x"); },
       [](const fs::path& p) { patchBytes(p, "evil#name", std::string("evil\0name", 9)); }, {},
       ZipArchiveError::kUnsafeName, "evil\\0name"},
      {"symlink", [](ZipWriter& z) { (void)z.addSymlink("link", "/etc/passwd"); }, nullptr, {},
       ZipArchiveError::kNotRegular, "link"},
      {"encrypted", [&](ZipWriter& z) { (void)z.addFile("locked.mp3", "data", locked); }, nullptr,
       {}, ZipArchiveError::kEncrypted, "locked.mp3"},
      {"CRC", [&](ZipWriter& z) { (void)z.addFile("bad.mp3", "PAYLOAD-PAYLOAD", stored); },
       [](const fs::path& p) { patchBytes(p, "PAYLOAD-PAYLOAD", "PAYLOAD-PAYLOAX"); }, {},
       ZipArchiveError::kCorrupt, "bad.mp3"},
      {"too many entries",
       [](ZipWriter& z) {
         // With the good entry first this makes 6 entries against a limit of 4.
         for (int i = 0; i < 5; ++i)
           (void)z.addFile("f" + std::to_string(i), "x");
       },
       nullptr, ZipLimits{4, 1 << 20}, ZipArchiveError::kTooManyEntries, nullptr},
      {"bomb", [](ZipWriter& z) { (void)z.addFile("zeros", std::string(1 << 20, '\0')); }, nullptr,
       ZipLimits{100, 64 * 1024}, ZipArchiveError::kTooLarge, "zeros"},
      {"duplicate", [](ZipWriter& z) { (void)z.addFile("keep.txt", "again"); }, nullptr, {},
       ZipArchiveError::kDuplicate, "keep.txt"},
      {"file where a folder must go",
       [](ZipWriter& z) {
         (void)z.addFile("x", "file");
         (void)z.addFile("x/y", "inside");
       },
       nullptr, {}, ZipArchiveError::kDuplicate, "x/y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Both the folder and the archive are made anew, so nothing carries over from the previous
    // case.
    fs::remove_all(destination());
    fs::create_directories(destination());
    writeAll(destination() / "keep.txt", "stored");
    fs::remove(zipPath());
    // If entries were written straight into the folder, this good one would already have turned
    // "stored" into "replaced" when the bad one fails.
    writeZip([&](ZipWriter& zip) {
      ASSERT_TRUE(zip.addFile("keep.txt", "replaced").ok());  // a good entry first
      c.fill(zip);
    });
    if (c.patch)
      c.patch(zipPath());
    const auto status = ZipArchive::unzipFile(zipPath(), destination(), c.limits);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().domain, kZipArchiveErrorDomain);
    EXPECT_EQ(status.error().code, code(c.expected)) << status.error().localizedDescription();
    if (c.named) {
      EXPECT_NE(status.error().localizedDescription().find(c.named), std::string::npos)
          << status.error().localizedDescription();
    }
    EXPECT_EQ(readAll(destination() / "keep.txt"), "stored");
    // Counting recursively from the temporary directory also finds staging leftovers and files
    // that escaped from voice into its parent.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(dir_.path()))
      ++count;
    EXPECT_EQ(count, 3u) << "pack.zip, voice, voice/keep.txt and nothing else";
    // One level above the temporary directory, where the count does not reach.
    EXPECT_FALSE(fs::exists(dir_.path().parent_path() / "evil"));
  }
}

// The folder sub is a link to a directory elsewhere, so following it would create x.mp3 outside
// the destination. The link counts as a name already taken, hence kDuplicate.
TEST_F(ZipArchiveTest, RefusesToWriteThroughALinkInTheDestination) {
  kv::test::TempDir outside{"kv-zip-out"};
  fs::create_directories(destination());
  fs::create_directory_symlink(outside.path(), destination() / "sub");
  writeZip([](ZipWriter& zip) { ASSERT_TRUE(zip.addFile("sub/x.mp3", "x").ok()); });
  const auto status = ZipArchive::unzipFile(zipPath(), destination());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().code, code(ZipArchiveError::kDuplicate));
  EXPECT_FALSE(fs::exists(outside.path() / "x.mp3"));
}

TEST_F(ZipArchiveTest, DamagedOrMissingArchivesNameTheFile) {
  writeZip([](ZipWriter& zip) { ASSERT_TRUE(zip.addFile("a.txt", std::string(3000, 'a')).ok()); });
  // The good archive is kept in memory because the loop overwrites the file. A zip's directory
  // lies at its end, so the first half alone has none.
  const std::string whole = readAll(zipPath());
  struct Case {
    const char* label;
    std::string bytes;
  } cases[] = {{"empty", ""}, {"truncated", whole.substr(0, whole.size() / 2)},
               {"not a zip", "ID3 this is an mp3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writeAll(zipPath(), c.bytes);
    const auto status = ZipArchive::unzipFile(zipPath(), destination());
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, code(ZipArchiveError::kCannotOpen));
    EXPECT_NE(status.error().localizedDescription().find("pack.zip"), std::string::npos);
    // The archive is opened before the destination is made, so a failure leaves no empty folder.
    EXPECT_FALSE(fs::exists(destination()));
  }
}

// Only a whole component of "." or ".." is refused, so "..hidden" is a normal name. One trailing
// slash is dropped, but an empty component inside a name, as in "a//b", is refused.
TEST(ZipEntryNameTest, SafeNamesMapToRelativePaths) {
  EXPECT_EQ(ZipArchive::safeEntryPath("a/b/c.mp3").value(), fs::path("a/b/c.mp3"));
  EXPECT_EQ(ZipArchive::safeEntryPath("folder/").value(), fs::path("folder"));
  EXPECT_EQ(ZipArchive::safeEntryPath("..hidden").value(), fs::path("..hidden"));
  for (const char* bad : {"", "/", "a//b", "./a", "a/./b", "..", "a/..", "/abs"})
    EXPECT_FALSE(ZipArchive::safeEntryPath(bad).ok()) << bad;
}

}  // namespace
}  // namespace platform
