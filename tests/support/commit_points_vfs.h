#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <utility>

#include "tests/support/passthrough_vfs.h"

namespace kv::test {

// While it lives, SQLite's default file layer calls `point` just before each commit reaches a
// store's write-ahead log and just after the log was synced: the moments between the store's
// durable writes, where a kill leaves the files as they are. Stores opened meanwhile call it, on
// the thread that saves (which waits for the save's end meanwhile).
class CommitPointsVfs : public PassThroughVfs {
 public:
  explicit CommitPointsVfs(std::function<void()> point)
      : PassThroughVfs("kv-commit-points"), point_(std::move(point)) {}

  // Points are reported only while armed.
  void arm(bool on) {
    std::lock_guard lock(mutex_);
    armed_ = on;
  }

 private:
  void willWrite(File& file) override {
    if (file.log && !file.written)
      reach();
  }
  void didSync(File& file) override {
    if (file.log && file.written)
      reach();
  }
  void reach() {
    std::lock_guard lock(mutex_);
    if (armed_)
      point_();
  }

  std::function<void()> point_;
  std::mutex mutex_;
  bool armed_ = false;
};

// Copies a folder with everything in it, as a kill leaves it: files that vanish meanwhile are
// left out. Returns false when the folder cannot be read.
inline bool copyFolderAsLeft(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(to, ec);
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path target = to / fs::relative(it->path(), from, ec);
    std::error_code each;
    if (it->is_directory(each))
      fs::create_directories(target, each);
    else if (it->is_regular_file(each))
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, each);
  }
  return !ec;
}

}  // namespace kv::test
