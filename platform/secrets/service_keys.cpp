#include "platform/secrets/service_keys.h"

#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/secrets/secret_store.h"

namespace platform::secrets {

namespace {

std::string serviceKeyLabel(std::string_view name) {
  return "Kestravon service key " + std::string(name);
}

}  // namespace

std::optional<std::string> serviceKey(std::string_view name) {
  auto store = SecretStore::shared();
  auto defaults = UserDefaults::standardUserDefaults();
  const Value left = defaults->objectForKey(name);
  if (left.isString() && !left.asString().empty()) {
    if (!store)
      return left.asString();
    if (auto moved = store->setSecretString(kServiceKeysService, name, left.asString(),
                                            serviceKeyLabel(name));
        !moved) {
      logWarning("the service key " + std::string(name) +
                 " stays in the preferences: the secret store refused it (" +
                 moved.error().localizedDescription() + ")");
      return left.asString();
    }
    defaults->removeObjectForKey(name);
    defaults->synchronize();
  }
  if (!store)
    return std::nullopt;
  auto kept = store->secretString(kServiceKeysService, name);
  if (!kept || !*kept || (*kept)->empty())
    return std::nullopt;
  return std::move(**kept);
}

Status setServiceKey(std::string_view name, std::string_view value) {
  auto store = SecretStore::shared();
  if (!store)
    return Error(kErrorDomain, kErrorUnavailable, "There is no secret store.");
  // A copy an older version left in the preferences must not outlive the new value.
  auto defaults = UserDefaults::standardUserDefaults();
  if (!defaults->objectForKey(name).isNull()) {
    defaults->removeObjectForKey(name);
    defaults->synchronize();
  }
  if (value.empty())
    return store->removeSecret(kServiceKeysService, name);
  return store->setSecretString(kServiceKeysService, name, value, serviceKeyLabel(name));
}

}  // namespace platform::secrets
