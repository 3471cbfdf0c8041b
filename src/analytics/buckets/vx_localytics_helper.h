#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/date.h"

// Fixed English labels for analytics attributes; nullopt where a value has none.
class VXLocalyticsHelper {
 public:
  VXLocalyticsHelper() = delete;

  static std::string yesNoString(bool value) { return value ? "Yes" : "No"; }
  static std::string onOffString(bool value) { return value ? "On" : "Off"; }
  static std::string uglyCategoryNameWithoutPrefixForId(std::int64_t categoryId);
  static std::string uglyCategoryNameForId(std::int64_t categoryId);
  static std::string uglyTrainingPlanNameWithoutPrefixForId(std::int64_t planId);
  static std::string uglyTrainingPlanNameForId(std::int64_t planId);
  // 0 "Not Set", 1 to 5 the English mood words; analytics texts are never localized.
  static std::optional<std::string> feelingNameForIndex(std::int64_t index);
  static std::optional<std::string> loginTypeNameForLoginKey(const std::string& loginKey);
  static std::optional<std::string> routesListTypeNameForType(std::uint64_t type);
  // English weekday name of the date in the local time zone.
  static std::string getDayOfTheWeek(platform::Date date);
};
