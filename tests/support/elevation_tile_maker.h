#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kv::test {

// Terrain tiles as the tile service serves them: 40 x 40 big-endian signed 16-bit heights,
// 3200 bytes, 30 tiles per degree. A tile north of the equator holds its sample rows from
// iy = 39 (row 0) down to its southern edge iy = 0 (row 39); a tile south of it from its
// northern edge iy = 40 (row 0) down to iy = 1 (row 39).
constexpr int kElevationTileSamples = 40;
constexpr int kElevationTilesPerDegree = 30;
constexpr std::int16_t kElevationNoValue = -32768;

// Height in whole metres at a sample of the global grid: gx = 40 * tile x + ix, gy likewise.
using ElevationHeightFunction = std::function<int(int gx, int gy)>;

std::string makeElevationTile(int tileX, int tileY, const ElevationHeightFunction& height);
// The same tile, with a height per stored row and column (row 0 northernmost).
std::string makeElevationTileByRow(const std::function<int(int row, int column)>& height);

// The position of a global sample (degrees), to aim at it exactly or in between.
inline double elevationLatitude(double gy) {
  return gy / (kElevationTileSamples * kElevationTilesPerDegree);
}
inline double elevationLongitude(double gx) {
  return gx / (kElevationTileSamples * kElevationTilesPerDegree);
}

// Ready-made terrain: a plane rising a metres per sample eastward and b northward from base.
ElevationHeightFunction elevationSlope(int base, int a, int b);
// A round hill of the given height and radius (in samples) at a global sample.
ElevationHeightFunction elevationHill(int gx, int gy, int height, double radius);

}  // namespace kv::test
