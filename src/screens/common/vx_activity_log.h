#pragma once

#include <string>

#include "src/framework/logging/vx_logging_service.h"

// One line of the Activity screens in the app's log.
inline void VXActivityLogError(const std::string& message) {
  if (auto log = VXLoggingService::sharedService())
    log->logErrorWithFormat("Activity > %s", message.c_str());
}
inline void VXActivityLogInfo(const std::string& message) {
  if (auto log = VXLoggingService::sharedService())
    log->logInfoWithFormat("Activity > %s", message.c_str());
}
