#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace platform {

// The phone's Cocoa error domain and the codes the file and serialization
// calls report.
inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* kFilePathErrorKey = "NSFilePath";
enum CocoaErrorCode : std::int64_t {
  kFileNoSuchFileError = 4,
  kFileReadUnknownError = 256,
  kFileReadNoPermissionError = 257,
  kFileReadCorruptFileError = 259,
  kFileWriteUnknownError = 512,
  kFileWriteNoPermissionError = 513,
  kFileWriteFileExistsError = 516,
  kFileWriteOutOfSpaceError = 640,
  kPropertyListReadCorruptError = 3840,
  kPropertyListWriteInvalidError = 3851,
};

// An error for a failed system call on path (errno value), mapped to the Cocoa
// code the phone reports, with the POSIX error as the underlying error.
Error fileError(int errnoValue, const std::string& path, bool writing);

struct FileAttributes {
  std::uint64_t size = 0;
  Date creationDate;
  Date modificationDate;
  bool isDirectory = false;
  bool isSymbolicLink = false;
};

struct FileSystemAttributes {
  std::uint64_t size = 0;
  std::uint64_t freeSize = 0;
};

// File operations of the phone's file manager. Paths may start with "~" (the
// app home). Every call is safe from any thread.
class FileManager {
 public:
  static FileManager& defaultManager();

  bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;
  bool isReadableFileAtPath(const std::string& path) const;
  bool isWritableFileAtPath(const std::string& path) const;

  Status createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories) const;
  // Removes a file, or a folder with everything in it. A missing item is an error.
  Status removeItemAtPath(const std::string& path) const;
  // Fails when something already exists at the destination.
  Status moveItemAtPath(const std::string& from, const std::string& to) const;
  Status copyItemAtPath(const std::string& from, const std::string& to) const;
  // Names (not paths) of the folder's entries, sorted.
  Result<std::vector<std::string>> contentsOfDirectoryAtPath(const std::string& path) const;
  // Paths relative to the folder of everything below it, sorted.
  Result<std::vector<std::string>> subpathsOfDirectoryAtPath(const std::string& path) const;

  Result<FileAttributes> attributesOfItemAtPath(const std::string& path) const;
  Result<std::uint64_t> fileSizeAtPath(const std::string& path) const;
  Status setModificationDate(const std::string& path, Date date) const;
  // Size and free space of the volume that holds path.
  Result<FileSystemAttributes> attributesOfFileSystemForPath(const std::string& path) const;

  // The "excluded from backup" resource flag. Stored with the file (extended
  // attribute) so it follows moves; where the file system has no extended
  // attributes it is kept in a list in the app home.
  Status setExcludedFromBackup(const std::string& path, bool excluded) const;
  bool isExcludedFromBackup(const std::string& path) const;

  Result<Data> contentsAtPath(const std::string& path) const;
  // Atomic write (see writeFileAtomically); false on failure.
  bool createFileAtPath(const std::string& path, const Data& contents) const;
};

// Reads a whole file.
Result<Data> readFile(const std::string& path);
Result<std::string> readTextFile(const std::string& path);

// How far an atomic write waits for the disk.
enum class WriteDurability {
  Synced,     // the file and its folder are flushed: the new contents outlive a power cut
  CrashSafe,  // no flush: the new contents outlive a crash of the app, a power cut may keep
              // the old ones (never a mix)
};

// Writes to a temporary file in the same folder, flushes it and renames it over
// path: readers see the old or the new contents, never a mix. The folder must exist.
Status writeFileAtomically(const std::string& path,
                           std::string_view bytes,
                           WriteDurability durability = WriteDurability::Synced);
inline Status writeFileAtomically(const std::string& path,
                                  const Data& bytes,
                                  WriteDurability durability = WriteDurability::Synced) {
  return writeFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
      durability);
}

// Tests: when set, called with the destination before the final rename of an
// atomic write; returning false makes the rename fail (as a crash at that point
// would), leaving the old file in place. nullptr removes the hook.
void setAtomicWriteRenameHookForTesting(std::function<bool(const std::string& path)> hook);

}  // namespace platform
