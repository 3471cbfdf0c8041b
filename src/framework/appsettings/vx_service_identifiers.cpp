#include "src/framework/appsettings/vx_service_identifiers.h"

#include <cstdlib>

#include "platform/foundation/bundle.h"
#include "src/framework/settings/vx_settings.h"

namespace {

std::string valueOf(const VXSettings& store, const VXSettingsKey<std::optional<std::string>>& key) {
  return store.get(key).value_or(std::string());
}

}  // namespace

void setServiceIdentifierDefaults() {
  auto d = VXSettings::appDefaults();
  d->set(settings::crashReportingAppIdFullEdition, std::string("a5c3e1f7b9d2a4c6e8f0b1d3a5c7e9f2"));
  d->set(settings::crashReportingAppIdBasicEdition,
         std::string("f2e9c7a5d3b1f0e8c6a4d2b9f7e5c3a1"));
  d->set(settings::flurryApiKeyFullEdition, std::string("MPQR2W4VX6Z8BDFH3JKL"));
  d->set(settings::flurryApiKeyBasicEdition, std::string("TNBV5C7XZ9ASDQWE2RMP"));
  d->set(settings::googleAnalyticsTrackingId, std::string("UA-70523864-2"));
  d->set(settings::localyticsAppKeyFullEdition,
         std::string("a0b1c2d3e4f5a6b7c8d9e0f-1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d"));
  d->set(settings::localyticsAppKeyBasicEdition,
         std::string("f9e8d7c6b5a4f3e2d1c0b9a-8f7e6d5c-4b3a-4f2e-9d1c-0b9a8f7e6d5c"));
  d->set(settings::conversionTrackingId, std::string("420318675"));
  d->set(settings::conversionTrackingLabelFullEdition, std::string("Pq7Rs8Tu9Vw0Xy1Za2B"));
  d->set(settings::conversionTrackingLabelBasicEdition, std::string("Hj3Kl4Mn5Op6Qr7St8U"));
  if (const char* secret = std::getenv(kVXStoryAudioSecretEnvironmentVariable); secret && *secret)
    d->set(settings::storyAudioSecretAccessKey, std::string(secret));
}

VXServiceIdentifiers serviceIdentifiersForEdition(bool fullEdition) {
  auto s = VXSettings::settings();
  VXServiceIdentifiers ids;
  const char* edition = fullEdition ? "pro" : "lite";
  ids.crashReportingAppId = valueOf(*s, fullEdition ? settings::crashReportingAppIdFullEdition
                                                    : settings::crashReportingAppIdBasicEdition);
  ids.flurryApiKey = valueOf(
      *s, fullEdition ? settings::flurryApiKeyFullEdition : settings::flurryApiKeyBasicEdition);
  ids.googleAnalyticsTrackingId = valueOf(*s, settings::googleAnalyticsTrackingId);
  ids.googleAnalyticsAppName = std::string("ios.kestravon.") + edition;
  ids.localyticsAppKey = valueOf(*s, fullEdition ? settings::localyticsAppKeyFullEdition
                                                 : settings::localyticsAppKeyBasicEdition);
  ids.conversionId = valueOf(*s, settings::conversionTrackingId);
  ids.conversionLabel = valueOf(*s, fullEdition ? settings::conversionTrackingLabelFullEdition
                                                : settings::conversionTrackingLabelBasicEdition);
  ids.facebookURLSchemeSuffix = std::string("kestravon") + edition;
  return ids;
}

bool isFullEditionBuild() {
  auto bundle = platform::Bundle::mainBundle();
  if (!bundle)
    return false;
  const auto& value = bundle->objectForInfoDictionaryKey("baseBundleIdentifier");
  return value.isString() && value.asString().ends_with("pro");
}

std::optional<VXStoryAudioStorage> storyAudioStorage() {
  auto s = VXSettings::settings();
  VXStoryAudioStorage storage{valueOf(*s, settings::storyAudioBucketName),
                              valueOf(*s, settings::storyAudioAccessKeyId),
                              valueOf(*s, settings::storyAudioSecretAccessKey)};
  if (storage.bucketName.empty() || storage.accessKeyId.empty() || storage.secretAccessKey.empty())
    return std::nullopt;
  return storage;
}
