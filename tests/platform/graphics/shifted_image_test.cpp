#include "platform/graphics/shifted_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "tests/platform/graphics/graphics_test_util.h"

namespace platform::graphics {
namespace {

using test::hex;

// An image of premultiplied pixels with every kind of alpha: opaque stripes, clear
// blocks, translucent noise, and a few clear rows at the top.
std::shared_ptr<Image> mixedImage(int w, int h) {
  Bitmap b(w, h);
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int y = 3; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t a = (x / 3 + y / 2) % 4 == 0 ? 255 : next() % 256;
      if ((x / 9 + y / 7) % 5 == 0)
        a = 0;
      const std::uint32_t r = next() % (a + 1), g = next() % (a + 1), bl = next() % (a + 1);
      b.setPixel(x, y, argb(a, r, g, bl));
    }
  return Image::withBitmap(std::move(b), 2);
}

// An opaque image with some translucent rows: whole opaque rows are copied at whole pixels.
std::shared_ptr<Image> opaqueImage(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t a = y % 7 == 3 ? 128 : 255;
      b.setPixel(x, y, argb(a, (x * 13) % (a + 1), (y * 29) % (a + 1), ((x ^ y) * 3) % (a + 1)));
    }
  return Image::withBitmap(std::move(b), 2);
}

// A canvas at scale 2 over an opaque pattern.
std::shared_ptr<Context> canvas() {
  auto ctx = Context::createImageContext(Size{40, 30}, 2, true);
  Bitmap& b = ctx->mutableBitmap();
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      b.setPixel(x, y, argb(255, (x * 7) % 256, (y * 11) % 256, ((x + y) * 5) % 256));
  return ctx;
}

// The image drawn onto the canvas by cairo alone: at low quality, which is cairo's plain
// bilinear filter (what it takes for the default quality at this size too), the drawing
// is left to cairo.
std::shared_ptr<Context> cairoDrawing(const Image& image, const Rect& r) {
  auto ctx = canvas();
  ctx->setInterpolationQuality(InterpolationQuality::Low);
  image.drawInRect(*ctx, r);
  return ctx;
}

// Largest channel difference, and where.
std::string worstDifference(const Bitmap& a, const Bitmap& b, int& worst) {
  worst = 0;
  std::string where;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      for (int s = 0; s < 32; s += 8) {
        const int d = std::abs(static_cast<int>((a.pixel(x, y) >> s) & 0xff) -
                               static_cast<int>((b.pixel(x, y) >> s) & 0xff));
        if (d > worst) {
          worst = d;
          where = std::to_string(x) + "," + std::to_string(y) + ": " + hex(a.pixel(x, y)) + " vs " +
                  hex(b.pixel(x, y));
        }
      }
  return where;
}

// The image drawn at whole and fractional offsets, partly beyond the canvas, gives what
// cairo's bilinear filter gives, the part-covered pixels at its edges included.
TEST(ShiftedImageTest, MatchesCairosBilinearDrawingAtAnyOffset) {
  const struct {
    double x, y;
  } offsets[] = {{0, 0},       {3, 2},         {3.5, 2.25},   {-2.3, 1.7},     {10.26, -4.61},
                 {7.01, 0.99}, {-12.5, -9.75}, {30.3, 20.45}, {1.0 / 3, 5.75}, {-4, 7}};
  for (const auto& image : {mixedImage(50, 40), opaqueImage(50, 40)})
    for (const auto& o : offsets) {
      SCOPED_TRACE(std::to_string(image->bitmap().isOpaque()) + ": " + std::to_string(o.x) + ", " +
                   std::to_string(o.y));
      auto fast = canvas();
      image->drawInRect(*fast, Rect(o.x, o.y, 25, 20));
      auto throughCairo = cairoDrawing(*image, Rect(o.x, o.y, 25, 20));
      int worst = 0;
      const std::string where = worstDifference(fast->bitmap(), throughCairo->bitmap(), worst);
      EXPECT_EQ(worst, 0) << where;
    }
}

// Clip rectangles on whole pixels keep the fast drawing to them; one between pixels
// leaves the drawing to cairo. Either way the pixels outside stay as they were.
TEST(ShiftedImageTest, KeepsToTheClip) {
  const auto image = mixedImage(50, 40);
  const Rect clips[] = {Rect(2, 3, 10, 8), Rect(2.25, 3.5, 10.1, 8.3), Rect(-10, -10, 15, 80)};
  for (const Rect& clip : clips) {
    SCOPED_TRACE(std::to_string(clip.minX()) + ", " + std::to_string(clip.minY()));
    auto ctx = canvas();
    const Bitmap before = ctx->bitmap();
    ctx->saveGState();
    ctx->clipToRect(clip);
    image->drawInRect(*ctx, Rect(1.3, 2.7, 25, 20));
    ctx->restoreGState();
    auto whole = cairoDrawing(*image, Rect(1.3, 2.7, 25, 20));
    const Rect px(clip.minX() * 2, clip.minY() * 2, clip.width() * 2, clip.height() * 2);
    for (int y = 0; y < before.height(); ++y)
      for (int x = 0; x < before.width(); ++x) {
        const bool inside =
            x >= px.minX() && x + 1 <= px.maxX() && y >= px.minY() && y + 1 <= px.maxY();
        const bool outside =
            x + 1 <= px.minX() || x >= px.maxX() || y + 1 <= px.minY() || y >= px.maxY();
        if (outside) {
          ASSERT_EQ(ctx->bitmap().pixel(x, y), before.pixel(x, y)) << x << "," << y;
        } else if (inside) {
          ASSERT_EQ(ctx->bitmap().pixel(x, y), whole->bitmap().pixel(x, y)) << x << "," << y;
        }
      }
  }
}

// The row summary the drawing relies on: clear rows leave the canvas alone exactly.
TEST(ShiftedImageTest, ClassifiesRowsAndSkipsClearOnes) {
  const auto image = mixedImage(50, 40);
  const auto& kinds = image->rowKinds();
  ASSERT_EQ(kinds.size(), 40u);
  EXPECT_EQ(kinds[0], Image::RowKind::Clear);
  EXPECT_EQ(kinds[5], Image::RowKind::Mixed);
  Bitmap opaque(4, 3, 0xff336699u);
  opaque.setPixel(1, 2, 0x80402010u);
  const auto rows = Image::withBitmap(std::move(opaque))->rowKinds();
  EXPECT_EQ(rows, (std::vector<Image::RowKind>{Image::RowKind::Opaque, Image::RowKind::Opaque,
                                               Image::RowKind::Mixed}));

  auto ctx = canvas();
  const Bitmap before = ctx->bitmap();
  Bitmap b(60, 40, argb(255, 10, 20, 30));
  for (int y = 0; y < 20; ++y)
    std::fill_n(b.row(y), 60, 0u);
  const auto half = Image::withBitmap(std::move(b), 2);
  drawShiftedImageOver(ctx->mutableBitmap(), PixelBox{0, 0, 40, 30}, *half, 3 << 15, 5 << 14);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      // Rows 0-17 read clear rows only; row 18 blends a quarter of row 20 in.
      const std::uint32_t expected = y < 18 ? before.pixel(x, y) : argb(255, 10, 20, 30);
      if (y != 18) {
        ASSERT_EQ(ctx->bitmap().pixel(x, y), expected) << x << "," << y;
      }
    }
}

}  // namespace
}  // namespace platform::graphics
