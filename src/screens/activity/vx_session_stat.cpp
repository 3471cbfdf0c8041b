/*
 * Turns catalogue entries into live values with localized titles and a formatter. createWithName
 * reads an entry's properties, looks its English title up in one fixed table and its formatter
 * class in another, and leaves the display texts unset for the stats controller to fill. Both
 * lookups compare names exactly and report a miss by a null pointer, so a misspelt catalogue name
 * yields an empty title or no formatter rather than an error. The unit setting is read once at
 * creation; a later change has to be applied to the formatters that already exist.
 */
#include "src/screens/activity/vx_session_stat.h"

#include <functional>
#include <utility>

#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/common/vx_activity_texts.h"

namespace {

// The English title is only the lookup name and may differ from the translation key: "Ascending"
// is shown through "Elevation Gain" and "Time" through "Clock". shortLength goes into the hint for
// translators; no code cuts a text to it.
struct StatTitleKeys {
  const char* english;
  const char* titleKey;
  const char* titleComment;
  const char* shortKey;
  int shortLength;
};

// The catalogue's English titles and the keys of their long and short translations.
constexpr StatTitleKeys kStatTitleKeys[] = {
    {"Duration", "Duration", "Duration", "short_duration", 15},
    {"Distance", "Distance", "Distance", "short_distance", 11},
    {"Cadence", "Cadence", "Cadence", "short_cadence", 15},
    {"Speed", "Speed", "Speed", "short_speed", 11},
    {"Heart Rate", "Heart Rate", "Heart Rate", "short_heart_rate", 15},
    {"Avg. Heart Rate", "Avg. Heart Rate", "Avg. Heart Rate", "short_avg_heart_rate", 15},
    {"Calories", "Calories", "Calories", "short_calories", 15},
    {"Ascending", "Elevation Gain", "Elevation Gain", "short_elevation_gain", 11},
    {"Descending", "Elevation Loss", "Elevation Loss", "short_elevation_loss", 11},
    {"Sensors", "Sensors", "Sensors", "short_sensors", 15},
    {"Time", "Clock", "Clock", "short_clock", 15},
    {"iPod", "iPod", "iPod", "short_ipod", 15},
    {"Pace", "Pace", "Pace", "short_pace", 15},
    {"Altitude", "Elevation", "Elevation", "short_elevation", 11},
    {"Max. Speed", "Max. Speed", "Max. Speed", "short_max_speed", 11},
    {"Avg. Speed", "Avg. Speed", "Avg. Speed", "short_avg_speed", 11},
    {"Avg. Pace", "Avg. Pace", "Avg. Pace", "short_avg_pace", 15},
    {"Grade", "Grade", "Grade - title string for grade", "short_grade", 15},
    {"Climb Rate", "Climb Rate", "Climb Rate - string for datagrid on mainscreen (rate of climb)",
     "short_climb_rate", 15},
};

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed. Callers have to handle nullptr.
const StatTitleKeys* statTitleKeysFor(const std::string& english) {
  for (const auto& keys : kStatTitleKeys)
    if (english == keys.english)
      return &keys;
  return nullptr;
}

using StatFormatterFactory = std::function<std::shared_ptr<VXFormatterProtocol>(int, bool)>;

// F must derive from VXFormatterProtocol and have a constructor that takes the style and the
// metric flag.
template <typename F>
StatFormatterFactory statFormatterFactory() {
  // Each call makes a separate formatter, so switching the unit of one value's formatter leaves
  // the others alone.
  return [](int style, bool metric) { return std::make_shared<F>(style, metric); };
}

// The formatter classes a catalogue may name; anything else gives no formatter.
const std::pair<const char*, StatFormatterFactory>* statFormatterTable(size_t& count) {
  // Built once, on the first call; C++ makes that initialization thread-safe.
  static const std::pair<const char*, StatFormatterFactory> table[] = {
      {"VXDistanceFormatter", statFormatterFactory<VXDistanceFormatter>()},
      {"VXDurationFormatter", statFormatterFactory<VXDurationFormatter>()},
      {"VXPaceFormatter", statFormatterFactory<VXPaceFormatter>()},
      {"VXSpeedFormatter", statFormatterFactory<VXSpeedFormatter>()},
      {"VXElevationFormatter", statFormatterFactory<VXElevationFormatter>()},
      {"VXGradeFormatter", statFormatterFactory<VXGradeFormatter>()},
      {"VXRateOfClimbFormatter", statFormatterFactory<VXRateOfClimbFormatter>()},
      {"VXHeartrateFormatter", statFormatterFactory<VXHeartrateFormatter>()},
      {"VXCaloriesFormatter", statFormatterFactory<VXCaloriesFormatter>()},
      {"VXCadenceFormatter", statFormatterFactory<VXCadenceFormatter>()},
  };
  // Taken from the array itself, so a new row needs no change elsewhere.
  count = std::size(table);
  return table;
}

}  // namespace

