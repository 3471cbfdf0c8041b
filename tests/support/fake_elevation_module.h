#pragma once

#include <string>
#include <vector>

#include "src/database/traces/vx_database_trace_points.h"
#include "src/session/vx_elevation_module_interface.h"

namespace kv::test {

// Stands in for the elevation module: records which fixes reached it and gives every stored
// location the same elevation.
class FakeElevationModule : public VXElevationModuleInterface {
 public:
  void calculateElevationForCLLocation(const platform::Location& fix) override {
    calls.push_back("raw");
  }
  float calculateElevationForLocation(VXDatabaseLocation& location,
                                      const platform::Location& fix) override {
    calls.push_back("session");
    return elevation;
  }
  float currentElevation() const override { return elevation; }

  float elevation = 34.5f;
  std::vector<std::string> calls;
};

}  // namespace kv::test
