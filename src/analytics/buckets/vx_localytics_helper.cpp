#include "src/analytics/buckets/vx_localytics_helper.h"

#include <cmath>
#include <ctime>
#include <map>

std::string VXLocalyticsHelper::uglyCategoryNameWithoutPrefixForId(std::int64_t categoryId) {
  static const std::map<std::uint64_t, const char*> kCategories = {
      {1, "Weight Loss Plans"}, {3, "10k Plans"},      {4, "Half Marathon Plans"},
      {5, "Marathon Plans"},    {6, "Beginner Plans"}, {7, "Bikini Body Prep Plans"},
  };
  auto it = kCategories.find(static_cast<std::uint64_t>(categoryId));
  return it == kCategories.end() ? "Unknown Plans" : it->second;
}

std::string VXLocalyticsHelper::uglyCategoryNameForId(std::int64_t categoryId) {
  return "TP" + std::to_string(categoryId) + "." + uglyCategoryNameWithoutPrefixForId(categoryId);
}

std::string VXLocalyticsHelper::uglyTrainingPlanNameWithoutPrefixForId(std::int64_t planId) {
  static const std::map<std::int64_t, const char*> kPlans = {
      {17, "Run 30 min after 6 weeks of training"},
      {18, "Run 50 min after 10 weeks of training"},
      {19, "Run 50 min after 6 weeks of training"},
      {20, "10k 40min"},
      {21, "10k 45min"},
      {22, "10k 50min"},
      {23, "10k 60min"},
      {24, "Lose weight"},
      {25, "Half marathon 1 hour 40 minutes"},
      {26, "Half marathon 1 hour 50 minutes"},
      {27, "Half marathon 2 hours"},
      {28, "Half marathon 2 hours 15 minutes"},
      {29, "Marathon 3 hours 300 minutes"},
      {30, "Marathon 4 hours"},
      {31, "Marathon 4 hours 30 minutes"},
      {32, "Completing a marathon"},
      {33, "Summer Slim Down"},
      {34, "Bikini Body Shape Up (Intermediate)"},
  };
  auto it = kPlans.find(planId);
  return it == kPlans.end() ? "Unknown" : it->second;
}

std::string VXLocalyticsHelper::uglyTrainingPlanNameForId(std::int64_t planId) {
  return "TP" + std::to_string(planId) + "." + uglyTrainingPlanNameWithoutPrefixForId(planId);
}

std::optional<std::string> VXLocalyticsHelper::feelingNameForIndex(std::int64_t index) {
  static const char* const kMoods[] = {"Not Set", "Awesome", "SoSo", "Sluggish", "Injured", "Good"};
  if (index < 0 || index > 5)
    return std::nullopt;
  return kMoods[index];
}

std::optional<std::string> VXLocalyticsHelper::loginTypeNameForLoginKey(
    const std::string& loginKey) {
  if (loginKey == "facebook")
    return "Facebook";
  if (loginKey == "kestravon")
    return "Email";
  if (loginKey == "rudovo")
    return "Rudovo";
  return std::nullopt;
}

std::optional<std::string> VXLocalyticsHelper::routesListTypeNameForType(std::uint64_t type) {
  static const char* const kLists[] = {"Flagged", "Completed", "Created", "Search"};
  if (type > 3)
    return std::nullopt;
  return kLists[type];
}

std::string VXLocalyticsHelper::getDayOfTheWeek(platform::Date date) {
  static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
  const auto seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
  std::tm local{};
  localtime_r(&seconds, &local);
  return kDays[local.tm_wday % 7];
}
