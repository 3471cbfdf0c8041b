#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <memory>
#include <vector>

#include "src/framework/core/vx_framework.h"
#include "src/framework/helpers/app_configuration.h"
#include "src/framework/localization/vx_localization.h"
#include "src/framework/logging/vx_benchmark.h"
#include "src/framework/logging/vx_event_log.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/framework/settings/vx_settings.h"

namespace {

class LifetimeProbeModule : public VXFrameworkModule {
  VX_MODULE(LifetimeProbeModule)
};

std::vector<std::weak_ptr<platform::Object>>& watched() {
  static auto* objects = new std::vector<std::weak_ptr<platform::Object>>();
  return *objects;
}

// Runs after every static object of the process is gone (it is registered
// before any of them exists in the fresh child process): each shared service
// must still be alive and usable.
void checkAtExit() {
  for (const auto& object : watched()) {
    if (object.expired())
      _exit(3);
  }
  VXLoggingService::sharedService()->log(VXLogFlagInfo, "logging after exit works");
  VXEventLog::sharedLog()->logEvent("late event");
  _exit(LifetimeProbeModule::sharedModule() ? 0 : 4);
}

// In a fresh process: watch every shared service, then exit.
[[noreturn]] void useTheSharedServicesAndExit() {
  std::atexit(checkAtExit);
  watched() = {VXLoggingService::sharedService(),
               VXBenchmark::sharedService(),
               VXEventLog::sharedLog(),
               VXAppConfiguration::sharedInstance(),
               VXFramework::sharedFramework(),
               VXLocalization::sharedLocalization(),
               VXSettings::settings()};
  auto module = std::make_shared<LifetimeProbeModule>();
  module->setSharedInstance(module);
  watched().push_back(module);
  module.reset();
  std::exit(0);
}

TEST(SharedInstancesTest, OutliveTheStaticObjectsAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(useTheSharedServicesAndExit(), testing::ExitedWithCode(0), "");
}

}  // namespace
