#pragma once

// The tiles one renderer drew for the map view. Each carries the version of what it shows, so a
// drawing that comes back after a change is dropped; a few are kept beyond the visible ones.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/http_client.h"
#include "platform/maps/map_geometry.h"

namespace platform::graphics {
class Image;
}

namespace platform::maps {

struct MapTileKey {
  int z;
  long x;
  long y;
  auto operator<=>(const MapTileKey&) const = default;
};

// The tiles of a level that a map rect needs, row by row.
std::vector<MapTileKey> mapTileKeysInRect(const MapRect& rect, int level);

// A drawing under way; cancelled when its tile leaves the view or changes.
struct MapTileJob {
  URLLoadCancellation cancellation;
};

class MapTileSet {
 public:
  // Tiles kept beyond the visible ones, so panning back is quick. A tile at the screen's scale
  // holds a megabyte: a map that follows a run over an hour would otherwise keep dozens of them.
  static constexpr size_t kSpareTiles = 8;

  struct Request {
    MapTileKey key;
    unsigned version;
    std::shared_ptr<MapTileJob> job;
  };

  // Whether a visible tile within bounds is not drawn as it now is. Those not yet asked for are
  // marked asked and handed to draw, one at a time.
  bool request(const std::vector<MapTileKey>& visible,
               const MapRect& bounds,
               const std::function<void(const Request&)>& draw);
  // Tiles that left the view stop drawing. Beyond the spares, kept images go unless visible,
  // the stand-in of a visible tile, or still being drawn.
  void prune(int level, const std::vector<MapTileKey>& visible);
  // A drawing came back: kept when it is of the tile's current version and still asked for.
  bool accept(MapTileKey key, unsigned version, std::shared_ptr<const graphics::Image> image);
  // What shows in rect (everywhere: nullopt) changed: those tiles are drawn again, and their
  // old images show until then.
  void invalidate(std::optional<MapRect> rect);
  void cancelAll();

  // The tile's image, or null while it has none.
  const graphics::Image* image(MapTileKey key) const;
  size_t size() const { return tiles_.size(); }

 private:
  struct Tile {
    std::shared_ptr<const graphics::Image> image;
    unsigned version = 1;
    unsigned drawnVersion = 0;
    bool requested = false;
    std::shared_ptr<MapTileJob> job;
  };
  std::map<MapTileKey, Tile> tiles_;
};

}  // namespace platform::maps
