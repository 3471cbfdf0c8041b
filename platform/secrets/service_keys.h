#pragma once

// Keys of outside services (API keys, signing and bucket secrets) are kept with the other
// secrets, never in the preferences: the app's secret store, service kServiceKeysService,
// one account per key name.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"

namespace platform::secrets {

inline constexpr const char* kServiceKeysService = "com.kestravon.service-keys";

// The key from the app's secret store. A value an older version left in the standard user
// defaults under the same name moves into the store first and leaves the preferences; while
// the store cannot take it, it is used from there. nullopt when there is none.
std::optional<std::string> serviceKey(std::string_view name);

// A key an older version kept in the preferences under another name (oldName) moves into the
// store as name, unless the store holds one already, and leaves the preferences; it stays there
// only while there is no store or the store refuses it.
void moveServiceKeyFromPreferences(std::string_view oldName, std::string_view name);

// Stores the key in the app's secret store (empty text removes it); never in the preferences.
Status setServiceKey(std::string_view name, std::string_view value);

}  // namespace platform::secrets
