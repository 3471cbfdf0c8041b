// The in-memory secret store of tests.
#include <map>
#include <mutex>

#include "platform/secrets/secret_store.h"

namespace platform::secrets {

namespace {

// Checks its input with the same validate functions as the other stores, so bad names fail here
// too. The label is checked but not kept, and the entries vanish with the object.
class MemorySecretStore final : public SecretStore {
 public:
  Status setSecret(std::string_view service,
                   std::string_view account,
                   const Data& secret,
                   std::string_view label) override {
    if (auto ok = validateEntry(service, account, secret, label); !ok)
      return ok;
    std::lock_guard lock(mutex_);
    // Creates the entry or overwrites the secret already there.
    items_[{std::string(service), std::string(account)}] = secret;
    return {};
  }

  Result<std::optional<Data>> secret(std::string_view service, std::string_view account) override {
    if (auto ok = validateNames(service, account); !ok)
      return ok.error();
    std::lock_guard lock(mutex_);
    auto it = items_.find({std::string(service), std::string(account)});
    if (it == items_.end())
      return std::optional<Data>();
    // Copies the secret while the lock is held, so a later change cannot touch the result.
    return std::optional<Data>(it->second);
  }

  Status removeSecret(std::string_view service, std::string_view account) override {
    if (auto ok = validateNames(service, account); !ok)
      return ok;
    std::lock_guard lock(mutex_);
    // Erasing a missing key does nothing, and the call still succeeds.
    items_.erase({std::string(service), std::string(account)});
    return {};
  }

  Result<std::vector<std::string>> accounts(std::string_view service) override {
    if (auto ok = validateName(service, "service"); !ok)
      return ok.error();
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // The map is ordered by service, then account, so the accounts come out sorted and without
    // duplicates.
    for (const auto& [key, value] : items_)
      if (key.first == service)
        out.push_back(key.second);
    return out;
  }

  std::string backendName() const override { return "memory"; }

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Data> items_;
};

}  // namespace

// Each call makes a new, empty store that shares nothing with earlier ones.
std::shared_ptr<SecretStore> makeMemorySecretStore() {
  return std::make_shared<MemorySecretStore>();
}

}  // namespace platform::secrets
