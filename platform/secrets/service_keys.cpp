#include "platform/secrets/service_keys.h"

#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/secrets/secret_store.h"

namespace platform::secrets {

namespace {

std::string serviceKeyLabel(std::string_view name) {
  return "Kestravon service key " + std::string(name);
}

// A key an older version left in the preferences under oldName goes into the store as name and
// leaves the preferences. Returns the value while it has to stay there (no store, or the store
// refused it).
std::optional<std::string> moveLeftoverKey(std::string_view oldName,
                                           std::string_view name,
                                           SecretStore* store) {
  auto defaults = UserDefaults::standardUserDefaults();
  const Value left = defaults->objectForKey(oldName);
  if (!left.isString() || left.asString().empty())
    return std::nullopt;
  if (!store)
    return left.asString();
  if (auto moved =
          store->setSecretString(kServiceKeysService, name, left.asString(), serviceKeyLabel(name));
      !moved) {
    logWarning("the service key " + std::string(name) +
               " stays in the preferences: the secret store refused it (" +
               moved.error().localizedDescription() + ")");
    return left.asString();
  }
  defaults->removeObjectForKey(oldName);
  defaults->synchronize();
  return std::nullopt;
}

}  // namespace

void moveServiceKeyFromPreferences(std::string_view oldName, std::string_view name) {
  auto store = SecretStore::shared();
  auto kept = store ? store->secretString(kServiceKeysService, name)
                    : Result<std::optional<std::string>>(std::nullopt);
  // A key the store holds already was set since: the old copy only leaves the preferences.
  if (kept && *kept && !(*kept)->empty()) {
    auto defaults = UserDefaults::standardUserDefaults();
    if (!defaults->objectForKey(oldName).isNull()) {
      defaults->removeObjectForKey(oldName);
      defaults->synchronize();
    }
    return;
  }
  (void)moveLeftoverKey(oldName, name, store.get());
}

std::optional<std::string> serviceKey(std::string_view name) {
  auto store = SecretStore::shared();
  if (auto left = moveLeftoverKey(name, name, store.get()))
    return left;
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