std::shared_ptr<VXFormatterProtocol> VXSessionStat::formatterWithClassName(
    const std::string& className,
    std::int32_t style,
    bool isMetric) {
  size_t count = 0;
  const auto* table = statFormatterTable(count);
  for (size_t i = 0; i < count; ++i)
    if (className == table[i].first)
      return table[i].second(style, isMetric);
  return nullptr;
}

std::string VXSessionStat::localizedStringForTitle(const std::string& englishTitle) {
  const auto* keys = statTitleKeysFor(englishTitle);
  return keys ? activityLocalized(keys->titleKey, keys->titleComment) : std::string();
}

// Keeps two kinds of miss apart: a title outside the table gives an empty string, a missing
// translation gives nullopt.
std::optional<std::string> VXSessionStat::localizedStringForShortTitle(
    const std::string& englishTitle) {
  const auto* keys = statTitleKeysFor(englishTitle);
  if (!keys)
    return std::string();
  // For "Distance" the hint ends in "about 11 characters". The check after it takes any result
  // that starts with "short_" for an untranslated key, so a real translation must not start that
  // way.
  std::string text =
      activityLocalized(keys->shortKey, "Shorten only if the translation is longer than about " +
                                            std::to_string(keys->shortLength) + " characters");
  // The key came back: no table has a short text for it.
  if (text.rfind("short_", 0) == 0)
    return std::nullopt;
  return text;
}

std::shared_ptr<VXSessionStat> VXSessionStat::createWithName(const std::string& name,
                                                             const platform::Value& properties) {
  auto stat = std::make_shared<VXSessionStat>(name);
  const auto& titleValue = properties["title"];
  const std::string english = titleValue.isString() ? titleValue.stringValue() : std::string();
  stat->title = localizedStringForTitle(english);
  stat->shortTitle = localizedStringForShortTitle(english);
  const auto& formatterName = properties["formatter"];
  const auto& styleValue = properties["formatterStyle"];
  // A property list may hold the style as an integer or a real number; both are taken, and any
  // other type means style 0.
  const auto style = static_cast<std::int32_t>(
      styleValue.isInteger() || styleValue.isReal() ? styleValue.intValue() : 0);
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  if (formatterName.isString()) {
    stat->formatter = formatterWithClassName(formatterName.stringValue(), style, metric);
    // Only "duration" gets a second formatter, of the same class but with style 0. The controller
    // fills shortValue from it; without one, shortValue stays empty.
    if (name == "duration" && stat->formatter)
      stat->shortFormatter = formatterWithClassName(formatterName.stringValue(), 0, metric);
  }
  const auto& icon = properties["iconname"];
  stat->iconName = icon.isString() ? icon.stringValue() : std::string();
  const auto& zone = properties["heartRateZoneVisible"];
  // The type is tested first, so a number 1 in place of a boolean counts as false.
  stat->heartRateZoneVisible = zone.isBool() && zone.boolValue();
  return stat;
}

std::string VXSessionStat::description() const {
  return "VXSessionStat [name: " + name_ + ", title: " + title +
         ", value: " + value.value_or("(null)") + ", selected: " + (selected ? "1" : "0") + "]";
}
