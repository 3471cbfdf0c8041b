/*
 * Unpacks a zip archive in two passes, so that a bad archive is refused before its contents reach
 * the destination. The first pass reads the headers through minizip and checks names, types, sizes
 * and conflicts with what the destination already holds. The second writes the files into a hidden
 * staging folder beside the destination, counting the bytes that really come out. Then the staging
 * folder is renamed to the destination, or merged into it when that exists. The staging guard
 * removes what is left on any return.
 */
#include "platform/foundation/zip_archive.h"

#include "platform/foundation/write_all.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <minizip/unzip.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

Error zipArchiveError(ZipArchiveError code, const std::string& text) {
  return Error(kZipArchiveErrorDomain, static_cast<std::int64_t>(code), text);
}

// Entry names come from the archive and may hold a NUL, which is written as \0 so that the message
// stays readable past it.
std::string zipEntryQuoted(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '\0')
      out += "\\0";
    else
      out += c;
  }
  return out + "\"";
}

// Removes a folder tree on destruction unless released.
class StagingFolder {
 public:
  explicit StagingFolder(fs::path path) : path_(std::move(path)) {}
  ~StagingFolder() {
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
  }
  const fs::path& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  // Empty means there is nothing to remove, either after release() or because no folder could be
  // created.
  fs::path path_;
};

// Creates a new, uniquely named folder in the destination's parent and returns its path, or an
// empty path on failure. Being a sibling normally puts it on the same file system, which the later
// renames need, as rename cannot cross file systems.
fs::path stagingPathBeside(const fs::path& destination) {
  std::random_device device;
  std::mt19937_64 random(device());
  const fs::path parent = destination.parent_path().empty() ? fs::path(".") : destination.parent_path();
  std::error_code made;
  // The error is not looked at here: without a parent, create_directory below fails and reports
  // it.
  fs::create_directories(parent, made);
  for (;;) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    fs::path candidate = parent / ("." + destination.filename().string() + ".unzip-" + suffix);
    std::error_code ec;
    // create_directory returns false without an error when the folder already exists; then the
    // loop tries another random name instead of sharing that folder.
    if (fs::create_directory(candidate, ec) && !ec)
      return candidate;
    if (ec && ec != std::errc::file_exists)
      return {};
  }
}

struct UnzipCloser {
  void operator()(void* file) const { unzClose(file); }
};

constexpr std::uint32_t kTypeMask = 0170000;
constexpr std::uint32_t kTypeRegular = 0100000;
constexpr std::uint32_t kTypeDirectory = 0040000;

// Writes the current entry to path, at most `budget` bytes.
Status extractEntry(unzFile zip, const std::string& name, const fs::path& path, mode_t mode,
                    std::uint64_t& budget) {
  if (unzOpenCurrentFile(zip) != UNZ_OK)
    return zipArchiveError(ZipArchiveError::kCorrupt, "Cannot read the entry " + zipEntryQuoted(name));
  // O_EXCL makes an existing file an error, and O_NOFOLLOW refuses a link as the last component,
  // so an entry can only create a new file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    // Saved first, because closing the entry may change errno.
    const int error = errno;
    unzCloseCurrentFile(zip);
    if (error == EEXIST || error == ENOTDIR || error == EISDIR)
      return zipArchiveError(ZipArchiveError::kDuplicate, "The entry " + zipEntryQuoted(name) + " occurs twice");
    return zipArchiveError(ZipArchiveError::kWriteFailed,
                    "Cannot write the entry " + zipEntryQuoted(name) + ": " + std::strerror(error));
  }
  std::vector<char> buffer(64 * 1024);
  Status status;
  for (;;) {
    const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n == 0)
      break;
    if (n < 0) {
      status = zipArchiveError(ZipArchiveError::kCorrupt, "The entry " + zipEntryQuoted(name) + " is damaged");
      break;
    }
    // Tested before the write, so the bytes on disk never exceed the budget. With 100 bytes left,
    // a block of 101 is refused whole.
    if (static_cast<std::uint64_t>(n) > budget) {
      status = zipArchiveError(ZipArchiveError::kTooLarge,
                        "The archive unpacks to too many bytes (at the entry " + zipEntryQuoted(name) + ")");
      break;
    }
    budget -= static_cast<std::uint64_t>(n);
    if (!writeAll(fd, buffer.data(), static_cast<std::size_t>(n))) {
      status = zipArchiveError(ZipArchiveError::kWriteFailed,
                        "Cannot write the entry " + zipEntryQuoted(name) + ": " + std::strerror(errno));
      break;
    }
  }
  // minizip compares the CRC when a fully read entry is closed, so this result has to be checked
  // even though every read succeeded.
  const int closeRc = unzCloseCurrentFile(zip);
  // The tests on status keep the first error: after a failed read or write, the close results do
  // not replace it.
  if (::close(fd) != 0 && status)
    status = zipArchiveError(ZipArchiveError::kWriteFailed, "Cannot write the entry " + zipEntryQuoted(name));
  if (status && closeRc == UNZ_CRCERROR)
    status = zipArchiveError(ZipArchiveError::kCorrupt,
                      "The entry " + zipEntryQuoted(name) + " fails its CRC check");
  else if (status && closeRc != UNZ_OK)
    status = zipArchiveError(ZipArchiveError::kCorrupt, "The entry " + zipEntryQuoted(name) + " is damaged");
  return status;
}

