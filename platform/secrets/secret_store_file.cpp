// The secret store as a file of mode 0600 in the app home, for machines without
// an unlocked keyring. Never follows a symbolic link and never leaves a
// half-written file: every change writes a new file beside it and renames it
// over the old one. Several processes may use the file: each call reads it under
// a lock of its folder, and a change is written before the lock ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/write_all.h"
#include "platform/secrets/secret_store.h"
#include "platform/secrets/secrets_file_format.h"

namespace platform::secrets {

namespace {

namespace fs = std::filesystem;

constexpr off_t kMaximumFileSize = 8 << 20;

Error refusedError(const std::string& why) {
  return Error(kErrorDomain, kErrorRefused, "The secrets file is not used: " + why + ".");
}

Error storageError(int err, const std::string& path, bool writing) {
  Error e(kErrorDomain, kErrorStorage,
          writing ? "The secrets file cannot be written." : "The secrets file cannot be read.");
  e.withUnderlying(fileError(err, path, writing));
  return e;
}

// The folder, open and locked for one call; the lock ends with the object.
class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void take(int fd) { fd_ = fd; }

 private:
  int fd_ = -1;
};

class FileStore final : public FileSecretStore {
 public:
  explicit FileStore(std::string path) : path_(std::move(path)) {}

  Status setSecret(std::string_view service,
                   std::string_view account,
                   const Data& secret,
                   std::string_view label) override {
    if (auto ok = validateEntry(service, account, secret, label); !ok)
      return ok;
    return change([&](Items& items) {
      auto& entry = items[{std::string(service), std::string(account)}];
      entry.secret = secret;
      entry.label = std::string(label);
      return true;
    });
  }

  Result<std::optional<Data>> secret(std::string_view service, std::string_view account) override {
    if (auto ok = validateNames(service, account); !ok)
      return ok.error();
    Items items;
    if (auto ok = read(items); !ok)
      return ok.error();
    auto it = items.find({std::string(service), std::string(account)});
    if (it == items.end())
      return std::optional<Data>();
    return std::optional<Data>(it->second.secret);
  }

  Status removeSecret(std::string_view service, std::string_view account) override {
    if (auto ok = validateNames(service, account); !ok)
      return ok;
    return change([&](Items& items) {
      return items.erase({std::string(service), std::string(account)}) > 0;
    });
  }

  Result<std::vector<std::string>> accounts(std::string_view service) override {
    if (auto ok = validateName(service, "service"); !ok)
      return ok.error();
    Items items;
    if (auto ok = read(items); !ok)
      return ok.error();
    std::vector<std::string> out;
    for (const auto& [key, entry] : items)
      if (key.first == service)
        out.push_back(key.second);
    return out;
  }

