/*
 * Shrinks pictures by repeated 2 x 2 averaging, where each step reads the bitmap made by the step
 * before and the last result can stand alone as the reduced picture.
 */
#include "src/screens/sessiondetail/vx_picture_scaling.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

using platform::graphics::Bitmap;
using platform::graphics::Image;

Bitmap halvedPictureBitmap(const Bitmap& from) {
  const int w = from.width() / 2, h = from.height() / 2;
  Bitmap out(w, h);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* a = from.row(2 * y);
    const std::uint32_t* b = from.row(2 * y + 1);
    std::uint32_t* o = out.row(y);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p[4] = {a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]};
      std::uint32_t pixel = 0;
      // Each byte of the pixel is averaged on its own, so no carry crosses channels: 10, 11, 11
      // and 11 with the starting 2 make 45, and 45 / 4 stores 11.
      for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t sum = 2;  // rounds to nearest
        for (std::uint32_t q : p)
          sum += (q >> shift) & 0xff;
        pixel |= (sum / 4) << shift;
      }
      o[x] = pixel;
    }
  }
  return out;
}

std::vector<std::shared_ptr<const Image>> pictureHalvings(const Image& picture,
                                                          double longerPixels) {
  std::vector<std::shared_ptr<const Image>> out;
  const Image* current = &picture;
  // The size is tested before halving: 4000 x 3000 with longerPixels 1000 gives longer sides of
  // 2000 and 1000, then stops because 500 is too small. A shorter side of at least 4 leaves every
  // half at least 2 pixels wide and high.
  while (std::max(current->pixelWidth(), current->pixelHeight()) / 2 >= longerPixels &&
         std::min(current->pixelWidth(), current->pixelHeight()) >= 4) {
    out.push_back(Image::withBitmap(halvedPictureBitmap(current->bitmap()), current->scale() / 2,
                                    picture.imageOrientation()));
    // The pointer survives growth of the vector, because the image belongs to its shared_ptr and
    // is not stored inside the vector.
    current = out.back().get();
  }
  return out;
}

std::shared_ptr<Image> pictureHalvedDownTo(const Image& picture, double longerPixels) {
  auto halvings = pictureHalvings(picture, longerPixels);
  if (halvings.empty())
    return nullptr;
  return std::const_pointer_cast<Image>(halvings.back());
}
