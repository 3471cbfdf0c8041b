/*
 * Checks how a grade is sorted into the downward, flat or upward zone, and when a zone's collected
 * values count as valid. The flat band comes from two shared settings, where 0 selects the default
 * border. Each fixture test therefore starts and ends with both at 0, so that no band leaks into
 * another test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/session/zones/vx_f_grade_zones_helper.h"

namespace kv::test {
namespace {

class GradeZonesTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    VXSettings::settings()->set(settings::flatGradeZoneBorderLow, 0.0f);
    VXSettings::settings()->set(settings::flatGradeZoneBorderHigh, 0.0f);
  }
};

// The default band is -2 <= grade < 2: the low border is still flat, the high one already upward.
// Exactly 90 and -90 still count, while anything beyond them, or NaN, is invalid.
TEST_F(GradeZonesTest, ClassifiesWithTheDefaultFlatBand) {
  VXFGradeZonesHelper helper;
  struct Case {
    float grade;
    int type;
  };
  for (const Case& c : std::vector<Case>{{-2, VXGradeZoneTypeFlat},
                                         {-2.01f, VXGradeZoneTypeDownward},
                                         {2, VXGradeZoneTypeUpward},
                                         {1.99f, VXGradeZoneTypeFlat},
                                         {90, VXGradeZoneTypeUpward},
                                         {90.01f, VXGradeZoneTypeInvalid},
                                         {-90, VXGradeZoneTypeDownward},
                                         {-90.01f, VXGradeZoneTypeInvalid},
                                         {std::nanf(""), VXGradeZoneTypeInvalid}}) {
    EXPECT_EQ(helper.gradeZoneTypeForGrade(c.grade), c.type) << c.grade;
    EXPECT_EQ(VXFGradeZonesHelper::gradeZoneTypeForGradeWithSettings(c.grade), c.type) << c.grade;
  }
}

TEST_F(GradeZonesTest, FollowsTheFlatBandSetting) {
  VXFGradeZonesHelper helper;
  EXPECT_EQ(helper.gradeZoneTypeForGrade(2.5f), VXGradeZoneTypeUpward);
  // The same helper has to notice the change, so it cannot keep the borders it saw when it was
  // built.
  VXSettings::settings()->set(settings::flatGradeZoneBorderHigh, 3.0f);
  EXPECT_EQ(helper.gradeZoneTypeForGrade(2.5f), VXGradeZoneTypeFlat);
  VXSettings::settings()->set(settings::flatGradeZoneBorderHigh, 0.0f);
  EXPECT_EQ(helper.gradeZoneTypeForGrade(2.5f), VXGradeZoneTypeUpward);
  EXPECT_FLOAT_EQ(helper.flatGradeZoneBorderHigh(), 2.0f);
}

TEST(GradeZoneData, ValidOnlyWithEveryValueSet) {
  VXGradeZoneData zone;
  EXPECT_FALSE(zone.isValid());
  zone = {VXGradeZoneTypeUpward, 2, 1, 3, 100, 60000};
  EXPECT_TRUE(zone.isValid());
  // One negative value is enough to make an otherwise complete zone invalid.
  zone.average = -0.5f;
  EXPECT_FALSE(zone.isValid());
  const VXGradeData data;
  EXPECT_EQ(data.downwardZone.zoneType, VXGradeZoneTypeDownward);
  EXPECT_EQ(data.flatZone.zoneType, VXGradeZoneTypeFlat);
  EXPECT_EQ(data.upwardZone.zoneType, VXGradeZoneTypeUpward);
}

}  // namespace
}  // namespace kv::test
