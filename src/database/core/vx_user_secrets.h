#pragma once

#include <optional>
#include <string>
#include <string_view>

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
// Every secret of the user; the first failure is returned, the others are still tried.
platform::Status removeAll(std::string_view userObjectId);
// Every user's secrets (the database is being wiped).
platform::Status removeEveryUser();

}  // namespace VXUserSecrets
