#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/metrics/grade/vx_grade_module.h"

namespace kv::test {
namespace {

double degrees(double rise, double run) {
  return std::atan(rise / run) * 180 / std::numbers::pi;
}

// Four locations 50 m and 20 s apart, climbing 2 m each.
std::vector<VXGradeLocation> climb() {
  std::vector<VXGradeLocation> stored;
  for (int i = 0; i < 4; ++i)
    stored.push_back({50.0f * i, 20000 * i, 100.0f + 2 * i, 2.5f, 2.0f * i, 0});
  return stored;
}

class GradeModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {kNotifyCurrentGradeChanged, kNotifyCurrentRateOfClimbChanged})
      tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, name](const platform::Notification& n) {
            posted.emplace_back(name, notifications::userObject(n));
          }));
    platform::RunLoop::main().runUntilIdle();
    posted.clear();
  }
  double gradeWithNewestSpeed(float speed, std::vector<VXGradeLocation> stored = climb()) {
    stored.back().speed = speed;
    module->calculateCurrentGradeWithNewLocation(stored.back(), stored, 60000);
    return module->currentGradeNumber().doubleValue();
  }

  std::shared_ptr<VXGradeModule> module = std::make_shared<VXGradeModule>();
  std::vector<std::pair<std::string, platform::Value>> posted;
  std::vector<platform::ObserverToken> tokens;
};

TEST_F(GradeModuleTest, GradeOverTheLast20Seconds) {
  EXPECT_NEAR(gradeWithNewestSpeed(2.5f), degrees(2, 50), 1e-4);   // exact stored location
  EXPECT_NEAR(gradeWithNewestSpeed(5.0f), degrees(4, 100), 1e-4);  // 50 m back
  module->setCurrentGradeNumber({});
  EXPECT_NEAR(gradeWithNewestSpeed(3.75f), degrees(3, 75), 1e-4);  // interpolated to 103 m
  const double before = module->currentGrade();
  gradeWithNewestSpeed(0);  // no distance back: nothing changes
  EXPECT_FLOAT_EQ(module->currentGrade(), static_cast<float>(before));
  // Beyond the oldest location: measured from a copy of it at distance 0.
  auto later = climb();
  later.erase(later.begin());
  EXPECT_NEAR(gradeWithNewestSpeed(7.0f, later), degrees(4, 150), 1e-4);
}

TEST_F(GradeModuleTest, NoGradeFromLocationsWithoutElevation) {
  EXPECT_NEAR(gradeWithNewestSpeed(2.5f), degrees(2, 50), 1e-4);
  auto stored = climb();
  stored.back().elevation = -32768;
  gradeWithNewestSpeed(2.5f, stored);
  EXPECT_NEAR(module->currentGrade(), degrees(2, 50), 1e-4);
  stored = climb();
  stored[2].elevation = -32768;  // the begin of the interpolation has none
  gradeWithNewestSpeed(3.75f, stored);
  EXPECT_NEAR(module->currentGrade(), degrees(2, 50), 1e-4);
  // Too young a session gives none at all.
  module->reset();
  module->calculateCurrentGradeWithNewLocation(climb().back(), climb(), 10000);
  EXPECT_TRUE(module->currentGradeNumber().isNull());
}

TEST_F(GradeModuleTest, RateOfClimbOverTheLast60Seconds) {
  // 40 s in, gain 8 and loss 2 at the last fix: counted from the start.
  module->calculateRateOfClimb({{100, 30000, 50, 3, 8, 2}}, 40000);
  EXPECT_FLOAT_EQ(module->currentRateOfClimb(), 0.15f);
  // 80 s in: from the point 60 s back, interpolated between 0 and 40 s.
  module->reset();
  const std::vector<VXGradeLocation> stored{
      {0, 0, 0, 0, 0, 0}, {0, 40000, 0, 0, 8, 0}, {0, 70000, 0, 0, 20, 0}};
  module->calculateRateOfClimb(stored, 80000);
  EXPECT_FLOAT_EQ(module->currentRateOfClimb(), (20 - 4) / 60.0f);
  EXPECT_EQ(module->currentLocationArrayIndexForInterpolation(), 1);
  // Nothing stored within the last 60 s: the rate is the integer 0.
  module->calculateRateOfClimb({{0, 10000, 0, 0, 5, 0}}, 200000);
  EXPECT_TRUE(module->currentRateOfClimbNumber().isInteger());
  EXPECT_EQ(module->currentRateOfClimb(), 0);
}

TEST_F(GradeModuleTest, PostsChangesLaterOnTheMainQueueOnce) {
  module->setCurrentGradeNumber(platform::Value(2.5));
  module->setCurrentGradeNumber(platform::Value(2.5));
  EXPECT_TRUE(posted.empty());
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].first, kNotifyCurrentGradeChanged);
  EXPECT_DOUBLE_EQ(posted[0].second.doubleValue(), 2.5);
  posted.clear();
  module->reset();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(posted.size(), 2u);
  for (const auto& [name, value] : posted)
    EXPECT_TRUE(value.isNull()) << name;
}

}  // namespace
}  // namespace kv::test
