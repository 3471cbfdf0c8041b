/*
 * Tests blur, saturation and tint, first on raw bitmaps and then through applyBlur, which takes an
 * image and returns a new one, or null when the image or mask is empty. The pictures are flat, a
 * single lit pixel, or two solid halves, so expected values can be worked out by hand or bounded.
 */
#include "platform/graphics/image_effects.h"

#include <gtest/gtest.h>

#include "platform/graphics/context.h"

namespace platform::graphics {
namespace {

std::shared_ptr<Image> halfRedHalfBlue(int w, int h, double scale = 1) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.setPixel(x, y, x < w / 2 ? argb(255, 255, 0, 0) : argb(255, 0, 0, 255));
  return Image::withBitmap(std::move(b), scale);
}

TEST(ImageEffectsTest, BoxSizeFollowsTheFilterEffectsFormula) {
  struct Case {
    double deviation;
    // The sizes match floor(deviation * 3 * sqrt(2 * pi) / 4 + 0.5), a factor of about 1.88: for
    // 10, 18.8 + 0.5 gives 19.
    int size;
  } cases[] = {{0, 0}, {1, 2}, {2, 4}, {3, 6}, {10, 19}, {40, 75}, {60, 113}};
  for (auto c : cases)
    EXPECT_EQ(threeBoxSize(c.deviation), c.size) << c.deviation;
}

TEST(ImageEffectsTest, ThreeBoxesKeepAFlatPictureAndTheTotalOfAnEdge) {
  Bitmap flat(9, 5, argb(255, 10, 120, 240));
  Bitmap copy = flat;
  gaussianBlurThreeBoxes(flat, 4);
  // Equality out to the border shows that the edges do not fade towards clear.
  EXPECT_EQ(flat, copy);
  for (double deviation : {3.0, 4.0}) {  // odd and even box sizes
    Bitmap line(40, 1);
    line.setPixel(20, 0, argb(255, 255, 255, 255));
    gaussianBlurThreeBoxes(line, deviation);
    int total = 0, peak = 0;
    for (int x = 0; x < 40; ++x) {
      total += redOf(line.pixel(x, 0));
      peak = std::max<int>(peak, redOf(line.pixel(x, 0)));
    }
    // Blurring spreads the light without adding or losing any; the tolerance of 12 covers channels
    // rounded to whole numbers.
    EXPECT_NEAR(total, 255, 12) << deviation;
    EXPECT_EQ(peak, static_cast<int>(redOf(line.pixel(20, 0)))) << deviation;
    // Columns 17 and 23 lie three either side of the lit pixel, so a blur that drifted sideways
    // would show here.
    EXPECT_NEAR(redOf(line.pixel(17, 0)), redOf(line.pixel(23, 0)), 3) << deviation;
  }
}

TEST(ImageEffectsTest, SaturateMatrix) {
  Bitmap b(1, 1, argb(255, 255, 0, 0));
  saturate(b, 0);  // grey of luminance 0.213
  // 0.213 * 255 is 54.3, stored as 54 in all three channels.
  EXPECT_EQ(b.pixel(0, 0), argb(255, 54, 54, 54));
  Bitmap half(1, 1, argb(128, 128, 0, 0));
  // Unclamped, red would be about 1.63 * 128 = 208, above the alpha and so invalid when
  // premultiplied, and green would fall below zero.
  saturate(half, 1.8);  // stays within the alpha
  EXPECT_LE(redOf(half.pixel(0, 0)), 128u);
  EXPECT_EQ(greenOf(half.pixel(0, 0)), 0u);
}

TEST(ImageEffectsTest, BlurMixesTheHalvesAndTintCovers) {
  auto image = halfRedHalfBlue(40, 20);
  auto blurred = applyBlur(*image, 6, std::nullopt, 1);
  ASSERT_TRUE(blurred);
  EXPECT_EQ(blurred->pixelWidth(), 40);
  auto mid = blurred->bitmap().pixel(20, 10);
  EXPECT_GT(redOf(mid), 60u);
  EXPECT_GT(blueOf(mid), 60u);
  // The far left is 20 pixels from the blue half, beyond the blur's reach.
  EXPECT_EQ(blurred->bitmap().pixel(0, 10), argb(255, 255, 0, 0));

  auto tinted = applyBlur(*image, 0, Color::white(1, 0.5), 1);
  EXPECT_EQ(redOf(tinted->bitmap().pixel(0, 0)), 255u);
  // Half-covering white lifts green from 0 to 127.5, while red is already full.
  EXPECT_NEAR(greenOf(tinted->bitmap().pixel(0, 0)), 128, 1);
}

TEST(ImageEffectsTest, MaskLimitsTheBlurToItsPaintedPart) {
  auto image = halfRedHalfBlue(40, 20);
  Bitmap m(40, 20);
  for (int y = 0; y < 10; ++y)  // top half paints
    for (int x = 0; x < 40; ++x)
      m.setPixel(x, y, argb(255, 255, 255, 255));
  auto mask = Image::withBitmap(std::move(m));
  auto out = applyBlur(*image, 6, std::nullopt, 1, mask.get());
  ASSERT_TRUE(out);
  // Column 19 is the last red one beside the blue, where a blur shows most; row 18 lies well
  // inside the unpainted half.
  EXPECT_EQ(out->bitmap().pixel(19, 18), argb(255, 255, 0, 0));  // untouched
  EXPECT_NE(out->bitmap().pixel(19, 2), argb(255, 255, 0, 0));   // blurred
}

TEST(ImageEffectsTest, EmptyImageOrMaskGivesNothing) {
  auto empty = Image::withBitmap(Bitmap(0, 0));
  EXPECT_EQ(applyBlur(*empty, 10, std::nullopt, 1), nullptr);
  auto image = halfRedHalfBlue(4, 4);
  EXPECT_EQ(applyBlur(*image, 10, std::nullopt, 1, empty.get()), nullptr);
}

}  // namespace
}  // namespace platform::graphics
