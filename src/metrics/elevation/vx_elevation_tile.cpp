/*
 * Maps a latitude and longitude to a tile of the terrain grid and a sample position inside it.
 * tileForLatitude scales degrees to tile units, takes the floor as tile number and turns the
 * fraction into sample indices. Code that rounds an index up has to call
 * fixTileAfterTileIndexChange before reading, as the index may then lie one past the last sample.
 * The tile numbers also make up the download path.
 */
#include "src/metrics/elevation/vx_elevation_tile.h"

#include <cmath>
#include <cstdio>

VXElevationTileSet::VXElevationTileSet(std::string name,
                                       float resolution,
                                       int accuracy,
                                       int tileWidth,
                                       int tileHeight)
    : name_(std::move(name)),
      resolution_(resolution),
      accuracy_(accuracy),
      tileWidth_(tileWidth),
      tileHeight_(tileHeight) {}

std::shared_ptr<const VXElevationTileSet> VXElevationTileSet::srtm3() {
  static const auto set = std::make_shared<const VXElevationTileSet>("srtm3", 3.0f, 1, 40, 40);
  return set;
}

std::string VXElevationTileSet::description() const {
  char text[160];
  std::snprintf(text, sizeof text, "VXElevationTileSet: %s (%.2f.%d) tileSize:%d,%d", name_.c_str(),
                static_cast<double>(resolution_), accuracy_, tileWidth_, tileHeight_);
  return text;
}

// With srtm3 a degree holds 3600 / 3 = 1200 samples, or 30 tiles of 40. Longitude 10.01 gives u =
// 300.3, so x = 300 and tileIndexX is about 12. Latitude -0.01 gives v = -0.3, so y = -1 and
// tileIndexY is about 28: floor keeps the index counting northward below the equator too.
VXElevationTile VXElevationTileSet::tileForLatitude(double latitude, double longitude) const {
  const float samplesPerDegree = 3600.0f / resolution_;
  const float factorX = samplesPerDegree / static_cast<float>(tileWidth_);
  const float factorY = samplesPerDegree / static_cast<float>(tileHeight_);
  const auto u = static_cast<float>(static_cast<double>(factorX) * longitude);
  const auto v = static_cast<float>(static_cast<double>(factorY) * latitude);
  const float fx = std::floor(u);
  const float fy = std::floor(v);
  // Outside any real position (NaN, huge values) the tile stays at 0, 0 and finds nothing.
  const bool sane =
      std::isfinite(fx) && std::isfinite(fy) && std::fabs(fx) < 1e7f && std::fabs(fy) < 1e7f;
  // A set made outside a shared_ptr has no tiles to name it.
  VXElevationTile tile(weak_from_this().lock(), 0, 0, -1, -1);
  // Checked before the casts, because converting NaN or an out-of-range float to int is undefined
  // behaviour.
  if (!sane)
    return tile;
  tile.x = static_cast<int>(fx);
  tile.y = static_cast<int>(fy);
  tile.tileIndexX = (u - fx) * static_cast<float>(tileWidth_);
  tile.tileIndexY = (v - fy) * static_cast<float>(tileHeight_);
  return tile;
}

void VXElevationTile::fixTileAfterTileIndexChange() {
  if (!tileSet)
    return;
  if (tileIndexX >= static_cast<float>(tileSet->tileWidth())) {
    tileIndexX -= static_cast<float>(tileSet->tileWidth());
    x += 1;
  }
  if (tileIndexY >= static_cast<float>(tileSet->tileHeight())) {
    tileIndexY -= static_cast<float>(tileSet->tileHeight());
    y += 1;
  }
}

bool VXElevationTile::isEqualToTile(const VXElevationTile& other) const {
  return x == other.x && y == other.y && tileSetId() == other.tileSetId();
}

std::string VXElevationTile::downloadPath() const {
  char text[96];
  std::snprintf(text, sizeof text, "/%s/%d/%d", tileSet ? tileSet->name().c_str() : "", x, y);
  return text;
}
