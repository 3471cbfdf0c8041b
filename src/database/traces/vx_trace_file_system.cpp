/*
 * Writes, reads and removes trace files, and clears away what interrupted writes left. A write
 * looks up the DeferredFlush open on its thread: without one the file is synced at once, with one
 * its path is noted and close() does the flushing. Nested flushes are linked through outer_, so
 * they have to be closed innermost first and on the thread that opened them.
 */
#include "src/database/traces/vx_trace_file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/log.h"
#include "src/framework/encoding/md5.h"

namespace {

// The innermost deferred flush open on this thread.
VXTraceFileSystem::DeferredFlush*& currentDeferredFlush() {
  // Starts null on each thread, so a flush open on one does not defer the writes of another. The
  // reference lets the constructor and close() assign it.
  thread_local VXTraceFileSystem::DeferredFlush* current = nullptr;
  return current;
}

}  // namespace

std::string VXTraceFileSystem::traceFilenameForSessionWithObjectId(std::string_view objectId,
                                                                   std::string_view suffix) {
  // interruptedWriterOf() checks names for this shape, so the two have to change together.
  return MD5Hash(objectId) + "_" + std::string(suffix) + ".bin";
}

platform::Result<std::string> VXTraceFileSystem::writeTraceData(const platform::Data& data,
                                                                const std::string& name) {
  // A slash or ".." would lead out of the folder, and a NUL would end the path early in system
  // calls.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    return platform::Error(platform::kCocoaErrorDomain, platform::kFileWriteUnknownError,
                           "Not a trace file name: \"" + name + "\".");
  }
  const std::string folder = platform::applicationSupportDirectory();
  // The "~" form goes to the caller; the expanded one is used on disk and in written_, which
  // close() opens as it stands.
  const std::string path = platform::abbreviateWithTilde(folder) + "/" + name;
  const std::string expanded = platform::expandTilde(path);
  const std::string parent = std::filesystem::path(expanded).parent_path().string();
  auto& files = platform::FileManager::defaultManager();
  if (!files.fileExistsAtPath(parent)) {
    platform::Status created = files.createDirectoryAtPath(parent, true);
    if (!created)
      return created.error();
  }
  DeferredFlush* deferred = currentDeferredFlush();
  platform::Status written = platform::writeFileAtomically(
      expanded, data,
      deferred ? platform::WriteDurability::CrashSafe : platform::WriteDurability::Synced);
  if (!written)
    return written.error();
  // Noted only after the write succeeded; the set makes a file written twice flush once.
  if (deferred)
    deferred->written_.insert(expanded);
  return path;
}

VXTraceFileSystem::DeferredFlush::DeferredFlush() : outer_(currentDeferredFlush()) {
  currentDeferredFlush() = this;
}

// After an explicit close() this does nothing. Callers who need the error have to call close()
// themselves.
VXTraceFileSystem::DeferredFlush::~DeferredFlush() {
  if (auto closed = close(); !closed)
    platform::logWarning("Trace files may not have reached the disk: " +
                         closed.error().localizedDescription());
}

platform::Status VXTraceFileSystem::DeferredFlush::close() {
  if (!open_)
    return {};
  open_ = false;
  // From here on, writes on this thread belong to the outer flush or are synced at once. The files
  // noted here are flushed here, not passed outward.
  currentDeferredFlush() = outer_;
  platform::Status first;
  auto note = [&](int err, const std::string& path) {
    if (err != 0 && first)
      first = platform::fileError(err, path, true);
  };
  std::set<std::string> folders;
  for (const auto& path : written_) {
    // A file replaced or removed since was flushed by its own writer, or is gone.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      // errno is taken before ::close can change it.
      note(::fsync(fd) == 0 ? 0 : errno, path);
      ::close(fd);
    }
    folders.insert(std::filesystem::path(path).parent_path().string());
  }
  // Folders come after the files: the renames live in the folder's entries, which an fsync of the
  // file alone need not cover.
  for (const auto& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      note(errno, folder);
      continue;
    }
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    note(err == EINVAL ? 0 : err, folder);  // a file system that cannot flush folders
  }
  written_.clear();
  return first;
}

platform::Result<platform::Data> VXTraceFileSystem::readTraceDataFromFileAtPath(
    const std::string& path) {
  return platform::readFile(platform::expandTilde(path));
}

platform::Status VXTraceFileSystem::removeTraceFileAtPath(const std::string& path) {
  std::error_code ec;
  // Accepts a path whose last parts do not exist. On an error the result is empty, so the expanded
  // path takes its place.
  std::filesystem::path target = std::filesystem::weakly_canonical(platform::expandTilde(path), ec);
  if (ec)
    target = platform::expandTilde(path);
  return platform::FileManager::defaultManager().removeItemAtPath(target.string());
}

namespace {

// ".<md5>_<suffix>.bin.tmp-<pid>-..." as the atomic write names its temporary file; the pid, or
// nullopt for any other name.
std::optional<long> interruptedWriterOf(const std::string& name) {
  constexpr std::string_view kMarker = ".bin.tmp-";
  const size_t marker = name.find(kMarker);
  // The length is tested first so that the fixed positions exist: the dot at 0, 32 hex digits at 1
  // to 32, the underscore at 33, the suffix from 34.
  if (name.size() < 35 || name[0] != '.' || marker == std::string::npos || name[33] != '_')
    return std::nullopt;
  for (size_t i = 1; i < 33; ++i) {
    const char c = name[i];
    if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f'))
      return std::nullopt;
  }
  // A suffix may hold only lowercase letters and underscores; with a digit in it, its leftovers
  // would not be recognised.
  for (size_t i = 34; i < marker; ++i) {
    const char c = name[i];
    if (c != '_' && (c < 'a' || c > 'z'))
      return std::nullopt;
  }
  const size_t pidStart = marker + kMarker.size();
  size_t pidEnd = pidStart;
  while (pidEnd < name.size() && std::isdigit(static_cast<unsigned char>(name[pidEnd])))
    ++pidEnd;
  // At most nine digits, so std::stol cannot go out of range. "tmp-412-x" gives 412, "tmp-412"
  // nothing.
  if (pidEnd == pidStart || pidEnd - pidStart > 9 || pidEnd >= name.size() || name[pidEnd] != '-')
    return std::nullopt;
  return std::stol(name.substr(pidStart, pidEnd - pidStart));
}

// This process, or another one still running (a write of it may be under way).
bool isRunning(pid_t pid) {
  // Signal 0 sends nothing and only asks whether the process exists; EPERM means it does but
  // belongs to someone else.
  return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

void VXTraceFileSystem::removeInterruptedWrites() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = platform::applicationSupportDirectory();
  // Collected first and removed afterwards, so the folder does not change under the iterator.
  std::vector<fs::path> leftovers;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    auto writer = interruptedWriterOf(it->path().filename().string());
    if (writer && !isRunning(static_cast<pid_t>(*writer)) && it->is_regular_file(ec))
      leftovers.push_back(it->path());
  }
  for (const auto& path : leftovers)
    fs::remove(path, ec);
}
