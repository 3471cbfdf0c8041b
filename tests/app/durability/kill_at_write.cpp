// Loaded into the app by the kill-loop tests (LD_PRELOAD). It numbers the calls that change files
// (writes to regular files, syncs, truncations, renames, removals) and kills the process with
// SIGKILL just before the one numbered $KV_KILL_AT: a kill between any two of the app's durable
// steps, chosen by number, so a run can be repeated. With $KV_KILL_FROM set the numbering starts
// at the first call on a file whose path holds that text. With $KV_KILL_LOG set it appends a line
// per call to that file: its number, its kind and the file.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> numbered{0};
std::atomic<bool> started{false};

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using WriteFn = ssize_t (*)(int, const void*, size_t);

long killAt() {
  static const long at = [] {
    const char* v = std::getenv("KV_KILL_AT");
    return v ? std::atol(v) : 0L;
  }();
  return at;
}

int logFile() {
  static const int fd = [] {
    const char* path = std::getenv("KV_KILL_LOG");
    using OpenFn = int (*)(const char*, int, ...);
    static const OpenFn open = next<OpenFn>("open");
    return path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  return fd;
}

bool regularFile(int fd) {
  struct stat st {};
  return fd > 2 && fd != logFile() && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

const char* countFrom() {
  static const char* from = std::getenv("KV_KILL_FROM");
  return from && *from ? from : nullptr;
}

void reach(const char* kind, int fd, const char* path) {
  const int log = logFile();
  char target[512] = "";
  if (log >= 0 || (countFrom() && !started)) {
    if (path) {
      std::snprintf(target, sizeof target, "%s", path);
    } else {
      char link[64];
      std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
      const ssize_t length = readlink(link, target, sizeof target - 1);
      target[length > 0 ? length : 0] = '\0';
    }
  }
  if (countFrom() && !started) {
    if (!std::strstr(target, countFrom()))
      return;
    started = true;
  }
  const long n = ++numbered;
  if (n == killAt())
    kill(getpid(), SIGKILL);
  if (log < 0)
    return;
  char line[640];
  const int length = std::snprintf(line, sizeof line, "%ld %s %s\n", n, kind, target);
  static const WriteFn write = next<WriteFn>("write");
  if (length > 0)
    (void)write(log, line, static_cast<size_t>(length));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t size) {
  static const WriteFn real = next<WriteFn>("write");
  if (regularFile(fd))
    reach("write", fd, nullptr);
  return real(fd, buffer, size);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  using Fn = ssize_t (*)(int, const struct iovec*, int);
  static const Fn real = next<Fn>("writev");
  if (regularFile(fd))
    reach("write", fd, nullptr);
  return real(fd, parts, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  using Fn = ssize_t (*)(int, const void*, size_t, off_t);
  static const Fn real = next<Fn>("pwrite");
  if (regularFile(fd))
    reach("write", fd, nullptr);
  return real(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset) {
  using Fn = ssize_t (*)(int, const void*, size_t, off64_t);
  static const Fn real = next<Fn>("pwrite64");
  if (regularFile(fd))
    reach("write", fd, nullptr);
  return real(fd, buffer, size, offset);
}

int fsync(int fd) {
  using Fn = int (*)(int);
  static const Fn real = next<Fn>("fsync");
  reach("sync", fd, nullptr);
  return real(fd);
}

int fdatasync(int fd) {
  using Fn = int (*)(int);
  static const Fn real = next<Fn>("fdatasync");
  reach("sync", fd, nullptr);
  return real(fd);
}

int ftruncate(int fd, off_t length) {
  using Fn = int (*)(int, off_t);
  static const Fn real = next<Fn>("ftruncate");
  reach("truncate", fd, nullptr);
  return real(fd, length);
}

int ftruncate64(int fd, off64_t length) {
  using Fn = int (*)(int, off64_t);
  static const Fn real = next<Fn>("ftruncate64");
  reach("truncate", fd, nullptr);
  return real(fd, length);
}

int rename(const char* from, const char* to) {
  using Fn = int (*)(const char*, const char*);
  static const Fn real = next<Fn>("rename");
  reach("rename", -1, to);
  return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  using Fn = int (*)(int, const char*, int, const char*);
  static const Fn real = next<Fn>("renameat");
  reach("rename", -1, to);
  return real(fromDir, from, toDir, to);
}

int unlink(const char* path) {
  using Fn = int (*)(const char*);
  static const Fn real = next<Fn>("unlink");
  reach("remove", -1, path);
  return real(path);
}

int unlinkat(int dir, const char* path, int flags) {
  using Fn = int (*)(int, const char*, int);
  static const Fn real = next<Fn>("unlinkat");
  reach("remove", -1, path);
  return real(dir, path, flags);
}

}  // extern "C"
