#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/coredata/managed_object_context.h"
#include "platform/foundation/error.h"

// The user's password and tokens live in the secret store, never in a database file: service
// "com.kestravon.user", account "<user objectId>/<name>".
inline constexpr const char* kVXUserSecretsService = "com.kestravon.user";
inline constexpr const char* kVXUserSecretNames[] = {"password", "kestravonAccessToken",
                                                     "facebookAccessToken", "rudovoRefreshToken"};

namespace VXUserSecrets {

std::string account(std::string_view userObjectId, std::string_view name);
// Empty text removes the entry. "Not available" when there is no secret store.
platform::Status set(std::string_view userObjectId, std::string_view name, std::string_view value);
// nullopt when none is stored.
platform::Result<std::optional<std::string>> get(std::string_view userObjectId,
                                                 std::string_view name);
// Every secret of the user, and what this process keeps of them; the first failure is returned,
// the others are still tried.
platform::Status removeAll(std::string_view userObjectId);
// Every user's secrets (the database is being wiped).
platform::Status removeEveryUser();

// A stored user's secrets as its records see them. A secret set on a user belongs to the user's
// object in its context until a save of that context (or of a child of it) reaches the store,
// as a changed attribute would: whichever record's save that is writes it.
//
// What the secret reads as in the context: the value set there and not saved yet, else what the
// store holds (empty when nothing), kept after the first read. The store's error when it cannot
// be read (a locked keyring); until a read succeeds, a save does not clear that secret.
platform::Result<std::string> read(const platform::coredata::ManagedObjectContext* context,
                                   std::string_view userObjectId,
                                   std::string_view name);
// Empty text: removed at the save.
void setPending(const platform::coredata::ManagedObjectContextPtr& context,
                std::string_view userObjectId,
                std::string_view name,
                std::string value);
// Whether secrets set in one of the contexts wait for a save.
bool hasPending(const std::vector<const platform::coredata::ManagedObjectContext*>& contexts);
// Writes the secrets set in the contexts (a save chain that reached the store). A secret that
// cannot be written stays pending for the next save; the first failure is returned. A removal
// of a secret whose last read failed is not made when the store holds one (then an error).
platform::Status savePending(
    const std::vector<const platform::coredata::ManagedObjectContext*>& contexts);
// Drops every secret set and not saved, and what was read (the contexts were reset); which
// secrets could not be read is kept.
void reset();

}  // namespace VXUserSecrets
