#include "src/stories/vx_story_run_settings.h"

#include "src/framework/settings/vx_settings.h"

namespace {

// Built-in defaults of the deployment; the key pair has none.
std::string builtInDefault(std::string_view name) {
  if (name == settings::storyRunCatalogueHost.name())
    return "https://static.kestravon.com";
  if (name == settings::storyRunAudioBucket.name())
    return "kestravon-storyrunning";
  if (name == settings::storyRunAudioBucketRegion.name())
    return "eu-west-1";
  if (name == settings::storyRunAudioBucketHost.name())
    return "https://s3.eu-west-1.amazonaws.com";
  if (name == settings::storyRunObjectKeySalt.name())
    return "3f1c9a7be25d40c8a6e1f0b79d2c4e583a6f1b0d";
  if (name == settings::storyRunTrailerURLFormat.name())
    return "https://www.youtube.com/watch?v=%@";
  if (name == settings::storyRunFeedbackMailAddress.name())
    return "storyrunning@kestravon.com";
  return {};
}

}  // namespace

std::string storyRunSetting(const VXSettingsKey<std::optional<std::string>>& key) {
  auto value = VXSettings::settings()->get(key);
  if (value && !value->empty())
    return *value;
  // Previews are public objects of the same bucket.
  if (key.name() == settings::storyRunPreviewBaseURL.name())
    return storyRunSetting(settings::storyRunAudioBucketHost) + "/" +
           storyRunSetting(settings::storyRunAudioBucket);
  return builtInDefault(key.name());
}
