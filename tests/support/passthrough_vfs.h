#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <utility>

namespace kv::test {

// While it lives, SQLite's default file layer is this pass-through over the one before, which
// lets a subclass see the writes and syncs of the stores opened meanwhile (on the thread that
// saves). The store's own layers sit on top of it, so it sees what reaches the system.
class PassThroughVfs {
 public:
  struct File {
    sqlite3_file base;  // first: SQLite hands this address back
    sqlite3_file* real;
    PassThroughVfs* vfs;
    bool log;           // a write-ahead log
    bool written;       // written since its last sync
    std::string* path;  // canonical; null for a file without a name
  };

  explicit PassThroughVfs(const char* name) {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;  // the base layer's own calls only read its app data and path limit
    vfs_.pNext = nullptr;
    vfs_.zName = name;
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &open;
    vfs_.xDelete = &remove;
    sqlite3_vfs_register(&vfs_, 1);
  }
  virtual ~PassThroughVfs() {
    sqlite3_vfs_register(base_, 1);
    sqlite3_vfs_unregister(&vfs_);
  }
  PassThroughVfs(const PassThroughVfs&) = delete;
  PassThroughVfs& operator=(const PassThroughVfs&) = delete;

  static std::string canonical(const char* path) {
    std::error_code ec;
    auto c = std::filesystem::weakly_canonical(path, ec);
    return ec ? std::string(path) : c.string();
  }

 protected:
  // Before a write is handed on; after a sync that succeeded; before a file is deleted.
  virtual void willWrite(File&) {}
  // A write answered as a full disk would answer it, never reaching the file.
  virtual bool refusesWrite(File&) { return false; }
  virtual void didSync(File&) {}
  virtual void willDelete(const std::string& /*canonicalPath*/) {}

  static sqlite3_file* real(sqlite3_file* f) { return self(f)->real; }

 private:
  static File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* owner = static_cast<PassThroughVfs*>(vfs->pAppData);
    File* file = self(f);
    file->base.pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->vfs = owner;
    file->log = (flags & SQLITE_OPEN_WAL) != 0;
    file->written = false;
    file->path = name ? new std::string(canonical(name)) : nullptr;
    int rc = owner->base_->xOpen(owner->base_, name, file->real, flags, outFlags);
    if (rc == SQLITE_OK && file->real->pMethods)
      file->base.pMethods = &kMethods;
    else
      delete std::exchange(file->path, nullptr);
    return rc;
  }
  static int remove(sqlite3_vfs* vfs, const char* name, int syncDir) {
    auto* owner = static_cast<PassThroughVfs*>(vfs->pAppData);
    owner->willDelete(canonical(name));
    return owner->base_->xDelete(owner->base_, name, syncDir);
  }
  static int close(sqlite3_file* f) {
    delete std::exchange(self(f)->path, nullptr);
    return real(f)->pMethods->xClose(real(f));
  }
  static int write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    File* file = self(f);
    if (file->vfs->refusesWrite(*file))
      return SQLITE_FULL;
    file->vfs->willWrite(*file);
    file->written = true;
    return real(f)->pMethods->xWrite(real(f), p, n, o);
  }
  static int sync(sqlite3_file* f, int flags) {
    File* file = self(f);
    const int rc = real(f)->pMethods->xSync(real(f), flags);
    if (rc == SQLITE_OK) {
      file->vfs->didSync(*file);
      file->written = false;
    }
    return rc;
  }

  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};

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
