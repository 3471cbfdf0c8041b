#pragma once

#include <memory>
#include <string>

#include "platform/foundation/error.h"
#include "platform/graphics/context.h"
#include "platform/ui/dirty_region.h"
#include "platform/ui/layer.h"

namespace platform::ui {

// Draws a layer and its sublayers with their presentation values. The context's
// user space is the layer's superlayer space (withGeometry) or the layer's own
// bounds space (without: position and transform are left out, as a snapshot
// of the layer wants).
void renderLayer(graphics::Context& ctx, Layer& layer, bool withGeometry = true);

// The layer's bounds drawn into a new image at the scale.
std::shared_ptr<Image> snapshotLayer(Layer& layer, double scale);

// Writes the pixels as a PNG file.
Status writePng(const graphics::Bitmap& bitmap, const std::string& path);

// Keeps the picture of one layer tree (a window's) and redraws only what changed
// since the last frame: the dirty area the tree collected, or everything while
// animations run. An overlay tree (the status bar) is drawn over it, its changes
// counted too.
class Renderer {
 public:
  Renderer(Size size, double scale);
  // Draws the tree's changes; false when nothing needed drawing.
  bool render(Layer& root, Layer* overlay = nullptr);
  void setNeedsFullRedraw() { full_ = true; }
  const graphics::Bitmap& bitmap() const { return ctx_->bitmap(); }
  std::shared_ptr<graphics::Context> context() const { return ctx_; }
  // Areas (points, on whole device pixels) drawn by the last render call.
  const DirtyRegion& lastDrawnRegion() const { return lastDrawn_; }
  // The box around them (null when nothing was drawn).
  Rect lastDrawnRect() const { return lastDrawn_.bounds(); }
  Size size() const { return size_; }
  double scale() const { return scale_; }

 private:
  Size size_;
  double scale_;
  std::shared_ptr<graphics::Context> ctx_;
  std::shared_ptr<graphics::Context> scratch_;  // where partial frames are drawn first
  bool full_ = true;
  bool wasAnimating_ = false;
  DirtyRegion lastDrawn_;
};

}  // namespace platform::ui
