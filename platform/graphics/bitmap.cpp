#include "platform/graphics/bitmap.h"

#include <algorithm>

namespace platform::graphics {

Bitmap::Bitmap(int width, int height, std::uint32_t fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_, fill) {}

bool Bitmap::isOpaque() const {
  return std::all_of(pixels_.begin(), pixels_.end(),
                     [](std::uint32_t p) { return alphaOf(p) == 255; });
}

}  // namespace platform::graphics
