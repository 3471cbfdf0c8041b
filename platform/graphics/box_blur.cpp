/*
 * Blurs bitmaps with running box sums, so the work per pixel does not grow with the kernel. A
 * convolution first sums along the rows into a buffer, then slides a window of those row sums down
 * the image and divides once per channel. The blur repeats this between two bitmaps that swap
 * roles, then draws the optional tint through a graphics context.
 */
#include "platform/graphics/box_blur.h"

#include <algorithm>
#include <vector>

#include "platform/graphics/context.h"

namespace platform::graphics {

bool boxConvolveARGB8888(const Bitmap& src, Bitmap& dst, int kw, int kh) {
  if (kw <= 0 || kh <= 0 || kw % 2 == 0 || kh % 2 == 0)
    return false;
  if (src.width() != dst.width() || src.height() != dst.height())
    return false;
  const int w = src.width(), h = src.height();
  // Leaves early because the clamps below need an upper bound of at least 0.
  if (w == 0 || h == 0)
    return true;
  const int rx = kw / 2, ry = kh / 2;
  // Horizontal sums per channel (not yet divided), then vertical sums of those, so
  // the result is exactly the rounded mean of the whole box. The pixels leaving and
  // entering the window are looked up once for all rows.
  std::vector<int> leaving(static_cast<size_t>(w)), entering(static_cast<size_t>(w));
  // With w = 5 and kw = 3, the window at x = 0 covers pixels 0, 0, 1; leaving[0] = 0 and
  // entering[0] = 2 turn it into 0, 1, 2 for x = 1.
  for (int x = 0; x < w; ++x) {
    leaving[static_cast<size_t>(x)] = std::clamp(x - rx, 0, w - 1);
    entering[static_cast<size_t>(x)] = std::clamp(x + rx + 1, 0, w - 1);
  }
  std::vector<std::uint32_t> rowSums(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = src.row(y);
    std::uint32_t* out = &rowSums[static_cast<size_t>(y) * w * 4];
    std::uint32_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    for (int x = -rx; x <= rx; ++x) {
      std::uint32_t p = row[std::clamp(x, 0, w - 1)];
      a0 += p & 0xff;
      a1 += (p >> 8) & 0xff;
      a2 += (p >> 16) & 0xff;
      a3 += p >> 24;
    }
    for (size_t x = 0; x < static_cast<size_t>(w); ++x) {
      out[x * 4] = a0;
      out[x * 4 + 1] = a1;
      out[x * 4 + 2] = a2;
      out[x * 4 + 3] = a3;
      std::uint32_t o = row[leaving[x]], i = row[entering[x]];
      // A difference may wrap below zero, but unsigned arithmetic is modulo 2^32, so the updated
      // sum still comes out right.
      a0 += (i & 0xff) - (o & 0xff);
      a1 += ((i >> 8) & 0xff) - ((o >> 8) & 0xff);
      a2 += ((i >> 16) & 0xff) - ((o >> 16) & 0xff);
      a3 += (i >> 24) - (o >> 24);
    }
  }
  const std::uint32_t area = static_cast<std::uint32_t>(kw) * static_cast<std::uint32_t>(kh);
  const RoundedMean mean(area);
  // A 255 x 255 box (65025) takes the quick path, 257 x 257 (66049) the real division. Both round
  // alike: with area 9, a sum of 41 gives (41 + 4) / 9 = 5.
  const bool exact = RoundedMean::exactFor(area);
  std::vector<std::uint32_t> acc(static_cast<size_t>(w) * 4, 0);
  auto sumsOf = [&](int y) {
    return &rowSums[static_cast<size_t>(std::clamp(y, 0, h - 1)) * w * 4];
  };
  for (int y = -ry; y <= ry; ++y) {
    const std::uint32_t* s = sumsOf(y);
    for (size_t i = 0; i < acc.size(); ++i)
      acc[i] += s[i];
  }
  for (int y = 0; y < h; ++y) {
    std::uint32_t* out = dst.row(y);
    const std::uint32_t* a = acc.data();
    if (exact) {
      for (size_t x = 0; x < static_cast<size_t>(w); ++x)
        out[x] = mean(a[x * 4]) | mean(a[x * 4 + 1]) << 8 | mean(a[x * 4 + 2]) << 16 |
                 mean(a[x * 4 + 3]) << 24;
    } else {
      for (size_t x = 0; x < static_cast<size_t>(w); ++x) {
        std::uint32_t p = 0;
        for (size_t c = 0; c < 4; ++c)
          p |= ((a[x * 4 + c] + area / 2) / area) << (c * 8);
        out[x] = p;
      }
    }
    // Moves the window down one row for the next y. The source is not read in this phase, only its
    // row sums.
    const std::uint32_t* leave = sumsOf(y - ry);
    const std::uint32_t* enter = sumsOf(y + ry + 1);
    for (size_t i = 0; i < acc.size(); ++i)
      acc[i] += enter[i] - leave[i];
  }
  return true;
}

Bitmap boxBlur(const Bitmap& src, int kernelSize, unsigned passes, const Color* tint) {
  int k = std::max(kernelSize, 1);
  if (k % 2 == 0)
    ++k;
  // Both bitmaps have the same size and k is odd, so the convolution cannot refuse and its result
  // is not checked. After each swap the newest pixels are in a; with no passes a is still the
  // plain copy of src.
  Bitmap a = src, b(src.width(), src.height());
  for (unsigned i = 0; i < passes; ++i) {
    boxConvolveARGB8888(a, b, k, k);
    std::swap(a, b);
  }
  if (tint && tint->alpha() > 0 && !a.empty()) {
    auto ctx = Context::createBitmap(a.width(), a.height());
    std::copy_n(a.data(), static_cast<size_t>(a.width()) * a.height(), ctx->mutableBitmap().data());
    ctx->setBlendMode(BlendMode::Lighten);
    ctx->setFillColor(*tint);
    ctx->fillRect(Rect(0, 0, a.width(), a.height()));
    return ctx->bitmap();
  }
  return a;
}

}  // namespace platform::graphics
