#pragma once

#include <optional>
#include <string>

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

// The story-audio bucket: deployment values without a default. The secret key
// is only ever taken from the environment into the app defaults, which are not
// written to disk.
VX_SETTING(std::optional<std::string>, storyAudioBucketName);
VX_SETTING(std::optional<std::string>, storyAudioAccessKeyId);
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

struct VXStoryAudioStorage {
  std::string bucketName;
  std::string accessKeyId;
  std::string secretAccessKey;
};

// Writes the identifiers of the bundle's information entry (and the bucket
// secret from the environment, when set) into the app defaults.
void setServiceIdentifierDefaults();
// The identifiers of the full (YES) or basic edition, from the settings; an
// identifier without a value is empty.
VXServiceIdentifiers serviceIdentifiersForEdition(bool fullEdition);
// The edition of this build: the information entry "baseBundleIdentifier" ends in "pro".
bool isFullEditionBuild();
// The bucket and its key pair, or nullopt while any of the three is missing.
std::optional<VXStoryAudioStorage> storyAudioStorage();
