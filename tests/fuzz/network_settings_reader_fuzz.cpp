// The server-side settings reader on arbitrary server bodies.
#include "src/network/objects/server_side_settings.h"
#include "tests/fuzz/fuzz_support.h"

// Builds a settings response from the decoded body and checks which settings are present, not
// their values.
int kvFuzz_network_settings_reader(const std::uint8_t* data, std::size_t size) {
  platform::Value body = kv::fuzz::jsonBody(data, size);
  VXNSettingsSuccessResponse response(200, body);
  const auto& settings = response.settings;
  if (settings.autoPause) {
    // Both accuracies are set or neither is; one alone stops the run.
    kv::fuzz::check(settings.autoPause->minGpsAccuracyEnter.has_value() ==
                        settings.autoPause->minGpsAccuracyExit.has_value(),
                    "auto-pause accuracies not paired");
  }
  if (!body.isDictionary()) {
    // Input that is no JSON arrives as a null value, so it is held to this too.
    kv::fuzz::check(!settings.autoPause && !settings.liveTracking && !settings.gpsLostTimeout,
                    "settings from a body that is no object");
  }
  return 0;
}
