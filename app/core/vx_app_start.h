#pragma once

#include <string>
#include <vector>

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
// Shuts the modules down (their states saved) and closes every store, its write-ahead log
// written back into its file; the error names a store for which that failed (its log stays and is
// read at the next start). Writes that were still failing are logged with their counts.
platform::Status VXStopApp();
// What start-up found wrong with the stores, once the modules have restored their states.
struct VXStoreProblems {
  std::vector<std::string> notOpened;  // files of stores that could not be opened
  // files empty although the saved states name a user or a session saved
  std::vector<std::string> foundEmpty;
  bool any() const { return !notOpened.empty() || !foundEmpty.empty(); }
};
VXStoreProblems VXStoreProblemsAtStart();

// Points the server, web site, tile and weather addresses at one base URL (http only on this
// machine, else https, as the clients check).
platform::Status VXApplyServerAddress(const std::string& base);
// Whether VXApplyServerAddress would take the address; changes nothing.
platform::Status VXCheckServerAddress(const std::string& base);
