#pragma once

#include <cstdint>

#include "platform/graphics/bitmap.h"

namespace platform::graphics {

class Image;

// Whole device pixels [x0, x1) x [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Draws `src` over the pixels `box` of `dst` (source over, premultiplied), the source
// shifted by a translation alone: device pixel (x, y) reads the source at
// (x + shiftX, y + shiftY), the shifts in 16.16 fixed point. A fractional shift
// blends the four neighbours with 7-bit weights and pixels beyond the edge repeat
// the edge, exactly as the bilinear filter of cairo's pixel library does, so a
// picture moved by a fraction of a pixel comes out as it would through cairo, only
// without the general path's per-pixel work. Rows that read only clear rows of the
// image are skipped. The box must lie inside dst.
void drawShiftedImageOver(Bitmap& dst,
                          const PixelBox& box,
                          const Image& image,
                          std::int64_t shiftX,
                          std::int64_t shiftY);

}  // namespace platform::graphics
