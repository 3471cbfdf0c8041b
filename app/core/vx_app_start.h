#pragma once

#include <string>

#include "platform/foundation/error.h"

// The service start-up every way of running the app shares.
struct VXAppStartOptions {
  // The maker's server for this run (its web site, terrain tiles and weather under it); empty
  // keeps the settings' addresses.
  std::string server;
};

// Defaults, the addresses of the run, the calculators the store needs, the database stack, the
// data migrations and the import of an old installation. The modules start afterwards
// (VXFrameworkManager). The error names what failed.
platform::Status VXStartApp(const VXAppStartOptions& options);
// Shuts the modules down (their states saved) and closes the store.
void VXStopApp();
// Points the server, web site, tile and weather addresses at one base URL (http only on this
// machine, else https, as the clients check).
platform::Status VXApplyServerAddress(const std::string& base);
// Whether VXApplyServerAddress would take the address; changes nothing.
platform::Status VXCheckServerAddress(const std::string& base);
