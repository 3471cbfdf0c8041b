#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "src/analytics/vx_analytics_sources.h"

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
  // A stored number in its plain text form; "(null)" when absent.
  static std::string plainText(const platform::Value& value);
  // "Accomplished", else "Active" while valid, else "Expired".
  static std::string statusStringForTrainingPlan(const VXAnalyticsTrainingPlan& plan);
  // Whole months between the dates in the local calendar (days dropped); 0 when
  // the end is not later.
  static std::int64_t numberOfMonthBetweenStartDate(platform::Date startDate,
                                                    platform::Date endDate);
  // The story title's English text from the app bundle's "en" table, the key
  // itself when that table lacks it; nullopt without an English table.
  static std::optional<std::string> storyRunNameForStoryRunTitleKey(const std::string& titleKey);
};

// The common attributes of one recorded session, written into a dictionary.
class VXLocalyticsSessionHelper {
 public:
  VXLocalyticsSessionHelper() = delete;
  static void fillDictionaryWithBasicSessionAttributes(platform::Value& dict,
                                                       const VXAnalyticsSession& session);
  static void fillDictionaryWithRemainingAttributes(platform::Value& dict,
                                                    const VXAnalyticsSession& session);
};
