/*
 * Takes a fresh snapshot of the settings and bundle entries, notes the first problem found, and
 * either pushes the snapshot into an engine or just reports the problem. Both public functions use
 * the same reader, so the status given without an engine comes from the same checks as the real
 * configuration. A problem stops neither the reading nor the setters: usable values still reach
 * the engine, and the error is returned afterwards.
 */
#include "src/network/client/vx_network_engine_configuration.h"

#include <string_view>

#include "platform/foundation/bundle.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/url.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_service_identifiers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/network/client/vx_network_engine.h"

namespace {

struct Configuration {
  // Set only when the address parses and the transport check allows it; it holds the settings text
  // as written, not the parsed URL.
  std::optional<std::string> serverDomain;
  std::optional<std::string> appSecret;
  std::optional<std::string> appKey;
  std::optional<std::string> appVersion;
  bool fullEdition = false;
  std::optional<std::string> appUid;
  std::optional<platform::Error> error;  // the first thing wrong
};

// Gives nullopt alike for an absent bundle, a value that isn't a string and an empty string, so
// callers have a single absent case to test.
std::optional<std::string> infoString(std::string_view key) {
  auto bundle = platform::Bundle::mainBundle();
  if (!bundle)
    return std::nullopt;
  const auto& value = bundle->objectForInfoDictionaryKey(key);
  if (!value.isString() || value.asString().empty())
    return std::nullopt;
  return value.asString();
}

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
  if (text && text->empty())
    return std::nullopt;
  return text;
}

Configuration readConfiguration() {
  auto store = VXSettings::settings();
  Configuration c;
  c.appSecret = VXServiceKey(settings::serverAppSecret, kVXAppSecretEnvironmentVariable);
  c.appKey = infoString("baseBundleIdentifier");
  c.appVersion = infoString("CFBundleShortVersionString");
  // Without an app key this is false, so the basic edition's uid is read and the feature set
  // becomes 2. The match is case-sensitive: "pro" at the end counts, "Pro" does not.
  c.fullEdition = c.appKey && c.appKey->ends_with("pro");
  c.appUid = nonEmpty(c.fullEdition ? store->get(settings::serverAppUidFullEdition)
                                    : store->get(settings::serverAppUidBasicEdition));

  const auto server = nonEmpty(store->get(settings::enterpriseServer));
  const auto url = server ? platform::URL::parse(*server) : std::nullopt;
  if (!c.appSecret) {
    c.error = platform::Error(
        kVXNetworkConfigurationErrorDomain, VXNetworkConfigurationErrorMissingSecret,
        std::string("No signing secret for the server: set the environment variable ") +
            kVXAppSecretEnvironmentVariable +
            " (setting serverAppSecret). Server requests fail until it is set.");
  }
  // Checked even when the secret is absent, so that a good address is still stored. An earlier
  // error is kept: with no secret and a refused address, the secret is what gets reported.
  if (!server) {
    if (!c.error)
      c.error = platform::Error(kVXNetworkConfigurationErrorDomain,
                                VXNetworkConfigurationErrorMissingServer,
                                "No server address (setting enterpriseServer).");
  } else if (!url || !platform::secureTransportAllows(*url)) {
    if (!c.error)
      c.error = platform::Error(kVXNetworkConfigurationErrorDomain,
                                VXNetworkConfigurationErrorRefusedServer,
                                "The server address \"" + *server +
                                    "\" is refused: https only, plain http only on this machine.");
  } else {
    c.serverDomain = server;
  }
  return c;
}

}  // namespace

platform::Status configureNetworkEngine(VXNetworkEngine& engine) {
  Configuration c = readConfiguration();
  engine.setServerDomain(c.serverDomain);
  engine.setAppKey(c.appKey);
  engine.setAppSecret(c.appSecret);
  engine.setAppUid(c.appUid);
  engine.setAppVersion(c.appVersion);
  engine.setAppFeatureSet(c.fullEdition ? 1 : 2);
  engine.setLoggingEnabled(true);
  engine.setDeflateCompressionEnabled(true);
  engine.setUserAuthenticationFailedBlock([] {});
  if (c.error)
    return *c.error;
  return platform::Status::success();
}

platform::Status networkEngineConfigurationStatus() {
  Configuration c = readConfiguration();
  if (c.error)
    return *c.error;
  return platform::Status::success();
}
