/*
 * Carries out file operations on paths after expanding "~" and turns failed system calls into
 * Cocoa-style errors through fileError. Lookups, moves, copies and listings go straight to the
 * system, while whole-file writes go through writeFileAtomically: it follows links to the real
 * target, fills a temporary file beside it and renames that over the target. The backup flag lives
 * in an extended attribute, with a text list in the app home as the fallback, itself written
 * atomically. State shared between threads is small: the exclusion list and the rename hook each
 * have a mutex, and the temporary names draw on an atomic counter.
 */
#include "platform/foundation/file_manager.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/foundation/app_home.h"
#include "platform/foundation/write_all.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// On Linux, attributes that ordinary processes set on their files must have names in the "user."
// group.
constexpr const char* kExcludedAttribute = "user.kestravon.excluded-from-backup";
constexpr const char* kExclusionListName = "Library/.excluded-from-backup";

// Never destroyed: the standard user defaults write their last changes while
// statics are torn down at exit.
std::mutex& hookMutex() {
  static auto* m = new std::mutex;
  return *m;
}
// Read or replace the function only while holding hookMutex().
std::function<bool(const std::string&)>& renameHook() {
  static auto* hook = new std::function<bool(const std::string&)>;
  return *hook;
}

// The codes passed in come from std::filesystem or errno, so on this platform their value is an
// errno number.
Error errorFromCode(const std::error_code& ec, const std::string& path, bool writing) {
  return fileError(ec.value(), path, writing);
}

// A double near 1.7e9 seconds moves in steps of about 0.24 microseconds, so the last nanosecond
// digits are rounded away.
Date dateFromTimespec(std::int64_t sec, std::int64_t nsec) {
  return Date(static_cast<double>(sec) + static_cast<double>(nsec) / 1e9);
}

// ".<name>.tmp-<pid>-<n>-<random>" beside path. Built by hand: the module states are written
// every few seconds and a path object and printf cost more than the name is worth.
std::string temporarySibling(const std::string& path) {
  // Keeps names apart between threads of this process, and between several writes to one path.
  static std::atomic<unsigned> counter{0};
  // Read once (getpid is a system call) and again in a forked child: the number tells the
  // clean-up of interrupted writes whether the writer still runs.
  static std::atomic<unsigned long> cachedPid{0};
  // The initializer runs once, at the first call, so the fork handler is registered a single time
  // and later calls only load the number.
  static const bool forkHandled = [] {
    cachedPid = static_cast<unsigned long>(::getpid());
    ::pthread_atfork(nullptr, nullptr,
                     [] { cachedPid = static_cast<unsigned long>(::getpid()); });
    return true;
  }();
  (void)forkHandled;
  const unsigned long pid = cachedPid.load(std::memory_order_relaxed);
  // One generator per thread, so drawing a number needs no lock.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  const size_t slash = path.rfind('/');
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  std::string temp;
  // Enough for one allocation: the additions come to at most 44 characters, namely a dot, ".tmp-",
  // 20 digits of pid, two dashes, 10 digits of counter and 6 of random.
  temp.reserve(path.size() + 48);
  temp.append(path, 0, nameAt);
  temp += '.';
  temp.append(path, nameAt, std::string::npos);
  const auto number = [&temp](unsigned long long n, int base) {
    // A 64-bit number has at most 20 decimal digits, so to_chars cannot run out of room. It writes
    // no terminating zero; the returned pointer marks the end.
    char digits[24];
    temp.append(digits, std::to_chars(digits, digits + sizeof digits, n, base).ptr);
  };
  temp += ".tmp-";
  number(pid, 10);
  temp += '-';
  number(counter++, 10);
  temp += '-';
  // 24 random bits give up to six hex digits. For "/a/b.txt" with pid 512, counter 3 and random
  // 0x1f the result is "/a/.b.txt.tmp-512-3-1f".
  number(rng() & 0xffffff, 16);
  return temp;
}

// The process's file creation mask, read once without changing it (umask() would set it for
// every thread in between); nullopt when it cannot be read.
std::optional<mode_t> creationMask() {
  // Kept from the first call on; a umask() made later in the process is not seen here.
  static const std::optional<mode_t> mask = []() -> std::optional<mode_t> {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
      return std::nullopt;
    std::optional<mode_t> found;
    char line[256];
    unsigned value = 0;
    while (std::fgets(line, sizeof line, status)) {
      // The value is octal: "Umask: 0022" gives 022, which takes write permission from group and
      // others.
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        found = static_cast<mode_t>(value & 0777);
        break;
      }
    }
    std::fclose(status);
    return found;
  }();
  return mask;
}

