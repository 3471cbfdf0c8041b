#include "src/stories/vx_story_run_settings.h"

#include "platform/foundation/bundle.h"
#include "src/framework/settings/vx_settings.h"

namespace {

// Built-in defaults of the deployment; the key pair has none, the object-key salt is build
// configuration (the bundle's information entry kVXStoryRunObjectKeySaltInfoKey), and the
// catalogue comes from the configured server only.
std::string builtInDefault(std::string_view name) {
  if (name == settings::storyRunAudioBucket.name())
    return "kestravon-storyrunning";
  if (name == settings::storyRunAudioBucketRegion.name())
    return "eu-west-1";
  if (name == settings::storyRunAudioBucketHost.name())
    return "https://s3.eu-west-1.amazonaws.com";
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
  if (key.name() == settings::storyRunObjectKeySalt.name()) {
    auto bundle = platform::Bundle::mainBundle();
    const platform::Value entry =
        bundle ? bundle->objectForInfoDictionaryKey(kVXStoryRunObjectKeySaltInfoKey)
               : platform::Value();
    return entry.isString() ? entry.asString() : std::string();
  }
  return builtInDefault(key.name());
}
