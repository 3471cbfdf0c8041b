#pragma once

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kv::test {

// While it lives, SQLite's default file system layer is a pass-through that counts the syncs it is
// asked for and the writes to write-ahead logs: stores opened meanwhile report them here, on any
// thread. It also keeps what each file held at its last sync, which is all a power cut leaves.
class SyncCountingVfs {
 public:
  SyncCountingVfs() {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;  // the base layer's own calls only read its app data and path limit
    vfs_.pNext = nullptr;
    vfs_.zName = "kv-sync-counting";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &open;
    vfs_.xDelete = &remove;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~SyncCountingVfs() {
    sqlite3_vfs_register(base_, 1);
    sqlite3_vfs_unregister(&vfs_);
  }
  SyncCountingVfs(const SyncCountingVfs&) = delete;
  SyncCountingVfs& operator=(const SyncCountingVfs&) = delete;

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
      auto image = synced_.find(std::filesystem::weakly_canonical(path + suffix).string());
      if (image == synced_.end())
        continue;
      std::ofstream out(to + suffix, std::ios::binary);
      out.write(reinterpret_cast<const char*>(image->second.data()),
                static_cast<std::streamsize>(image->second.size()));
    }
  }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
    SyncCountingVfs* vfs;
    bool log;
    std::string* path;  // null for files without a name
  };

  static File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
  static sqlite3_file* real(sqlite3_file* f) { return self(f)->real; }

  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* owner = static_cast<SyncCountingVfs*>(vfs->pAppData);
    File* file = self(f);
    file->base.pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->vfs = owner;
    file->log = (flags & SQLITE_OPEN_WAL) != 0;
    file->path = name ? new std::string(std::filesystem::weakly_canonical(name).string()) : nullptr;
    int rc = owner->base_->xOpen(owner->base_, name, file->real, flags, outFlags);
    if (rc == SQLITE_OK && file->real->pMethods)
      file->base.pMethods = &kMethods;
    else
      delete std::exchange(file->path, nullptr);
    return rc;
  }
  static int remove(sqlite3_vfs* vfs, const char* name, int syncDir) {
    auto* owner = static_cast<SyncCountingVfs*>(vfs->pAppData);
    {
      std::lock_guard lock(owner->mutex_);
      owner->synced_.erase(std::filesystem::weakly_canonical(name).string());
    }
    return owner->base_->xDelete(owner->base_, name, syncDir);
  }
  static int close(sqlite3_file* f) {
    delete std::exchange(self(f)->path, nullptr);
    return real(f)->pMethods->xClose(real(f));
  }
  static int write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    if (self(f)->log) {
      ++self(f)->vfs->logWrites_;
      ++self(f)->vfs->logWritesNotSynced_;
    }
    return real(f)->pMethods->xWrite(real(f), p, n, o);
  }
  static int sync(sqlite3_file* f, int flags) {
    File* file = self(f);
    ++file->vfs->syncs_;
    const int rc = real(f)->pMethods->xSync(real(f), flags);
    if (rc != SQLITE_OK)
      return rc;
    if (file->log) {
      ++file->vfs->logSyncs_;
      file->vfs->logWritesNotSynced_ = 0;
    }
    if (file->path && file->vfs->keepImages_) {
      sqlite3_int64 size = 0;
      std::vector<unsigned char> image;
      if (real(f)->pMethods->xFileSize(real(f), &size) == SQLITE_OK && size > 0) {
        image.resize(static_cast<size_t>(size));
        if (real(f)->pMethods->xRead(real(f), image.data(), static_cast<int>(size), 0) != SQLITE_OK)
          image.clear();
      }
      std::lock_guard lock(file->vfs->mutex_);
      file->vfs->synced_[*file->path] = std::move(image);
    }
    return rc;
  }

  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
  std::atomic<int> syncs_{0};
  std::atomic<int> logWrites_{0};
  std::atomic<int> logSyncs_{0};
  std::atomic<int> logWritesNotSynced_{0};
  std::atomic<bool> keepImages_{false};
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<unsigned char>> synced_;  // by canonical path

  // The base layer's files speak version 3 (memory-mapped reads and shared memory for the log).
  static constexpr sqlite3_io_methods kMethods = {
      3,
      &close,
      [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
        return real(f)->pMethods->xRead(real(f), p, n, o);
      },
      &write,
      [](sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); },
      &sync,
      [](sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); },
      [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); },
      [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); },
      [](sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); },
      [](sqlite3_file* f, int op, void* arg) {
        return real(f)->pMethods->xFileControl(real(f), op, arg);
      },
      [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
      [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
      [](sqlite3_file* f, int page, int size, int extend, void volatile** p) {
        return real(f)->pMethods->xShmMap(real(f), page, size, extend, p);
      },
      [](sqlite3_file* f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
      },
      [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
      [](sqlite3_file* f, int deleteFlag) {
        return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
      },
      [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
        return real(f)->pMethods->xFetch(real(f), o, n, p);
      },
      [](sqlite3_file* f, sqlite3_int64 o, void* p) {
        return real(f)->pMethods->xUnfetch(real(f), o, p);
      },
  };
};

}  // namespace kv::test