// The file a path names once symbolic links are followed; a dangling link names the file it
// would create. Writes go there so that the link stays a link. found receives the status of
// that file when it exists (a link's own status never).
Result<std::string> followLinks(std::string path, struct stat* found = nullptr, bool* exists = nullptr) {
  constexpr int kMaxHops = 40;  // as the kernel allows
  for (int hops = 0; hops < kMaxHops; ++hops) {
    struct stat st;
    const bool there = ::lstat(path.c_str(), &st) == 0;
    // A path that lstat cannot examine is returned as it stands with exists false; if something
    // other than a missing file is wrong, opening the temporary file there will report it.
    if (!there || !S_ISLNK(st.st_mode)) {
      if (found && there)
        *found = st;
      if (exists)
        *exists = there;
      return path;
    }
    std::error_code ec;
    fs::path target = fs::read_symlink(path, ec);
    if (ec)
      return errorFromCode(ec, path, true);
    // A relative target counts from the link's own folder, not the working directory: "/a/link"
    // pointing to "../c" becomes "/a/../c". The result may be a link again, hence the loop.
    path =
        target.is_absolute() ? target.string() : (fs::path(path).parent_path() / target).string();
  }
  return fileError(ELOOP, path, true);
}

// A rename lasts through a power cut only once its folder is on the disk too.
int syncFolderOf(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
  // A bare file name has no parent part; its folder is the working directory.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return errno;
  int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err == EINVAL ? 0 : err;  // a file system that cannot sync folders
}

// Fallback store of the backup flag for file systems without extended attributes.
std::mutex& exclusionMutex() {
  static std::mutex m;
  return m;
}

// Call with exclusionMutex() held. A list that cannot be read, such as one never written, counts
// as empty.
std::set<std::string> readExclusionList() {
  std::set<std::string> paths;
  auto text = readTextFile(appHome() + "/" + kExclusionListName);
  if (!text.ok())
    return paths;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty())
      paths.insert(line);
  }
  return paths;
}

// Writes the whole set, one path per line. The caller must hold exclusionMutex() from the read to
// this write, or another thread's change in between would be lost.
Status writeExclusionList(const std::set<std::string>& paths) {
  std::string text;
  for (const auto& p : paths)
    text += p + "\n";
  directoryPath(SearchPathDirectory::Library);
  return writeFileAtomically(appHome() + "/" + kExclusionListName, text);
}

// Gives the key under which the list knows a file. Entries are added, erased and looked up through
// it, so that relative spellings and links to the same file meet in one entry.
std::string absolutePath(const std::string& path) {
  std::error_code ec;
  fs::path abs = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return abs.string();
}

}  // namespace

// The writing flag matters only for permission and unlisted errors: EACCES becomes 513 when
// writing and 257 when reading, while ENOENT is 4 either way. The message shows just the file's
// name; the full path is stored under kFilePathErrorKey and the errno in the underlying error.
Error fileError(int errnoValue, const std::string& path, bool writing) {
  std::int64_t code;
  switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
      code = kFileNoSuchFileError;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      code = writing ? kFileWriteNoPermissionError : kFileReadNoPermissionError;
      break;
    case EEXIST:
    case ENOTEMPTY:
      code = kFileWriteFileExistsError;
      break;
    case ENOSPC:
    case EDQUOT:
      code = kFileWriteOutOfSpaceError;
      break;
    default:
      code = writing ? kFileWriteUnknownError : kFileReadUnknownError;
  }
  std::string reason = std::strerror(errnoValue);
  Error error(kCocoaErrorDomain, code,
              "The file \u201c" + fs::path(path).filename().string() + "\u201d: " + reason + ".",
              Value::dictionary({{kFilePathErrorKey, path}}));
  error.withUnderlying(Error("NSPOSIXErrorDomain", errnoValue, reason));
  return error;
}

FileManager& FileManager::defaultManager() {
  static FileManager manager;
  return manager;
}

// stat follows links, so a dangling link does not exist for this call. isDirectory is left
// untouched when the answer is false.
bool FileManager::fileExistsAtPath(const std::string& rawPath, bool* isDirectory) const {
  struct stat st {};
  if (::stat(expandTilde(rawPath).c_str(), &st) != 0)
    return false;
  if (isDirectory)
    *isDirectory = S_ISDIR(st.st_mode);
  return true;
}

