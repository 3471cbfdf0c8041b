/*
 * Chooses and holds the store the app shares, checks what may go into a store, and moves entries
 * from the file into another store. The first call of shared() makes the choice under a lock, and
 * later calls return the same store until setShared replaces it. The string calls wrap the byte
 * calls and add no rules of their own.
 */
#include "platform/secrets/secret_store.h"

#include <mutex>

#include "platform/foundation/app_home.h"
#include "platform/foundation/text.h"

namespace platform::secrets {

namespace {

struct SharedStore {
  std::mutex mutex;
  std::shared_ptr<SecretStore> store;
};

SharedStore& sharedStore() {
  // Not deleted, so the mutex and the store stay usable for code that runs while statics are
  // destroyed at exit.
  static auto* shared = new SharedStore();
  return *shared;
}

std::shared_ptr<SecretStore> chooseStore() {
  auto file = FileSecretStore::open(defaultSecretsFilePath());
  if (keyringSupported()) {
    if (auto keyring = openKeyringSecretStore()) {
      // Entries kept while no keyring answered move into the keyring now.
      if (auto held = file->entries(); held && !held->empty())
        (void)migrateSecrets(*file, **keyring);
      return *keyring;
    }
  }
  return file;
}

}  // namespace

Status validateName(std::string_view name, const char* what) {
  auto invalid = [&](const char* why) {
    return Error(kErrorDomain, kErrorInvalidName, std::string("The ") + what + " " + why + ".");
  };
  if (name.empty())
    return invalid("is empty");
  if (name.size() > kMaximumNameLength)
    return invalid("is too long");
  if (!text::isValidUTF8(name))
    return invalid("is not UTF-8 text");
  // Without the cast, a signed char would make the bytes of non-ASCII letters negative and so
  // below 0x20.
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return invalid("holds a control character");
  return {};
}

Status validateNames(std::string_view service, std::string_view account) {
  if (auto ok = validateName(service, "service"); !ok)
    return ok;
  return validateName(account, "account");
}

// The first failed check decides the error. Unlike the names, the label may be empty.
Status validateEntry(std::string_view service,
                     std::string_view account,
                     const Data& secret,
                     std::string_view label) {
  if (auto ok = validateNames(service, account); !ok)
    return ok;
  if (!text::isValidUTF8(label))
    return Error(kErrorDomain, kErrorInvalidName, "The label is not UTF-8 text.");
  if (secret.size() > kMaximumSecretLength)
    return Error(kErrorDomain, kErrorTooLarge, "The secret is too large.");
  return {};
}

Status SecretStore::setSecretString(std::string_view service,
                                    std::string_view account,
                                    std::string_view secret,
                                    std::string_view label) {
  return setSecret(service, account, Data(secret.begin(), secret.end()), label);
}

Result<std::optional<std::string>> SecretStore::secretString(std::string_view service,
                                                             std::string_view account) {
  auto found = secret(service, account);
  if (!found)
    return found.error();
  // No entry is a success holding nullopt, distinct from an entry whose secret is empty.
  if (!*found)
    return std::optional<std::string>();
  return std::optional<std::string>(std::string((*found)->begin(), (*found)->end()));
}

std::shared_ptr<SecretStore> SecretStore::shared() {
  auto& shared = sharedStore();
  // Held during the choice, so two threads cannot each open a store and migrate. chooseStore must
  // not call shared(), as the mutex is not recursive.
  std::lock_guard lock(shared.mutex);
  if (!shared.store)
    shared.store = chooseStore();
  return shared.store;
}

void SecretStore::setShared(std::shared_ptr<SecretStore> store) {
  auto& shared = sharedStore();
  std::lock_guard lock(shared.mutex);
  // Callers that already hold the former store keep it alive and go on using it.
  shared.store = std::move(store);
}

std::string defaultSecretsFilePath() {
  return appHome() + "/Library/Secrets/secrets.json";
}

Result<size_t> migrateSecrets(FileSecretStore& from, SecretStore& target) {
  auto held = from.entries();
  if (!held)
    return held.error();
  size_t moved = 0;
  for (const auto& [service, account] : *held) {
    auto value = from.secret(service, account);
    if (!value)
      return value.error();
    // The entry went away after the listing, as another process may share the file; it is not
    // counted.
    if (!*value)
      continue;
    // Stored before it is removed: a failure in between leaves the entry in both places, and the
    // next run replaces the target's copy. An error ends the move, but entries moved earlier stay
    // moved.
    if (auto stored = target.setSecret(service, account, **value, service + " " + account); !stored)
      return stored.error();
    if (auto removed = from.removeSecret(service, account); !removed)
      return removed.error();
    ++moved;
  }
  return moved;
}

}  // namespace platform::secrets
