#pragma once

// Helpers the user module's source files share (not part of its interface).

#include <cstdint>
#include <memory>
#include <string>

#include "src/database/core/vx_persistent_record.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/network/objects/response.h"

namespace user_module {

inline void logError(const std::string& text) {
  if (auto log = VXLoggingService::sharedService())
    log->log(VXLogFlagError, text);
}

inline void saveOrLog(VXPersistentRecord& record) {
  if (auto st = record.save(); !st)
    logError("Cannot save: " + st.error().localizedDescription());
}

inline std::int64_t statusOf(const std::shared_ptr<VXNErrorResponse>& response) {
  return response ? response->httpStatusCode : 0;
}

}  // namespace user_module
