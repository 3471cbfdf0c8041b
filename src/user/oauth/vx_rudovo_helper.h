#pragma once

#include <optional>
#include <string>

#include "src/framework/settings/vx_settings_key.h"
#include "src/user/oauth/vx_oauth_configuration.h"

// The carrier's OAuth client and its addresses. They are build configuration: a build hands
// them over in the environment (kVXRudovo…EnvironmentVariable) or sets the settings; nothing of
// them is written in the code.
namespace settings {
VX_SETTING(std::optional<std::string>, rudovoOAuthClientId);
VX_SETTING(std::optional<std::string>, rudovoOAuthClientSecret);
VX_SETTING(std::optional<std::string>, rudovoOAuthAuthorizeURL);
VX_SETTING(std::optional<std::string>, rudovoOAuthTokenURL);
VX_SETTING(std::optional<std::string>, rudovoOAuthProfileURL);
VX_SETTING(std::optional<std::string>, rudovoOAuthCallbackURL);
}  // namespace settings

inline constexpr const char* kVXRudovoClientIdEnvironmentVariable = "KESTRAVON_RUDOVO_CLIENT_ID";
inline constexpr const char* kVXRudovoClientSecretEnvironmentVariable =
    "KESTRAVON_RUDOVO_CLIENT_SECRET";
inline constexpr const char* kVXRudovoAuthorizeURLEnvironmentVariable =
    "KESTRAVON_RUDOVO_AUTHORIZE_URL";
inline constexpr const char* kVXRudovoTokenURLEnvironmentVariable = "KESTRAVON_RUDOVO_TOKEN_URL";
inline constexpr const char* kVXRudovoProfileURLEnvironmentVariable =
    "KESTRAVON_RUDOVO_PROFILE_URL";
inline constexpr const char* kVXRudovoCallbackURLEnvironmentVariable =
    "KESTRAVON_RUDOVO_CALLBACK_URL";

// The string table of the carrier's texts.
inline constexpr const char* kVXRudovoLocalizationTable = "rudovo";

class VXRudovoHelper {
 public:
  // Writes what the environment supplies into the defaults layer (values set in the user layer
  // win). A value neither set nor registered is still read from the environment when used.
  static void registerDefaults();
  // A new configuration of the carrier's web login; none when the client or one of its
  // addresses is missing, and then the carrier login is not offered.
  static std::optional<VXOAuthConfiguration> rudovoOAuthConfig();
  static bool isRudovoLoginConfigured() { return rudovoOAuthConfig().has_value(); }
  // The carrier's help page, on the host of its authorization page.
  static std::optional<std::string> rudovoSupportLink();
  // A text of the table "rudovo" (key and comment alike).
  static std::string localized(const std::string& key);
};
