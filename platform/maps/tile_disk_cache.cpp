/*
 * Stores map tiles as files and keeps their total size under a cap. The public methods that touch
 * files or limits take the mutex, while touch, scanIfNeeded and evict expect it to be held
 * already. The total is counted from disk on first need and then adjusted with each change, so the
 * scan has to come before a change to the files, not after. The files' modification times record
 * last use and decide which tiles evict removes first.
 */
#include "platform/maps/tile_disk_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/foundation/clock.h"

namespace fs = std::filesystem;

namespace platform::maps {
namespace {

// The time is stored as the raw bytes of a double, so changing its type or size makes the files
// already on disk unreadable.
constexpr size_t kHeaderSize = sizeof(double);
// A file larger than any tile we store is not ours to read.
constexpr std::uintmax_t kMaxFileSize = (1u << 20) + kHeaderSize;

std::string templateFolder(const std::string& tmpl) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  // Read as unsigned, so bytes above 127 are not sign-extended into the hash. The folder names
  // depend on these constants: changing one leaves the stored tiles counted but never found.
  for (unsigned char c : tmpl) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // Sixteen hex digits and the terminating zero fill the buffer exactly.
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
  return buffer;
}

}  // namespace

TileDiskCache::TileDiskCache(fs::path root, std::int64_t maxBytes, double maxAgeSeconds)
    : root_(std::move(root)), maxBytes_(maxBytes), maxAgeSeconds_(maxAgeSeconds) {}

void TileDiskCache::setLimits(std::int64_t maxBytes, double maxAgeSeconds) {
  std::lock_guard lock(mutex_);
  maxBytes_ = maxBytes;
  maxAgeSeconds_ = maxAgeSeconds;
  // Without the scan the total would still be 0, and a lowered cap would evict nothing.
  scanIfNeeded();
  evict();
}

fs::path TileDiskCache::pathFor(const std::string& tmpl, int z, long x, long y) const {
  return root_ / templateFolder(tmpl) / std::to_string(z) / std::to_string(x) /
         (std::to_string(y) + ".tile");
}

void TileDiskCache::touch(const fs::path& path) {
  // Last use is the file's time; strictly increasing so order is exact.
  auto now = fs::file_time_type::clock::now();
  // Two uses within one clock tick, or after the clock was set back, still get rising times.
  if (now <= lastStamp_)
    now = lastStamp_ + std::chrono::microseconds(1);
  lastStamp_ = now;
  std::error_code ec;
  fs::last_write_time(path, now, ec);
}

std::optional<Data> TileDiskCache::tile(const std::string& tmpl, int z, long x, long y) {
  fs::path path = pathFor(tmpl, z, x, y);
  std::lock_guard lock(mutex_);
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec || size < kHeaderSize || size > kMaxFileSize || !fs::is_regular_file(path, ec))
    return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file whose length changed between the size check and the read is treated as a miss.
  if (bytes.size() != size)
    return std::nullopt;
  double stored = 0;
  std::memcpy(&stored, bytes.data(), kHeaderSize);
  double age = Clock::current().now() - stored;
  // Written as a negation so that a NaN age, from a damaged header, also counts as expired.
  if (!(age <= maxAgeSeconds_)) {
    // The scan must count this file before its size is subtracted; scanning after the removal
    // would leave the total too low.
    scanIfNeeded();
    if (fs::remove(path, ec))
      total_ -= std::int64_t(size);
    return std::nullopt;
  }
  touch(path);
  return Data(bytes.begin() + kHeaderSize, bytes.end());
}

void TileDiskCache::store(const std::string& tmpl, int z, long x, long y, const Data& body) {
  fs::path path = pathFor(tmpl, z, x, y);
  std::lock_guard lock(mutex_);
  // Comes before the write, or the scan would count the new tile and the addition below would
  // count it again.
  scanIfNeeded();
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec)
    return;
  // A replaced tile only adds the difference: a body of 2000 bytes over a 1008 byte file adds 2008
  // - 1008 = 1000.
  std::uintmax_t old = fs::file_size(path, ec);
  if (ec)
    old = 0;
  // Written aside and renamed, so a reader never sees half a tile.
  fs::path temp = path;
  // The extension becomes .part, so neither the scan nor evict takes an unfinished file for a
  // tile.
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    double now = Clock::current().now();
    out.write(reinterpret_cast<const char*>(&now), kHeaderSize);
    out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
    if (!out) {
      fs::remove(temp, ec);
      return;
    }
  }
  // The block above has closed the stream, so its buffer is written out before the file gets its
  // final name.
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    return;
  }
  // Done before evict, so the tile just stored is the most recently used and goes last.
  touch(path);
  total_ += std::int64_t(body.size() + kHeaderSize) - std::int64_t(old);
  evict();
}

std::int64_t TileDiskCache::totalBytes() {
  std::lock_guard lock(mutex_);
  scanIfNeeded();
  return total_;
}

void TileDiskCache::scanIfNeeded() {
  if (scanned_)
    return;
  scanned_ = true;
  total_ = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".tile")
      total_ += std::int64_t(it->file_size(ec));
  }
}

void TileDiskCache::evict() {
  if (total_ <= maxBytes_)
    return;
  struct Entry {
    fs::file_time_type used;
    fs::path path;
    std::int64_t size;
  };
  // Sizes are read afresh, which also corrects any drift in the running total when other code has
  // changed the folder.
  std::vector<Entry> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".tile")
      entries.push_back({it->last_write_time(ec), it->path(), std::int64_t(it->file_size(ec))});
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.used < b.used; });
  std::int64_t total = 0;
  for (auto& e : entries)
    total += e.size;
  // Down to 90% of the cap, so a full cache does not scan on every store.
  std::int64_t target = maxBytes_ - maxBytes_ / 10;
  // With a cap of 1000 the target is 900: from 1050, removing 100 byte tiles passes 950 and stops
  // at 850. A file that cannot be removed stays in the total.
  for (auto& e : entries) {
    if (total <= target)
      break;
    if (fs::remove(e.path, ec))
      total -= e.size;
  }
  total_ = total;
}

}  // namespace platform::maps
