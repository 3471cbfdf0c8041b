/*
 * Turns ids, dates and workout sessions into the fixed English texts used as analytics attributes.
 * The lookups for plans, moods, logins and route lists stand alone and answer either a fallback
 * text or no value for unknown input. The session functions write into a dictionary the caller
 * passes in, giving numbers as raw text, as a range label from the shared bucket helper, or both.
 * Dates are read in the device's local time zone.
 */
#include "src/analytics/buckets/vx_localytics_helper.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>

#include "platform/foundation/bundle.h"
#include "platform/foundation/strings_table.h"
#include "src/analytics/hub/vx_localytics_events_handler.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"

// Ids outside the table, such as 2 or a negative one, which the cast turns into a huge number,
// give "Unknown Plans".
std::string VXLocalyticsHelper::uglyCategoryNameWithoutPrefixForId(std::int64_t categoryId) {
  static const std::map<std::uint64_t, const char*> kCategories = {
      {1, "Weight Loss Plans"}, {3, "10k Plans"},      {4, "Half Marathon Plans"},
      {5, "Marathon Plans"},    {6, "Beginner Plans"}, {7, "Bikini Body Prep Plans"},
  };
  auto it = kCategories.find(static_cast<std::uint64_t>(categoryId));
  return it == kCategories.end() ? "Unknown Plans" : it->second;
}

// The id stays in the text even when the name is unknown: 3 gives "TP3.10k Plans" and 2 gives
// "TP2.Unknown Plans".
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

// Works like the category version, but the fallback is plain "Unknown", so 99 gives
// "TP99.Unknown".
std::string VXLocalyticsHelper::uglyTrainingPlanNameForId(std::int64_t planId) {
  return "TP" + std::to_string(planId) + "." + uglyTrainingPlanNameWithoutPrefixForId(planId);
}

// The order must match the mood table in fillDictionaryWithRemainingAttributes, or the same index
// would be reported under two names. "Good" comes last, at 5, outside any ranking.
std::optional<std::string> VXLocalyticsHelper::feelingNameForIndex(std::int64_t index) {
  static const char* const kMoods[] = {"Not Set", "Awesome", "SoSo", "Sluggish", "Injured", "Good"};
  if (index < 0 || index > 5)
    return std::nullopt;
  return kMoods[index];
}

// Keys are compared exactly, including case; an unknown one gives no value, which leaves the
// choice of a fallback to the caller.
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

// The type is unsigned, so the single upper check also turns away negative numbers converted on
// the way in.
std::optional<std::string> VXLocalyticsHelper::routesListTypeNameForType(std::uint64_t type) {
  static const char* const kLists[] = {"Flagged", "Completed", "Created", "Search"};
  if (type > 3)
    return std::nullopt;
  return kLists[type];
}

std::string VXLocalyticsHelper::getDayOfTheWeek(platform::Date date) {
  static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
  // Rounding down rather than towards zero keeps moments before 1970 in the right second: -0.5
  // becomes -1, not 0.
  const auto seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
  std::tm local{};
  localtime_r(&seconds, &local);
  return kDays[local.tm_wday % 7];
}

// Accomplished wins over the date, so a finished plan doesn't turn into "Expired". A plan whose
// end is exactly now has already expired.
std::string VXLocalyticsHelper::statusStringForTrainingPlan(const VXAnalyticsTrainingPlan& plan) {
  if (plan.alreadyAccomplished)
    return "Accomplished";
  return plan.validTo.timeIntervalSince1970() > platform::Date::now().timeIntervalSince1970()
             ? "Active"
             : "Expired";
}

// Counts whole calendar months in local time. From 15 January 10:00 to 15 March 09:59 the month
// difference is 2, but the time of day isn't reached yet, so the result is 1. From 31 January to
// 28 February it is 0.
std::int64_t VXLocalyticsHelper::numberOfMonthBetweenStartDate(platform::Date startDate,
                                                               platform::Date endDate) {
  const auto toLocal = [](platform::Date date) {
    const auto seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
  };
  // Written as a negated comparison so that a date that is not a number also ends here with 0, as
  // equal or reversed dates do.
  if (!(endDate.timeIntervalSince1970() > startDate.timeIntervalSince1970()))
    return 0;
  const std::tm from = toLocal(startDate);
  const std::tm to = toLocal(endDate);
  std::int64_t months =
      (static_cast<std::int64_t>(to.tm_year) - from.tm_year) * 12 + (to.tm_mon - from.tm_mon);
  // A month counts once its day and time of day are reached again.
  const auto within = [](const std::tm& t) {
    // Seconds counted from the day of the month down, so one comparison covers day, hour, minute
    // and second.
    return ((static_cast<std::int64_t>(t.tm_mday) * 24 + t.tm_hour) * 60 + t.tm_min) * 60 +
           t.tm_sec;
  };
  if (within(to) < within(from))
    --months;
  // The result can drop to -1 when clocks are set back: a later moment in the same month may then
  // show an earlier local time.
  return months < 0 ? 0 : months;
}

