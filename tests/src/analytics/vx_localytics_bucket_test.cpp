/*
 * Checks how numbers, ids and keys become the fixed labels used in events. The first two tests
 * give values to buckets, both the shared scales and ones built from a range string; the last
 * reads the label tables. These are plain calls that need no fixture, client or notification.
 */
#include "src/analytics/buckets/vx_localytics_bucket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/analytics/buckets/vx_localytics_helper.h"

namespace kv::test {
namespace {

TEST(BucketTest, SharedScalesAnswerTheDocumentedRanges) {
  const VXLocalyticsBucketHelper helper;
  struct Case {
    const VXLocalyticsBucket* bucket;
    std::optional<double> value;
    const char* label;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Values are rounded before the lookup: 5.4 becomes 5 and stays in "1-5", while 5.5 becomes 6
  // and moves to "6-10". Where two ranges share a border the later one wins, so 3 months is "3-6"
  // and 12 months is ">12". NaN, infinity and values below the scale are "Undefined", but a
  // missing calorie value is "0".
  const Case cases[] = {
      {&helper.distanceBucket, 0.4, "<1"},
      {&helper.distanceBucket, 0.5, "1-5"},
      {&helper.distanceBucket, 5.4, "1-5"},
      {&helper.distanceBucket, 5.5, "6-10"},
      {&helper.distanceBucket, 100.5, "101+"},
      {&helper.timeSpentBucket, 2.4, "0-2"},
      {&helper.timeSpentBucket, 2.5, "3-10"},
      {&helper.monthsUsedBucket, 0, "<1"},
      {&helper.monthsUsedBucket, 1, "1-3"},
      {&helper.monthsUsedBucket, 2, "1-3"},
      {&helper.monthsUsedBucket, 3, "3-6"},
      {&helper.monthsUsedBucket, 5, "3-6"},
      {&helper.monthsUsedBucket, 6, "6-12"},
      {&helper.monthsUsedBucket, 11, "6-12"},
      {&helper.monthsUsedBucket, 12, ">12"},
      {&helper.ageBucket, 12, "Undefined"},
      {&helper.ageBucket, 55, "55+"},
      {&helper.ageBucket, 90, "55+"},
      {&helper.caloriesBucket, -1, "Undefined"},
      {&helper.caloriesBucket, std::nullopt, "0"},
      {&helper.avgHeartRateBucket, 0.4, "0"},
      {&helper.distanceBucket, nan, "Undefined"},
      {&helper.distanceBucket, std::numeric_limits<double>::infinity(), "Undefined"},
  };
  for (const auto& c : cases) {
    // The -99 only stands for a missing value in the trace text; the bucket itself is given the
    // empty optional.
    SCOPED_TRACE(c.bucket->bucketString() + " " + std::to_string(c.value.value_or(-99)));
    EXPECT_EQ(c.bucket->bucketStringForValue(c.value), c.label);
  }
}

TEST(BucketTest, RangeStringEdgeCases) {
  struct Case {
    const char* range;
    double value;
    const char* label;
  };
  // A closed range at the end of the string matches nothing: with "0-2, 3-10" the value 2 finds
  // "0-2", but 3 is "Undefined". A lone "5" has no range at all, so values below, at and above it
  // are all "Undefined".
  const Case cases[] = {
      {"5", 4, "Undefined"},           {"5", 5, "Undefined"},
      {"5", 9, "Undefined"},           {"<5", 4, "<5"},
      {"0-2, 3-10", 3, "Undefined"},   {"0-2, 3-10", 2, "0-2"},
      {"0-2, x-9, 10+", 0, "x-9"},      // junk reads as 0, later label wins
      {"-2.5, 0+", -0.5, "Undefined"},  // "-" splits the piece: border 0; -0.5 rounds to -1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.range) + " " + std::to_string(c.value));
    // The label is compared while the temporary bucket still exists, as it lives until the end of
    // the full expression.
    EXPECT_EQ(VXLocalyticsBucket(c.range).bucketStringForValue(c.value), c.label);
  }
}

TEST(LabelsTest, FixedEnglishLabels) {
  EXPECT_EQ(VXLocalyticsHelper::loginTypeNameForLoginKey("facebook"), "Facebook");
  EXPECT_EQ(VXLocalyticsHelper::loginTypeNameForLoginKey("kestravon"), "Email");
  EXPECT_EQ(VXLocalyticsHelper::loginTypeNameForLoginKey("rudovo"), "Rudovo");
  // An unknown login key gives no label at all, so a caller has to handle nullopt and must not
  // expect a placeholder.
  EXPECT_EQ(VXLocalyticsHelper::loginTypeNameForLoginKey("docomo"), std::nullopt);
  // The training plan tables do use a placeholder: category 2 becomes "Unknown Plans" behind its
  // own "TP2." prefix, and plan 16 without a prefix is plain "Unknown".
  EXPECT_EQ(VXLocalyticsHelper::uglyCategoryNameForId(2), "TP2.Unknown Plans");
  EXPECT_EQ(VXLocalyticsHelper::uglyCategoryNameForId(7), "TP7.Bikini Body Prep Plans");
  EXPECT_EQ(VXLocalyticsHelper::uglyTrainingPlanNameForId(29), "TP29.Marathon 3 hours 300 minutes");
  EXPECT_EQ(VXLocalyticsHelper::uglyTrainingPlanNameWithoutPrefixForId(16), "Unknown");
  EXPECT_EQ(VXLocalyticsHelper::feelingNameForIndex(0), "Not Set");
  EXPECT_EQ(VXLocalyticsHelper::feelingNameForIndex(5), "Good");
  // One past the last feeling: 0 to 5 are valid, with 0 reading "Not Set", and 6 has no label.
  EXPECT_EQ(VXLocalyticsHelper::feelingNameForIndex(6), std::nullopt);
  EXPECT_EQ(VXLocalyticsHelper::routesListTypeNameForType(3), "Search");
  EXPECT_EQ(VXLocalyticsHelper::routesListTypeNameForType(4), std::nullopt);
  // Noon of 1 January 1970 (UTC) is a Thursday in every time zone within 11 hours.
  EXPECT_EQ(VXLocalyticsHelper::getDayOfTheWeek(platform::Date(12 * 3600)), "Thursday");
}

}  // namespace
}  // namespace kv::test