bool FileManager::isReadableFileAtPath(const std::string& path) const {
  return ::access(expandTilde(path).c_str(), R_OK) == 0;
}

bool FileManager::isWritableFileAtPath(const std::string& path) const {
  return ::access(expandTilde(path).c_str(), W_OK) == 0;
}

Status FileManager::createDirectoryAtPath(const std::string& rawPath,
                                          bool withIntermediateDirectories) const {
  std::string path = expandTilde(rawPath);
  std::error_code ec;
  // With intermediates, a folder that is already there is a success; anything else at that path
  // becomes file_exists. Without them, mkdir fails with EEXIST even for an existing folder, and
  // with ENOENT when the parent is missing.
  if (withIntermediateDirectories) {
    fs::create_directories(path, ec);
    if (!ec && !fs::is_directory(path))
      ec = std::make_error_code(std::errc::file_exists);
  } else if (::mkdir(path.c_str(), 0755) != 0) {
    ec = std::error_code(errno, std::generic_category());
  }
  if (ec)
    return errorFromCode(ec, path, true);
  return {};
}

Status FileManager::removeItemAtPath(const std::string& rawPath) const {
  std::string path = expandTilde(rawPath);
  std::error_code ec;
  // symlink_status looks at the link itself, so a dangling link can be removed. The check is
  // needed because remove_all reports no error for a missing item.
  if (!fs::exists(fs::symlink_status(path, ec)))
    return fileError(ENOENT, path, true);
  fs::remove_all(path, ec);
  if (ec)
    return errorFromCode(ec, path, true);
  return {};
}

Status FileManager::moveItemAtPath(const std::string& rawFrom, const std::string& rawTo) const {
  std::string from = expandTilde(rawFrom), to = expandTilde(rawTo);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(from, ec)))
    return fileError(ENOENT, from, false);
  // rename would silently replace an existing file, so the destination is checked first. A
  // dangling link there counts as existing too.
  if (fs::exists(fs::symlink_status(to, ec)))
    return fileError(EEXIST, to, true);
  fs::rename(from, to, ec);
  // rename cannot cross file systems; the item is copied instead, links as links, and the source
  // is removed only once the copy has succeeded. If that removal fails, the call reports an error
  // with the copy already in place.
  if (ec == std::errc::cross_device_link) {
    ec.clear();
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec)
      fs::remove_all(from, ec);
  }
  if (ec)
    return errorFromCode(ec, to, true);
  return {};
}

Status FileManager::copyItemAtPath(const std::string& rawFrom, const std::string& rawTo) const {
  std::string from = expandTilde(rawFrom), to = expandTilde(rawTo);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(from, ec)))
    return fileError(ENOENT, from, false);
  if (fs::exists(fs::symlink_status(to, ec)))
    return fileError(EEXIST, to, true);
  // Links inside a copied folder stay links instead of being replaced by what they point to.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec)
    return errorFromCode(ec, to, true);
  return {};
}

Result<std::vector<std::string>> FileManager::contentsOfDirectoryAtPath(
    const std::string& rawPath) const {
  std::string path = expandTilde(rawPath);
  std::error_code ec;
  std::vector<std::string> names;
  // increment(ec) reports a failure through ec, where ++ would throw. The names gathered so far
  // are then dropped and the error returned.
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  if (ec)
    return errorFromCode(ec, path, false);
  std::sort(names.begin(), names.end());
  return names;
}

Result<std::vector<std::string>> FileManager::subpathsOfDirectoryAtPath(
    const std::string& rawPath) const {
  std::string path = expandTilde(rawPath);
  std::error_code ec;
  std::vector<std::string> paths;
  // Goes down into real subfolders; links to folders are listed but not entered, which also keeps
  // a link cycle from looping.
  for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    paths.push_back(fs::relative(it->path(), path).string());
  }
  if (ec)
    return errorFromCode(ec, path, false);
  std::sort(paths.begin(), paths.end());
  return paths;
}