// Every folder on the way to `relative` inside `root` must be a real folder (or not
// exist yet), so moving files in can never follow a link out of the destination.
Status checkTarget(const fs::path& root, const fs::path& relative, bool isDirectory) {
  // Walks down one component at a time. For "a/b.txt" it first requires root/a to be a folder,
  // then root/a/b.txt to be a file or a link.
  fs::path current = root;
  auto it = relative.begin();
  for (auto next = relative.begin(); it != relative.end(); it = next) {
    ++next;
    current /= *it;
    std::error_code ec;
    const auto status = fs::symlink_status(current, ec);
    // Nothing exists below a missing component, so the rest of the path cannot conflict.
    // symlink_status looks at a link itself, so a link to a folder does not pass as a folder.
    if (!fs::exists(status))
      return {};
    const bool last = next == relative.end();
    if (!last || isDirectory) {
      if (!fs::is_directory(status))
        return zipArchiveError(ZipArchiveError::kDuplicate,
                        "\"" + relative.generic_string() + "\" would replace " + current.string() +
                            ", which is not a folder");
    } else if (!fs::is_regular_file(status) && !fs::is_symlink(status)) {
      // A link is accepted as the last component of a file entry because rename replaces the link
      // and leaves its target alone.
      return zipArchiveError(ZipArchiveError::kDuplicate,
                      "\"" + relative.generic_string() + "\" would replace " + current.string() +
                          ", which is not a file");
    }
  }
  return {};
}

}  // namespace

// Turns an entry name into a relative path, or an error that says why it is refused. "docs/a.txt"
// becomes docs, then a.txt; "docs/../a.txt" is refused at its second component instead of being
// simplified.
Result<fs::path> ZipArchive::safeEntryPath(std::string_view name) {
  auto unsafe = [&](const char* why) {
    return zipArchiveError(ZipArchiveError::kUnsafeName,
                    "The entry " + zipEntryQuoted(name) + " is refused: " + why);
  };
  if (name.empty())
    return unsafe("empty name");
  if (name.find('\0') != std::string_view::npos)
    return unsafe("NUL in the name");
  // An ordinary character in a POSIX file name, but a separator on Windows.
  if (name.find('\\') != std::string_view::npos)
    return unsafe("backslash in the name");
  if (name.front() == '/')
    return unsafe("absolute path");
  // A trailing slash only marks a folder, so one is dropped before the name is split: "docs/"
  // gives the path docs.
  std::string_view rest = name;
  if (rest.back() == '/')
    rest.remove_suffix(1);
  if (rest.empty())
    return unsafe("empty name");
  fs::path path;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part.empty())
      return unsafe("empty path component");
    if (part == "..")
      return unsafe("\"..\" leaves the folder");
    if (part == ".")
      return unsafe("\".\" component");
    path /= std::string(part);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  return path;
}

