/*
 * Copies service identifiers from the bundle's information entry into the app defaults, then picks
 * the set for one edition out of the settings. setServiceIdentifierDefaults therefore has to run
 * before serviceIdentifiersForEdition for the bundle's values to appear. Secrets take a separate
 * path through VXServiceKey and VXSetServiceKey and are not copied from the bundle here.
 */
#include "src/framework/appsettings/vx_service_identifiers.h"

#include <cstdlib>

#include "platform/foundation/bundle.h"
#include "platform/secrets/service_keys.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"

namespace {

std::string valueOf(const VXSettings& store, const VXSettingsKey<std::optional<std::string>>& key) {
  return store.get(key).value_or(std::string());
}

}  // namespace

void setServiceIdentifierDefaults() {
  auto d = VXSettings::appDefaults();
  // The identifiers are build configuration: the bundle's information entry
  // kVXServiceIdentifiersInfoKey names them by setting. One the bundle lacks stays unset.
  platform::Value entries;
  // Without a bundle, entries stays a default value that is no dictionary, and the loop below then
  // removes every listed default.
  if (auto bundle = platform::Bundle::mainBundle())
    entries = bundle->objectForInfoDictionaryKey(kVXServiceIdentifiersInfoKey);
  // Each setting's own name is the lookup key in the bundle's dictionary, so renaming a setting
  // also means renaming its entry there. An identifier missing from this list is never copied.
  for (const auto* key :
       {&settings::crashReportingAppIdFullEdition, &settings::crashReportingAppIdBasicEdition,
        &settings::flurryApiKeyFullEdition, &settings::flurryApiKeyBasicEdition,
        &settings::googleAnalyticsTrackingId, &settings::localyticsAppKeyFullEdition,
        &settings::localyticsAppKeyBasicEdition, &settings::conversionTrackingId,
        &settings::conversionTrackingLabelFullEdition,
        &settings::conversionTrackingLabelBasicEdition, &settings::serverAppUidFullEdition,
        &settings::serverAppUidBasicEdition}) {
    static const platform::Value kNone;
    const platform::Value& value = entries.isDictionary() ? entries[key->name()] : kNone;
    // A missing, non-string or empty entry removes the default, so no value from an earlier call
    // lingers.
    if (value.isString() && !value.asString().empty())
      d->set(*key, value.asString());
    else
      d->remove(*key);
  }
}

VXServiceIdentifiers serviceIdentifiersForEdition(bool fullEdition) {
  auto s = VXSettings::settings();
  VXServiceIdentifiers ids;
  const char* edition = fullEdition ? "pro" : "lite";
  ids.crashReportingAppId = valueOf(*s, fullEdition ? settings::crashReportingAppIdFullEdition
                                                    : settings::crashReportingAppIdBasicEdition);
  ids.flurryApiKey = valueOf(
      *s, fullEdition ? settings::flurryApiKeyFullEdition : settings::flurryApiKeyBasicEdition);
  // Both editions share this id and the conversion id; the app name and the conversion label are
  // what differ between them.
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
  // The suffix test is case-sensitive: an identifier ending in "pro" gives true, one ending in
  // "Pro" false. A missing or non-string entry counts as the basic edition.
  return value.isString() && value.asString().ends_with("pro");
}

std::optional<std::string> VXServiceKey(const VXSettingsKey<std::optional<std::string>>& key,
                                        const char* environmentVariable) {
  // A variable that is set but empty counts as unset, and the search goes on to the secret store.
  if (environmentVariable)
    if (const char* value = std::getenv(environmentVariable); value && *value)
      return std::string(value);
  if (auto kept = platform::secrets::serviceKey(key.name()))
    return kept;
  // Read from the defaults layer directly, not through VXSettings::settings(). Empty text becomes
  // nullopt, so callers need only test for presence.
  auto value = VXSettings::appDefaults()->get(key);
  if (value && value->empty())
    return std::nullopt;
  return value;
}

platform::Status VXSetServiceKey(const VXSettingsKey<std::optional<std::string>>& key,
                                 std::string_view value) {
  // Stored under the same name VXServiceKey looks up. A non-empty environment variable passed
  // there still wins over the value kept here.
  return platform::secrets::setServiceKey(key.name(), value);
}

std::optional<std::string> storyAudioSecretAccessKey() {
  return VXServiceKey(settings::storyAudioSecretAccessKey, kVXStoryAudioSecretEnvironmentVariable);
}
