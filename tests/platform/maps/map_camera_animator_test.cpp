#include "platform/maps/map_camera_animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "tests/platform/maps/map_test_util.h"

namespace platform::maps {
namespace {

using test::viewportAt;

struct Step {
  MapPoint center;
  double zoom, heading;
};

class MapCameraAnimatorTest : public ::testing::Test {
 protected:
  ~MapCameraAnimatorTest() override { RunLoop::main().runUntilIdle(); }

  ScopedVirtualClock clock;
  std::vector<Step> steps;
  int finished = 0;
  MapCameraAnimator animator{[this](MapPoint c, double z, double h) {
                               steps.push_back({c, z, h});
                             },
                             [this] { ++finished; }};
};

TEST_F(MapCameraAnimatorTest, GlidesEasedAndLandsExactlyOnItsEnd) {
  const MapPoint from{1000, 2000};
  animator.start(viewportAt(from, 0.25, 0), {1400, 1600}, 1, 0);
  EXPECT_TRUE(animator.isRunning());
  EXPECT_TRUE(steps.empty());
  // Halfway in time is halfway on the eased curve; the zoom is halfway in levels.
  clock.advance(MapCameraAnimator::kDuration / 2);
  ASSERT_FALSE(steps.empty());
  EXPECT_NEAR(steps.back().center.x, 1200, 1e-6);
  EXPECT_NEAR(steps.back().center.y, 1800, 1e-6);
  EXPECT_NEAR(steps.back().zoom, 0.5, 1e-9);
  // Slow at the start: a tenth of the time covers far less than a tenth of the way.
  EXPECT_LT(steps.front().center.x - from.x, 40);
  EXPECT_EQ(finished, 0);
  clock.advance(MapCameraAnimator::kDuration);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(animator.isRunning());
  EXPECT_EQ(steps.back().center.x, 1400);
  EXPECT_EQ(steps.back().center.y, 1600);
  EXPECT_EQ(steps.back().zoom, 1);
  // Its timer is gone: nothing wakes the loop any more.
  size_t count = steps.size();
  EXPECT_TRUE(std::isinf(RunLoop::main().nextDeadline()));
  clock.advance(1);
  EXPECT_EQ(steps.size(), count);
}

TEST_F(MapCameraAnimatorTest, TurnsTheShortWayRound) {
  struct Case {
    double from, to, halfway;
  } cases[] = {{350, 10, 360}, {10, 350, 0}, {90, 260, 175}, {260, 90, 175}, {0, 0, 0}};
  for (const auto& c : cases) {
    steps.clear();
    animator.start(viewportAt({500, 500}, 1, c.from), {500, 500}, 1, c.to);
    clock.advance(MapCameraAnimator::kDuration / 2);
    ASSERT_FALSE(steps.empty()) << c.from;
    EXPECT_NEAR(std::remainder(steps.back().heading - c.halfway, 360), 0, 1e-6)
        << c.from << " to " << c.to;
    clock.advance(MapCameraAnimator::kDuration);
    // It lands within a turn, on the asked heading.
    EXPECT_NEAR(steps.back().heading, c.to, 1e-9) << c.from << " to " << c.to;
  }
}

TEST_F(MapCameraAnimatorTest, ACutShortChangeStopsWhereItIsAndReportsOnce) {
  animator.finish(false);  // nothing under way: nothing reported
  EXPECT_EQ(finished, 0);
  animator.start(viewportAt({0, 0}, 1, 0), {1000, 0}, 1, 0);
  clock.advance(MapCameraAnimator::kDuration / 3);
  Step reached = steps.back();
  size_t count = steps.size();
  // A new change ends the one under way first, where it is.
  animator.start(viewportAt(reached.center, 1, 0), {0, 1000}, 1, 0);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(steps.size(), count);
  animator.finish(false);
  EXPECT_EQ(finished, 2);
  clock.advance(1);
  EXPECT_EQ(steps.size(), count);
  EXPECT_EQ(finished, 2);
}

TEST(MapCameraAnimatorSmallPanTest, OnlyAFewPointsAtTheSameZoomAndHeading) {
  const MapViewport at = viewportAt({1000, 1000}, 0.5, 30);
  struct Case {
    const char* what;
    MapPoint center;
    double zoom, heading;
    bool small;
  } cases[] = {
      {"in place", {1000, 1000}, 0.5, 30, true},   {"16 points", {1032, 1000}, 0.5, 30, true},
      {"17 points", {1000, 1034}, 0.5, 30, false}, {"zoomed", {1001, 1000}, 0.51, 30, false},
      {"turned", {1000, 1000}, 0.5, 31, false},    {"a whole turn", {1000, 1000}, 0.5, 390, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MapCameraAnimator::isSmallPan(at, c.center, c.zoom, c.heading), c.small) << c.what;
}

}  // namespace
}  // namespace platform::maps
