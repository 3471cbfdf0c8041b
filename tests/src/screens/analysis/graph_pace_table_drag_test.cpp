#include "src/screens/analysis/vx_graph_pace_table_drag.h"

#include <gtest/gtest.h>

#include <string>

#include "src/screens/analysis/vx_analysis_notifications.h"

namespace kv::test {
namespace {

// The header dragged alone, on a page 600 high: the container follows the finger, snaps to a
// state when let go and tells the hints only about the full table and the split choice.
TEST(GraphPaceTableDrag, FollowTheFingerAndSnapToAState) {
  VXPaceTableGeometry geometry;
  geometry.viewHeight = 600;
  geometry.chartCardTop = 127;
  geometry.chartCardHeight = 200;
  geometry.headerHeight = 40;
  geometry.chartFrameY = 1;
  struct Case {
    unsigned state;
    double from;
    double to;
    unsigned snapped;
    const char* notification;
  };
  const Case cases[] = {
      {VXPaceTableStateNormal, 265, 550, VXPaceTableStateFullSize,
       kNotifySessionDetailGraphViewedSplitsFullsize},
      {VXPaceTableStateNormal, 265, 140, VXPaceTableStateOptions,
       kNotifySessionDetailGraphViewedOptions},
      {VXPaceTableStateFullSize, 560, 549, VXPaceTableStateNormal, nullptr},
      {VXPaceTableStateNormal, 265, 265, VXPaceTableStateNormal, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    VXGraphPaceTableDrag drag;
    drag.setState(c.state);
    drag.begin(c.from);
    // Up is a negative translation and makes the table taller.
    EXPECT_EQ(drag.heightDuring(c.from - c.to), c.to);
    const auto move = drag.end(geometry, c.to);
    EXPECT_EQ(move.from, c.state);
    EXPECT_EQ(move.to, c.snapped);
    EXPECT_EQ(drag.state(), c.snapped);
    if (c.notification)
      EXPECT_STREQ(move.notification(), c.notification);
    else
      EXPECT_EQ(move.notification(), nullptr);
  }
}

}  // namespace
}  // namespace kv::test
