#include "platform/maps/detail/map_tile_set.h"

#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/image.h"

namespace platform::maps {
namespace {

std::shared_ptr<const graphics::Image> tileImage() {
  return graphics::Image::withBitmap(graphics::Bitmap(1, 1));
}

// Asks for the visible tiles and keeps what was handed out to draw.
std::vector<MapTileSet::Request> ask(MapTileSet& set,
                                     const std::vector<MapTileKey>& visible,
                                     bool* missing = nullptr,
                                     MapRect bounds = mapRectWorld()) {
  std::vector<MapTileSet::Request> out;
  bool m = set.request(visible, bounds, [&](const MapTileSet::Request& r) { out.push_back(r); });
  if (missing)
    *missing = m;
  return out;
}

TEST(MapTileSetTest, TilesARegionNeedsRowByRow) {
  // From the middle of tile (2, 5) to the middle of tile (3, 6) at level 3.
  MapRect a = mapRectForTile(3, 2, 5), b = mapRectForTile(3, 3, 6);
  MapRect rect{{a.midX(), a.midY()}, {b.midX() - a.midX(), b.midY() - a.midY()}};
  std::vector<MapTileKey> expected = {{3, 2, 5}, {3, 3, 5}, {3, 2, 6}, {3, 3, 6}};
  EXPECT_EQ(mapTileKeysInRect(rect, 3), expected);
}

TEST(MapTileSetTest, DrawingOfAnOutdatedVersionIsDropped) {
  MapTileSet set;
  const MapTileKey key{4, 3, 3};
  bool missing = false;
  auto first = ask(set, {key}, &missing);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(missing);
  // Asked once: while it is drawn it is missing, not asked again.
  EXPECT_TRUE(ask(set, {key}, &missing).empty());
  EXPECT_TRUE(missing);

  set.invalidate(std::nullopt);
  EXPECT_TRUE(first[0].job->cancellation.isCancelled());
  EXPECT_FALSE(set.accept(key, first[0].version, tileImage()));
  EXPECT_EQ(set.image(key), nullptr);

  auto second = ask(set, {key});
  ASSERT_EQ(second.size(), 1u);
  EXPECT_GT(second[0].version, first[0].version);
  EXPECT_TRUE(set.accept(key, second[0].version, tileImage()));
  EXPECT_NE(set.image(key), nullptr);
  EXPECT_TRUE(ask(set, {key}, &missing).empty());
  EXPECT_FALSE(missing);
  // A second drawing of the same version was not asked for.
  EXPECT_FALSE(set.accept(key, second[0].version, tileImage()));

  // A change elsewhere leaves it drawn; one over it keeps the old image until the new comes.
  set.invalidate(mapRectForTile(4, 9, 9));
  EXPECT_TRUE(ask(set, {key}).empty());
  set.invalidate(mapRectForTile(4, 3, 3));
  EXPECT_EQ(ask(set, {key}).size(), 1u);
  EXPECT_NE(set.image(key), nullptr);
}

TEST(MapTileSetTest, TilesOutsideTheOverlayAreNotAsked) {
  MapTileSet set;
  bool missing = true;
  EXPECT_TRUE(ask(set, {{4, 0, 0}}, &missing, mapRectForTile(4, 8, 8)).empty());
  EXPECT_FALSE(missing);
}

TEST(MapTileSetTest, PruneKeepsVisibleStandInsAndSpares) {
  MapTileSet set;
  const int level = 6;
  // A parent at level 5 and spares at level 6, all drawn.
  std::vector<MapTileKey> old = {{5, 10, 10}};
  for (long x = 0; x < long(MapTileSet::kSpareTiles) + 4; ++x)
    old.push_back({level, 40 + x, 40});
  for (const auto& r : ask(set, old))
    ASSERT_TRUE(set.accept(r.key, r.version, tileImage()));
  // Now in view: the parent's first child and one still being drawn.
  std::vector<MapTileKey> visible = {{level, 20, 20}, {level, 21, 21}};
  auto drawing = ask(set, visible);
  ASSERT_EQ(drawing.size(), 2u);
  ASSERT_TRUE(set.accept(drawing[0].key, drawing[0].version, tileImage()));

  // One drawing that left the view: cancelled, and then it may go too.
  auto leaving = ask(set, {{level, 60, 60}});
  ASSERT_EQ(leaving.size(), 1u);
  set.prune(level, visible);
  EXPECT_TRUE(leaving[0].job->cancellation.isCancelled());
  EXPECT_FALSE(drawing[1].job->cancellation.isCancelled());
  EXPECT_EQ(set.size(), 3u);  // the two visible and the stand-in
  EXPECT_NE(set.image({5, 10, 10}), nullptr);
  EXPECT_NE(set.image({level, 20, 20}), nullptr);

  // Under the limit nothing goes.
  MapTileSet few;
  for (const auto& r : ask(few, {{level, 1, 1}, {level, 2, 2}}))
    few.accept(r.key, r.version, tileImage());
  few.prune(level, {});
  EXPECT_EQ(few.size(), 2u);
}

}  // namespace
}  // namespace platform::maps
