#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/passthrough_vfs.h"

namespace kv::test {

// While it lives, SQLite's default file system layer is a pass-through that counts the syncs it is
// asked for and the writes to write-ahead logs: stores opened meanwhile report them here, on any
// thread. It can also keep what each file held at its last sync, which is all a power cut leaves.
class SyncCountingVfs : public PassThroughVfs {
 public:
  SyncCountingVfs() : PassThroughVfs("kv-sync-counting") {}

  int syncs() const { return syncs_.load(); }
  int logWrites() const { return logWrites_.load(); }
  // Syncs of write-ahead logs, and log writes made since a log's last sync.
  int logSyncs() const { return logSyncs_.load(); }
  int logWritesNotSynced() const { return logWritesNotSynced_.load(); }

  // From now on each sync also keeps what the file holds, for copyAsAfterPowerCut().
  void keepSyncedContents() { keepImages_ = true; }
  // Writes the store at `path` and its log to `to` (and to + "-wal") as a power cut would leave
  // them: each as it was at its last sync, missing when it was never synced.
  void copyAsAfterPowerCut(const std::string& path, const std::string& to) const {
    std::lock_guard lock(mutex_);
    for (const char* suffix : {"", "-wal"}) {
      std::filesystem::remove(to + suffix);
      auto image = synced_.find(canonical((path + suffix).c_str()));
      if (image == synced_.end())
        continue;
      std::ofstream out(to + suffix, std::ios::binary);
      out.write(reinterpret_cast<const char*>(image->second.data()),
                static_cast<std::streamsize>(image->second.size()));
    }
  }

 private:
  void willWrite(File& file) override {
    if (file.log) {
      ++logWrites_;
      ++logWritesNotSynced_;
    }
  }
  void didSync(File& file) override {
    ++syncs_;
    if (file.log) {
      ++logSyncs_;
      logWritesNotSynced_ = 0;
    }
    if (!file.path || !keepImages_)
      return;
    sqlite3_file* f = &file.base;
    sqlite3_int64 size = 0;
    std::vector<unsigned char> image;
    if (real(f)->pMethods->xFileSize(real(f), &size) == SQLITE_OK && size > 0) {
      image.resize(static_cast<size_t>(size));
      if (real(f)->pMethods->xRead(real(f), image.data(), static_cast<int>(size), 0) != SQLITE_OK)
        image.clear();
    }
    std::lock_guard lock(mutex_);
    synced_[*file.path] = std::move(image);
  }
  void willDelete(const std::string& path) override {
    std::lock_guard lock(mutex_);
    synced_.erase(path);
  }

  std::atomic<int> syncs_{0};
  std::atomic<int> logWrites_{0};
  std::atomic<int> logSyncs_{0};
  std::atomic<int> logWritesNotSynced_{0};
  std::atomic<bool> keepImages_{false};
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<unsigned char>> synced_;  // by canonical path
};

}  // namespace kv::test
