#pragma once

#include "src/network/objects/server_side_settings.h"

class VXNetworkEngine;

// Asks the server for the app's tuning settings once and writes what it sends
// into the user's settings. Failures change nothing.
void retrieveAndSaveServerSettings();
void retrieveAndSaveServerSettings(VXNetworkEngine& engine);

// Writes every field the server sent into the user layer; fields it left out,
// also inside the auto-pause and live-tracking groups, keep their stored values.
void saveServerSideSettings(const VXNetworkServerSideSettings& serverSettings);
