#pragma once

#include <cstdint>
#include <memory>

#include "src/framework/core/vx_framework_module.h"
#include "src/session/vx_session_module.h"

class VXSpeedModule;

inline constexpr std::int64_t VXDistanceDeltaTypeGPS = 0;
inline constexpr std::int64_t VXDistanceDeltaTypeWheelSensor = 1;

// The one place where the running session's distance grows: GPS deltas between accepted fixes
// and wheel-sensor deltas. GPS deltas are ignored while a wheel sensor is connected.
class VXDistanceModule : public VXFrameworkModule {
  VX_MODULE(VXDistanceModule, VX_DEPENDENCY(sessionModule))

 public:
  static std::shared_ptr<VXDistanceModule> sharedVXDistanceModule() { return sharedModule(); }

  std::vector<std::string> optionalModules() const override { return {"VXSpeedModule"}; }
  // Takes the shared speed module; YES when the speed and session modules are there.
  bool checkForCorrectConfiguration() override;
  // Adds the metres to the current session and posts kNotifyDistanceHasChanged.
  void newDistanceDelta(float metres, std::int64_t type);

  std::weak_ptr<VXSpeedModule> speedModule;
  std::weak_ptr<VXSessionModule> sessionModule;
};
