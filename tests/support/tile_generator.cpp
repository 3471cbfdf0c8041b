/*
 * Draws numbered map tiles in memory and writes them as a z/x/y folder tree that a file URL
 * template can address. The writer turns a region into a map rectangle once, asks for the tile
 * range at each level, and draws and saves each tile in turn.
 */
#include "tests/support/tile_generator.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/graphics/context.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image_io.h"
#include "platform/graphics/text.h"
#include "platform/maps/map_geometry.h"

namespace kv::test {

using platform::graphics::Color;
using platform::graphics::Rect;

platform::Data generateTilePng(int z, int x, int y, int pixels) {
  auto ctx =
      platform::graphics::Context::createImageContext({double(pixels), double(pixels)}, 1, true);
  // Keeps the fractional part, so neighbouring tiles differ in hue: z=1, x=2, y=3 gives 0.26 +
  // 0.87 + 0.07 = 1.20, hence 0.20.
  double hue = std::fmod((x * 0.13 + y * 0.29 + z * 0.07), 1.0);
  ctx->setFillColor(Color::hsba(hue, 0.25, 0.95));
  ctx->fillRect(Rect(0, 0, pixels, pixels));
  ctx->setStrokeColor(Color::white(0.5));
  ctx->setLineWidth(1);
  // The half-pixel offset centres the one-unit line on a pixel column instead of straddling two.
  for (int i = 0; i < pixels; i += 64)
    ctx->strokeRect(Rect(i + 0.5, 0.5, 64, pixels - 1));
  for (int i = 0; i < pixels; i += 64)
    ctx->strokeRect(Rect(0.5, i + 0.5, pixels - 1, 64));
  platform::graphics::TextAttributes attributes;
  attributes.font = platform::graphics::Font::boldSystemFontOfSize(pixels / 12.0);
  attributes.foregroundColor = Color::white(0.2);
  platform::graphics::drawAtPoint(*ctx, std::to_string(z) + "/" + std::to_string(x) + "/" +
                                            std::to_string(y),
                                  {8, 8}, attributes);
  auto png = platform::graphics::encodePng(ctx->bitmap());
  // A failed encoding gives empty data, which writeTilesAround would save as an empty file.
  return png ? *png : platform::Data{};
}

std::string writeTilesAround(const std::filesystem::path& dir,
                             const platform::CoordinateRegion& region,
                             int minLevel,
                             int maxLevel) {
  platform::MapRect rect = platform::mapRectForCoordinateRegion(region);
  for (int z = std::max(0, minLevel); z <= std::min(maxLevel, 22); ++z) {
    platform::MapTileRange range = platform::mapTilesInRect(rect, z);
    // A range wider than 64 columns keeps its lowest ones: minX 100 stops at 163. Rows are limited
    // the same way.
    for (long x = range.minX; x <= std::min(range.maxX, range.minX + 63); ++x) {
      auto folder = dir / std::to_string(z) / std::to_string(x);
      std::filesystem::create_directories(folder);
      for (long y = range.minY; y <= std::min(range.maxY, range.minY + 63); ++y) {
        auto png = generateTilePng(z, int(x), int(y));
        std::ofstream out(folder / (std::to_string(y) + ".png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
      }
    }
  }
  // The path is made absolute because a file URL can't depend on the working directory; the braces
  // stay as literal placeholders.
  return "file://" + std::filesystem::absolute(dir).string() + "/{z}/{x}/{y}.png";
}

}  // namespace kv::test
