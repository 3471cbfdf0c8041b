#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/value.h"

namespace platform::maps {

// Downloaded tiles on disk, one folder per template: <root>/<template hash>/
// z/x/y.tile, each file the download time then the body. A tile older than the
// maximum age is a miss; past the size cap the least recently used tiles go
// (a read counts as a use). Any thread.
class TileDiskCache {
 public:
  TileDiskCache(std::filesystem::path root, std::int64_t maxBytes, double maxAgeSeconds);

  std::optional<Data> tile(const std::string& tmpl, int z, long x, long y);
  void store(const std::string& tmpl, int z, long x, long y, const Data& body);

  void setLimits(std::int64_t maxBytes, double maxAgeSeconds);
  std::int64_t totalBytes();
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path pathFor(const std::string& tmpl, int z, long x, long y) const;
  void touch(const std::filesystem::path& path);
  void scanIfNeeded();
  void evict();

  std::filesystem::path root_;
  std::mutex mutex_;
  std::int64_t maxBytes_;
  double maxAgeSeconds_;
  std::int64_t total_ = 0;
  bool scanned_ = false;
  std::filesystem::file_time_type lastStamp_{};
};

}  // namespace platform::maps
