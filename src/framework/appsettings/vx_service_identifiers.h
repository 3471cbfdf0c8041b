#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "src/framework/settings/vx_settings_key.h"

// Identifiers of the outside services the app reports to (crash reporting,
// usage analytics, conversion tracking) and the story-audio bucket. They are
// settings so that a build or a user can point them elsewhere; the app defaults
// take the values the bundle's information entries carry.
namespace settings {
VX_SETTING(std::optional<std::string>, crashReportingAppIdFullEdition);
VX_SETTING(std::optional<std::string>, crashReportingAppIdBasicEdition);
VX_SETTING(std::optional<std::string>, flurryApiKeyFullEdition);
VX_SETTING(std::optional<std::string>, flurryApiKeyBasicEdition);
VX_SETTING(std::optional<std::string>, googleAnalyticsTrackingId);
VX_SETTING(std::optional<std::string>, localyticsAppKeyFullEdition);
VX_SETTING(std::optional<std::string>, localyticsAppKeyBasicEdition);
VX_SETTING(std::optional<std::string>, conversionTrackingId);
VX_SETTING(std::optional<std::string>, conversionTrackingLabelFullEdition);
VX_SETTING(std::optional<std::string>, conversionTrackingLabelBasicEdition);

// The secret key of the story-audio bucket: a service key (see VXServiceKey), never a
// preference.
VX_SETTING(std::optional<std::string>, storyAudioSecretAccessKey);
}  // namespace settings

// The bundle's information entry (a dictionary by setting name) that carries the service
// identifiers and the server's client ids of both editions.
inline constexpr const char* kVXServiceIdentifiersInfoKey = "VXServiceIdentifiers";

// Environment variable that supplies the story-audio bucket's secret key.
inline constexpr const char* kVXStoryAudioSecretEnvironmentVariable =
    "KESTRAVON_STORY_AUDIO_SECRET";

// What start-up hands to the service clients of one edition.
struct VXServiceIdentifiers {
  std::string crashReportingAppId;
  std::string flurryApiKey;
  std::string googleAnalyticsTrackingId;
  std::string googleAnalyticsAppName;  // "ios.kestravon.pro" or "ios.kestravon.lite"
  std::string localyticsAppKey;
  std::string conversionId;
  std::string conversionLabel;
  std::string facebookURLSchemeSuffix;  // "kestravonpro" or "kestravonlite"
};

// Writes the identifiers of the bundle's information entry into the app defaults.
void setServiceIdentifierDefaults();
// The identifiers of the full (YES) or basic edition, from the settings; an
// identifier without a value is empty.
VXServiceIdentifiers serviceIdentifiersForEdition(bool fullEdition);
// The edition of this build: the information entry "baseBundleIdentifier" ends in "pro".
bool isFullEditionBuild();
// Keys of outside services are secrets: the environment variable named for the key, else the
// secret store's, else what the build put into the app defaults (held in memory only). Never
// the preferences file: a value an older version left there moves into the secret store when
// read.
std::optional<std::string> VXServiceKey(const VXSettingsKey<std::optional<std::string>>& key,
                                        const char* environmentVariable = nullptr);
// Keeps the key in the secret store; empty text removes it.
platform::Status VXSetServiceKey(const VXSettingsKey<std::optional<std::string>>& key,
                                 std::string_view value);
// The story-audio bucket's secret key: the environment's kVXStoryAudioSecretEnvironmentVariable,
// else the secret store; nullopt without either.
std::optional<std::string> storyAudioSecretAccessKey();
