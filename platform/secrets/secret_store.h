#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace platform::secrets {

inline constexpr const char* kErrorDomain = "platform.secrets";
enum ErrorCode : std::int64_t {
  // A service or account name that is empty, too long, not UTF-8 or holds control characters.
  kErrorInvalidName = 1,
  // The back end cannot be reached (no session bus, no keyring, keyring locked).
  kErrorUnavailable = 2,
  // The secrets file is a symbolic link or belongs to someone else: it is never used.
  kErrorRefused = 3,
  // Reading or writing the store failed.
  kErrorStorage = 4,
  // A secret larger than kMaximumSecretLength.
  kErrorTooLarge = 5,
};

inline constexpr size_t kMaximumNameLength = 512;
inline constexpr size_t kMaximumSecretLength = 64 * 1024;

// Passwords and tokens, kept by service and account. The bytes are opaque
// (NUL bytes allowed); the names are UTF-8. Every call is synchronous and safe
// from any thread. A secret never reaches a log or an error text.
class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // Stores or replaces the secret. The label is what a keyring shows the user.
  virtual Status setSecret(std::string_view service,
                           std::string_view account,
                           const Data& secret,
                           std::string_view label = {}) = 0;
  // nullopt when there is no such entry.
  virtual Result<std::optional<Data>> secret(std::string_view service,
                                             std::string_view account) = 0;
  // Removing an entry that is not there succeeds.
  virtual Status removeSecret(std::string_view service, std::string_view account) = 0;
  // The accounts of a service, sorted.
  virtual Result<std::vector<std::string>> accounts(std::string_view service) = 0;
  // "keyring", "file" or "memory".
  virtual std::string backendName() const = 0;

  // Text convenience over the byte calls.
  Status setSecretString(std::string_view service,
                         std::string_view account,
                         std::string_view secret,
                         std::string_view label = {});
  Result<std::optional<std::string>> secretString(std::string_view service,
                                                  std::string_view account);

  // The app's store, chosen on first use: the desktop keyring when a session bus
  // and an unlocked keyring answer (the file's entries then move into it), else
  // the file in the app home.
  static std::shared_ptr<SecretStore> shared();
  // Replaces the app's store (tests; nullptr chooses again on the next use).
  static void setShared(std::shared_ptr<SecretStore> store);
};

// Checks a service or account name.
Status validateName(std::string_view name, const char* what);
Status validateNames(std::string_view service, std::string_view account);
// Checks what setSecret takes besides the bytes: both names, a UTF-8 label
// (keyrings and the file keep it as text) and the secret's size.
Status validateEntry(std::string_view service,
                     std::string_view account,
                     const Data& secret,
                     std::string_view label);

// The in-memory store of tests: nothing outlives the object.
std::shared_ptr<SecretStore> makeMemorySecretStore();

// The file store at path (mode 0600, its folder 0700). A symbolic link at path
// or a file of another user is refused: every call then fails with
// kErrorRefused. A damaged file is moved aside to "<path>.damaged" and the
// store starts empty. Wider modes of the file and folder are narrowed. Stores
// of other processes (or other stores of this one) may share the file: every
// call reads it afresh and a change is made under a lock of its folder, so
// none drops another's entries. A change that cannot be written (a full disk)
// fails and leaves the file as it was.
class FileSecretStore : public SecretStore {
 public:
  static std::shared_ptr<FileSecretStore> open(std::string path);

  // Every (service, account) pair held, sorted.
  virtual Result<std::vector<std::pair<std::string, std::string>>> entries() = 0;
  virtual const std::string& path() const = 0;
};

// "<app home>/Library/Secrets/secrets.json".
std::string defaultSecretsFilePath();

// Whether this build has the keyring back end.
bool keyringSupported();
// The desktop keyring over the session bus, through libsecret; kErrorUnavailable
// when there is no bus, no keyring service running, or its default collection
// is locked. Never starts a keyring or asks the user to unlock one.
Result<std::shared_ptr<SecretStore>> openKeyringSecretStore();

// Moves every entry of the file store into target; an entry leaves the file
// only once the target holds it. Returns how many moved.
Result<size_t> migrateSecrets(FileSecretStore& from, SecretStore& target);

}  // namespace platform::secrets
