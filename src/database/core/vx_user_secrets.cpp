#include "src/database/core/vx_user_secrets.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/secrets/secret_store.h"

using platform::Error;
using platform::Result;
using platform::Status;
using platform::coredata::ManagedObjectContext;
using platform::coredata::ManagedObjectContextPtr;

namespace {

// What this process knows of the users' secrets.
struct UserSecretsState {
  struct Pending {
    std::weak_ptr<ManagedObjectContext> context;
    const ManagedObjectContext* contextKey = nullptr;
    std::string userObjectId;
    std::map<std::string, std::string> values;
  };
  std::mutex mutex;
  // Set and not saved, by context and user (few at a time).
  std::vector<Pending> pending;
  // What the store holds (empty: nothing), as last read or written, by user and name.
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> known;
  // The error of the last read of a secret, until a read or write of it succeeds.
  std::map<std::string, std::map<std::string, Error, std::less<>>, std::less<>> unreadable;
  // Counts the writes, so a read that a write overtook does not keep the older value.
  std::uint64_t writes = 0;

  // Under the mutex: the entry of the context and user, created when asked.
  Pending* find(const ManagedObjectContext* context, std::string_view userObjectId) {
    for (auto& p : pending) {
      if (p.contextKey == context && p.userObjectId == userObjectId && !p.context.expired())
        return &p;
    }
    return nullptr;
  }
  void dropDeadContexts() {
    std::erase_if(pending, [](const Pending& p) { return p.context.expired(); });
  }
  void forgetUser(std::string_view userObjectId) {
    ++writes;
    std::erase_if(pending, [&](const Pending& p) { return p.userObjectId == userObjectId; });
    if (auto it = known.find(userObjectId); it != known.end())
      known.erase(it);
    if (auto it = unreadable.find(userObjectId); it != unreadable.end())
      unreadable.erase(it);
  }
  void noteStored(const std::string& userObjectId, const std::string& name, std::string value) {
    known[userObjectId][name] = std::move(value);
    if (auto it = unreadable.find(userObjectId); it != unreadable.end())
      it->second.erase(name);
  }
};

UserSecretsState& state() {
  static auto* s = new UserSecretsState();
  return *s;
}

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
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.forgetUser(userObjectId);
  }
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
  reset();
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.unreadable.clear();
  }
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

Result<std::string> read(const ManagedObjectContext* context,
                         std::string_view userObjectId,
                         std::string_view name) {
  auto& s = state();
  std::uint64_t writesBefore = 0;
  {
    std::lock_guard lock(s.mutex);
    writesBefore = s.writes;
    if (auto* p = s.find(context, userObjectId)) {
      if (auto it = p->values.find(std::string(name)); it != p->values.end())
        return it->second;
    }
    if (auto user = s.known.find(userObjectId); user != s.known.end()) {
      if (auto it = user->second.find(name); it != user->second.end())
        return it->second;
    }
  }
  const std::string id(userObjectId), key(name);
  auto stored = get(id, key);
  std::lock_guard lock(s.mutex);
  if (!stored) {
    s.unreadable[id].insert_or_assign(key, stored.error());
    return stored.error();
  }
  std::string text = stored->value_or(std::string());
  if (s.writes == writesBefore)
    s.noteStored(id, key, text);
  return text;
}

void setPending(const ManagedObjectContextPtr& context,
                std::string_view userObjectId,
                std::string_view name,
                std::string value) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.dropDeadContexts();
  auto* p = s.find(context.get(), userObjectId);
  if (!p) {
    s.pending.push_back({context, context.get(), std::string(userObjectId), {}});
    p = &s.pending.back();
  }
  p->values[std::string(name)] = std::move(value);
}

bool hasPending(const std::vector<const ManagedObjectContext*>& contexts) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return std::any_of(s.pending.begin(), s.pending.end(), [&](const auto& p) {
    return !p.context.expired() &&
           std::find(contexts.begin(), contexts.end(), p.contextKey) != contexts.end();
  });
}

Status savePending(const std::vector<const ManagedObjectContext*>& contexts) {
  struct Write {
    std::string userObjectId, name, value;
    std::optional<Error> unreadSince;  // the read that failed before a removal
    // The values the contexts held, dropped once written unless set again meanwhile.
    std::vector<std::pair<const ManagedObjectContext*, std::string>> held;
  };
  std::map<std::pair<std::string, std::string>, Write> writes;
  auto& s = state();
  {
    std::lock_guard lock(s.mutex);
    s.dropDeadContexts();
    // From the store's end of the chain to the saved context: a child's value wins, as it
    // replaces its parent's when saved into it.
    for (auto c = contexts.rbegin(); c != contexts.rend(); ++c) {
      for (const auto& p : s.pending) {
        if (p.contextKey != *c)
          continue;
        for (const auto& [name, value] : p.values) {
          auto& w = writes[{p.userObjectId, name}];
          w.userObjectId = p.userObjectId;
          w.name = name;
          w.value = value;
          w.held.emplace_back(p.contextKey, value);
        }
      }
    }
    for (auto& [key, w] : writes) {
      auto user = s.unreadable.find(w.userObjectId);
      if (w.value.empty() && user != s.unreadable.end()) {
        if (auto it = user->second.find(w.name); it != user->second.end())
          w.unreadSince = it->second;
      }
    }
  }
  Status result;
  auto fail = [&](Status st) {
    if (result)
      result = std::move(st);
  };
  for (const auto& [key, w] : writes) {
    std::string stored;  // what the store holds after this write
    if (w.unreadSince) {
      // Whoever cleared it could not have read it: an empty value copied from a failed read
      // must not remove the secret, so it goes only when the store holds none.
      auto now = get(w.userObjectId, w.name);
      if (!now) {
        fail(now.error());
        continue;  // still pending
      }
      if (*now) {
        Error refused(platform::secrets::kErrorDomain, platform::secrets::kErrorUnavailable,
                      "The user's " + w.name +
                          " was not removed: it could not be read when it was last asked for");
        refused.withUnderlying(*w.unreadSince);
        fail(refused);
        stored = **now;
      }
    } else if (Status st = set(w.userObjectId, w.name, w.value); !st) {
      fail(st);
      continue;  // still pending
    } else {
      stored = w.value;
    }
    std::lock_guard lock(s.mutex);
    ++s.writes;
    s.noteStored(w.userObjectId, w.name, std::move(stored));
    for (const auto& [context, value] : w.held) {
      if (auto* p = s.find(context, w.userObjectId)) {
        if (auto it = p->values.find(w.name); it != p->values.end() && it->second == value)
          p->values.erase(it);
      }
    }
    std::erase_if(s.pending, [](const auto& p) { return p.values.empty(); });
  }
  return result;
}

void reset() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.pending.clear();
  s.known.clear();
  // A failed read is still remembered: a value copied from it before the reset must not remove
  // the secret later.
  ++s.writes;
}

}  // namespace VXUserSecrets