std::optional<std::string> VXLocalyticsHelper::storyRunNameForStoryRunTitleKey(
    const std::string& titleKey) {
  auto bundle = platform::Bundle::mainBundle();
  if (!bundle)
    return std::nullopt;
  // The English table is requested by name, so reports read the same whatever language the device
  // uses.
  const auto path = bundle->pathForResource("Localizable", "strings", "", "en");
  if (!path)
    return std::nullopt;
  auto table = platform::StringsTable::load(*path);
  if (!table)
    return std::nullopt;
  if (const std::string* text = table->lookup(titleKey))
    return *text;
  // A key without a translation is returned as it is; no value means that the table itself
  // couldn't be reached.
  return titleKey;
}

namespace {

// The format must take exactly one double. Text beyond 63 characters is cut off, not written past
// the buffer.
std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The parameter is a reference to an array of exactly six labels, so a table of another length
// doesn't compile and the fixed range check stays right.
std::optional<std::string> sessionLabel(std::int64_t index, const char* const (&labels)[6]) {
  if (index < 0 || index > 5)
    return std::nullopt;
  return labels[index];
}

}  // namespace

// "(null)" for an absent number, as the attribute has always read.
std::string VXLocalyticsHelper::plainText(const platform::Value& value) {
  if (value.isNull())
    return "(null)";
  if (value.isString())
    return value.stringValue();
  if (value.isInteger() || value.isBool())
    return std::to_string(value.intValue());
  // Shortest form with up to six significant digits: 21.5 stays "21.5" and 20.0 becomes "20".
  return formatted("%g", value.doubleValue());
}

void VXLocalyticsSessionHelper::fillDictionaryWithBasicSessionAttributes(
    platform::Value& dict,
    const VXAnalyticsSession& session) {
  const auto& buckets = VXLocalyticsEventsHandler::bucketHelper();
  dict.set("Sport Type", VXSportTypesHelper::englishStringForSportType(session.sportType));
  // Distance is divided from metres to kilometres. 5400 gives "5.4" as raw text and the range
  // "1-5", since the bucket rounds to 5. Exactly 0 gets its own text, while 400 metres falls into
  // "<1".
  const float kilometres = session.distance / 1000.0f;
  dict.set("Distance Raw", formatted("%.1f", kilometres));
  dict.set("Distance Bucketed", session.distance == 0.0f
                                    ? std::string("no distance")
                                    : buckets.distanceBucket.bucketStringForValue(kilometres));
  // Milliseconds become whole minutes before both uses, so the raw text and the range agree:
  // 1530000 is 25.5 minutes, reported as "26" and "16-30".
  const double minutes = std::round(static_cast<float>(session.duration) / 1000.0f / 60.0f);
  dict.set("Duration Raw", std::to_string(static_cast<std::int64_t>(minutes)));
  dict.set("Duration Bucketed", buckets.durationBucket.bucketStringForValue(minutes));
  dict.set("Calories", buckets.caloriesBucket.bucketStringForValue(session.calories));
}

void VXLocalyticsSessionHelper::fillDictionaryWithRemainingAttributes(
    platform::Value& dict,
    const VXAnalyticsSession& session) {
  static const char* const kWeather[6] = {"Not Set", "Sunny",   "Cloudy",
                                          "Rainy",   "Snowing", "Night"};
  static const char* const kMoods[6] = {"Not Set",  "Awesome", "SoSo",
                                        "Sluggish", "Injured", "Good"};
  static const char* const kSurfaces[6] = {"Not Set", "Road", "Trail", "Offroad", "Mixed", "Beach"};
  const auto& buckets = VXLocalyticsEventsHandler::bucketHelper();
  // Zero means that nothing was measured and gets its own text instead of the scale's "0" range.
  dict.set("Average Heart Rate (bpm)",
           session.avgHeartRate > 0
               ? buckets.avgHeartRateBucket.bucketStringForValue(session.avgHeartRate)
               : std::string("No heart rate"));
  // The limit is 1 here, so the "0" range of this scale isn't reached.
  dict.set("Max Heart Rate (bpm)",
           session.maxHeartRate >= 1
               ? buckets.maxHeartRateBucket.bucketStringForValue(session.maxHeartRate)
               : std::string("No heart rate"));
  // Without the additional record every field reads as 0 and absent.
  if (auto label = sessionLabel(session.weather, kWeather))
    dict.set("Weather", *label);
  // Temperature is set in every case, with "(null)" when absent, whereas weather, mood and terrain
  // leave their key untouched if the index is outside 0 to 5.
  dict.set("Temperature", VXLocalyticsHelper::plainText(session.temperature));
  if (auto label = sessionLabel(session.feeling, kMoods))
    dict.set("Mood", *label);
  if (auto label = sessionLabel(session.surface, kSurfaces))
    dict.set("Type of Terrain", *label);
  dict.set("Included Note", VXLocalyticsHelper::yesNoString(!session.note.empty()));
  bool during = false;
  bool after = false;
  // Each picture sets one of the two flags, so their order doesn't matter. One taken exactly at
  // the end time counts as after the activity.
  for (auto stamp : session.geoImageTimestamps)
    (stamp < session.endUnixTimestamp ? during : after) = true;
  dict.set("Activity Images", during && after ? "Both"
                              : during        ? "During Activity"
                              : after         ? "After Activity"
                                              : "None");
}
