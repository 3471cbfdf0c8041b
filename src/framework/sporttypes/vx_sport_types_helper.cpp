/*
 * Describes each sport type by its numeric id and answers questions about it: display text,
 * picture name, list membership and estimated calories. One constant table holds the names and,
 * for each id, the rule and coefficients of its calorie formula; the id lists are kept separately
 * beside it. Text and calorie calls go through lookup(), which turns an unlisted id into an
 * "Unknown" entry instead of failing. Most calorie rules yield a rate per kilogram and minute that
 * is multiplied by weight and time at the end, while the per-minute and biking rules return their
 * own result. Nothing here changes after start-up, and the list getters hand out copies.
 */
#include "src/framework/sporttypes/vx_sport_types_helper.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/bundle.h"
#include "src/framework/units/vx_text_format.h"
#include "src/framework/units/vx_unit_converter.h"

namespace {

// Selects the calorie formula in kCalForAvgSpeedInMeterPerSeconds. A new value needs a case in the
// switch there, or the rate stays 0 and so does the estimate.
enum class Rule {
  PolyA,
  PolyB,
  Exp,
  ExpShifted,
  Linear,    // a f + b
  Constant,  // a
  PolyBTimes09,
  PolyATimes11,
  ByGender,
  Swimming,
  PerMinute,  // a per 100 kg and minute
  MountainBiking,
  RoadBiking,
};

// The table fills this by position, so the order of the fields matters. Only Linear, Constant and
// PerMinute read a and b; rows with other rules leave them at 0.
struct SportType {
  std::int64_t id;
  const char* english;
  const char* key;      // display key; nullptr: "Unknown"
  const char* comment;  // nullptr: the key
  Rule rule;
  double a = 0;
  double b = 0;
};

// Shared by several rows: the skiing pair by ids 8, 37, 41, 53 and 60, the skating slope by 6 and
// 54, and the walking rate by 19, 58 and 59. Changing one changes the estimates of all its sports.
constexpr double kBySkiing = 0.0153;
constexpr double kBySkiingOffset = 0.0619;
constexpr double kSkating = 0.0116734;
constexpr double kWalkingPerMinute = 6.044444;

// clang-format off
constexpr SportType kCatalogue[] = {
    {1, "Running", "Running", "Activity Running", Rule::PolyB},
    {2, "Nordic Walking", "Nordic Walking", "Activity Nordic Walking", Rule::PolyA},
    {3, "Cycling", "Cycling", "Activity Cycling", Rule::Exp},
    {4, "Mountain Biking", "Mountain Biking", "Activity Mountain Biking", Rule::MountainBiking},
    {5, "Other", "Other", "Activity Other", Rule::PolyA},
    {6, "Inline Skating", "Inline Skating", "Activity Skating", Rule::Linear, kSkating, 0.04},
    {7, "Hiking", "Hiking", "Activity Hiking", Rule::Constant, 0.07},
    {8, "Cross-Country Skiing", "Cross-Country Skiing", nullptr, Rule::Linear, kBySkiing, kBySkiingOffset},
    {9, "Skiing", "Skiing", nullptr, Rule::Constant, 0.106},
    {10, "Snowboarding", "Snowboarding", nullptr, Rule::Constant, 0.106},
    {11, "Motorbiking", "Motorbiking", nullptr, Rule::ByGender},
    {12, "Driving", "Driving", nullptr, Rule::ByGender},
    {13, "Snowshoeing", "Snowshoeing", nullptr, Rule::Constant, 0.166},
    {14, "Treadmill", "Treadmill", nullptr, Rule::PolyB},
    {15, "Ergometer", "Ergometer", nullptr, Rule::Exp},
    {16, "Elliptical", "Elliptical", nullptr, Rule::PolyBTimes09},
    {17, "Rowing", "Rowing", nullptr, Rule::Linear, 0.0329, 0.0338},
    {18, "Swimming", "Swimming", nullptr, Rule::Swimming},
    {19, "Walking", "Walking", "Activity Walking", Rule::PerMinute, kWalkingPerMinute},
    {20, "Riding", "Riding", nullptr, Rule::PerMinute, 13.68888},
    {21, "Golfing", "Golfing", nullptr, Rule::PerMinute, 8.622222},
    {22, "Road Biking", "Road Biking", "Activity Road Biking", Rule::RoadBiking},
    {23, "Tennis", "Tennis", nullptr, Rule::Constant, 0.1151},
    {24, "Badminton", "Badminton", nullptr, Rule::Constant, 0.1151},
    {25, "Squash", "Squash", nullptr, Rule::Constant, 0.152},
    {26, "Yoga", "Yoga", nullptr, Rule::Constant, 0.0578},
    {27, "Aerobics", "Aerobics", nullptr, Rule::Constant, 0.1154},
    {28, "Martial Arts", "Martial Arts", nullptr, Rule::Constant, 0.108},
    {29, "Sailing", "Sailing", nullptr, Rule::Constant, 0.0467},
    {30, "Windsurfing", "Windsurfing", nullptr, Rule::Constant, 0.0507},
    {31, "Pilates", "Pilates", nullptr, Rule::Constant, 0.0542},
    {32, "Rock Climbing", "Rock Climbing", nullptr, Rule::Constant, 0.183},
    {33, "Frisbee", "Frisbee", nullptr, Rule::Constant, 0.053},
    {34, "Strength Training", "Strength Training", nullptr, Rule::Constant, 0.0926},
    {35, "Volleyball", "Volleyball", nullptr, Rule::Constant, 0.0588},
    {36, "Handbiking", "Handbiking", nullptr, Rule::Exp},
    {37, "Cross Skating", "Cross Skating", nullptr, Rule::Linear, kBySkiing, kBySkiingOffset},
    {38, "Soccer", "Soccer", nullptr, Rule::Constant, 0.1402},
    {39, "Smovey Walking", "Smovey Walking", nullptr, Rule::PolyATimes11},
    {40, "Smovey Gym", "Smovey Gym", nullptr, Rule::Constant, 0.1154},
    {41, "Skike", "Skike", nullptr, Rule::Linear, kBySkiing, kBySkiingOffset},
    {42, "Surfing", "Surfing", nullptr, Rule::Constant, 0.0507},
    {43, "Kite Surfing", "Kite Surfing", nullptr, Rule::Constant, 0.106},
    {44, "Kayaking", "Kayaking", nullptr, Rule::Constant, 0.0992},
    {45, "Basketball", "Basketball", nullptr, Rule::Constant, 0.194},
    {46, "Spinning", "Spinning", nullptr, Rule::Constant, 0.1168},
    {47, "Paragliding", "Paragliding", nullptr, Rule::Constant, 0.0467},
    {48, "Wakeboarding", "Wakeboarding", nullptr, Rule::Constant, 0.1058},
    {49, "Freecrossen", "Freecrossen", nullptr, Rule::ExpShifted},
    {50, "Diving", "Diving", nullptr, Rule::Constant, 0.15067},
    {51, "Table Tennis", "Table Tennis", nullptr, Rule::Constant, 0.070667},
    {52, "Handball", "Handball", nullptr, Rule::Constant, 0.1719},
    {53, "Back-Country Skiing", "Back-Country Skiing", nullptr, Rule::Linear, kBySkiing, kBySkiingOffset},
    {54, "Ice Skating", "Ice Skating", nullptr, Rule::Linear, kSkating, 0.04},
    {55, "Sledding", "Sledding", "Sport type Sledding", Rule::Constant, 0.1168},
    {56, "Snowman Building", "Snowman Building", "Sport type snowman building", Rule::Constant, 0.1336},
    {57, "Snowball Fight", "Snowball Fight", "Sport type snowball fight", Rule::Constant, 0.2098},
    {58, "Curling", "Curling", nullptr, Rule::PerMinute, kWalkingPerMinute},
    {59, "Ice Stock", "Ice Stock", "Sport type ice stock", Rule::PerMinute, kWalkingPerMinute},
    {60, "Biathlon", "Biathlon", nullptr, Rule::Linear, kBySkiing, kBySkiingOffset},
    {61, "Kite Skiing", "Kite Skiing", nullptr, Rule::Constant, 0.106},
    {62, "Speed Skiing", "Speed Skiing", nullptr, Rule::Constant, 0.106},
    {63, "Push-Ups", nullptr, nullptr, Rule::PolyA},
    {64, "Sit-Ups", nullptr, nullptr, Rule::PolyA},
    {65, "Squats", nullptr, nullptr, Rule::PolyA},
    {66, "Pull-Ups", nullptr, nullptr, Rule::PolyA},
    {67, "American Football", "American Football", nullptr, Rule::Constant, 0.1342},
    {68, "Baseball", "Baseball", nullptr, Rule::Constant, 0.08598},
    {69, "Crossfit", "Crossfit", nullptr, Rule::Constant, 0.0926},
    {70, "Dancing", "Dancing", nullptr, Rule::Constant, 0.08378},
    {71, "Ice Hockey", "Ice Hockey", nullptr, Rule::Constant, 0.11464},
    {72, "Skateboarding", "Skateboarding", nullptr, Rule::Constant, 0.084},
    {73, "Zumba", "Zumba", nullptr, Rule::Constant, 0.08378},
    {74, "Gymnastics", "Gymnastics", nullptr, Rule::Constant, 0.06667},
    {75, "Rugby", "Rugby", nullptr, Rule::Constant, 0.16755},
    {76, "Standup Paddling", "Standup Paddling", nullptr, Rule::Constant, 0.0992},
    {77, "Zentak", nullptr, nullptr, Rule::PolyA},
    {78, "Kavrel Training", nullptr, nullptr, Rule::PolyA},
    {1234, "Ask", "Ask", nullptr, Rule::PolyA},
    {1337, "Sleep", nullptr, nullptr, Rule::PolyA},
    {-1, "Not Set", nullptr, nullptr, Rule::PolyA},
};
// clang-format on
static_assert(kCatalogue[0].id == 1 && kCatalogue[77].id == 78, "ids 1 to 78 index the table");

// Stands in for ids that have no row. The calorie estimate also uses it for every id outside 1 to
// 76, so its rule decides their result.
constexpr SportType kUnknown = {0, "Unknown", "Unknown", nullptr, Rule::PolyA};

// Ids 1 to 78 index the table directly, so row n must hold id n + 1; the assertion above checks
// only the two ends. The special ids, such as 1234 or -1, are found by the scan. An id like 79
// matches nothing and gets kUnknown.
const SportType& lookup(std::int64_t id) {
  if (id >= 1 && id <= 78)
    return kCatalogue[id - 1];
  for (const SportType& t : kCatalogue) {
    if (t.id == id)
      return t;
  }
  return kUnknown;
}

// The lists are not exclusive: 71 is both an outdoor and a winter sport, and 11 is outdoor and
// deprecated. Code that joins them has to drop duplicates itself. Ids 63 to 66, 77 and 78 are in
// none of them.
const std::vector<std::int64_t> kOutdoor = {1,  2,  3,  4,  5,  6,  7,  11, 17, 18, 19, 20,
                                            21, 22, 23, 29, 30, 32, 33, 35, 36, 37, 38, 42,
                                            43, 44, 47, 48, 50, 67, 68, 69, 71, 72, 75, 76};
const std::vector<std::int64_t> kIndoor = {14, 15, 16, 24, 25, 26, 27, 28, 31,
                                           34, 45, 46, 51, 52, 70, 73, 74};
const std::vector<std::int64_t> kWinter = {8, 9, 10, 13, 53, 54, 55, 58, 60, 61, 62, 71};
const std::vector<std::int64_t> kDistanceRelevant = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 29, 30, 36, 37, 42, 43, 44, 47, 48, 53, 54, 55, 60, 61, 62, 72, 76};
const std::vector<std::int64_t> kDeprecated = {11, 12, 39, 40, 41, 49, 56, 57, 59};
// Winter sports the app adds to its outdoor list, in the chooser's order.
const std::vector<std::int64_t> kExtraOutdoor = {8, 53, 9, 10, 13, 54, 55, 60, 61};
// Kept out of kExtraOutdoor because its place in the outdoor list depends on whether the entry is
// manual.
constexpr std::int64_t kCurling = 58;

