/*
 * Checks the tables and formulas behind sport type ids: names in two languages, the lists and
 * their order, icon lookup and calories. Ids outside the catalogue are tested along with valid
 * ones, because the helper answers them with a fallback and not with an error. The calorie tests
 * compare results with worked numbers and with the same formulas written out again, so a changed
 * constant, order of arithmetic or precision shows up. Lists and names are looked up by number,
 * which makes the literal ids here part of the contract.
 */
#include "src/framework/sporttypes/vx_sport_types_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/bundle.h"
#include "src/framework/units/vx_unit_converter.h"
#include "tests/src/framework/units/app_strings_fixture.h"

namespace {

using H = VXSportTypesHelper;
using Ids = std::vector<std::int64_t>;

class SportTypesTest : public kv::test::AppStringsTest {};

TEST_F(SportTypesTest, NamesAndDisplayNames) {
  // The two lookups differ for -1: the display name is empty, while the English name is "Not Set".
  EXPECT_EQ(H::stringForSportType(-1), "");
  EXPECT_EQ(H::englishStringForSportType(-1), "Not Set");
  EXPECT_EQ(H::stringForSportType(1), "Running");
  EXPECT_EQ(H::stringForSportType(76), "Standup Paddling");
  // Having no display name is not the same as being outside the catalogue: 77, 78 and 1337 read
  // "Unknown" here but have English names of their own.
  for (std::int64_t id : {0, 63, 77, 78, 1337, 79})
    EXPECT_EQ(H::stringForSportType(id), "Unknown") << id;
  EXPECT_EQ(H::stringForSportType(1234), "Ask");
  EXPECT_EQ(H::englishStringForSportType(1337), "Sleep");
  EXPECT_EQ(H::englishStringForSportType(0), "Unknown");
  EXPECT_EQ(H::englishStringForSportType(79), "Unknown");
  EXPECT_EQ(H::englishStringForSportType(1234), "Ask");
  EXPECT_EQ(H::englishStringForSportType(58), "Curling");
  // The first half of the pair is the key looked up in the app's table; the second half is a text
  // that follows no single pattern, so a few odd ones are pinned.
  EXPECT_EQ(H::localizationKeyForSportType(6)->second, "Activity Skating");
  EXPECT_EQ(H::localizationKeyForSportType(56)->second, "Sport type snowman building");
  EXPECT_EQ(H::localizationKeyForSportType(8)->second, "Cross-Country Skiing");

  // Every catalogued id has an English name of its own, and every display key
  // is in the app's English table.
  std::set<std::string> names;
  auto app = platform::Bundle::mainBundle();
  for (std::int64_t id : {-1, 0, 1234, 1337}) {
    // These four ids may have no key and are checked only when they do. The loop below
    // dereferences without asking, so ids 1 to 78 must each have one.
    if (auto key = H::localizationKeyForSportType(id)) {
      // "?missing" is what the lookup returns for a key the table lacks, so getting it back means
      // a missing translation.
      EXPECT_NE(app->localizedStringForKey(key->first, "?missing"), "?missing") << id;
    }
  }
  for (std::int64_t id = 1; id <= 78; ++id) {
    names.insert(H::englishStringForSportType(id));
    auto key = H::localizationKeyForSportType(id);
    EXPECT_NE(app->localizedStringForKey(key->first, "?missing"), "?missing") << id;
  }
  // A set drops duplicates, so 78 entries from 78 ids means that no two share a name.
  EXPECT_EQ(names.size(), 78u);
  EXPECT_FALSE(names.count("Unknown"));
  // Comes after the checks on the English table because it switches the language. Display names
  // follow the switch; English names do not.
  useGerman();
  EXPECT_EQ(H::stringForSportType(1), "Laufen");
  EXPECT_EQ(H::stringForSportType(57), "Schneeballschlacht");
  EXPECT_EQ(H::stringForSportType(999), "Unbekannt");
  EXPECT_EQ(H::englishStringForSportType(1), "Running");
}

TEST_F(SportTypesTest, ListsInTheirOrder) {
  EXPECT_EQ(H::arrayWithOutdoorSportTypes().size(), 36u);
  EXPECT_EQ(H::arrayWithIndoorSportTypes(),
            Ids({14, 15, 16, 24, 25, 26, 27, 28, 31, 34, 45, 46, 51, 52, 70, 73, 74}));
  EXPECT_EQ(H::arrayWithWintersportsSportTypes(),
            Ids({8, 9, 10, 13, 53, 54, 55, 58, 60, 61, 62, 71}));
  EXPECT_EQ(H::arrayWithDistanceRelevantSportTypes().size(), 37u);
  EXPECT_EQ(H::arrayWithDeprecatedSportTypes(), Ids({11, 12, 39, 40, 41, 49, 56, 57, 59}));

  Ids outdoor = H::arrayWithKestravonOutdoorSportTypes(false);
  // Must hold before the next line, which steps back nine places from the end.
  ASSERT_EQ(outdoor.size(), 45u);
  // The list ends with nine of the twelve winter sports, in an order of its own; 58, 62 and 71 are
  // not among them.
  EXPECT_EQ(Ids(outdoor.end() - 9, outdoor.end()), Ids({8, 53, 9, 10, 13, 54, 55, 60, 61}));
  // The flag decides where 58 goes: at the end of the outdoor list when true, at the end of the
  // indoor list when false.
  EXPECT_EQ(H::arrayWithKestravonOutdoorSportTypes(true).back(), 58);
  EXPECT_EQ(H::arrayWithKestravonIndoorSportTypes(false).back(), 58);
}

TEST_F(SportTypesTest, AllTypesListHoldsEveryIdOnce) {
  for (bool manual : {false, true}) {
    SCOPED_TRACE(manual);
    Ids all = H::arrayWithAllSportTypes(manual);
    // The sum fits the lists above: 45 outdoor ids, 17 indoor ids and 58. Since 58 can go to
    // either list, it is the one to be counted twice or lost.
    EXPECT_EQ(all.size(), 63u);
    EXPECT_EQ(std::count(all.begin(), all.end(), 58), 1);
    EXPECT_EQ(std::set<std::int64_t>(all.begin(), all.end()).size(), all.size());
  }
  EXPECT_EQ(H::arrayWithAllSportTypes(false).back(), 58);
  Ids manual = H::arrayWithAllSportTypes(true);
  // Index 45 follows the 45 outdoor entries, so 58 closes the outdoor part and the indoor part
  // ends with 74.
  EXPECT_EQ(manual[45], 58);  // right after the outdoor list's winter sports
  EXPECT_EQ(manual.back(), 74);
}

TEST_F(SportTypesTest, Membership) {
  EXPECT_FALSE(H::isDistanceIrrelevantSportType(1));
  EXPECT_TRUE(H::isDistanceIrrelevantSportType(23));
  // Whatever is not known to need a distance counts as irrelevant, including -1 and ids outside
  // the catalogue.
  EXPECT_TRUE(H::isDistanceIrrelevantSportType(1234));
  EXPECT_TRUE(H::isDistanceIrrelevantSportType(-1));
  EXPECT_TRUE(H::isDistanceIrrelevantSportType(999));
  EXPECT_TRUE(H::isDeprecatedSportType(59));
  EXPECT_FALSE(H::isDeprecatedSportType(58));
  // Here an unknown id gives false: being deprecated requires an entry in the list.
  EXPECT_FALSE(H::isDeprecatedSportType(999));
}

TEST_F(SportTypesTest, IconNamesFallBackToOther) {
  kv::test::TempDir dir;
  for (const char* name : {"sportType1.png", "sportType5.png"})
    std::ofstream(dir / name) << "png";
  auto bundle = platform::Bundle::bundleWithPath(dir.path().string());
  EXPECT_EQ(H::imageNameForSportType(1, bundle.get()), "sportType1.png");
  // 999 has no picture and gets the one for id 5.
  EXPECT_EQ(H::imageNameForSportType(999, bundle.get()), "sportType5.png");
  // 1234 is the exception: without a picture of its own it gives nothing, not the fallback.
  EXPECT_EQ(H::imageNameForSportType(1234, bundle.get()), std::nullopt);
  // Added after the bundle was opened, so the lookup must notice files that appear later.
  std::ofstream(dir / "sportType1234.png") << "png";
  EXPECT_EQ(H::imageNameForSportType(1234, bundle.get()), "sportType1234.png");
  // The app's bundle keeps its icons by scale in the images folder.
  std::filesystem::create_directories(dir.path() / "images");
  // Found by its scaled file name, but the returned name leaves out the folder and the @2x part.
  std::ofstream(dir.path() / "images" / "sportType3@2x.png") << "png";
  std::ofstream(dir.path() / "images" / "sportType7@3x.png") << "png";
  EXPECT_EQ(H::imageNameForSportType(3, bundle.get()), "sportType3.png");
  EXPECT_EQ(H::imageNameForSportType(7, bundle.get()), "sportType7.png");
  EXPECT_EQ(H::imageNameForSportType(8, bundle.get()), "sportType5.png");
}

TEST(SportTypesCaloriesTest, WorkedValues) {
  // Speed is in metres per second and time in seconds. For "other", 0.0822 per kg and minute times
  // 70 kg times 3600 * 0.0166667 minutes gives 345.24. The two walking rows differ in speed and
  // sex but not in result, while the female motorbiking value is nine tenths of the male one.
  struct Case {
    const char* name;
    std::int64_t sportType;
    float speed;
    float seconds;
    float kg;
    bool male;
    float kcal;
  };
  const Case cases[] = {
      {"running", 1, 2.7777778f, 1800, 70, true, 354.57f},
      {"other", 5, 0, 3600, 70, true, 345.24f},
      {"unknown id uses other", 999, 0, 3600, 70, true, 345.24f},
      {"motorbiking male", 11, 10, 3600, 80, true, 80.0003f},
      {"motorbiking female", 11, 10, 3600, 80, false, 72.0003f},
      {"walking", 19, 1.4f, 3600, 70, true, 253.87f},
      {"walking any speed", 19, 9, 3600, 70, false, 253.87f},
      {"mountain biking", 4, 5, 3600, 70, true, 909.21f},
      {"hiking", 7, 1, 3600, 70, true, 294.0006f},
      {"swimming at rest", 18, 0, 3600, 70, true, 974.4019f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(H::kCalForAvgSpeedInMeterPerSeconds(c.speed, c.seconds, c.kg, c.sportType, c.male),
                c.kcal, 0.01f);
  }
}

TEST(SportTypesCaloriesTest, RatesClampAtZeroButFormulasDoNot) {
  // A negative time would give negative calories; for the rate-based types the result is cut off
  // at zero.
  EXPECT_EQ(H::kCalForAvgSpeedInMeterPerSeconds(3, -60, 70, 1, true), 0.0f);
  EXPECT_EQ(H::kCalForAvgSpeedInMeterPerSeconds(3, 3600, 3e38f, 9, true), 0.0f);  // +inf
  // Types 19, 4 and 22 go through formulas without that cut-off, so a negative time comes out
  // negative.
  EXPECT_LT(H::kCalForAvgSpeedInMeterPerSeconds(3, -60, 70, 19, true), 0.0f);
  EXPECT_LT(H::kCalForAvgSpeedInMeterPerSeconds(3, -60, 70, 4, true), 0.0f);
  EXPECT_LT(H::kCalForAvgSpeedInMeterPerSeconds(3, -60, 70, 22, true), 0.0f);
}

// Rates and the product with time and weight are taken in double precision and narrowed to
// float once, so cycling and handbiking, which share a formula, agree to the last bit.
TEST(SportTypesCaloriesTest, RatesAreTakenInDoublePrecision) {
  const float t = 3600, w = 70;
  for (int step = 1; step <= 200; ++step) {
    // Taken from the step number rather than summed up, so rounding errors do not pile up over the
    // 200 speeds from 0.1 to 20.
    const float v = static_cast<float>(step) * 0.1f;
    const double mph = VXUnitConverter::mpsToMph(v);
    // The grouping matters: regrouping the factors, or rounding one to float on the way, can
    // change the last bit, and the comparison below is exact.
    const float cycling =
        static_cast<float>(70.0 * (3600.0 * 0.0166667 * (0.0207 * std::exp(0.125 * mph))));
    EXPECT_EQ(H::kCalForAvgSpeedInMeterPerSeconds(v, t, w, 3, true), cycling) << v;
    EXPECT_EQ(H::kCalForAvgSpeedInMeterPerSeconds(v, t, w, 36, true), cycling) << v;
    const float running = static_cast<float>(
        70.0 * (3600.0 * 0.0166667 * (0.0024 * mph * mph - 0.0104 * mph + 0.1408)));
    EXPECT_EQ(H::kCalForAvgSpeedInMeterPerSeconds(v, t, w, 1, true), running) << v;
  }
}

TEST(SportTypesCaloriesTest, InputsWithoutANumberGiveNoCalories) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (std::int64_t id : {1, 3, 4, 18, 19, 22, 9}) {
    // NaN equals nothing, itself included, so this also fails if a NaN slips through to the
    // result.
    EXPECT_EQ(H::kCalForAvgSpeedInMeterPerSeconds(3, nan, 70, id, true), 0.0f) << id;
    EXPECT_EQ(H::kCalForAvgSpeedInMeterPerSeconds(3, 3600, nan, id, true), 0.0f) << id;
    EXPECT_EQ(H::kCalForAvgSpeedInMeterPerSeconds(3, inf, 70, id, true), 0.0f) << id;
  }
  // Where the speed counts, a speed that is no number gives none; elsewhere it is ignored.
  for (std::int64_t id : {1, 3, 4, 22}) {
    EXPECT_EQ(H::kCalForAvgSpeedInMeterPerSeconds(nan, 3600, 70, id, true), 0.0f) << id;
    EXPECT_EQ(H::kCalForAvgSpeedInMeterPerSeconds(inf, 3600, 70, id, true), 0.0f) << id;
  }
  // Walking does not use the speed, so a NaN there must not spoil the result.
  EXPECT_NEAR(H::kCalForAvgSpeedInMeterPerSeconds(nan, 3600, 70, 19, true), 253.87f, 0.01f);
}

TEST(SportTypesCaloriesTest, ExponentialRulesAndFactors) {
  // 10 m/s in miles per hour, about 22.37.
  const float f = 10 * 2.2369363f;
  const float t = 3600;
  const float minutes = t * 0.0166667f;
  // With a weight of 1 kg and the minutes divided out, what remains is the bare rate per kg and
  // minute, which can be held against the formulas.
  auto rate = [&](std::int64_t id) {
    return H::kCalForAvgSpeedInMeterPerSeconds(10, t, 1, id, true) / minutes;
  };
  EXPECT_NEAR(rate(3), 0.0207 * std::exp(0.125 * f), 1e-5);
  EXPECT_NEAR(rate(36), 0.0207 * std::exp(0.125 * f), 1e-5);
  // The same curve as for id 3, with 3.7282 added to the speed before the exponent is taken.
  EXPECT_NEAR(rate(49), 0.0207 * std::exp(0.125 * (f + 3.7282)), 1e-5);
  const float polyB = 0.0024f * f * f - 0.0104f * f + 0.1408f;
  const float polyA = 0.008f * f * f - 0.0301f * f + 0.0822f;
  // 16 and 39 have no formula of their own but scale a shared polynomial: 0.9 * 1.1091 is about
  // 0.998, and 1.1 * 3.4120 is about 3.753.
  EXPECT_NEAR(rate(16), 0.9f * polyB, 1e-5);
  EXPECT_NEAR(rate(39), 1.1f * polyA, 1e-5);
  EXPECT_NEAR(rate(6), 0.0116734f * f + 0.04f, 1e-6);
  EXPECT_NEAR(rate(17), 0.0329f * f + 0.0338f, 1e-6);
  // Holds for a moving swimmer. At speed 0 this line would give -0.0006, whereas the table above
  // expects a resting rate of 0.232.
  EXPECT_NEAR(rate(18), 10 * 65.6168f * 0.0037f - 0.0006f, 1e-5);
  // Road biking: 10 m/s, 70 kg, one hour.
  EXPECT_NEAR(H::kCalForAvgSpeedInMeterPerSeconds(10, 3600, 70, 22, true),
              10.3 * (43.857762 + 78 * 9.81 * 0.005 + 1.0) * 3600 / 921, 0.05);
}

}  // namespace
