/*
 * Shares one property list between processes by keeping a copy in memory next to a record of this
 * object's own edits. Setters update both under the mutex and leave the file alone; synchronize()
 * merges the edits into a fresh read of the file or, without edits, reloads when the file's stamp
 * has changed. The flock orders processes and the mutex orders threads within one. writeChanges()
 * and reloadIfChanged() rely on their caller to hold the mutex.
 */
#include "platform/foundation/user_defaults_suite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/log.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/write_failures.h"

namespace platform {
namespace {

constexpr const char* kSharedDefaultsWriteKind = "shared defaults";

// Holds a flock on "<path>.lock" for its lifetime.
class FileLock {
 public:
  FileLock(const std::string& path, int operation) {
    // The lock sits on a separate file because the plist is replaced on writing: a lock on the old
    // file would not stop a process that opens the new one.
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      // Saved at once, as later library calls may overwrite errno.
      errno_ = errno;
      return;
    }
    // flock() waits until the lock is free; a signal can interrupt the wait with EINTR, and then
    // it is tried again.
    while (::flock(fd_, operation) != 0 && errno == EINTR) {
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  // A copy would close the same descriptor twice.
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }
  // Why the lock file could not be opened.
  int error() const { return errno_; }

 private:
  int fd_ = -1;
  int errno_ = 0;
};

}  // namespace

std::string UserDefaultsSuite::pathForSuiteName(const std::string& suiteName) {
  return (std::filesystem::path(appHome()) / "Shared" / (suiteName + ".plist")).string();
}

std::shared_ptr<UserDefaultsSuite> UserDefaultsSuite::initWithSuiteName(const std::string& suiteName) {
  // The explicit length 3 makes the NUL part of the searched set; read as a plain C string, the
  // set would end after the backslash. A separator in the name would lead out of the shared
  // folder.
  if (suiteName.empty() || suiteName == "." || suiteName == ".." ||
      suiteName.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
    return nullptr;
  }
  return std::make_shared<UserDefaultsSuite>(pathForSuiteName(suiteName));
}

UserDefaultsSuite::UserDefaultsSuite(std::string path) : path_(std::move(path)) {
  std::error_code ec;
  // The folder has to exist before the lock file can be created in it.
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  FileLock lock(path_, LOCK_SH);
  values_ = readFile();
  // Taken under the same lock as the read, so that the stamp belongs to the contents just loaded.
  seen_ = stamp();
}

UserDefaultsSuite::~UserDefaultsSuite() {
  std::lock_guard guard(mutex_);
  if (!changed_.empty()) writeChanges();
}

UserDefaultsSuite::FileStamp UserDefaultsSuite::stamp() const {
  struct stat st {};
  // A missing file keeps the default size of -1, which no real file has, so a file that appears or
  // vanishes changes the stamp.
  if (::stat(path_.c_str(), &st) != 0) return {};
  return {static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          static_cast<std::int64_t>(st.st_size)};
}

Dictionary UserDefaultsSuite::readFile() {
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) return {};
  auto plist = PropertyListSerialization::propertyListWithContentsOfFile(path_);
  if (plist && plist->isDictionary()) return plist->asDictionary();
  std::filesystem::rename(path_, path_ + ".damaged", ec);
  logWarning("damaged shared defaults moved aside to " + path_ + ".damaged");
  return {};
}

bool UserDefaultsSuite::writeChanges() {
  FileLock lock(path_, LOCK_EX);
  if (!lock.held()) {
    WriteFailures::failed(kSharedDefaultsWriteKind, path_, fileError(lock.error(), path_, true));
    return false;
  }
  // Read again instead of using values_, which may be out of date. If the file held {a: 1, b: 2},
  // another process wrote b = 3 and this object set a = 5, the result is {a: 5, b: 3}.
  Dictionary merged = readFile();
  for (const auto& [key, value] : changed_) {
    if (value) {
      merged[key] = *value;
    } else {
      // Removals are recorded as nullopt because a key merely left out of the edits would come
      // back from the file.
      merged.erase(key);
    }
  }
  auto status = PropertyListSerialization::writePropertyListToFile(Value(merged), path_);
  // Written at every change of a value the widget shows: a failure is told once and counted.
  if (!status) {
    WriteFailures::failed(kSharedDefaultsWriteKind, path_, status.error());
    return false;
  }
  WriteFailures::succeeded(kSharedDefaultsWriteKind, path_);
  // Reached only after a successful write; the failure paths above keep the edits for the next
  // attempt.
  changed_.clear();
  values_ = std::move(merged);
  seen_ = stamp();
  return true;
}

void UserDefaultsSuite::reloadIfChanged() {
  // A cheap check without the lock. The stamp is taken again below, under the lock, to match what
  // is read.
  if (stamp() == seen_) return;
  FileLock lock(path_, LOCK_SH);
  values_ = readFile();
  seen_ = stamp();
}

Value UserDefaultsSuite::objectForKey(std::string_view key) const {
  std::lock_guard guard(mutex_);
  auto it = values_.find(key);
  return it == values_.end() ? Value() : it->second;
}

bool UserDefaultsSuite::setObject(Value value, std::string_view key) {
  if (value.isNull()) {
    // Called before the guard is taken, since removeObjectForKey() locks the same non-recursive
    // mutex.
    removeObjectForKey(key);
    return true;
  }
  if (!PropertyListSerialization::propertyListIsValid(value)) return false;
  std::lock_guard guard(mutex_);
  // Copied here and moved on the next line; the other order would store a moved-from value.
  values_[std::string(key)] = value;
  changed_[std::string(key)] = std::move(value);
  return true;
}

void UserDefaultsSuite::removeObjectForKey(std::string_view key) {
  std::lock_guard guard(mutex_);
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
  // Recorded even when the key is not in memory, as another process may have added it to the file
  // since the last read.
  changed_[std::string(key)] = std::nullopt;
}

std::optional<std::string> UserDefaultsSuite::stringForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (v.isString() || v.isNumber()) return v.stringValue();
  return std::nullopt;
}

bool UserDefaultsSuite::boolForKey(std::string_view key) const { return objectForKey(key).boolValue(); }
std::int64_t UserDefaultsSuite::integerForKey(std::string_view key) const {
  return objectForKey(key).integerValue();
}
double UserDefaultsSuite::doubleForKey(std::string_view key) const { return objectForKey(key).doubleValue(); }

Dictionary UserDefaultsSuite::dictionaryRepresentation() const {
  std::lock_guard guard(mutex_);
  return values_;
}

bool UserDefaultsSuite::synchronize() {
  std::lock_guard guard(mutex_);
  // The merge also picks up the other processes' keys, so no reload is needed after a write.
  if (!changed_.empty()) return writeChanges();
  reloadIfChanged();
  return true;
}

}  // namespace platform