bool contains(const std::vector<std::int64_t>& list, std::int64_t id) {
  // Entries compare as 32-bit integers.
  return std::any_of(list.begin(), list.end(),
                     [id](std::int64_t entry) { return static_cast<std::int32_t>(entry) == id; });
}

// Rate per kilogram and minute. It is 0.0822 at rest, dips to about 0.054 near 1.9 mph and then
// rises, for instance to 0.0898 at 4 mph, so it stays positive at any speed.
double polyA(double mph) {
  return 0.008 * mph * mph - 0.0301 * mph + 0.0822;
}

double polyB(double mph) {
  return 0.0024 * mph * mph - 0.0104 * mph + 0.1408;
}

}  // namespace

// Returns the display key and the translator's comment. Id 1 gives "Running" with "Activity
// Running"; id 9 has no comment of its own and gives "Skiing" twice; id 63 has no key and gives
// "Unknown" twice. Only kNotSet yields nothing.
std::optional<std::pair<std::string, std::string>> VXSportTypesHelper::localizationKeyForSportType(
    std::int64_t sportType) {
  if (sportType == kNotSet)
    return std::nullopt;
  const SportType& t = lookup(sportType);
  std::string key = t.key ? t.key : "Unknown";
  std::string comment = t.key && t.comment ? t.comment : key;
  return std::make_pair(key, comment);
}

