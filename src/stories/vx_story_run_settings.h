#pragma once

#include <optional>
#include <string>

#include "src/framework/settings/vx_settings_key.h"

// Deployment values of story runs. The access key pair is never logged or shown; without a
// secret a download fails with a clear error. The secret key itself is no setting: it comes from
// the environment or the secret store (storyAudioSecretAccessKey()), never the preferences.
namespace settings {
// Where the catalogue is refreshed from ("https://host", no trailing slash); unset, it is not.
VX_SETTING(std::optional<std::string>, storyRunCatalogueHost);
// The storage service ("https://host"; objects at "<host>/<bucket>/<key>"), the story-audio
// bucket, its region and the access key id.
VX_SETTING(std::optional<std::string>, storyRunAudioBucketHost);
VX_SETTING(std::optional<std::string>, storyRunAudioBucket);
VX_SETTING(std::optional<std::string>, storyRunAudioBucketRegion);
VX_SETTING(std::optional<std::string>, storyRunAudioAccessKeyId);
// 40 lower-case hex characters mixed into every object folder name; unset, the bundle's
// information entry kVXStoryRunObjectKeySaltInfoKey.
VX_SETTING(std::optional<std::string>, storyRunObjectKeySalt);
// Base of the public preview objects; the bucket host when unset.
VX_SETTING(std::optional<std::string>, storyRunPreviewBaseURL);
// Page of a trailer video; "%@" is replaced by the video id.
VX_SETTING(std::optional<std::string>, storyRunTrailerURLFormat);
// Where the story feedback mail goes.
VX_SETTING(std::optional<std::string>, storyRunFeedbackMailAddress);
}  // namespace settings

// The bundle's information entry with the deployment's object-key salt.
inline constexpr const char* kVXStoryRunObjectKeySaltInfoKey = "VXStoryRunObjectKeySalt";

// The value of a string setting, else its built-in default.
std::string storyRunSetting(const VXSettingsKey<std::optional<std::string>>& key);
