/*
 * Keeps map tiles by key, each with its current version, the version last drawn and any job under
 * way. request hands out draws, accept takes their images, invalidate makes tiles stale, and prune
 * drops what the camera left behind. A result counts only if its tile's version has not changed
 * since it was asked for.
 */
#include "platform/maps/detail/map_tile_set.h"

#include <set>

#include "platform/graphics/image.h"

namespace platform::maps {

// Both ends of the range count, row by row: x 3 to 4 and y 5 to 6 give (3,5), (4,5), (3,6), (4,6).
std::vector<MapTileKey> mapTileKeysInRect(const MapRect& rect, int level) {
  std::vector<MapTileKey> keys;
  MapTileRange range = mapTilesInRect(rect, level);
  for (long y = range.minY; y <= range.maxY; ++y)
    for (long x = range.minX; x <= range.maxX; ++x)
      keys.push_back({level, x, y});
  return keys;
}

bool MapTileSet::request(const std::vector<MapTileKey>& visible,
                         const MapRect& bounds,
                         const std::function<void(const Request&)>& draw) {
  bool missing = false;
  for (const MapTileKey& key : visible) {
    if (!mapRectIntersectsRect(bounds, mapRectForTile(key.z, key.x, key.y)))
      continue;
    Tile& tile = tiles_[key];
    if (tile.drawnVersion == tile.version)
      continue;
    // A tile already being drawn still counts as missing, but is not asked for twice.
    missing = true;
    if (tile.requested)
      continue;
    // Marked before draw runs, so an image handed to accept from inside draw is not refused.
    tile.requested = true;
    tile.job = std::make_shared<MapTileJob>();
    draw({key, tile.version, tile.job});
  }
  return missing;
}

void MapTileSet::prune(int level, const std::vector<MapTileKey>& visible) {
  std::set<MapTileKey> keep(visible.begin(), visible.end());
  for (auto& [key, tile] : tiles_) {
    // A tile out of sight loses its job, but its entry and any older image stay.
    if (tile.requested && !keep.count(key) && tile.job) {
      tile.job->cancellation.cancel();
      tile.job.reset();
      tile.requested = false;
    }
  }
  if (tiles_.size() <= keep.size() + kSpareTiles)
    return;
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    const MapTileKey& k = it->first;
    bool parent = k.z == level - 1 && keep.count({level, k.x * 2, k.y * 2});
    if (!keep.count(k) && !parent && !it->second.requested)
      it = tiles_.erase(it);
    else
      ++it;
  }
}

bool MapTileSet::accept(MapTileKey key,
                        unsigned version,
                        std::shared_ptr<const graphics::Image> image) {
  auto it = tiles_.find(key);
  // Refuses late results: a draw asked for at version 3 is dropped once invalidate has raised the
  // tile to 4.
  if (it == tiles_.end() || it->second.version != version || !it->second.requested)
    return false;
  Tile& tile = it->second;
  tile.requested = false;
  tile.job.reset();
  tile.image = std::move(image);
  tile.drawnVersion = version;
  return true;
}

void MapTileSet::invalidate(std::optional<MapRect> rect) {
  for (auto& [key, tile] : tiles_) {
    if (rect && !mapRectIntersectsRect(*rect, mapRectForTile(key.z, key.x, key.y)))
      continue;
    // The old image stays available until a new one is accepted; clearing requested lets the next
    // request ask again.
    ++tile.version;
    tile.requested = false;
    if (tile.job)
      tile.job->cancellation.cancel();
    tile.job.reset();
  }
}

// Only signals the jobs: versions and requested flags stay as they are.
void MapTileSet::cancelAll() {
  for (auto& [key, tile] : tiles_)
    if (tile.job)
      tile.job->cancellation.cancel();
}

// May be an image of an older version; null when the tile is unknown or was not drawn yet.
const graphics::Image* MapTileSet::image(MapTileKey key) const {
  auto it = tiles_.find(key);
  return it == tiles_.end() ? nullptr : it->second.image.get();
}

}  // namespace platform::maps