std::string VXSportTypesHelper::stringForSportType(std::int64_t sportType) {
  auto key = localizationKeyForSportType(sportType);
  if (!key)
    return {};
  return vxLocalized(key->first, key->second);
}

// Reads the table's English name, which every row has, so the result can differ from the localized
// text: id 63 is "Push-Ups" here but "Unknown" in stringForSportType.
std::string VXSportTypesHelper::englishStringForSportType(std::int64_t sportType) {
  return lookup(sportType).english;
}

std::optional<std::string> VXSportTypesHelper::imageNameForSportType(
    std::int64_t sportType,
    const platform::Bundle* bundle) {
  // Declared outside the branch to keep the main bundle alive while the raw pointer below is in
  // use.
  std::shared_ptr<platform::Bundle> main;
  if (!bundle) {
    main = platform::Bundle::mainBundle();
    bundle = main.get();
  }
  const std::string stem = "sportType" + std::to_string(sportType);
  // Where named images are looked up: the bundle's top or its images folder, at any scale.
  auto inBundle = [&] {
    for (const char* folder : {"", "images"})
      for (const char* scale : {"", "@2x", "@3x"})
        if (bundle->pathForResource(stem + scale, "png", folder))
          return true;
    return false;
  };
  if (bundle && inBundle())
    return stem + ".png";
  if (sportType == kAsk)
    return std::nullopt;
  return "sportType" + std::to_string(kOther) + ".png";
}

