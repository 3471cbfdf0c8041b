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
  if (w == 0 || h == 0)
    return true;
  const int rx = kw / 2, ry = kh / 2;
  // Horizontal sums per channel (not yet divided), then vertical sums of those, so
  // the result is exactly the rounded mean of the whole box.
  std::vector<std::uint32_t> rowSums(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = src.row(y);
    std::uint32_t* out = &rowSums[static_cast<size_t>(y) * w * 4];
    std::uint32_t acc[4] = {0, 0, 0, 0};
    auto add = [&](int x, int sign) {
      std::uint32_t p = row[std::clamp(x, 0, w - 1)];
      for (int c = 0; c < 4; ++c)
        acc[c] += sign * ((p >> (c * 8)) & 0xff);
    };
    for (int x = -rx; x <= rx; ++x)
      add(x, 1);
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c)
        out[x * 4 + c] = acc[c];
      add(x - rx, -1);
      add(x + rx + 1, 1);
    }
  }
  const std::uint32_t area = static_cast<std::uint32_t>(kw) * kh;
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
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = 0;
      for (int c = 0; c < 4; ++c)
        p |= ((acc[x * 4 + c] + area / 2) / area) << (c * 8);
      out[x] = p;
    }
    const std::uint32_t* leaving = sumsOf(y - ry);
    const std::uint32_t* entering = sumsOf(y + ry + 1);
    for (size_t i = 0; i < acc.size(); ++i)
      acc[i] += entering[i] - leaving[i];
  }
  return true;
}

Bitmap boxBlur(const Bitmap& src, int kernelSize, unsigned passes, const Color* tint) {
  int k = std::max(kernelSize, 1);
  if (k % 2 == 0)
    ++k;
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
