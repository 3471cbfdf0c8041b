// Builds without libsecret: the file store is the app's store.
#include "platform/secrets/secret_store.h"

namespace platform::secrets {

bool keyringSupported() {
  return false;
}

Result<std::shared_ptr<SecretStore>> openKeyringSecretStore() {
  return Error(kErrorDomain, kErrorUnavailable, "No keyring: this build has no libsecret.");
}

}  // namespace platform::secrets
