#pragma once

#include <optional>
#include <string>

// File-system helpers of story runs.
class VXFileManagerHelper {
 public:
  static std::optional<std::string> applicationSupportDirectory();
  // Marks an existing item as excluded from backups; false when that failed.
  static bool addSkipBackupAttributeToItemAtURL(const std::string& path);
};
