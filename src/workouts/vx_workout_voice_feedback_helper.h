#pragma once

#include <optional>
#include <string>

class VXDatabaseWorkoutItem;

// The spoken sentence that begins a workout item.
class VXWorkoutVoiceFeedbackHelper {
 public:
  // nullopt for items that begin silently (types 2 to 4, none, intensity -1).
  static std::optional<std::string> voiceFeedbackStringForWorkoutItem(
      const VXDatabaseWorkoutItem& item,
      bool isMetric);
  static std::string vfbDurationStringForWorkoutItem(const VXDatabaseWorkoutItem& item);
};