// Returns the first error found. The destination may be missing or an existing folder; in an
// existing one, files of the same name are replaced and others stay.
Status ZipArchive::unzipFile(const fs::path& zipPath, const fs::path& destination,
                             const ZipLimits& limits) {
  std::unique_ptr<void, UnzipCloser> zip(unzOpen64(zipPath.c_str()));
  if (!zip)
    return zipArchiveError(ZipArchiveError::kCannotOpen,
                    "Cannot open the zip archive " + zipPath.string());
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK)
    return zipArchiveError(ZipArchiveError::kCannotOpen,
                    "Cannot read the zip archive " + zipPath.string());
  // Turns an oversized archive away by its own entry count before the walk starts.
  if (global.number_entry > limits.maxEntries)
    return zipArchiveError(ZipArchiveError::kTooManyEntries,
                    "The zip archive " + zipPath.string() + " has " +
                        std::to_string(global.number_entry) + " entries, more than " +
                        std::to_string(limits.maxEntries));

  // First pass: check every entry before anything is written.
  struct Entry {
    std::string name;
    fs::path path;
    bool directory = false;
    mode_t mode = 0644;
  };
  std::vector<Entry> entries;
  // Holds file paths only: a folder may be listed more than once, a file may not.
  std::set<fs::path> seen;
  std::uint64_t declared = 0;
  int rc = unzGoToFirstFile(zip.get());
  while (rc == UNZ_OK) {
    // The limit is applied again to the entries really walked, so it does not depend on the count
    // the archive states.
    if (entries.size() >= limits.maxEntries)
      return zipArchiveError(ZipArchiveError::kTooManyEntries,
                      "The zip archive " + zipPath.string() + " has more than " +
                          std::to_string(limits.maxEntries) + " entries");
    unz_file_info64 info{};
    // The first call fetches only the header, to learn how long the name is; the second call fills
    // a string of that size.
    if (unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      return zipArchiveError(ZipArchiveError::kCorrupt,
                      "The zip archive " + zipPath.string() + " is damaged");
    std::string name(info.size_filename, '\0');
    // The extra byte is for the terminator minizip adds, which lands on the string's own
    // terminating NUL.
    if (unzGetCurrentFileInfo64(zip.get(), &info, name.data(), info.size_filename + 1, nullptr, 0,
                                nullptr, 0) != UNZ_OK)
      return zipArchiveError(ZipArchiveError::kCorrupt,
                      "The zip archive " + zipPath.string() + " is damaged");
    auto path = safeEntryPath(name);
    if (!path)
      return path.error();
    Entry entry;
    entry.name = name;
    entry.path = *path;
    const bool unixHost = (info.version >> 8) == 3;
    // Unix hosts store the file mode in the upper 16 bits: 0x81ED0000 gives 0100755, a regular
    // file with execute bits. For other hosts the mode counts as 0, so the type test below lets
    // them through.
    const std::uint32_t unixMode = unixHost ? static_cast<std::uint32_t>(info.external_fa >> 16) : 0;
    const std::uint32_t type = unixMode & kTypeMask;
    // Any one of three signs makes a folder: the trailing slash, the Unix type or the DOS
    // directory attribute. name.back() is valid here because safeEntryPath has refused an empty
    // name.
    entry.directory = name.back() == '/' || type == kTypeDirectory || (info.external_fa & 0x10);
    // Links, devices and other special files stop the whole archive; they are not skipped.
    if (type != 0 && type != kTypeRegular && type != kTypeDirectory)
      return zipArchiveError(ZipArchiveError::kNotRegular,
                      "The entry " + zipEntryQuoted(name) + " is not a regular file or folder");
    if (info.flag & 1)
      return zipArchiveError(ZipArchiveError::kEncrypted, "The entry " + zipEntryQuoted(name) + " is encrypted");
    if (!entry.directory && info.compression_method != 0 && info.compression_method != Z_DEFLATED)
      return zipArchiveError(ZipArchiveError::kUnsupported,
                      "The entry " + zipEntryQuoted(name) + " uses an unsupported compression method");
    // Only the execute bits are taken from the archive. Set-user-ID or world-write bits do not
    // carry over: 0777 and 04755 both become 0755.
    entry.mode = (unixMode & 0111) ? 0755 : 0644;
    if (!entry.directory) {
      declared += info.uncompressed_size;
      // The size is also tested alone because the sum can wrap. With a limit of 100 and 60
      // declared, a size of 2^64 - 10 brings the sum to 50, which would pass.
      if (info.uncompressed_size > limits.maxTotalBytes || declared > limits.maxTotalBytes)
        return zipArchiveError(ZipArchiveError::kTooLarge,
                        "The zip archive " + zipPath.string() + " unpacks to more than " +
                            std::to_string(limits.maxTotalBytes) + " bytes (at the entry " +
                            zipEntryQuoted(name) + ")");
      if (!seen.insert(entry.path).second)
        return zipArchiveError(ZipArchiveError::kDuplicate, "The entry " + zipEntryQuoted(name) + " occurs twice");
    }
    entries.push_back(std::move(entry));
    rc = unzGoToNextFile(zip.get());
  }
  // The walk must stop at the end of the list; any other code means a header could not be read.
  if (rc != UNZ_END_OF_LIST_OF_FILE)
    return zipArchiveError(ZipArchiveError::kCorrupt,
                    "The zip archive " + zipPath.string() + " is damaged");
  for (const Entry& entry : entries) {
    if (auto status = checkTarget(destination, entry.path, entry.directory); !status)
      return status;
  }

  // Second pass: unpack into the staging folder.
  StagingFolder staging(stagingPathBeside(destination));
  if (staging.path().empty())
    return zipArchiveError(ZipArchiveError::kWriteFailed,
                    "Cannot create a folder beside " + destination.string());
  // Shared by all entries and reduced by the bytes really unpacked, since the sizes added up in
  // the first pass are only what the headers claim.
  std::uint64_t budget = limits.maxTotalBytes;
  std::size_t index = 0;
  // Both passes walk the archive in the same order, so index pairs the current zip entry with its
  // checked record.
  for (rc = unzGoToFirstFile(zip.get()); rc == UNZ_OK && index < entries.size();
       rc = unzGoToNextFile(zip.get()), ++index) {
    const Entry& entry = entries[index];
    const fs::path target = staging.path() / entry.path;
    std::error_code ec;
    // A file's parents are made here too, as an archive need not list its folders. This fails if
    // an earlier entry put a file where a folder is needed.
    const fs::path folder = entry.directory ? target : target.parent_path();
    fs::create_directories(folder, ec);
    if (ec)
      return zipArchiveError(ZipArchiveError::kDuplicate,
                      "Cannot make the folder for the entry " + zipEntryQuoted(entry.name) + ": " +
                          ec.message());
    if (entry.directory)
      continue;
    if (auto status = extractEntry(zip.get(), entry.name, target, entry.mode, budget); !status)
      return status;
    ::chmod(target.c_str(), entry.mode);  // the umask may have cut bits
  }
  // The second walk ended early, so the staging folder is incomplete and must not be moved.
  if (index != entries.size())
    return zipArchiveError(ZipArchiveError::kCorrupt,
                    "The zip archive " + zipPath.string() + " is damaged");

  // Move into place.
  std::error_code ec;
  // With no destination yet, one rename puts the whole tree in place, so it appears complete or
  // not at all. A dangling link counts as existing here.
  if (!fs::exists(fs::symlink_status(destination, ec))) {
    fs::rename(staging.path(), destination, ec);
    if (ec)
      return zipArchiveError(ZipArchiveError::kWriteFailed,
                      "Cannot move the unpacked files to " + destination.string() + ": " +
                          ec.message());
    // The folder now lives under the destination's name, so the guard has nothing left to remove.
    staging.release();
    ::chmod(destination.c_str(), 0755);
    return {};
  }
  // The iterator gives a folder before its contents, so the target folder is there when its files
  // are moved. Emptied staging folders are left to the guard.
  for (auto it = fs::recursive_directory_iterator(staging.path(), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path relative = fs::relative(it->path(), staging.path());
    const fs::path target = destination / relative;
    if (it->is_directory()) {
      if (!fs::is_directory(fs::symlink_status(target)))
        fs::create_directory(target, ec);
      if (ec)
        break;
      ::chmod(target.c_str(), 0755);
    } else {
      fs::rename(it->path(), target, ec);
    }
  }
  if (ec)
    return zipArchiveError(ZipArchiveError::kWriteFailed,
                    "Cannot move the unpacked files to " + destination.string() + ": " +
                        ec.message());
  return {};
}

}  // namespace platform
