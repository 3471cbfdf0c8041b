/*
 * Blurs, saturates and tints images on the CPU. applyBlur draws the picture twice, once as the
 * base and once into a second context whose pixels gaussianBlurThreeBoxes and saturate change in
 * place, then lays the second over the first and fills the tint on top. The blur is built from box
 * passes that run along rows into a scratch bitmap and along columns back.
 */
#include "platform/graphics/image_effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/graphics/context.h"

namespace platform::graphics {
namespace {

// One box of `size` pixels along rows (horizontal) or columns, its window
// reaching `left` pixels before the output pixel and size - 1 - left after.
void boxPass(const Bitmap& src, Bitmap& dst, int size, int left, bool horizontal) {
  const int w = src.width(), h = src.height();
  const int lines = horizontal ? h : w, length = horizontal ? w : h;
  auto at = [&](const Bitmap& b, int line, int i) -> std::uint32_t {
    // Positions outside the line read its edge pixel, so a window may be wider than the bitmap.
    i = std::clamp(i, 0, length - 1);
    return horizontal ? b.pixel(i, line) : b.pixel(line, i);
  };
  // Added before dividing, to round to nearest: a sum of 8 over 3 pixels gives 3, not 2.
  const std::uint32_t half = static_cast<std::uint32_t>(size) / 2;
  for (int line = 0; line < lines; ++line) {
    std::uint32_t acc[4] = {0, 0, 0, 0};
    // Sums the window of output pixel 0 once. From there the sum slides, so the cost per pixel
    // does not grow with the box size.
    for (int i = -left; i < size - left; ++i) {
      std::uint32_t p = at(src, line, i);
      for (int c = 0; c < 4; ++c)
        acc[c] += (p >> (c * 8)) & 0xff;
    }
    for (int i = 0; i < length; ++i) {
      std::uint32_t out = 0;
      for (int c = 0; c < 4; ++c)
        out |= ((acc[c] + half) / static_cast<std::uint32_t>(size)) << (c * 8);
      if (horizontal)
        dst.setPixel(i, line, out);
      else
        dst.setPixel(line, i, out);
      // With size 3 and left 1, output 5 covers 4 to 6; for output 6, pixel 4 leaves and 7 enters.
      // The leaving value is part of the sum, so the unsigned subtraction cannot wrap.
      std::uint32_t leaving = at(src, line, i - left);
      std::uint32_t entering = at(src, line, i - left + size);
      for (int c = 0; c < 4; ++c)
        acc[c] = acc[c] - ((leaving >> (c * 8)) & 0xff) + ((entering >> (c * 8)) & 0xff);
    }
  }
}

// A pass still needs source pixels it has already output, so it cannot work in place. The second
// pass brings the result back into bitmap; scratch must have the same size.
void box(Bitmap& bitmap, Bitmap& scratch, int size, int left) {
  boxPass(bitmap, scratch, size, left, true);
  boxPass(scratch, bitmap, size, left, false);
}

std::uint32_t clampByte(double v, double max) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, max)));
}

}  // namespace

int threeBoxSize(double deviation) {
  // Written as a negation so that NaN gives 0 as well. A deviation of 2 gives floor(3.76 + 0.5) =
  // 4.
  if (!(deviation > 0))
    return 0;
  return static_cast<int>(std::floor(deviation * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5));
}

void gaussianBlurThreeBoxes(Bitmap& bitmap, double deviation) {
  const int d = threeBoxSize(deviation);
  // A box of one pixel changes nothing, and a size of 0 would divide by zero.
  if (d <= 1 || bitmap.empty())
    return;
  Bitmap scratch(bitmap.width(), bitmap.height());
  // For d = 4 the windows run from -2 to 1, from -1 to 2 and, five wide, from -2 to 2, so the
  // half-pixel shifts of the first two cancel out.
  if (d % 2 == 1) {
    for (int i = 0; i < 3; ++i)
      box(bitmap, scratch, d, d / 2);
  } else {
    box(bitmap, scratch, d, d / 2);      // centred on the left edge of the pixel
    box(bitmap, scratch, d, d / 2 - 1);  // on its right edge
    box(bitmap, scratch, d + 1, d / 2);  // on the pixel
  }
}

void saturate(Bitmap& bitmap, double s) {
  if (std::abs(s - 1) < 1e-9)
    return;
  // Each row sums to 1 for any s, so greys keep their value. At s = 0 the three rows are equal and
  // the result is grey.
  const double m[3][3] = {{0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s},
                          {0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s},
                          {0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s}};
  for (int y = 0; y < bitmap.height(); ++y) {
    std::uint32_t* row = bitmap.row(y);
    for (int x = 0; x < bitmap.width(); ++x) {
      std::uint32_t p = row[x];
      double a = alphaOf(p), r = redOf(p), g = greenOf(p), b = blueOf(p);
      // Premultiplied components stay within the alpha.
      row[x] = argb(alphaOf(p), clampByte(m[0][0] * r + m[0][1] * g + m[0][2] * b, a),
                    clampByte(m[1][0] * r + m[1][1] * g + m[1][2] * b, a),
                    clampByte(m[2][0] * r + m[2][1] * g + m[2][2] * b, a));
    }
  }
}

std::shared_ptr<Image> applyBlur(const Image& image,
                                 double radius,
                                 const std::optional<Color>& tint,
                                 double saturationDeltaFactor,
                                 const Image* mask) {
  Size size = image.size();
  if (image.pixelWidth() < 1 || image.pixelHeight() < 1 || size.width <= 0 || size.height <= 0)
    return nullptr;
  if (mask && (mask->pixelWidth() < 1 || mask->pixelHeight() < 1))
    return nullptr;
  const double scale = image.scale();
  // The radius is in points: 10 at scale 2 is a deviation of 20 pixels, which gives boxes of 38.
  const bool hasBlur = radius * scale > 1e-5;
  const bool hasSaturation = std::abs(saturationDeltaFactor - 1) > 1e-5;
  const Rect rect(0, 0, size.width, size.height);

  auto out = Context::createImageContext(size, scale, false);
  if (!out)
    return nullptr;
  // The untouched picture is the base, which shows wherever the mask holds the effect back.
  image.drawInRect(*out, rect);
  if (hasBlur || hasSaturation) {
    // The effect works on the upright picture, as drawn.
    auto effect = Context::createImageContext(size, scale, false);
    if (!effect)
      return nullptr;
    image.drawInRect(*effect, rect);
    Bitmap& pixels = effect->mutableBitmap();
    if (hasBlur)
      gaussianBlurThreeBoxes(pixels, radius * scale);
    if (hasSaturation)
      saturate(pixels, saturationDeltaFactor);
    auto blurred = effect->makeImage();
    // Flipped, as the published routine draws, so the mask lies upright too.
    out->saveGState();
    out->translateCTM(0, size.height);
    out->scaleCTM(1, -1);
    if (mask)
      out->clipToMask(rect, *mask);
    out->drawImage(rect, *blurred);
    out->restoreGState();
  }
  // Runs after the restore above, so neither the flip nor the mask limits the tint.
  if (tint && tint->alpha() > 0) {
    out->saveGState();
    out->setFillColor(*tint);
    out->fillRect(rect);
    out->restoreGState();
  }
  return out->makeImage();
}

}  // namespace platform::graphics
