#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"

namespace platform {

inline constexpr const char* kZipArchiveErrorDomain = "com.kestravon.platform.zip";

enum class ZipArchiveError : std::int64_t {
  kCannotOpen = 1,       // not readable or not a zip archive
  kUnsafeName = 2,       // absolute, "..", backslash, NUL, empty or "." component
  kNotRegular = 3,       // symlink, device, fifo
  kEncrypted = 4,
  kUnsupported = 5,      // compression method other than stored or deflated
  kCorrupt = 6,          // CRC mismatch, truncated data, read error
  kTooManyEntries = 7,
  kTooLarge = 8,         // total (or one entry's) uncompressed bytes over the limit
  kDuplicate = 9,        // the same path twice, or a file where a folder must go
  kWriteFailed = 10,     // the destination could not be written
};

struct ZipLimits {
  std::size_t maxEntries = 10000;
  std::uint64_t maxTotalBytes = 1ull << 30;
};

// Unpacks zip archives without trusting them. Every entry must stay inside the
// destination; the archive is unpacked into a staging folder beside the destination
// and moved into place only when every entry came out whole, so a failure changes
// nothing. Existing files of the destination with the same names are replaced,
// others are kept. Files get mode 0644, or 0755 when the archive marks them
// executable; folders 0755.
class ZipArchive {
 public:
  static Status unzipFile(const std::filesystem::path& zipPath,
                          const std::filesystem::path& destination,
                          const ZipLimits& limits = {});

  // The relative path an entry name stands for, or kUnsafeName. A trailing "/"
  // marks a folder and is dropped.
  static Result<std::filesystem::path> safeEntryPath(std::string_view name);
};

// Writes zip archives (tests and tools). Names are written as given, unchecked.
class ZipWriter {
 public:
  struct EntryOptions {
    bool compress = true;
    std::uint32_t unixMode = 0100644;  // type and permission bits
    std::string password;              // non-empty: traditional zip encryption
  };

  static Result<std::unique_ptr<ZipWriter>> create(const std::filesystem::path& path);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  Status addFile(std::string_view name, std::string_view data, const EntryOptions& options);
  Status addFile(std::string_view name, std::string_view data) { return addFile(name, data, {}); }
  Status addSymlink(std::string_view name, std::string_view target);
  Status addDirectory(std::string_view name);
  Status close();

 private:
  ZipWriter() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
