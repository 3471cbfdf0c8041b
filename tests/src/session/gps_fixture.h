/*
 * Puts real distance, speed and GPS modules on top of the session fixture, with a fake elevation
 * module as the one replaced part. Tests make positions with fix(), which places them due north of
 * one start point, so the expected distance is simply the argument. The location services are
 * shared by the process and are therefore reset before and after a test.
 */
#pragma once

#include <cmath>
#include <memory>

#include "platform/location/location_manager.h"
#include "platform/location/location_scripted.h"
#include "src/session/vx_distance_module.h"
#include "src/session/vx_gps_module.h"
#include "src/session/vx_speed_module.h"
#include "tests/src/session/session_fixture.h"
#include "tests/support/fake_elevation_module.h"

namespace kv::test {

// The session module with the GPS, speed and distance modules and a fake elevation module.
class GpsModuleTest : public SessionModuleTest {
 public:
  void SetUp() override {
    platform::LocationServices::shared().reset();
    SessionModuleTest::SetUp();
  }
  void TearDown() override {
    // The base class tears down while these modules are still alive.
    SessionModuleTest::TearDown();
    gps.reset();
    speed.reset();
    distance.reset();
    platform::LocationServices::shared().reset();
  }
  void extraModules(const std::shared_ptr<VXFramework>& fw) override {
    distance = std::make_shared<VXDistanceModule>();
    speed = std::make_shared<VXSpeedModule>();
    gps = std::make_shared<VXGPSModule>();
    for (const auto& m : std::initializer_list<VXFrameworkModulePtr>{distance, speed, gps})
      m->setFramework(fw);
    // The modules are linked by hand: GPS to the other three, speed to distance, and distance to
    // the session.
    distance->sessionModule = module;
    speed->distanceModule = distance;
    gps->distanceModule = distance;
    gps->speedModule = speed;
    gps->elevationModule = elevation;
  }
  VXFramework::ModuleList modules() override { return {users, module, distance, speed, gps}; }

  // A fix `north` metres north of the start point, stamped `age` seconds before now.
  platform::Location fix(double north, double accuracy = 5, double age = 0, double speedMps = -1) {
    // For example, north = 1112.5 gives 0.01 degrees and a latitude of 52.51. An age of 10 dates
    // the fix ten seconds back on the virtual clock.
    const double metresPerDegree = 111250.0;
    return platform::Location({kStartLatitude + north / metresPerDegree, kStartLongitude}, 40,
                              accuracy, 8, -1, speedMps, platform::Date(clock->now() - age));
  }

  static constexpr double kStartLatitude = 52.5;
  static constexpr double kStartLongitude = 13.4;
  std::shared_ptr<FakeElevationModule> elevation = std::make_shared<FakeElevationModule>();
  std::shared_ptr<VXDistanceModule> distance;
  std::shared_ptr<VXSpeedModule> speed;
  std::shared_ptr<VXGPSModule> gps;
};

}  // namespace kv::test
