#include "platform/coredata/detail/sqlite_log_writes.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::coredata::detail {

namespace {

// SQLite writes each frame of its write-ahead log as two writes, a 24-byte header and the page,
// so a commit of a few pages costs a dozen system calls. This layer over the system's file layer
// gathers a log's writes in memory and hands them on in one write when the commit's last frame
// is complete, before SQLite makes the commit visible to readers: a commit reported as done is
// in the file exactly as without it. Every other file, and every other call, goes straight on.
constexpr std::int64_t kWalHeaderBytes = 32;
constexpr int kFrameHeaderBytes = 24;
// SQLite's Unix layer takes at most 128 KiB in one write.
constexpr size_t kMaxGathered = 96 * 1024;

std::uint32_t bigEndian32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}

struct File {
  sqlite3_file base;  // must stay first: SQLite hands this address back
  sqlite3_file* real;
  bool log;
  std::vector<unsigned char>* gathered;  // a log's bytes not yet written, from `start` on
  std::int64_t start;
  std::int64_t last;       // where the last write into the log ended
  std::int64_t commitEnd;  // where the commit frame being written ends (0: none)
  std::int64_t pageSize;   // of the log's frames, once known
};

File* self(sqlite3_file* f) {
  return reinterpret_cast<File*>(f);
}
sqlite3_file* real(sqlite3_file* f) {
  return self(f)->real;
}

int flush(File* f) {
  if (!f->gathered || f->gathered->empty())
    return SQLITE_OK;
  int rc = f->real->pMethods->xWrite(f->real, f->gathered->data(),
                                     static_cast<int>(f->gathered->size()), f->start);
  f->gathered->clear();
  return rc;
}

// The page size from the log's header, written by this connection or found in the file.
std::int64_t logPageSize(File* f) {
  if (f->pageSize)
    return f->pageSize;
  unsigned char header[kWalHeaderBytes];
  const unsigned char* h = nullptr;
  if (!f->gathered->empty() && f->start == 0 &&
      f->gathered->size() >= static_cast<size_t>(kWalHeaderBytes)) {
    h = f->gathered->data();
  } else if (f->real->pMethods->xRead(f->real, header, kWalHeaderBytes, 0) == SQLITE_OK) {
    h = header;
  }
  if (!h)
    return 0;
  std::uint32_t size = bigEndian32(h + 8);
  if (size == 1)
    size = 65536;
  if (size >= 512 && size <= 65536 && (size & (size - 1)) == 0)
    f->pageSize = size;
  return f->pageSize;
}

// Only writes that continue the previous one are gathered; any other (the log's header when it
// starts over, a frame written again in place) goes to the file at once, after what is gathered.
int logWrite(File* f, const void* data, int n, std::int64_t offset) {
  auto& buf = *f->gathered;
  const auto* bytes = static_cast<const unsigned char*>(data);
  const bool appends = offset == f->last && buf.size() + static_cast<size_t>(n) <= kMaxGathered;
  if (n == kFrameHeaderBytes && offset >= kWalHeaderBytes && bigEndian32(bytes + 4) != 0) {
    // A commit frame: it ends with its page. Without the page size, the next byte ends it.
    std::int64_t page = logPageSize(f);
    f->commitEnd = offset + kFrameHeaderBytes + (page ? page : 1);
  }
  f->last = offset + n;
  if (!appends) {
    if (int rc = flush(f); rc != SQLITE_OK)
      return rc;
    if (f->commitEnd && f->last >= f->commitEnd)
      f->commitEnd = 0;
    return f->real->pMethods->xWrite(f->real, data, n, offset);
  }
  if (buf.empty())
    f->start = offset;
  buf.insert(buf.end(), bytes, bytes + n);
  if (f->commitEnd && f->last >= f->commitEnd) {
    f->commitEnd = 0;
    return flush(f);
  }
  return SQLITE_OK;
}

