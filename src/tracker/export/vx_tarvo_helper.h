#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "src/tracker/tarvo/vx_tarvo_records.h"

// Writes tracker data as text files in the app's Documents folder: ";" between
// fields, one line per item, an optional title line first. Files only grow:
// every save appends. No save reports an error; a file that cannot be opened
// is not written.
class VXTarvoHelper {
 public:
  // The path of the file in Documents, created empty when missing (contents of
  // an existing file stay). nullopt for a name that is not one plain file name
  // (empty, holding "/" or a NUL, or starting with "."), so nothing lands
  // outside Documents or in a hidden file.
  static std::optional<std::string> filePathForFileName(const std::string& fileName);

  // One line per value: its moment (start, then one interval later each) and the value.
  static void saveValues(const std::vector<std::int32_t>& values,
                         const std::string& fileName,
                         const std::string& title,
                         platform::Date startDate,
                         std::int32_t recordingIntervalInSeconds);
  static void saveAccelerations(const std::vector<VXTarvoAcceleration>& accelerations,
                                const std::string& fileName,
                                const std::string& title);
  static void saveActivities(const std::vector<VXTarvoActivitySummaryDay>& activities,
                             const std::string& fileName,
                             const std::string& title);
  static void saveSleeps(const std::vector<VXTarvoSleep>& sleeps,
                         const std::string& fileName,
                         const std::string& title);
  static void saveHappies(const std::vector<platform::Date>& happies,
                          const std::string& fileName,
                          const std::string& title);
  static void saveUser(const VXTarvoUser& user,
                       const std::string& fileName,
                       const std::string& title);
};
