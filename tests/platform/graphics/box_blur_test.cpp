/*
 * Compares the box convolution with a slow, direct reference on random and all-white bitmaps, then
 * checks the blur built on it with values small enough to work out by hand. Kernel sizes are
 * chosen around the area at which the division method changes, and some exceed the bitmap so that
 * edge clamping dominates.
 */
#include "platform/graphics/box_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/platform/graphics/graphics_test_util.h"

namespace platform::graphics {
namespace {

// Plain clamped-edge box filter, one pixel at a time.
Bitmap referenceBox(const Bitmap& src, int kw, int kh) {
  Bitmap out(src.width(), src.height());
  for (int y = 0; y < src.height(); ++y) {
    for (int x = 0; x < src.width(); ++x) {
      std::uint32_t pixel = 0;
      for (int c = 0; c < 32; c += 8) {
        std::uint32_t sum = 0;
        // The minus binds before the division, which truncates towards zero, so an odd 3 gives -1
        // to 1.
        for (int dy = -kh / 2; dy <= kh / 2; ++dy)
          for (int dx = -kw / 2; dx <= kw / 2; ++dx)
            sum += (src.pixel(std::clamp(x + dx, 0, src.width() - 1),
                              std::clamp(y + dy, 0, src.height() - 1)) >>
                    c) &
                   0xff;
        std::uint32_t area = kw * kh;
        // Adding half the area rounds to nearest: for an area of 9, a sum of 13 gives 17 / 9 = 1
        // and 14 gives 18 / 9 = 2.
        pixel |= ((sum + area / 2) / area) << c;
      }
      out.setPixel(x, y, pixel);
    }
  }
  return out;
}

TEST(BoxBlurTest, MatchesAClampedEdgeBoxFilter) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 rng(7);
  // Sums of areas up to 65,535 are divided by multiplying; larger ones by dividing.
  struct Case {
    // 257 x 255 is exactly 65,535 and 257 x 257 is 66,049, so the last two cases lie on either
    // side of the switch.
    int w, h, kw, kh;
  } cases[] = {{13, 9, 1, 1},    {13, 9, 3, 3},     {13, 9, 5, 3},
               {13, 9, 1, 7},    {13, 9, 31, 31},   {61, 23, 9, 11},
               {61, 23, 41, 41}, {13, 9, 257, 255}, {13, 9, 257, 257}};
  for (auto c : cases) {
    Bitmap src(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        src.setPixel(x, y, rng());
    Bitmap dst(c.w, c.h);
    ASSERT_TRUE(boxConvolveARGB8888(src, dst, c.kw, c.kh));
    EXPECT_EQ(dst, referenceBox(src, c.kw, c.kh)) << c.kw << "x" << c.kh;
  }
  // Saturated channels: the largest sums an area gives.
  for (int k : {255, 257}) {
    Bitmap white(5, 4, 0xffffffff), dst(5, 4);
    ASSERT_TRUE(boxConvolveARGB8888(white, dst, k, k));
    EXPECT_EQ(dst, white) << k;
  }
}

TEST(BoxBlurTest, RejectsEvenKernelsAndMismatchedSizes) {
  Bitmap src(4, 4, 0xff102030), dst(4, 4);
  EXPECT_FALSE(boxConvolveARGB8888(src, dst, 4, 3));
  EXPECT_FALSE(boxConvolveARGB8888(src, dst, 3, 0));
  Bitmap small(3, 4);
  EXPECT_FALSE(boxConvolveARGB8888(src, small, 3, 3));
  // A refused call leaves the target untouched, still equal to a new bitmap.
  EXPECT_EQ(dst, Bitmap(4, 4));
}

TEST(BoxBlurTest, PassesSpreadAnEdgeAndTintLightens) {
  Bitmap src(9, 1, 0xff000000);
  src.setPixel(4, 0, 0xffffffff);
  // An even size grows to the next odd one: 2 becomes 3.
  Bitmap once = boxBlur(src, 2, 1);
  // One white pixel in a window of three gives 255 / 3 = 85, or 0x55.
  EXPECT_EQ(once.pixel(3, 0), 0xff555555u);
  EXPECT_EQ(once.pixel(2, 0), 0xff000000u);
  Bitmap twice = boxBlur(src, 3, 2);
  EXPECT_NE(twice.pixel(2, 0), 0xff000000u);
  // No passes: only the tint, in the lighten mode.
  Color tint = Color::white(0.5, 1);
  Bitmap tinted = boxBlur(src, 3, 0, &tint);
  // Half white is 0x80; lighten keeps the larger channel, so black rises to it and white stays.
  EXPECT_EQ(tinted.pixel(0, 0), 0xff808080u);
  EXPECT_EQ(tinted.pixel(4, 0), 0xffffffffu);
  Color clear = Color::white(1, 0);
  EXPECT_EQ(boxBlur(src, 3, 0, &clear), src);
}

}  // namespace
}  // namespace platform::graphics