int xClose(sqlite3_file* file) {
  File* f = self(file);
  flush(f);
  delete f->gathered;
  f->gathered = nullptr;
  return f->real->pMethods->xClose(f->real);
}
int xRead(sqlite3_file* file, void* p, int n, sqlite3_int64 o) {
  if (int rc = flush(self(file)); rc != SQLITE_OK)
    return rc;
  return real(file)->pMethods->xRead(real(file), p, n, o);
}
int xWrite(sqlite3_file* file, const void* p, int n, sqlite3_int64 o) {
  File* f = self(file);
  if (f->log)
    return logWrite(f, p, n, o);
  return f->real->pMethods->xWrite(f->real, p, n, o);
}
int xTruncate(sqlite3_file* file, sqlite3_int64 n) {
  File* f = self(file);
  if (int rc = flush(f); rc != SQLITE_OK)
    return rc;
  f->last = std::min<std::int64_t>(f->last, n);
  f->commitEnd = 0;
  return f->real->pMethods->xTruncate(f->real, n);
}
int xSync(sqlite3_file* file, int flags) {
  if (int rc = flush(self(file)); rc != SQLITE_OK)
    return rc;
  return real(file)->pMethods->xSync(real(file), flags);
}
int xFileSize(sqlite3_file* file, sqlite3_int64* n) {
  if (int rc = flush(self(file)); rc != SQLITE_OK)
    return rc;
  return real(file)->pMethods->xFileSize(real(file), n);
}
int xLock(sqlite3_file* file, int l) {
  return real(file)->pMethods->xLock(real(file), l);
}
int xUnlock(sqlite3_file* file, int l) {
  return real(file)->pMethods->xUnlock(real(file), l);
}
int xCheckReservedLock(sqlite3_file* file, int* r) {
  return real(file)->pMethods->xCheckReservedLock(real(file), r);
}
int xFileControl(sqlite3_file* file, int op, void* arg) {
  if (int rc = flush(self(file)); rc != SQLITE_OK)
    return rc;
  return real(file)->pMethods->xFileControl(real(file), op, arg);
}
int xSectorSize(sqlite3_file* file) {
  return real(file)->pMethods->xSectorSize(real(file));
}
int xDeviceCharacteristics(sqlite3_file* file) {
  return real(file)->pMethods->xDeviceCharacteristics(real(file));
}
int xShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** p) {
  return real(file)->pMethods->xShmMap(real(file), page, size, extend, p);
}
int xShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
}
void xShmBarrier(sqlite3_file* file) {
  real(file)->pMethods->xShmBarrier(real(file));
}
int xShmUnmap(sqlite3_file* file, int deleteFlag) {
  return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
}
int xFetch(sqlite3_file* file, sqlite3_int64 o, int n, void** p) {
  if (int rc = flush(self(file)); rc != SQLITE_OK)
    return rc;
  return real(file)->pMethods->xFetch(real(file), o, n, p);
}
int xUnfetch(sqlite3_file* file, sqlite3_int64 o, void* p) {
  return real(file)->pMethods->xUnfetch(real(file), o, p);
}

// One method table per version of the layer below, so SQLite asks only for what it has.
const sqlite3_io_methods* methodsFor(int version) {
  static const sqlite3_io_methods kMethods[3] = {
      {1, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock,
       xFileControl, xSectorSize, xDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr,
       nullptr, nullptr},
      {2, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock,
       xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap,
       nullptr, nullptr},
      {3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock,
       xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap,
       xFetch, xUnfetch},
  };
  return &kMethods[std::clamp(version, 1, 3) - 1];
}

struct Layer {
  sqlite3_vfs vfs{};
  sqlite3_vfs* below = nullptr;
  std::string name;
};

sqlite3_vfs* below(sqlite3_vfs* vfs) {
  return static_cast<Layer*>(vfs->pAppData)->below;
}

int xOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* layer = static_cast<Layer*>(vfs->pAppData);
  File* f = self(file);
  f->base.pMethods = nullptr;
  f->real = reinterpret_cast<sqlite3_file*>(f + 1);
  f->log = (flags & SQLITE_OPEN_WAL) != 0;
  f->gathered = nullptr;
  f->start = f->last = f->commitEnd = f->pageSize = 0;
  int rc = layer->below->xOpen(layer->below, name, f->real, flags, outFlags);
  if (rc != SQLITE_OK || !f->real->pMethods)
    return rc;
  if (f->log) {
    f->gathered = new std::vector<unsigned char>();
    sqlite3_int64 size = 0;
    if (f->real->pMethods->xFileSize(f->real, &size) == SQLITE_OK)
      f->last = size;
  }
  f->base.pMethods = methodsFor(f->real->pMethods->iVersion);
  return rc;
}

}  // namespace

const char* logWritesVfsName() {
  // Layers are never freed: an open connection keeps the one it was opened with.
  static std::mutex mutex;
  // Not destroyed at exit either: a store closed by a static's destructor still uses its layer.
  static auto& layers = *new std::vector<std::unique_ptr<Layer>>();
  sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
  if (!base)
    return nullptr;
  std::lock_guard lock(mutex);
  for (const auto& layer : layers) {
    if (&layer->vfs == base)
      return layer->name.c_str();
    if (layer->below == base &&
        layer->vfs.szOsFile == static_cast<int>(sizeof(File)) + base->szOsFile)
      return layer->name.c_str();
  }
  auto layer = std::make_unique<Layer>();
  layer->below = base;
  layer->name = "kv-log-writes-" + std::to_string(layers.size());
  auto& v = layer->vfs;
  v.iVersion = 2;
  v.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
  v.mxPathname = base->mxPathname;
  v.zName = layer->name.c_str();
  v.pAppData = layer.get();
  v.xOpen = &xOpen;
  v.xDelete = [](sqlite3_vfs* vfs, const char* name, int syncDir) {
    return below(vfs)->xDelete(below(vfs), name, syncDir);
  };
  v.xAccess = [](sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return below(vfs)->xAccess(below(vfs), name, flags, out);
  };
  v.xFullPathname = [](sqlite3_vfs* vfs, const char* name, int n, char* out) {
    return below(vfs)->xFullPathname(below(vfs), name, n, out);
  };
  v.xDlOpen = [](sqlite3_vfs* vfs, const char* name) {
    return below(vfs)->xDlOpen(below(vfs), name);
  };
  v.xDlError = [](sqlite3_vfs* vfs, int n, char* out) { below(vfs)->xDlError(below(vfs), n, out); };
  v.xDlSym = [](sqlite3_vfs* vfs, void* h, const char* sym) {
    return below(vfs)->xDlSym(below(vfs), h, sym);
  };
  v.xDlClose = [](sqlite3_vfs* vfs, void* h) { below(vfs)->xDlClose(below(vfs), h); };
  v.xRandomness = [](sqlite3_vfs* vfs, int n, char* out) {
    return below(vfs)->xRandomness(below(vfs), n, out);
  };
  v.xSleep = [](sqlite3_vfs* vfs, int us) { return below(vfs)->xSleep(below(vfs), us); };
  v.xCurrentTime = [](sqlite3_vfs* vfs, double* t) {
    return below(vfs)->xCurrentTime(below(vfs), t);
  };
  v.xGetLastError = [](sqlite3_vfs* vfs, int n, char* out) {
    return below(vfs)->xGetLastError(below(vfs), n, out);
  };
  v.xCurrentTimeInt64 = [](sqlite3_vfs* vfs, sqlite3_int64* t) {
    if (below(vfs)->iVersion >= 2 && below(vfs)->xCurrentTimeInt64)
      return below(vfs)->xCurrentTimeInt64(below(vfs), t);
    double days = 0;
    int rc = below(vfs)->xCurrentTime(below(vfs), &days);
    *t = static_cast<sqlite3_int64>(days * 86400000.0);
    return rc;
  };
  if (sqlite3_vfs_register(&v, 0) != SQLITE_OK)
    return nullptr;
  layers.push_back(std::move(layer));
  return layers.back()->name.c_str();
}

}  // namespace platform::coredata::detail