// Tests for absence from the relevant list, so an unknown id counts as irrelevant, and so does a
// new sport until it is added there. Tennis, 23, is not listed and gives true.
bool VXSportTypesHelper::isDistanceIrrelevantSportType(std::int64_t sportType) {
  return !contains(kDistanceRelevant, sportType);
}

bool VXSportTypesHelper::isDeprecatedSportType(std::int64_t sportType) {
  return contains(kDeprecated, sportType);
}

std::vector<std::int64_t> VXSportTypesHelper::arrayWithOutdoorSportTypes() {
  return kOutdoor;
}
std::vector<std::int64_t> VXSportTypesHelper::arrayWithIndoorSportTypes() {
  return kIndoor;
}
std::vector<std::int64_t> VXSportTypesHelper::arrayWithWintersportsSportTypes() {
  return kWinter;
}
std::vector<std::int64_t> VXSportTypesHelper::arrayWithDistanceRelevantSportTypes() {
  return kDistanceRelevant;
}
std::vector<std::int64_t> VXSportTypesHelper::arrayWithDeprecatedSportTypes() {
  return kDeprecated;
}

// Works on a copy of kOutdoor and adds winter sports that kOutdoor does not contain, so no id
// appears twice. Curling comes last, for manual entry only.
std::vector<std::int64_t> VXSportTypesHelper::arrayWithKestravonOutdoorSportTypes(
    bool forManualEntry) {
  std::vector<std::int64_t> list = kOutdoor;
  list.insert(list.end(), kExtraOutdoor.begin(), kExtraOutdoor.end());
  if (forManualEntry)
    list.push_back(kCurling);
  return list;
}

// The flag makes no difference here: curling is part of the indoor list either way.
std::vector<std::int64_t> VXSportTypesHelper::arrayWithKestravonIndoorSportTypes(bool) {
  std::vector<std::int64_t> list = kIndoor;
  list.push_back(kCurling);
  return list;
}

// Outdoor sports come first, then the indoor ones not yet listed. Both settings of the flag give
// the same 63 ids; only curling moves. With manual entry it follows the outdoor sports, otherwise
// it ends the list.
std::vector<std::int64_t> VXSportTypesHelper::arrayWithAllSportTypes(bool forManualEntry) {
  std::vector<std::int64_t> list = arrayWithKestravonOutdoorSportTypes(forManualEntry);
  // Curling ends both app lists; a chooser listing it twice would show two rows.
  for (std::int64_t id : arrayWithKestravonIndoorSportTypes(forManualEntry)) {
    if (std::find(list.begin(), list.end(), id) == list.end())
      list.push_back(id);
  }
  return list;
}

