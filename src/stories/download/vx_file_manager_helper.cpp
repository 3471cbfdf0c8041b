/*
 * Turns an empty application-support path into nullopt, and a failed backup exclusion into a
 * logged warning plus false, so that callers can test the result and decide for themselves whether
 * to go on.
 */
#include "src/stories/download/vx_file_manager_helper.h"

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/log.h"

std::optional<std::string> VXFileManagerHelper::applicationSupportDirectory() {
  auto path = platform::applicationSupportDirectory();
  if (path.empty())
    return std::nullopt;
  return path;
}

bool VXFileManagerHelper::addSkipBackupAttributeToItemAtURL(const std::string& path) {
  auto status = platform::FileManager::defaultManager().setExcludedFromBackup(path, true);
  if (!status)
    platform::logWarning("Could not exclude a story folder from backups: " +
                         status.error().localizedDescription());
  return status.ok();
}
