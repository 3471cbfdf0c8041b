/*
 * Checks the geometry and colour value types through their calls alone, with no drawing surface.
 * Geometry results are compared exactly where the arithmetic is exact, and within a tiny tolerance
 * where a rotation or an inverse brings in rounding. Colours are built from one form and read back
 * through another, and the getters return false when a colour has no value in the form asked for.
 */
#include <gtest/gtest.h>

#include <numbers>

#include <cmath>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"

namespace platform::graphics {
namespace {

TEST(GeometryTest, RectOperationsFollowThePhone) {
  Rect r(10, 20, 30, 40);
  EXPECT_EQ(r.maxX(), 40);
  EXPECT_EQ(r.midY(), 40);
  // A negative size reaches back from the origin: 10 - 5 = 5 becomes the new origin.
  EXPECT_EQ(Rect(10, 10, -5, -5).standardized(), Rect(5, 5, 5, 5));
  EXPECT_EQ(r.insetBy(5, 5), Rect(15, 25, 20, 30));
  // Taking 20 from both sides of a width of 30 leaves -10, which must give the null rectangle.
  EXPECT_TRUE(r.insetBy(20, 0).isNull());
  EXPECT_EQ(r.intersection(Rect(0, 0, 20, 25)), Rect(10, 20, 10, 5));
  EXPECT_TRUE(r.intersection(Rect(100, 100, 1, 1)).isNull());
  EXPECT_EQ(r.unionWith(Rect::null()), r);
  EXPECT_EQ(Rect(0.5, 0.25, 1, 1).integral(), Rect(0, 0, 2, 2));
  // A vertical segment's box (zero width) still meets a rectangle it crosses.
  EXPECT_TRUE(Rect(5, 0, 0, 10).intersects(Rect(0, 0, 10, 10)));
  EXPECT_FALSE(Rect(10, 0, 5, 5).intersects(Rect(0, 0, 10, 10)));
  EXPECT_TRUE(r.contains(Point{10, 20}));
  // The far edges are exclusive: maxX is 10 + 30 = 40, so x = 40 is outside.
  EXPECT_FALSE(r.contains(Point{40, 20}));
  // The insets run top, left, bottom, right: width 10 - 2 - 4, height 10 - 1 - 3.
  EXPECT_EQ((EdgeInsets{1, 2, 3, 4}.inset(Rect(0, 0, 10, 10))), Rect(2, 1, 4, 6));
}

TEST(GeometryTest, TransformsComposeInThePhonesOrder) {
  // translate then scale: the scale applies to points first.
  AffineTransform t = AffineTransform::makeTranslation(10, 0).scale(2, 2);
  // x is 1 * 2 + 10 = 12; translating first would give 22.
  EXPECT_EQ(t.apply(Point{1, 1}), (Point{12, 2}));
  AffineTransform r = AffineTransform::makeRotation(std::numbers::pi / 2);
  Point p = r.apply(Point{1, 0});
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);
  AffineTransform inv = t.inverted();
  Point back = inv.apply(t.apply(Point{3, -4}));
  EXPECT_NEAR(back.x, 3, 1e-12);
  EXPECT_NEAR(back.y, -4, 1e-12);
  EXPECT_EQ(t.apply(Rect(0, 0, 1, 1)), Rect(10, 0, 2, 2));
}

TEST(ColorTest, ComponentsReadBackInTheirForms) {
  double r, g, b, a, w;
  Color grey = Color::white(0.25, 0.5);
  ASSERT_TRUE(grey.getRed(&r, &g, &b, &a));
  EXPECT_EQ(r, 0.25);
  EXPECT_EQ(b, 0.25);
  EXPECT_EQ(a, 0.5);
  EXPECT_EQ(grey.numberOfComponents(), 2);
  EXPECT_EQ(grey.component(1), 0.5);
  Color red = Color::rgba(1, 0, 0, 1);
  EXPECT_FALSE(red.getWhite(&w, &a));
  EXPECT_EQ(red.numberOfComponents(), 4);
  EXPECT_FALSE(Color::patternImage(nullptr).getRed(&r, &g, &b, &a));
  EXPECT_EQ(Color::patternImage(nullptr).numberOfComponents(), 0);
  EXPECT_EQ(red.withAlphaComponent(0.6).alpha(), 0.6);
  EXPECT_EQ(Color::fromRgbHex(0x3366ff).premultipliedArgb(), 0xff3366ffu);
  // Half of 255 is 127.5, rounded up to 0x80 for alpha and for the red multiplied by it.
  EXPECT_EQ(Color::rgba(1, 0, 0, 0.5).premultipliedArgb(), 0x80800000u);
}

TEST(ColorTest, HsbRoundTrips) {
  struct Case {
    double h, s, v;
  } cases[] = {{0, 1, 1}, {1.0 / 3, 1, 1}, {0.6, 0.5, 0.8}, {0.9, 0.2, 0.3}, {0, 0, 0.5}};
  for (auto c : cases) {
    double h, s, v, a;
    ASSERT_TRUE(Color::hsba(c.h, c.s, c.v, 0.7).getHue(&h, &s, &v, &a));
    // A grey has no hue to recover, so only saturated cases compare it.
    if (c.s > 0) {
      EXPECT_NEAR(h, c.h, 1e-9);
    }
    EXPECT_NEAR(s, c.s, 1e-9);
    EXPECT_NEAR(v, c.v, 1e-9);
    EXPECT_EQ(a, 0.7);
  }
  double r, g, b;
  Color::hsba(1.0 / 3, 1, 1).getRed(&r, &g, &b, nullptr);
  EXPECT_NEAR(g, 1, 1e-12);
  EXPECT_NEAR(r, 0, 1e-12);
}

}  // namespace
}  // namespace platform::graphics
