/*
 * Both overlays encode their PNG once, in the constructor, and answer each tile request with those
 * same bytes, whatever tile the path names. Without a colour or an image the data stays empty, and
 * loadTileAtPath passes that empty optional on.
 */
#include "src/maps/mapkit/vx_color_map_overlay.h"

#include "platform/graphics/context.h"
#include "platform/graphics/image_io.h"

VXColorMapOverlay::VXColorMapOverlay(std::optional<platform::graphics::Color> color) {
  if (!color)
    return;
  platform::graphics::Size size = tileSize();
  auto ctx = platform::graphics::Context::createImageContext(size, 1, false);
  ctx->setFillColor(*color);
  ctx->fillRect({0, 0, size.width, size.height});
  // If no image can be made, tileData_ stays empty, just as without a colour.
  if (auto image = ctx->makeImage())
    tileData_ = platform::graphics::PNGRepresentation(*image);
}

void VXColorMapOverlay::loadTileAtPath(const platform::maps::TileOverlayPath&,
                                       ResultHandler result) {
  result(tileData_, std::nullopt);
}

VXImageMapOverlay::VXImageMapOverlay(std::shared_ptr<const platform::graphics::Image> image) {
  if (image)
    imageData_ = platform::graphics::PNGRepresentation(*image);
}

void VXImageMapOverlay::loadTileAtPath(const platform::maps::TileOverlayPath&,
                                       ResultHandler result) {
  result(imageData_, std::nullopt);
}
