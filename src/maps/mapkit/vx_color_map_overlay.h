#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/value.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/maps/tile_overlay.h"

// A tile overlay whose every tile is one uniform colour: drawn at half alpha
// beneath colored traces, it dims the map so the colours stand out.
class VXColorMapOverlay : public platform::maps::TileOverlay {
 public:
  explicit VXColorMapOverlay(std::optional<platform::graphics::Color> color);
  const std::optional<platform::Data>& tileData() const { return tileData_; }
  void loadTileAtPath(const platform::maps::TileOverlayPath& path, ResultHandler result) override;

 private:
  std::optional<platform::Data> tileData_;
};

// A tile overlay that serves one image for every tile.
class VXImageMapOverlay : public platform::maps::TileOverlay {
 public:
  explicit VXImageMapOverlay(std::shared_ptr<const platform::graphics::Image> image);
  const std::optional<platform::Data>& imageData() const { return imageData_; }
  void loadTileAtPath(const platform::maps::TileOverlayPath& path, ResultHandler result) override;

 private:
  std::optional<platform::Data> imageData_;
};
