/*
 * Keeps secrets in a map and logs the calls made through the store's interface. Each operation
 * takes the mutex, logs itself, then fails if the store was made unavailable, and only after that
 * touches the entries. Tests switch availability and read the log or the stored text through the
 * extra methods, which are not logged.
 */
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/secrets/secret_store.h"

namespace kv::test {

// An in-memory secret store that records every call ("set service account", "get …",
// "remove …", "accounts service") and can be made unavailable. Install it with
// platform::secrets::SecretStore::setShared.
class RecordingSecretStore : public platform::secrets::SecretStore {
 public:
  platform::Status setSecret(std::string_view service,
                             std::string_view account,
                             const platform::Data& secret,
                             std::string_view = {}) override {
    std::lock_guard lock(mutex_);
    // Logged before the availability check, so failed attempts show in calls() too. The log names
    // service and account but not the secret.
    record("set", service, account);
    if (unavailable_)
      return unavailableError();
    // Replaces an earlier secret for the same service and account.
    entries_[{std::string(service), std::string(account)}] = secret;
    return {};
  }
  platform::Result<std::optional<platform::Data>> secret(std::string_view service,
                                                         std::string_view account) override {
    std::lock_guard lock(mutex_);
    record("get", service, account);
    if (unavailable_)
      return unavailableError();
    auto it = entries_.find({std::string(service), std::string(account)});
    // A missing entry is a success holding an empty optional; an error is returned only while the
    // store is unavailable.
    if (it == entries_.end())
      return std::optional<platform::Data>();
    return std::optional<platform::Data>(it->second);
  }
  platform::Status removeSecret(std::string_view service, std::string_view account) override {
    std::lock_guard lock(mutex_);
    record("remove", service, account);
    if (unavailable_)
      return unavailableError();
    // Removing an entry that does not exist succeeds as well.
    entries_.erase({std::string(service), std::string(account)});
    return {};
  }
  platform::Result<std::vector<std::string>> accounts(std::string_view service) override {
    std::lock_guard lock(mutex_);
    // There is no account to name, so the text is built here instead of by record().
    calls_.push_back("accounts " + std::string(service));
    if (unavailable_)
      return unavailableError();
    std::vector<std::string> out;
    // The map is sorted by service and then account, so the accounts come out in alphabetical
    // order, not in the order they were stored.
    for (const auto& [key, value] : entries_)
      if (key.first == service)
        out.push_back(key.second);
    return out;
  }
  std::string backendName() const override { return "memory"; }

  void setUnavailable(bool unavailable) {
    std::lock_guard lock(mutex_);
    // The entries stay, and can be read again once the store is available.
    unavailable_ = unavailable;
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }
  // The stored text, if any (no call is recorded).
  std::optional<std::string> stored(std::string_view service, std::string_view account) const {
    // Looks at the map directly, so it answers even while the store is unavailable.
    std::lock_guard lock(mutex_);
    auto it = entries_.find({std::string(service), std::string(account)});
    if (it == entries_.end())
      return std::nullopt;
    return std::string(it->second.begin(), it->second.end());
  }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  // The caller must hold the mutex; locking it again here would deadlock, as it is not recursive.
  void record(const char* what, std::string_view service, std::string_view account) {
    calls_.push_back(std::string(what) + " " + std::string(service) + " " + std::string(account));
  }
  static platform::Error unavailableError() {
    return platform::Error(platform::secrets::kErrorDomain, platform::secrets::kErrorUnavailable,
                           "No keyring");
  }

  mutable std::mutex mutex_;
  bool unavailable_ = false;
  std::map<std::pair<std::string, std::string>, platform::Data> entries_;
  std::vector<std::string> calls_;
};

}  // namespace kv::test
