#include "platform/maps/map_gesture_handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/platform/maps/map_test_util.h"

namespace platform::maps {
namespace {

using test::viewportAt;

TEST(MapGestureHandlerTest, StepsMoveFromWhereTheGestureBegan) {
  const MapPoint start{kMapWorldSize / 2, kMapWorldSize / 2};
  MapGestureHandler g;
  EXPECT_FALSE(g.isUnderWay());
  g.begin(viewportAt(start, 0.5, 0));
  EXPECT_TRUE(g.isUnderWay());
  // The map follows the finger: dragged right, the centre moves west. Steps do not add up.
  MapViewport now = viewportAt({start.x - 10, start.y}, 0.5, 0);
  auto to = g.pan({40, -10}, now);
  ASSERT_TRUE(to);
  EXPECT_EQ(to->center.x, start.x - 80);
  EXPECT_EQ(to->center.y, start.y + 20);
  // Facing east, a drag to the right moves the centre north.
  now = viewportAt(start, 0.5, 90);
  to = g.pan({40, 0}, now);
  EXPECT_NEAR(to->center.x, start.x, 1e-6);
  EXPECT_NEAR(to->center.y, start.y - 80, 1e-6);

  to = g.pinch(3, viewportAt(start, 0.9, 10));
  ASSERT_TRUE(to);
  EXPECT_EQ(to->zoom, 1.5);
  EXPECT_EQ(to->heading, 10);

  g.begin(viewportAt(start, 0.5, 350));
  to = g.rotate(-std::numbers::pi / 9, viewportAt(start, 0.5, 0));  // fingers: 20° anticlockwise
  ASSERT_TRUE(to);
  EXPECT_NEAR(to->heading, 10, 1e-9);
  g.end();
  EXPECT_FALSE(g.isUnderWay());
}

TEST(MapGestureHandlerTest, StepsThatAreNoNumberMoveNothing) {
  MapGestureHandler g;
  MapViewport v = viewportAt({kMapWorldSize / 2, kMapWorldSize / 2}, 0.5, 0);
  g.begin(v);
  EXPECT_FALSE(g.pan({NAN, 0}, v));
  EXPECT_FALSE(g.pinch(0, v));
  EXPECT_FALSE(g.pinch(-2, v));
  EXPECT_FALSE(g.pinch(INFINITY, v));
  EXPECT_FALSE(g.rotate(NAN, v));
}

}  // namespace
}  // namespace platform::maps
