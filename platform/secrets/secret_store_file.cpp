// The secret store as a file of mode 0600 in the app home, for machines without
// an unlocked keyring. Never follows a symbolic link and never leaves a
// half-written file: every change writes a new file beside it and renames it
// over the old one.
#include <fcntl.h>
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

class FileStore final : public FileSecretStore {
 public:
  explicit FileStore(std::string path) : path_(std::move(path)) {}

  Status setSecret(std::string_view service,
                   std::string_view account,
                   const Data& secret,
                   std::string_view label) override {
    if (auto ok = validateEntry(service, account, secret, label); !ok)
      return ok;
    std::lock_guard lock(mutex_);
    if (auto ok = loadLocked(); !ok)
      return ok;
    auto changed = items_;
    auto& entry = changed[{std::string(service), std::string(account)}];
    entry.secret = secret;
    entry.label = std::string(label);
    return commitLocked(std::move(changed));
  }

  Result<std::optional<Data>> secret(std::string_view service, std::string_view account) override {
    if (auto ok = validateNames(service, account); !ok)
      return ok.error();
    std::lock_guard lock(mutex_);
    if (auto ok = loadLocked(); !ok)
      return ok.error();
    auto it = items_.find({std::string(service), std::string(account)});
    if (it == items_.end())
      return std::optional<Data>();
    return std::optional<Data>(it->second.secret);
  }

  Status removeSecret(std::string_view service, std::string_view account) override {
    if (auto ok = validateNames(service, account); !ok)
      return ok;
    std::lock_guard lock(mutex_);
    if (auto ok = loadLocked(); !ok)
      return ok;
    auto changed = items_;
    if (changed.erase({std::string(service), std::string(account)}) == 0)
      return {};
    return commitLocked(std::move(changed));
  }

  Result<std::vector<std::string>> accounts(std::string_view service) override {
    if (auto ok = validateName(service, "service"); !ok)
      return ok.error();
    std::lock_guard lock(mutex_);
    if (auto ok = loadLocked(); !ok)
      return ok.error();
    std::vector<std::string> out;
    for (const auto& [key, entry] : items_)
      if (key.first == service)
        out.push_back(key.second);
    return out;
  }

  Result<std::vector<std::pair<std::string, std::string>>> entries() override {
    std::lock_guard lock(mutex_);
    if (auto ok = loadLocked(); !ok)
      return ok.error();
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, entry] : items_)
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

  Status loadLocked() {
    if (refusal_)
      return *refusal_;
    if (loaded_)
      return {};
    if (auto ok = checkFolderLocked(false); !ok) {
      if (ok.error().code == kErrorRefused)
        refusal_ = ok.error();
      return ok;
    }
    int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      if (errno == ENOENT) {
        loaded_ = true;
        return {};
      }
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
    items_.clear();
    if (!parsed) {
      // Kept for whoever wants to look; the store starts over.
      moveAsideLocked();
    } else {
      for (auto& e : *parsed)
        items_[{e.service, e.account}] = Item{std::move(e.label), std::move(e.secret)};
    }
    loaded_ = true;
    return {};
  }

  void moveAsideLocked() {
    std::string target = path_ + ".damaged";
    struct stat st {};
    for (int n = 1; n < 1000 && ::lstat(target.c_str(), &st) == 0; ++n)
      target = path_ + ".damaged-" + std::to_string(n);
    (void)::rename(path_.c_str(), target.c_str());
  }

  Status commitLocked(Items changed) {
    if (auto ok = checkFolderLocked(true); !ok)
      return ok;
    std::vector<SecretsFileEntry> list;
    for (const auto& [key, item] : changed)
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
    int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      (void)::fsync(dir);
      ::close(dir);
    }
    items_ = std::move(changed);
    return {};
  }

  std::string path_;
  std::mutex mutex_;
  bool loaded_ = false;
  std::optional<Error> refusal_;
  Items items_;
};

}  // namespace

std::shared_ptr<FileSecretStore> FileSecretStore::open(std::string path) {
  return std::make_shared<FileStore>(std::move(path));
}

}  // namespace platform::secrets