Result<FileAttributes> FileManager::attributesOfItemAtPath(const std::string& rawPath) const {
  std::string path = expandTilde(rawPath);
  struct statx stx {};
  // statx is used because plain stat has no birth time. A link is described itself and not its
  // target, unlike in fileExistsAtPath, and fileSizeAtPath inherits this.
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &stx) !=
      0) {
    return fileError(errno, path, false);
  }
  FileAttributes attrs;
  attrs.size = stx.stx_size;
  attrs.isDirectory = S_ISDIR(stx.stx_mode);
  attrs.isSymbolicLink = S_ISLNK(stx.stx_mode);
  attrs.modificationDate = dateFromTimespec(stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec);
  // Not every file system records a birth time; the earliest known time stands in.
  if (stx.stx_mask & STATX_BTIME) {
    attrs.creationDate = dateFromTimespec(stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec);
  } else {
    attrs.creationDate = std::min(attrs.modificationDate,
                                  dateFromTimespec(stx.stx_ctime.tv_sec, stx.stx_ctime.tv_nsec));
  }
  return attrs;
}

Result<std::uint64_t> FileManager::fileSizeAtPath(const std::string& path) const {
  auto attrs = attributesOfItemAtPath(path);
  if (!attrs.ok())
    return attrs.error();
  return attrs->size;
}

Status FileManager::setModificationDate(const std::string& rawPath, Date date) const {
  std::string path = expandTilde(rawPath);
  double secs = date.secondsSince1970;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is.
  times[0].tv_nsec = UTIME_OMIT;
  // floor, not truncation, keeps the nanoseconds in the 0 to 999999999 range the call demands for
  // dates before 1970: -1.25 becomes -2 seconds plus 750000000 nanoseconds.
  times[1].tv_sec = static_cast<time_t>(std::floor(secs));
  times[1].tv_nsec = static_cast<long>((secs - std::floor(secs)) * 1e9);
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    return fileError(errno, path, true);
  return {};
}

Result<FileSystemAttributes> FileManager::attributesOfFileSystemForPath(
    const std::string& rawPath) const {
  std::string path = expandTilde(rawPath);
  struct statvfs vfs {};
  if (::statvfs(path.c_str(), &vfs) != 0)
    return fileError(errno, path, false);
  FileSystemAttributes attrs;
  attrs.size = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  // f_bavail counts the blocks an unprivileged process may use, leaving out those reserved for
  // root. The cast comes before the multiplication so that it is done in 64 bits.
  attrs.freeSize = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return attrs;
}

// Tries the attribute first and turns to the list only if the file system or its permissions
// refuse it.
Status FileManager::setExcludedFromBackup(const std::string& rawPath, bool excluded) const {
  std::string path = expandTilde(rawPath);
  if (!fileExistsAtPath(path))
    return fileError(ENOENT, path, true);
  int rc = excluded ? ::setxattr(path.c_str(), kExcludedAttribute, "1", 1, 0)
                    : ::removexattr(path.c_str(), kExcludedAttribute);
  // ENODATA means there was no attribute to remove, so the flag is already clear.
  if (rc == 0 || (!excluded && errno == ENODATA)) {
    if (!excluded) {
      // Also clear a fallback entry left from an earlier file system.
      std::lock_guard lock(exclusionMutex());
      auto list = readExclusionList();
      // The file is rewritten only if the path was really listed, so clearing a flag normally
      // costs one read.
      if (list.erase(absolutePath(path)))
        return writeExclusionList(list);
    }
    return {};
  }
  // ENOTSUP and EPERM lead to the list; other errors, such as a full disk, go to the caller. errno
  // must be tested before further calls can change it.
  if (errno != ENOTSUP && errno != EPERM)
    return fileError(errno, path, true);
  std::lock_guard lock(exclusionMutex());
  auto list = readExclusionList();
  if (excluded)
    list.insert(absolutePath(path));
  else
    list.erase(absolutePath(path));
  return writeExclusionList(list);
}

bool FileManager::isExcludedFromBackup(const std::string& rawPath) const {
  std::string path = expandTilde(rawPath);
  char value[4];
  // Presence alone counts; the value is not compared. setExcludedFromBackup stores a single byte,
  // which fits the buffer.
  if (::getxattr(path.c_str(), kExcludedAttribute, value, sizeof value) > 0)
    return true;
  std::lock_guard lock(exclusionMutex());
  return readExclusionList().count(absolutePath(path)) > 0;
}

Result<Data> FileManager::contentsAtPath(const std::string& path) const {
  return readFile(path);
}

bool FileManager::createFileAtPath(const std::string& path, const Data& contents) const {
  return writeFileAtomically(expandTilde(path), contents).ok();
}

