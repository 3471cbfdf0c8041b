#pragma once

#include <string>

#include "src/framework/logging/vx_logging_service.h"

// Lines of the workout engine in the app's log.
inline void VXWorkoutLogWarning(const std::string& message) {
  if (auto log = VXLoggingService::sharedService())
    log->logWarningWithFormat("WK > %s", message.c_str());
}
