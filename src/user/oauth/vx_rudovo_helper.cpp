/*
 * Assembles the carrier's web login from six values, each looked up in its own store first and in
 * the environment second. Addresses must also pass a check of scheme and host, with a wider rule
 * for the callback, which may use a native app's own scheme. The configuration is handed out only
 * when every value is present and accepted, so callers treat an empty result as a login that
 * cannot be offered. Nothing is cached here: each call looks the values up again.
 */
#include "src/user/oauth/vx_rudovo_helper.h"

#include <cstdlib>

#include "platform/foundation/url.h"
#include "src/framework/appsettings/vx_service_identifiers.h"
#include "src/framework/localization/vx_localization.h"
#include "src/framework/settings/vx_settings.h"

namespace {

// Ties a setting to the environment variable that can supply it. The key is a reference, so a row
// must name a setting object that outlives the table, not a temporary.
struct RudovoSettingSource {
  const VXSettingsKey<std::optional<std::string>>& key;
  const char* environmentVariable;
};

const RudovoSettingSource kRudovoSources[] = {
    {settings::rudovoOAuthClientId, kVXRudovoClientIdEnvironmentVariable},
    {settings::rudovoOAuthClientSecret, kVXRudovoClientSecretEnvironmentVariable},
    {settings::rudovoOAuthAuthorizeURL, kVXRudovoAuthorizeURLEnvironmentVariable},
    {settings::rudovoOAuthTokenURL, kVXRudovoTokenURLEnvironmentVariable},
    {settings::rudovoOAuthProfileURL, kVXRudovoProfileURLEnvironmentVariable},
    {settings::rudovoOAuthCallbackURL, kVXRudovoCallbackURLEnvironmentVariable},
};

// The setting, else what the build's environment supplies for it. The client secret is a
// service key: the secret store's, else the build's; never a preference.
std::optional<std::string> rudovoSetting(const VXSettingsKey<std::optional<std::string>>& key) {
  auto value = key.name() == settings::rudovoOAuthClientSecret.name()
                   ? VXServiceKey(key, kVXRudovoClientSecretEnvironmentVariable)
                   : VXSettings::settings()->get(key);
  // An empty stored value counts as unset, so a blank setting cannot hide a value from the
  // environment.
  if (value && !value->empty())
    return value;
  // Rows are matched by key name, so a setting without a row in kRudovoSources has no fallback
  // here.
  for (const auto& source : kRudovoSources)
    if (source.key.name() == key.name())
      if (const char* env = std::getenv(source.environmentVariable); env && *env)
        return std::string(env);
  return std::nullopt;
}

// An address the login may use: HTTPS, or a loopback address (the tests' server doubles).
std::optional<std::string> rudovoAddress(const VXSettingsKey<std::optional<std::string>>& key) {
  auto text = rudovoSetting(key);
  if (!text)
    return std::nullopt;
  auto url = platform::URL::parse(*text);
  // A loopback host passes whatever the scheme; another host needs https. So plain http to a
  // loopback host is accepted, and plain http to a public one gives none.
  if (!url || url->host().empty() || (url->scheme() != "https" && !url->hasLoopbackHost()))
    return std::nullopt;
  return text;
}

// The callback may also be a native app's own: a loopback listener (no port) or a private-use
// scheme named after a domain (RFC 8252 section 7.1), such as the app's bundle identifier.
std::optional<std::string> rudovoCallback() {
  if (auto address = rudovoAddress(settings::rudovoOAuthCallbackURL))
    return address;
  auto text = rudovoSetting(settings::rudovoOAuthCallbackURL);
  auto url = text ? platform::URL::parse(*text) : std::nullopt;
  if (!url)
    return std::nullopt;
  const std::string& scheme = url->scheme();
  // The dot marks a scheme named after a domain: com.example.app passes, while a bare word such as
  // myapp is refused.
  const bool privateUse = scheme.find('.') != std::string::npos && scheme != "http" &&
                          scheme != "https" && scheme != "file";
  return privateUse ? text : std::nullopt;
}

}  // namespace

void VXRudovoHelper::registerDefaults() {
  auto defaults = VXSettings::defaults();
  // A variable that is unset or empty registers nothing, so no blank default is written.
  for (const auto& source : kRudovoSources)
    if (const char* value = std::getenv(source.environmentVariable); value && *value)
      defaults->set(source.key, std::string(value));
}

std::optional<VXOAuthConfiguration> VXRudovoHelper::rudovoOAuthConfig() {
  auto clientId = rudovoSetting(settings::rudovoOAuthClientId);
  auto clientSecret = rudovoSetting(settings::rudovoOAuthClientSecret);
  auto authorize = rudovoAddress(settings::rudovoOAuthAuthorizeURL);
  auto token = rudovoAddress(settings::rudovoOAuthTokenURL);
  auto profile = rudovoAddress(settings::rudovoOAuthProfileURL);
  auto callback = rudovoCallback();
  if (!clientId || !clientSecret || !authorize || !token || !profile || !callback)
    return std::nullopt;
  VXOAuthConfiguration c;
  c.authorizeURLString = *authorize;
  c.tokenURLString = *token;
  c.callbackURLString = *callback;
  c.additionalDataURLString = *profile;
  c.clientId = *clientId;
  c.clientSecret = *clientSecret;
  c.customServiceIdentifier = "rudovo";
  c.localizedTitle = localized("Kestravon for docomo");
  c.scopeFields = {"LSPFProfileReference", "LSPFSportsData"};
  return c;
}

std::optional<std::string> VXRudovoHelper::rudovoSupportLink() {
  auto authorize = rudovoAddress(settings::rudovoOAuthAuthorizeURL);
  if (!authorize)
    return std::nullopt;
  // This parse cannot fail, since rudovoAddress has already parsed the same text; that is why url
  // is used unchecked.
  auto url = platform::URL::parse(*authorize);
  return url->origin() + "/r4d/web/noauth/help.html";
}

std::string VXRudovoHelper::localized(const std::string& key) {
  auto localization = VXLocalization::sharedLocalization();
  // The key doubles as the fallback text, so keys must be readable English.
  return localization ? localization->localizedStringWithKey(key, key, kVXRudovoLocalizationTable)
                      : key;
}