Result<Data> readFile(const std::string& rawPath) {
  std::string path = expandTilde(rawPath);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return fileError(errno, path, false);
  // Zeroed so that a failed fstat leaves a size of 0 to reserve below.
  struct stat st {};
  // Opening a folder for reading succeeds on Linux, so it has to be turned away here.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fileError(EISDIR, path, false);
  }
  Data data;
  // The size is just a hint that saves reallocations. Files under /proc report 0 and others may
  // grow meanwhile, so the loop reads until read returns 0.
  data.reserve(static_cast<size_t>(st.st_size));
  std::uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      // Saved first, because close may overwrite errno.
      int err = errno;
      ::close(fd);
      return fileError(err, path, false);
    }
    if (n == 0)
      break;
    data.insert(data.end(), buf, buf + n);
  }
  ::close(fd);
  return data;
}

// The bytes are taken as they are, zeros included, with no check of the encoding.
Result<std::string> readTextFile(const std::string& path) {
  auto data = readFile(path);
  if (!data.ok())
    return data.error();
  return std::string(data->begin(), data->end());
}

// Runs in a fixed order: resolve links, create the temporary file, set its mode, write, flush,
// rename, flush the folder. Until the rename a failure removes the temporary file and leaves the
// old one untouched.
Status writeFileAtomically(const std::string& rawPath,
                           std::string_view bytes,
                           WriteDurability durability) {
  const bool sync = durability == WriteDurability::Synced;
  // The followed path's own status serves as the old file's.
  struct stat old;
  bool exists = false;
  // Renaming over a link would replace the link itself, so the target's path is used from here on.
  // old is filled in only when exists comes back true.
  auto target = followLinks(expandTilde(rawPath), &old, &exists);
  if (!target)
    return target.error();
  const std::string& path = *target;
  // The new file takes the place of the old one with its permissions (a private file stays
  // private); until then only the owner can read it, unless it is created with the old
  // file's permissions straight away, which then need no change of mode.
  const bool replacing = exists && S_ISREG(old.st_mode);
  const mode_t oldMode = replacing ? old.st_mode & 07777 : 0;
  const auto mask = creationMask();
  // open() strips the mask's bits, so the shortcut works only if the old mode loses none. With
  // mask 022, 0640 stays 0640 and is used directly; 0664 would become 0644, so the file starts as
  // 0600 and fchmod sets 0664. An unknown mask or a setuid, setgid or sticky bit also takes the
  // fchmod way.
  const bool asOld = replacing && (oldMode & ~mode_t{0777}) == 0 && mask &&
                     (oldMode & ~*mask) == oldMode;
  std::string temp = temporarySibling(path);
  // O_EXCL makes open fail if the name exists, so a file or link already there is never written
  // through.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  asOld ? oldMode : replacing ? 0600 : 0644);
  // A name taken already (left by an earlier process of the same number) is passed over.
  for (int tries = 0; fd < 0 && errno == EEXIST && tries < 8; ++tries) {
    temp = temporarySibling(path);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                asOld ? oldMode : replacing ? 0600 : 0644);
  }
  if (fd < 0)
    return fileError(errno, path, true);
  // Evaluation stops at the first failing step, so errno belongs to that step. The flush must come
  // before the rename, or a power cut could leave the new name on the disk without its contents.
  if ((replacing && !asOld && ::fchmod(fd, oldMode) != 0) || !writeAll(fd, bytes) ||
      (sync && ::fsync(fd) != 0)) {
    int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fileError(err, path, true);
  }
  ::close(fd);
  std::function<bool(const std::string&)> hook;
  {
    std::lock_guard lock(hookMutex());
    // Copied so that the hook runs without the mutex held and may itself call
    // setAtomicWriteRenameHookForTesting.
    hook = renameHook();
  }
  if (hook && !hook(path)) {
    ::unlink(temp.c_str());
    return fileError(EIO, path, true);
  }
  // Both names lie in one folder and so on one file system, where rename swaps the file in a
  // single step.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fileError(err, path, true);
  }
  if (!sync)
    return {};
  // An error from here on does not mean the old contents are still there: the new file is already
  // in place, but may not outlive a power cut.
  if (int err = syncFolderOf(path); err != 0)
    return fileError(err, path, true);
  return {};
}

// A write that has already copied the earlier hook still calls that one.
void setAtomicWriteRenameHookForTesting(std::function<bool(const std::string& path)> hook) {
  std::lock_guard lock(hookMutex());
  renameHook() = std::move(hook);
}

}  // namespace platform
