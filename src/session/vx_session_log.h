#pragma once

#include <string>

#include "src/framework/logging/vx_logging_service.h"

// One error line of the session recording in the app's log.
inline void VXSessionLogError(const std::string& message) {
  if (auto log = VXLoggingService::sharedService())
    log->logErrorWithFormat("Session > %s", message.c_str());
}
