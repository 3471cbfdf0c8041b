/*
 * Checks which section counts as current for a given point, with the section rectangles supplied
 * by a function in place of a list.
 */
#include "src/screens/history/vx_history_section_follower.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv::test {
namespace {

using platform::graphics::Point;
using platform::graphics::Rect;

// Four sections of a list 320 wide: 0 to 400, 400 to 482, 482 to 800 and 800 to 1200.
TEST(HistorySectionFollower, HoldsASectionPastItsEdgesAndJumpsToFarOnes) {
  const std::vector<Rect> sections = {Rect(0, 0, 320, 400), Rect(0, 400, 320, 82),
                                      Rect(0, 482, 320, 318), Rect(0, 800, 320, 400)};
  // There is no bounds check here, so the follower must not ask for a section outside 0 to 3; the
  // last case passes 4 as the current one and expects it back unchanged.
  auto rect = [&](int s) { return sections[s]; };
  const struct Case {
    const char* name;
    long current;
    double y;
    long expected;
  } cases[] = {
      {"inside the section", 1, 450, 1},
      {"just above its top, within the hold", 1, 370, 1},
      {"past the hold, into the section above", 1, 360, 0},
      {"near its bottom, within the hold", 2, 770, 2},
      {"past the hold, into the section below", 2, 790, 3},
      {"a fling two sections down", 0, 900, 3},
      {"a fling two sections up", 3, 100, 0},
      {"below every section", 2, 5000, 0},
      {"a section the list no longer has", 4, 100, 4},
  };
  // The hold above a top ends between 30 and 40 points: with the top at 400, 370 keeps section 1
  // and 360 leaves it. Section 2 is given up before its end at 800: 770 stays, 790 moves on. A
  // point below the last section gives 0, not the last index.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VXHistorySectionFollower::sectionAtTitle(c.current, Point{10, c.y}, 4, rect),
              c.expected);
  }
}

}  // namespace
}  // namespace kv::test
