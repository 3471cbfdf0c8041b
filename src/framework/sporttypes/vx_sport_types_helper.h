#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Bundle;
}

// The catalogue of sport-type ids: names, icons, chooser lists and the calorie
// estimate per sport. Stateless; any thread.
class VXSportTypesHelper {
 public:
  static constexpr std::int64_t kNotSet = -1;
  static constexpr std::int64_t kOther = 5;
  static constexpr std::int64_t kAsk = 1234;
  static constexpr std::int64_t kSleep = 1337;

  VXSportTypesHelper() = delete;

  // Localized display name; kNotSet gives "".
  static std::string stringForSportType(std::int64_t sportType);
  // The display name's key and translator comment (nullopt for kNotSet).
  static std::optional<std::pair<std::string, std::string>> localizationKeyForSportType(
      std::int64_t sportType);
  // English name, as sent to analytics.
  static std::string englishStringForSportType(std::int64_t sportType);
  // "sportType<id>.png" when bundle (nullptr: the main bundle) has it, else
  // the Other icon's name; nullopt for kAsk without an icon of its own.
  static std::optional<std::string> imageNameForSportType(std::int64_t sportType,
                                                          const platform::Bundle* bundle = nullptr);

  static bool isDistanceIrrelevantSportType(std::int64_t sportType);
  static bool isDeprecatedSportType(std::int64_t sportType);

  static std::vector<std::int64_t> arrayWithOutdoorSportTypes();
  static std::vector<std::int64_t> arrayWithIndoorSportTypes();
  static std::vector<std::int64_t> arrayWithWintersportsSportTypes();
  static std::vector<std::int64_t> arrayWithDistanceRelevantSportTypes();
  static std::vector<std::int64_t> arrayWithDeprecatedSportTypes();

  // The chooser's lists. forManualEntry adds curling to the outdoor list.
  static std::vector<std::int64_t> arrayWithKestravonOutdoorSportTypes(bool forManualEntry);
  static std::vector<std::int64_t> arrayWithKestravonIndoorSportTypes(bool forManualEntry);
  // Outdoor then indoor; every id once.
  static std::vector<std::int64_t> arrayWithAllSportTypes(bool forManualEntry);

  // Estimated kilocalories of a session (speed m/s, time s, weight kg).
  static float kCalForAvgSpeedInMeterPerSeconds(float speed,
                                                float timeInSeconds,
                                                float weightInKg,
                                                std::int64_t sportType,
                                                bool isMale);
};
