#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The chooser's recent lists, in the Documents folder.
inline constexpr const char* kSportTypeChooserRecentPlist =
    "sportTypeChooserRecentlyUsedSportTypes.plist";
inline constexpr std::size_t kSportTypeChooserRecentLimit = 5;

// Recent sport types of one list, most recent first, as stored in the chooser's file.
class VXSportTypeRecentList {
 public:
  // The file key of a list of that type (0 outdoor, 1 indoor, other: all) and mode.
  static std::string keyForChooserType(std::int64_t chooserType, bool manual);
  // The list under the key; a damaged file, unknown or repeated ids and entries past the
  // fifth are dropped, so the answer is always clean.
  static std::vector<std::int64_t> load(const std::string& path, const std::string& key);
  // Moves the id to the front (the oldest beyond five leaves) and writes the file
  // atomically, keeping its other keys. Returns the new list; a failed write is logged.
  static std::vector<std::int64_t> store(const std::string& path,
                                         const std::string& key,
                                         std::int64_t sportType);
  static std::string defaultPath();
};
