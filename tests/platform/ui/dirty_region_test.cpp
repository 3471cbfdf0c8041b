/*
 * Feeds rectangles to a DirtyRegion and checks what it keeps. Adding may join areas into one box,
 * and the cap on their number must not lose a part that was added. Cutting to a clip and clearing
 * then work on the kept list, which bounds() sums up.
 */
#include "platform/ui/dirty_region.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

using graphics::Rect;
using DirtyRegionTest = test::UiTest;

// The lists are compared exactly, so order counts too: areas that stay apart are kept in the order
// they were added.
TEST_F(DirtyRegionTest, JoinsOnlyWhereTheBoxCostsLittle) {
  struct Case {
    const char* what;
    std::vector<Rect> added;
    std::vector<Rect> kept;
  } cases[] = {
      {"far apart stay apart",
       {Rect(0, 0, 100, 40), Rect(150, 300, 20, 20)},
       {Rect(0, 0, 100, 40), Rect(150, 300, 20, 20)}},
      {"a move of a few points is one area",
       {Rect(10, 10, 20, 20), Rect(14, 12, 20, 20)},
       {Rect(10, 10, 24, 22)}},
      {"inside another adds nothing",
       {Rect(0, 0, 300, 300), Rect(20, 20, 5, 5)},
       {Rect(0, 0, 300, 300)}},
      {"a join that reaches a third takes it too",
       {Rect(0, 0, 80, 80), Rect(300, 0, 80, 80), Rect(0, 0, 380, 80)},
       {Rect(0, 0, 380, 80)}},
      {"empty and null add nothing", {Rect::null(), Rect(5, 5, 0, 10)}, {}},
  };
  for (const auto& c : cases) {
    DirtyRegion region;
    for (const Rect& r : c.added)
      region.add(r);
    EXPECT_EQ(region.rects(), c.kept) << c.what;
  }
}

TEST_F(DirtyRegionTest, ManyAreasBecomeFewCoveringAllOfThem) {
  DirtyRegion region;
  std::vector<Rect> added;
  for (int i = 0; i < 30; ++i) {
    // Steps of 137 and 311, wrapped at 900 and 1700, scatter the small squares: i = 7 lands at
    // (59, 477).
    added.push_back(Rect((i * 137) % 900, (i * 311) % 1700, 12, 12));
    region.add(added.back());
  }
  EXPECT_LE(region.rects().size(), DirtyRegion::kMaxRects);
  for (const Rect& a : added) {
    bool covered = false;
    for (const Rect& r : region.rects())
      covered = covered || r.contains(a);
    EXPECT_TRUE(covered) << a.minX() << "," << a.minY();
  }
}

TEST_F(DirtyRegionTest, IntersectCutsAndDrops) {
  DirtyRegion region;
  region.add(Rect(-10, -10, 30, 30));
  region.add(Rect(500, 500, 10, 10));
  region.intersect(Rect(0, 0, 320, 480));
  // The first area loses its negative part, from -10..20 to 0..20; the second starts at 500,
  // outside the clip, and goes.
  EXPECT_EQ(region.rects(), std::vector<Rect>{Rect(0, 0, 20, 20)});
  EXPECT_EQ(region.bounds(), Rect(0, 0, 20, 20));
  region.clear();
  EXPECT_TRUE(region.bounds().isNull());
}

}  // namespace
}  // namespace platform::ui
