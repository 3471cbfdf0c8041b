/*
 * Builds the raw bytes of terrain tiles for tests. One maker asks for a height per stored row and
 * column; the other translates those to global samples and goes through the first; slope and hill
 * factories supply functions to pass in.
 */
#include "tests/support/elevation_tile_maker.h"

#include <algorithm>
#include <cmath>

namespace kv::test {

std::string makeElevationTileByRow(const std::function<int(int row, int column)>& height) {
  std::string bytes(kElevationTileSamples * kElevationTileSamples * 2, '\0');
  for (int row = 0; row < kElevationTileSamples; ++row) {
    for (int column = 0; column < kElevationTileSamples; ++column) {
      // Out-of-range heights saturate instead of wrapping. The lower bound equals
      // kElevationNoValue, so a function returning -32768 marks a gap.
      const int value = std::clamp(height(row, column), -32768, 32767);
      const auto raw = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
      const size_t offset = 2 * static_cast<size_t>(row * kElevationTileSamples + column);
      bytes[offset] = static_cast<char>(raw >> 8);
      bytes[offset + 1] = static_cast<char>(raw & 0xff);
    }
  }
  return bytes;
}

std::string makeElevationTile(int tileX, int tileY, const ElevationHeightFunction& height) {
  return makeElevationTileByRow([&](int row, int column) {
    // Row 0 of tile 0 is gy 39 and its row 39 is gy 0; row 0 of tile -1 is gy -40 + 40 = 0, so
    // both store the equator.
    const int iy = tileY >= 0 ? kElevationTileSamples - 1 - row : kElevationTileSamples - row;
    return height(tileX * kElevationTileSamples + column, tileY * kElevationTileSamples + iy);
  });
}

ElevationHeightFunction elevationSlope(int base, int a, int b) {
  return [=](int gx, int gy) { return base + a * gx + b * gy; };
}

ElevationHeightFunction elevationHill(int cx, int cy, int height, double radius) {
  return [=](int gx, int gy) {
    const double d = std::hypot(gx - cx, gy - cy) / radius;
    return d >= 1 ? 0 : static_cast<int>(std::lround(height * (1 - d * d)));
  };
}

}  // namespace kv::test
