#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/error.h"

class VXNetworkEngine;

// Errors of the engine's configuration.
inline constexpr const char* kVXNetworkConfigurationErrorDomain =
    "com.kestravon.kestravon.configuration";
enum VXNetworkConfigurationErrorCode : std::int64_t {
  VXNetworkConfigurationErrorMissingSecret = 1,  // no signing secret in the settings
  VXNetworkConfigurationErrorMissingServer = 2,  // no server address in the settings
  VXNetworkConfigurationErrorRefusedServer = 3,  // an address the client may not talk to
};

// Configures the engine as start-up does once, from the settings and the app's
// information entries: server address (`enterpriseServer`), app key
// ("baseBundleIdentifier"), signing secret (`serverAppSecret`), the edition (the key
// ends in "pro" for the full one) and its client id, app version
// ("CFBundleShortVersionString"), logging and compression on, and an
// authentication-failed block that does nothing. Whatever is wrong comes back as the
// error and stays unset on the engine, so its requests fail with a clear error
// instead of going out unsigned or to a refused address.
platform::Status configureNetworkEngine(VXNetworkEngine& engine);

// What configureNetworkEngine would report with the current settings; success when
// nothing is wrong. For the command line's help, before any engine exists.
platform::Status networkEngineConfigurationStatus();
