/*
 * Reads the map's templates, tile cache limits and API key, with a fallback where a setting is
 * unset or unusable. Most values come from the user defaults on every call; the template override
 * and the cached key live in globals under g_mutex, so tile workers may ask from several threads.
 */
#include "platform/maps/map_settings.h"

#include <mutex>
#include <optional>

#include "platform/foundation/user_defaults.h"
#include "platform/secrets/service_keys.h"

namespace platform::map_settings {
namespace {

std::mutex g_mutex;
std::string g_override;
// Empty optional means not read yet. An empty string means read and none found, which spares
// further lookups.
std::optional<std::string> g_apiKey;  // read from the secret store once

std::string stringSetting(const char* key, const char* fallback = "") {
  auto value = UserDefaults::standardUserDefaults()->stringForKey(key);
  // A stored empty string counts as unset and gives the fallback.
  return value && !value->empty() ? *value : std::string(fallback);
}

}  // namespace

std::string baseTemplateForMapType(int mapType) {
  {
    std::lock_guard lock(g_mutex);
    if (!g_override.empty())
      return g_override;
  }
  switch (mapType) {
    case 1:
      return stringSetting(kSatelliteTemplate);
    case 2:
      return stringSetting(kHybridTemplate);
    default:
      return stringSetting(kStandardTemplate);
  }
}

void setBaseTemplateOverride(std::string tmpl) {
  std::lock_guard lock(g_mutex);
  g_override = std::move(tmpl);
}

std::string attribution() {
  return stringSetting(kAttribution);
}

std::string apiKey() {
  {
    std::lock_guard lock(g_mutex);
    if (g_apiKey)
      return *g_apiKey;
  }
  // The store is read without holding the lock, so a slow read does not block callers asking for a
  // template.
  std::string key = secrets::serviceKey(kAPIKey).value_or(std::string());
  std::lock_guard lock(g_mutex);
  g_apiKey = key;
  return key;
}

Status setAPIKey(std::string_view key) {
  auto stored = secrets::setServiceKey(kAPIKey, key);
  std::lock_guard lock(g_mutex);
  // Dropped even when storing failed, so the next apiKey call returns what the store really holds.
  g_apiKey.reset();
  return stored;
}

void forgetCachedAPIKey() {
  std::lock_guard lock(g_mutex);
  g_apiKey.reset();
}

double cacheMaxAgeSeconds() {
  auto defaults = UserDefaults::standardUserDefaults();
  // The null test tells an unset key from a stored 0, which is kept as an age of zero.
  double days = defaults->objectForKey(kCacheMaxAgeDays).isNull()
                    ? kDefaultCacheMaxAgeDays
                    : defaults->doubleForKey(kCacheMaxAgeDays);
  // Negative and NaN both fail the comparison and give the default: 7 days, or 604800 seconds.
  return (days >= 0 ? days : kDefaultCacheMaxAgeDays) * 86400;
}

std::int64_t cacheMaxBytes() {
  auto defaults = UserDefaults::standardUserDefaults();
  if (defaults->objectForKey(kCacheMaxBytes).isNull())
    return kDefaultCacheMaxBytes;
  std::int64_t bytes = defaults->integerForKey(kCacheMaxBytes);
  return bytes >= 0 ? bytes : kDefaultCacheMaxBytes;
}

std::string openCycleMapTemplate() {
  return stringSetting(kOpenCycleMapTemplate, kDefaultOpenCycleMapTemplate);
}

std::string openStreetMapTemplate() {
  return stringSetting(kOpenStreetMapTemplate, kDefaultOpenStreetMapTemplate);
}

}  // namespace platform::map_settings