// Takes the average speed in m/s, the time t in seconds and the weight w in kilograms. Running at
// 6 mph for 1800 s at 70 kg has the rate 0.1648, so the result is 70 * 30 * 0.1648, about 346.
float VXSportTypesHelper::kCalForAvgSpeedInMeterPerSeconds(float v,
                                                           float t,
                                                           float w,
                                                           std::int64_t sportType,
                                                           bool isMale) {
  // Whatever the inputs, the estimate is a number: NaN, infinite or out-of-range results are 0.
  auto finiteOrZero = [](float kcal) { return std::isfinite(kcal) ? kcal : 0.0f; };
  const double mph = VXUnitConverter::mpsToMph(v);
  // Ids outside the catalogue's range use the Other rule, whatever their entry.
  const SportType& type = (sportType >= 1 && sportType <= 76) ? lookup(sportType) : kUnknown;
  // Rate per kilogram and minute, set by each case that leaves the switch with break. The
  // per-minute and biking cases return directly and do not use it.
  double g = 0;
  switch (type.rule) {
    case Rule::PolyA:
      g = polyA(mph);
      break;
    case Rule::PolyB:
      g = polyB(mph);
      break;
    case Rule::Exp:
      g = 0.0207 * std::exp(0.125 * mph);
      break;
    case Rule::ExpShifted:
      // The fixed shift in speed amounts to multiplying the Exp rate by about 1.59 at any speed.
      g = 0.0207 * std::exp(0.125 * (mph + 3.7282));
      break;
    case Rule::Linear:
      g = type.a * mph + type.b;
      break;
    case Rule::Constant:
      g = type.a;
      break;
    case Rule::PolyBTimes09:
      g = 0.9 * polyB(mph);
      break;
    case Rule::PolyATimes11:
      g = 1.1 * polyA(mph);
      break;
    case Rule::ByGender:
      // Independent of speed. Over an hour the rates come to about 1 and 0.9 per kilogram, so 80
      // kg gives 80 or 72.
      g = isMale ? 0.0166667 : 0.01500003;
      break;
    case Rule::Swimming:
      // Uses v in m/s rather than mph: 1 m/s gives about 0.242. Without a positive speed, as when
      // no distance was recorded, a fixed rate applies.
      g = v > 0 ? static_cast<double>(v * 65.6168f) * 0.0037 - 0.0006 : 0.232;
      break;
    case Rule::PerMinute:
      // Speed plays no part. Walking for 1800 s at 70 kg gives 70 * 6.044444 / 100 * 30, about
      // 127.
      return finiteOrZero(w * static_cast<float>(type.a) / 100.0f * t / 60.0f);
    case Rule::MountainBiking:
    case Rule::RoadBiking: {
      // Both biking rules multiply speed by a sum of a squared-speed term, a weight term and a
      // linear term, and differ only in their constants. Standing still therefore gives 0, unlike
      // Rule::Exp, which still has a rate of 0.0207. Road biking at 5 m/s and 70 kg gives a power
      // of about 78.7, and over 3600 s a result of about 308.
      const double speed = v;
      const double power = type.rule == Rule::MountainBiking
                               ? 1.025 * speed *
                                     (0.3258625978010848 * speed * speed +
                                      (static_cast<double>(w) + 14) * 9.81 * 0.04458565408587456 +
                                      0.09992009587217894 * speed)
                               : 1.03 * speed *
                                     (0.4385776184647723 * speed * speed +
                                      (static_cast<double>(w) + 8) * 9.81 * 0.005 + 0.1 * speed);
      // Converting a double beyond the float range is undefined, so this comes before the cast.
      // The negated comparison also catches NaN, which fails every ordered comparison.
      if (!(std::abs(power) <= std::numeric_limits<float>::max()))
        return 0;
      return finiteOrZero(static_cast<float>(power) * t / 921.0f);
    }
  }
  // The factor 0.0166667 turns seconds into minutes. The product is kept in double so that the
  // range can be tested before narrowing to float; NaN and negative results fail the first test
  // and become 0.
  const double kcal = static_cast<double>(w) * (static_cast<double>(t) * 0.0166667 * g);
  // Beyond the float range counts as infinite.
  if (!(kcal >= 0) || kcal > std::numeric_limits<float>::max())
    return 0;
  return static_cast<float>(kcal);
}