  Result<std::vector<std::pair<std::string, std::string>>> entries() override {
    Items items;
    if (auto ok = read(items); !ok)
      return ok.error();
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, entry] : items)
      out.push_back(key);
    return out;
  }

  std::string backendName() const override { return "file"; }
  const std::string& path() const override { return path_; }

 private:
  struct Item {
    std::string label;
    Data secret;
  };
  using Items = std::map<std::pair<std::string, std::string>, Item>;

  // Every call reads the file afresh under the folder's lock, and a change writes it before the
  // lock ends: another process (or another store on the same file) may have changed it since.
  Status read(Items& items) {
    std::lock_guard lock(mutex_);
    FolderLock folder;
    if (auto ok = lockFolderLocked(false, folder); !ok)
      return ok;
    if (!folder.held())
      return {};  // no folder yet: nothing is kept
    return loadLocked(items);
  }

  // modify changes the entries and tells whether anything changed.
  template <typename Modify>
  Status change(Modify&& modify) {
    std::lock_guard lock(mutex_);
    FolderLock folder;
    if (auto ok = lockFolderLocked(true, folder); !ok)
      return ok;
    Items items;
    if (auto ok = loadLocked(items); !ok)
      return ok;
    if (!modify(items))
      return {};
    return commitLocked(items, folder);
  }

  // The folder exists (mode 0700, narrowed when wider) and is a real folder of ours.
  Status checkFolderLocked(bool create) {
    fs::path folder = fs::path(path_).parent_path();
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
      if (errno != ENOENT || !create)
        return errno == ENOENT ? Status() : storageError(errno, folder.string(), create);
      std::error_code ec;
      fs::create_directories(folder, ec);
      if (ec)
        return storageError(ec.value(), folder.string(), true);
      if (::lstat(folder.c_str(), &st) != 0)
        return storageError(errno, folder.string(), true);
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
      return refusedError("its folder is not a plain folder");
    if (st.st_uid != ::geteuid())
      return refusedError("its folder belongs to another user");
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
      return storageError(errno, folder.string(), true);
    return {};
  }

  // Opens and locks the folder (creating it when asked); without create, a missing folder
  // leaves the lock not held. A refusal is for good.
  Status lockFolderLocked(bool create, FolderLock& lock) {
    if (refusal_)
      return *refusal_;
    Status checked = checkFolderLocked(create);
    if (!checked) {
      if (checked.error().code == kErrorRefused)
        refusal_ = checked.error();
      return checked;
    }
    fs::path folder = fs::path(path_).parent_path();
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT && !create)
        return {};
      if (errno == ELOOP || errno == ENOTDIR) {
        refusal_ = refusedError("its folder is not a plain folder");
        return *refusal_;
      }
      return storageError(errno, folder.string(), create);
    }
    lock.take(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
      return storageError(errno, folder.string(), create);
    if (st.st_uid != ::geteuid()) {
      refusal_ = refusedError("its folder belongs to another user");
      return *refusal_;
    }
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR)
        return storageError(errno, folder.string(), create);
    }
    return {};
  }

  Status loadLocked(Items& items) {
    items.clear();
    int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      if (errno == ENOENT)
        return {};
      if (errno == ELOOP) {
        refusal_ = refusedError("it is a symbolic link");
        return *refusal_;
      }
      return storageError(errno, path_, false);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      int err = errno;
      ::close(fd);
      return storageError(err, path_, false);
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      ::close(fd);
      refusal_ =
          refusedError(S_ISREG(st.st_mode) ? "it belongs to another user" : "it is not a file");
      return *refusal_;
    }
    if ((st.st_mode & 0777) != 0600 && ::fchmod(fd, 0600) != 0) {
      int err = errno;
      ::close(fd);
      return storageError(err, path_, true);
    }
    std::string text;
    bool tooLarge = st.st_size > kMaximumFileSize;
    if (!tooLarge) {
      char buf[65536];
      for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
          continue;
        if (n < 0) {
          int err = errno;
          ::close(fd);
          return storageError(err, path_, false);
        }
        if (n == 0)
          break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > static_cast<size_t>(kMaximumFileSize)) {
          tooLarge = true;
          break;
        }
      }
    }
    ::close(fd);
    auto parsed =
        tooLarge
            ? Result<std::vector<SecretsFileEntry>>(Error(kErrorDomain, kErrorStorage, "too large"))
            : parseSecretsFile(text);
    if (!parsed) {
      // Kept for whoever wants to look; the store starts over.
      moveAsideLocked();
      return {};
    }
    for (auto& e : *parsed)
      items[{e.service, e.account}] = Item{std::move(e.label), std::move(e.secret)};
    return {};
  }

  void moveAsideLocked() {
    std::string target = path_ + ".damaged";
    struct stat st {};
    for (int n = 1; n < 1000 && ::lstat(target.c_str(), &st) == 0; ++n)
      target = path_ + ".damaged-" + std::to_string(n);
    (void)::rename(path_.c_str(), target.c_str());
  }

  // Writes a new file beside the old one and renames it over it: a failed write (a full disk)
  // leaves the old file as it was.
  Status commitLocked(const Items& items, const FolderLock& folder) {
    std::vector<SecretsFileEntry> list;
    for (const auto& [key, item] : items)
      list.push_back({key.first, key.second, item.label, item.secret});
    std::string text = serializeSecretsFile(list);
    // Never replace a good file with an empty one.
    if (text.empty())
      return Error(kErrorDomain, kErrorStorage, "The secrets file cannot be written.");

    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 rng{std::random_device{}()};
    fs::path target(path_);
    std::string temp = (target.parent_path() /
                        ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                         "-" + std::to_string(counter++) + "-" + std::to_string(rng() & 0xffffff)))
                           .string();
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
      return storageError(errno, temp, true);
    bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    int err = errno;
    ::close(fd);
    if (!written) {
      ::unlink(temp.c_str());
      return storageError(err, path_, true);
    }
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      ::unlink(temp.c_str());
      refusal_ = refusedError("it is not a file");
      return *refusal_;
    }
    if (::rename(temp.c_str(), path_.c_str()) != 0) {
      err = errno;
      ::unlink(temp.c_str());
      return storageError(err, path_, true);
    }
    (void)::fsync(folder.fd());
    return {};
  }

  std::string path_;
  // One call at a time in this process; the folder's lock orders them across processes.
  std::mutex mutex_;
  std::optional<Error> refusal_;
};

}  // namespace

std::shared_ptr<FileSecretStore> FileSecretStore::open(std::string path) {
  return std::make_shared<FileStore>(std::move(path));
}

}  // namespace platform::secrets
