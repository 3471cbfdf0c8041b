#include "src/database/core/vx_user_secrets.h"

#include "platform/secrets/secret_store.h"

using platform::Error;
using platform::Status;

namespace {

std::shared_ptr<platform::secrets::SecretStore> store() {
  return platform::secrets::SecretStore::shared();
}

Error notAvailable() {
  return Error(platform::secrets::kErrorDomain, platform::secrets::kErrorUnavailable,
               "The secret store is not available");
}

}  // namespace

namespace VXUserSecrets {

std::string account(std::string_view userObjectId, std::string_view name) {
  std::string out(userObjectId);
  out += '/';
  out += name;
  return out;
}

Status set(std::string_view userObjectId, std::string_view name, std::string_view value) {
  auto secrets = store();
  if (!secrets)
    return notAvailable();
  if (value.empty())
    return secrets->removeSecret(kVXUserSecretsService, account(userObjectId, name));
  return secrets->setSecretString(kVXUserSecretsService, account(userObjectId, name), value,
                                  "Kestravon account");
}

platform::Result<std::optional<std::string>> get(std::string_view userObjectId,
                                                 std::string_view name) {
  auto secrets = store();
  if (!secrets)
    return notAvailable();
  return secrets->secretString(kVXUserSecretsService, account(userObjectId, name));
}

Status removeAll(std::string_view userObjectId) {
  auto secrets = store();
  if (!secrets)
    return notAvailable();
  Status result;
  for (const char* name : kVXUserSecretNames) {
    Status st = secrets->removeSecret(kVXUserSecretsService, account(userObjectId, name));
    if (!st && result)
      result = st;
  }
  return result;
}

Status removeEveryUser() {
  auto secrets = store();
  if (!secrets)
    return notAvailable();
  auto accounts = secrets->accounts(kVXUserSecretsService);
  if (!accounts)
    return accounts.error();
  Status result;
  for (const auto& a : *accounts) {
    Status st = secrets->removeSecret(kVXUserSecretsService, a);
    if (!st && result)
      result = st;
  }
  return result;
}

}  // namespace VXUserSecrets
