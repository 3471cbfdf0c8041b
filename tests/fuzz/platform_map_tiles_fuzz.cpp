// What a map takes from outside: tile URL templates (settings, --map-tiles)
// and tile bodies (a tile server). The first byte picks which: a template
// must be refused or expand to a URL of its own scheme; a tile body is drawn
// as the map draws it, or left out.
#include <string>

#include "platform/foundation/url.h"
#include "platform/graphics/context.h"
#include "platform/maps/tile_overlay.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A tile overlay whose every tile is the fuzz input.
class FixedTiles : public platform::maps::TileOverlay {
 public:
  explicit FixedTiles(platform::Data body) : body_(std::move(body)) {}
  void loadTileAtPath(const platform::maps::TileOverlayPath&, ResultHandler result) override {
    result(body_, std::nullopt);
  }

 private:
  platform::Data body_;
};

}  // namespace

int kvFuzz_platform_map_tiles(const std::uint8_t* data, std::size_t size) {
  if (!data || size == 0)
    return 0;
  platform::Data rest(data + 1, data + size);
  if (data[0] % 2 == 0) {
    std::string text(rest.begin(), rest.end());
    auto parsed = platform::maps::TileURLTemplate::parse(text);
    if (parsed) {
      std::string url = parsed->urlStringForPath({5, 7, 4, 2}, "k&y");
      auto u = platform::URL::parse(url);
      kv::fuzz::check(u.has_value(), "an accepted template made no URL");
      kv::fuzz::check(u->scheme() == parsed->scheme(), "the scheme changed on expansion");
    }
    return 0;
  }
  auto overlay = std::make_shared<FixedTiles>(std::move(rest));
  platform::maps::TileOverlayRenderer renderer(overlay);
  auto ctx = platform::graphics::Context::createImageContext({16, 16}, 1, false);
  double zoom = platform::zoomScaleForTileLevel(3);
  double tile = platform::kMapWorldSize / 8;
  ctx->scaleCTM(16 / 256.0 * zoom, 16 / 256.0 * zoom);
  renderer.drawMapRect(platform::mapRectMake(2 * tile, 5 * tile, tile, tile), zoom, *ctx);
  return 0;
}
