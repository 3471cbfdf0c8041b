#include "tests/support/tile_generator.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/graphics/image_io.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

TEST(TileGeneratorTest, TilesAreDistinctPngs) {
  auto a = platform::graphics::decodePng(generateTilePng(12, 2145, 1434));
  auto b = platform::graphics::decodePng(generateTilePng(12, 2146, 1434));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->bitmap.width(), 256);
  EXPECT_EQ(a->bitmap.height(), 256);
  EXPECT_NE(a->bitmap.pixel(100, 200), b->bitmap.pixel(100, 200));
}

TEST(TileGeneratorTest, WritesTheTilesAroundARegion) {
  TempDir dir;
  // 700 m around Zurich: one or two tiles a side at level 12, a few at 14.
  platform::CoordinateRegion region{{47.3769, 8.5417}, {0.0063, 0.0093}};
  std::string tmpl = writeTilesAround(dir.path(), region, 12, 14);
  EXPECT_EQ(tmpl, "file://" + dir.path().string() + "/{z}/{x}/{y}.png");
  // The tile holding the centre at level 12 is x 2145, y 1434.
  EXPECT_TRUE(std::filesystem::exists(dir / "12/2145/1434.png"));
  int count = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    count += e.is_regular_file();
  EXPECT_GE(count, 3);
  EXPECT_LE(count, 3 * 4);
  // Out-of-range input writes nothing and does not fail.
  TempDir empty;
  writeTilesAround(empty.path(), {{NAN, 0}, {1, 1}}, 12, 14);
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

}  // namespace
}  // namespace kv::test
