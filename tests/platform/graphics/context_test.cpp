/*
 * Draws small shapes, images, gradients and masks into contexts of a few pixels and compares
 * single pixels with values worked out by hand. Most tests create a context, set its state, build
 * or fill a path and then read the bitmap. Shapes mostly lie on whole pixels and gradient ends on
 * pixel centres, so exact colours can be expected; small tolerances are used where rounding or
 * interpolation enters. Colours in the bitmap are premultiplied ARGB. The last test covers the
 * stack of current contexts, which is shared state and must be left empty.
 */
#include "platform/graphics/context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"
#include "tests/platform/graphics/graphics_test_util.h"

namespace platform::graphics {
namespace {

using test::bitmapOf;
using test::hex;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::pixelNear;

// A context with its origin at the top left and all pixels clear, so a pixel value of 0 means that
// nothing was painted there. Sizes are in points; the bitmap has scale times as many pixels each
// way.
std::shared_ptr<Context> imageContext(double w, double h, double scale = 1) {
  return Context::createImageContext(Size{w, h}, scale, false);
}

// At scale 2, x from 1 to 3 points becomes pixels 2 to 5, and y from 0 to 1 becomes rows 0 and 1.
TEST(ContextTest, ImageContextMapsPointsToPixelsTopDown) {
  auto ctx = imageContext(4, 4, 2);
  ASSERT_EQ(ctx->pixelWidth(), 8);
  ctx->setFillColor(Color::redColor());
  ctx->fillRect(Rect(1, 0, 2, 1));
  const Bitmap& b = ctx->bitmap();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(b.pixel(x, y), (x >= 2 && x < 6 && y < 2) ? kRed : 0u) << x << "," << y;
}

TEST(ContextTest, TakenImageKeepsThePixelsAndSpendsTheContext) {
  auto ctx = imageContext(4, 4, 2);
  ctx->setFillColor(Color::redColor());
  ctx->fillRect(Rect(1, 0, 2, 1));
  // The copy has to be made first, because takeImage uses the context up.
  Bitmap copied = ctx->makeImage()->bitmap();
  auto taken = ctx->takeImage();
  EXPECT_EQ(taken->bitmap(), copied);
  EXPECT_EQ(taken->scale(), 2);
  // Drawing on afterwards must not reach the image's pixels.
  ctx->fillRect(Rect(0, 0, 4, 4));
  EXPECT_EQ(taken->bitmap(), copied);
}

// The unit square at the origin lands in the last bitmap row, since bitmap rows count from the top
// while y counts upwards.
TEST(ContextTest, BitmapContextHasItsOriginAtTheBottomLeft) {
  auto ctx = Context::createBitmap(4, 4);
  ctx->setFillColor(Color::blueColor());
  ctx->fillRect(Rect(0, 0, 1, 1));
  EXPECT_EQ(ctx->bitmap().pixel(0, 3), kBlue);
  EXPECT_EQ(ctx->bitmap().pixel(0, 0), 0u);
}

// drawImage puts the top row at the largest y, which is the bottom of a y-down context and the top
// of a y-up one. drawInRect makes up for this and stays upright in a y-down context.
TEST(ContextTest, ImagesLandFlippedOrUprightByCall) {
  auto img = Image::withBitmap(bitmapOf(1, 2, {kRed, kBlue}));
  auto top = imageContext(1, 2);
  top->drawImage(Rect(0, 0, 1, 2), *img);  // top row at maxY: upside down here
  EXPECT_EQ(top->bitmap().pixel(0, 0), kBlue);
  auto upright = imageContext(1, 2);
  img->drawInRect(*upright, Rect(0, 0, 1, 2));
  EXPECT_EQ(upright->bitmap().pixel(0, 0), kRed);
  auto cg = Context::createBitmap(1, 2);
  cg->drawImage(Rect(0, 0, 1, 2), *img);  // y-up context: upright
  EXPECT_EQ(cg->bitmap().pixel(0, 0), kRed);
}

TEST(ContextTest, EvenOddFillLeavesTheHoleOfARing) {
  for (bool evenOdd : {true, false}) {
    auto ctx = imageContext(10, 10);
    ctx->setFillColor(Color::greenColor());
    ctx->addRect(Rect(0, 0, 10, 10));
    ctx->addRect(Rect(3, 3, 4, 4));
    evenOdd ? ctx->eoFillPath() : ctx->fillPath();
    EXPECT_EQ(ctx->bitmap().pixel(1, 1), kGreen);
    // Both rectangles run the same way round, so the centre has a winding of 2: filled by the
    // winding rule, but a hole by even-odd because 2 is even.
    EXPECT_EQ(ctx->bitmap().pixel(5, 5), evenOdd ? 0u : kGreen);
    // Filling consumes the current path, so the next shape starts from nothing.
    EXPECT_TRUE(ctx->isPathEmpty());
  }
  // The same with a path object: an ellipse ring.
  Path ring = Path::withOvalInRect(Rect(0, 0, 20, 20));
  ring.addEllipseInRect(Rect(5, 5, 10, 10));
  auto ctx = imageContext(20, 20);
  ctx->fill(ring, FillRule::EvenOdd);
  EXPECT_EQ(ctx->bitmap().pixel(10, 10), 0u);
  // No fill colour was set, so this is the default black. The pixel is about 8 from the centre,
  // between the radii 5 and 10.
  EXPECT_EQ(ctx->bitmap().pixel(10, 2), 0xff000000u);
  EXPECT_TRUE(ring.containsPoint({10, 2}, FillRule::EvenOdd));
  EXPECT_FALSE(ring.containsPoint({10, 10}, FillRule::EvenOdd));
}

// The phase is the distance into the pattern at which the line starts. With two on and two off,
// phase 3 starts in the last unit of the gap: one blank pixel, then two painted.
TEST(ContextTest, DashPatternAndPhase) {
  struct Case {
    double phase;
    const char* expected;  // one char per pixel of the row, '#' painted
  } cases[] = {{0, "##..##..##"}, {1, "#..##..##."}, {3, ".##..##..#"}};
  for (const auto& c : cases) {
    auto ctx = imageContext(10, 2);
    ctx->setStrokeColor(Color::blackColor());
    // A width of 2 around y = 1 covers rows 0 and 1 completely, so no pixel is partly painted and
    // the row reads as plain on or off.
    ctx->setLineWidth(2);
    ctx->setLineDash(c.phase, {2, 2});
    ctx->moveToPoint({0, 1});
    ctx->addLineToPoint({10, 1});
    ctx->strokePath();
    std::string row;
    for (int x = 0; x < 10; ++x)
      row += ctx->bitmap().pixel(x, 1) == 0xff000000u ? '#' : '.';
    EXPECT_EQ(row, c.expected) << "phase " << c.phase;
    EXPECT_EQ(ctx->bitmap().pixel(0, 0), ctx->bitmap().pixel(0, 1));
  }
}

// Source-in multiplies the tint by the alpha already there and drops the old colour. Alpha 0x80
// under opaque blue gives 0x80000080, and a tint of alpha 0.5 halves that to 0x40000040.
TEST(ContextTest, SourceInTintKeepsTheAlphaMask) {
  // The tint of a 4x4 icon: opaque, half-transparent and clear pixels.
  auto icon = Image::withBitmap(bitmapOf(4, 4,
                                         {kRed, kRed, 0, 0,             //
                                          kGreen, 0x80008000, 0, 0,     //
                                          kBlue, kBlue, 0x40400000, 0,  //
                                          0, 0, 0, 0xff123456}));
  struct Case {
    Color tint;
    std::uint32_t opaque, half, quarter;
  } cases[] = {{Color::blueColor(), kBlue, 0x80000080, 0x40000040},
               {Color::rgba(0, 0, 1, 0.5), 0x80000080, 0x40000040, 0x20000020}};
  for (const auto& c : cases) {
    auto ctx = imageContext(4, 4);
    icon->drawInRect(*ctx, Rect(0, 0, 4, 4));
    ctx->setBlendMode(BlendMode::SourceIn);
    ctx->setFillColor(c.tint);
    ctx->fillRect(Rect(0, 0, 4, 4));
    const Bitmap& b = ctx->bitmap();
    EXPECT_EQ(hex(b.pixel(0, 0)), hex(c.opaque));
    // This pixel had a different opaque colour from the one at 0,0, yet must end up the same.
    EXPECT_EQ(hex(b.pixel(3, 3)), hex(c.opaque));
    EXPECT_TRUE(pixelNear(b.pixel(1, 1), c.half, 1));
    EXPECT_TRUE(pixelNear(b.pixel(2, 2), c.quarter, 1));
    EXPECT_EQ(b.pixel(3, 0), 0u);
  }
}

TEST(ContextTest, BlendModesOnSinglePixels) {
  // The dst, src and expected values are premultiplied pixels. Lighten and darken choose per
  // channel: from 0x406080 and 0x804020, lighten takes 80, 60, 80 and darken 40, 40, 20.
  struct Case {
    const char* name;
    BlendMode mode;
    std::uint32_t dst, src, expected;
    int tolerance;
  } cases[] = {
      {"normal", BlendMode::Normal, 0xff808080, kRed, kRed, 0},
      {"multiply", BlendMode::Multiply, 0xff808080, kRed, 0xff800000, 0},
      {"lighten", BlendMode::Lighten, 0xff406080, 0xff804020, 0xff806080, 0},
      {"darken", BlendMode::Darken, 0xff406080, 0xff804020, 0xff404020, 0},
      // Hue and saturation of red, luminosity of the grey.
      {"color", BlendMode::Color, 0xff808080, kRed, 0xffff4a4a, 2},
      {"source-out over opaque", BlendMode::SourceOut, kGreen, kBlue, 0, 0},
      {"source-out over clear", BlendMode::SourceOut, 0, kBlue, kBlue, 0},
      {"copy", BlendMode::Copy, kGreen, 0x80000080, 0x80000080, 0},
      {"destination-out", BlendMode::DestinationOut, kGreen, 0xff000000, 0, 0},
      {"clear", BlendMode::Clear, kGreen, kRed, 0, 0},
  };
  for (const auto& c : cases) {
    auto ctx = imageContext(1, 1);
    // The backdrop is written directly into the bitmap, so it does not depend on the blending
    // under test.
    ctx->mutableBitmap().setPixel(0, 0, c.dst);
    ctx->setBlendMode(c.mode);
    // Color takes channels that are not premultiplied, so each is divided by alpha: 0x80000080
    // becomes blue 1 at alpha 128 / 255. A source with alpha 0 would divide by zero, so the table
    // has none.
    ctx->setFillColor(Color::rgba(redOf(c.src) / 255.0 / (alphaOf(c.src) / 255.0),
                                  greenOf(c.src) / 255.0 / (alphaOf(c.src) / 255.0),
                                  blueOf(c.src) / 255.0 / (alphaOf(c.src) / 255.0),
                                  alphaOf(c.src) / 255.0));
    ctx->fillRect(Rect(0, 0, 1, 1));
    EXPECT_TRUE(pixelNear(ctx->bitmap().pixel(0, 0), c.expected, c.tolerance)) << c.name;
  }
}

TEST(ContextTest, ModesActOnlyInsideTheShape) {
  // Source-in and source-out change nothing outside what is filled, as on the phone.
  for (BlendMode mode : {BlendMode::SourceIn, BlendMode::SourceOut, BlendMode::DestinationIn}) {
    auto ctx = imageContext(4, 1);
    ctx->setFillColor(Color::greenColor());
    ctx->fillRect(Rect(0, 0, 4, 1));
    ctx->setBlendMode(mode);
    ctx->setFillColor(Color::rgba(0, 0, 1, 0.5));
    ctx->fillRect(Rect(0, 0, 2, 1));
    EXPECT_EQ(ctx->bitmap().pixel(3, 0), kGreen);
    // Half-transparent blue on opaque green changes the pixel in each mode: source-in leaves half
    // blue, source-out nothing and destination-in half green.
    EXPECT_NE(ctx->bitmap().pixel(0, 0), kGreen);
  }
}

// Alpha, clip and fill colour are all changed after the save, and each is checked after the
// restore: the clip by painting pixel 1, the alpha by its value and the colour by the black it
// paints.
TEST(ContextTest, GlobalAlphaAndStateRestore) {
  auto ctx = imageContext(2, 1);
  ctx->saveGState();
  ctx->setAlpha(0.5);
  ctx->clipToRect(Rect(0, 0, 1, 1));
  ctx->setFillColor(Color::redColor());
  ctx->fillRect(Rect(0, 0, 2, 1));
  ctx->restoreGState();
  // Alpha 0.5 gives 0x80, and the premultiplied red channel is scaled with it.
  EXPECT_TRUE(pixelNear(ctx->bitmap().pixel(0, 0), 0x80800000, 1));
  EXPECT_EQ(ctx->bitmap().pixel(1, 0), 0u);
  EXPECT_EQ(ctx->alpha(), 1);
  ctx->fillRect(Rect(1, 0, 1, 1));  // fill colour was restored to black
  EXPECT_EQ(ctx->bitmap().pixel(1, 0), 0xff000000u);
}

TEST(ContextTest, LinearGradientEndColoursAndExtension) {
  Gradient g{{Color::redColor(), Color::blueColor()}, {0, 1}};
  struct Case {
    unsigned options;
    std::uint32_t left, right;
  } cases[] = {{0, 0, 0},
               {kGradientDrawsBeforeStartLocation, kRed, 0},
               {kGradientDrawsAfterEndLocation, 0, kBlue},
               {kGradientDrawsBeforeStartLocation | kGradientDrawsAfterEndLocation, kRed, kBlue}};
  for (const auto& c : cases) {
    auto ctx = imageContext(10, 1);
    // The ends lie on the centres of pixels 3 and 6, so these get the exact end colours when their
    // side is extended. Pixels 0 and 9 lie beyond the ends and are painted only by the matching
    // option.
    ctx->drawLinearGradient(g, {3.5, 0}, {6.5, 0}, c.options);
    const Bitmap& b = ctx->bitmap();
    EXPECT_EQ(hex(b.pixel(0, 0)), hex(c.left)) << c.options;
    EXPECT_EQ(hex(b.pixel(9, 0)), hex(c.right)) << c.options;
    if (c.options & kGradientDrawsBeforeStartLocation) {
      EXPECT_EQ(hex(b.pixel(3, 0)), hex(kRed));
    }
    if (c.options & kGradientDrawsAfterEndLocation) {
      EXPECT_EQ(hex(b.pixel(6, 0)), hex(kBlue));
    }
    EXPECT_EQ(b.pixel(4, 0) >> 24, 0xffu);
  }
  // Three stops, evenly spread when no locations are given.
  auto ctx = imageContext(3, 1);
  // With no locations the stops fall at 0, 0.5 and 1. The centre of pixel 1 is 1.5, halfway from
  // 0.5 to 2.5, which is the green stop.
  ctx->drawLinearGradient({{Color::redColor(), Color::greenColor(), Color::blueColor()}, {}},
                          {0.5, 0}, {2.5, 0}, 0);
  EXPECT_TRUE(pixelNear(ctx->bitmap().pixel(1, 0), kGreen, 1));
}

// The circle grows from radius 0 to 4 around the centre of pixel 5,5. The corner pixel is about 7
// away, so it stays clear unless the gradient goes on past its end, where it takes the last
// colour, black.
TEST(ContextTest, RadialGradientCentreAndOutside) {
  Gradient g{{Color::whiteColor(), Color::blackColor()}, {}};
  auto plain = imageContext(11, 11);
  plain->drawRadialGradient(g, {5.5, 5.5}, 0, {5.5, 5.5}, 4, 0);
  EXPECT_TRUE(pixelNear(plain->bitmap().pixel(5, 5), 0xffffffff, 24));
  EXPECT_EQ(plain->bitmap().pixel(0, 0), 0u);
  auto extended = imageContext(11, 11);
  extended->drawRadialGradient(g, {5.5, 5.5}, 0, {5.5, 5.5}, 4, kGradientDrawsAfterEndLocation);
  EXPECT_EQ(extended->bitmap().pixel(0, 0), 0xff000000u);
}

// Covers three ways of limiting paint: a path as clip, an image as clip, and an image painted
// directly in the fill colour.
TEST(ContextTest, ClipsToEllipseAndMask) {
  auto ctx = imageContext(10, 10);
  ctx->addEllipseInRect(Rect(0, 0, 10, 10));
  ctx->clip();
  ctx->fillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(ctx->bitmap().pixel(0, 0), 0u);
  EXPECT_EQ(ctx->bitmap().pixel(5, 5), 0xff000000u);

  // A luminance mask with its white pixel in the top row lands in the bottom row of
  // a top-down context, laid out like a drawn image.
  auto mask = Image::withBitmap(bitmapOf(2, 2, {0xffffffff, 0xff000000, 0xff000000, 0xff000000}));
  auto m = imageContext(2, 2);
  m->clipToMask(Rect(0, 0, 2, 2), *mask);
  m->setFillColor(Color::redColor());
  m->fillRect(Rect(0, 0, 2, 2));
  EXPECT_EQ(m->bitmap().pixel(0, 1), kRed);
  EXPECT_EQ(m->bitmap().pixel(0, 0), 0u);
  EXPECT_EQ(m->bitmap().pixel(1, 1), 0u);

  // fillMask paints the fill colour through the mask's alpha.
  auto alphaMask = Image::withBitmap(bitmapOf(2, 1, {0xff000000, 0}));
  auto f = Context::createBitmap(2, 1);
  f->setFillColor(Color::blueColor());
  f->fillMask(Rect(0, 0, 2, 1), *alphaMask);
  EXPECT_EQ(f->bitmap().pixel(0, 0), kBlue);
  EXPECT_EQ(f->bitmap().pixel(1, 0), 0u);
}

// The outline of the stroke becomes the path, then the clip, and the gradient shows only inside
// it. The line at y = 3 with width 2 covers y from 2 to 4, so rows 0 and 5 must stay clear.
TEST(ContextTest, StrokedOutlineClipsAGradientSegment) {
  // The coloured-trace technique: a segment's stroke outline as clip, a gradient along it.
  auto ctx = imageContext(20, 6);
  ctx->saveGState();
  ctx->setLineWidth(2);
  ctx->setLineCap(LineCap::Butt);
  ctx->moveToPoint({0, 3});
  ctx->addLineToPoint({20, 3});
  ctx->replacePathWithStrokedPath();
  Rect box = ctx->pathBoundingBox();  // the stroke itself, no miter reach at the ends
  EXPECT_NEAR(box.minX(), 0, 0.01);
  EXPECT_NEAR(box.maxX(), 20, 0.01);
  EXPECT_NEAR(box.minY(), 2, 0.01);
  EXPECT_NEAR(box.maxY(), 4, 0.01);
  ctx->clip();
  // The gradient ends at the centres of the first and last pixel, so both have exact colours.
  ctx->drawLinearGradient({{Color::redColor(), Color::blueColor()}, {}}, {0.5, 0}, {19.5, 0},
                          kGradientDrawsBeforeStartLocation | kGradientDrawsAfterEndLocation);
  ctx->restoreGState();
  const Bitmap& b = ctx->bitmap();
  EXPECT_EQ(hex(b.pixel(0, 2)), hex(kRed));
  EXPECT_EQ(hex(b.pixel(19, 3)), hex(kBlue));
  EXPECT_EQ(b.pixel(10, 0), 0u);
  EXPECT_EQ(b.pixel(10, 5), 0u);
  // After the restore, drawing is unclipped again.
  ctx->fillRect(Rect(0, 0, 20, 6));
  EXPECT_EQ(ctx->bitmap().pixel(10, 0), 0xff000000u);

  // A stroked outline filled directly covers the stroke.
  Path line;
  line.moveTo({0, 3});
  line.lineTo({20, 3});
  StrokeStyle style;
  style.width = 2;
  auto direct = imageContext(20, 6);
  direct->setFillColor(Color::redColor());
  direct->fill(line.strokedOutline(style));
  EXPECT_EQ(direct->bitmap().pixel(5, 2), kRed);
  EXPECT_EQ(direct->bitmap().pixel(5, 4), 0u);
}

// Compares a box with its four expected sides to a hundredth of a point; the labels tell which
// side is off.
void expectBoxNear(const Rect& got, double x0, double y0, double x1, double y1) {
  EXPECT_NEAR(got.minX(), x0, 0.01) << "min x";
  EXPECT_NEAR(got.minY(), y0, 0.01) << "min y";
  EXPECT_NEAR(got.maxX(), x1, 0.01) << "max x";
  EXPECT_NEAR(got.maxY(), y1, 0.01) << "max y";
}

// The box must follow the outline's real edge, which depends on join and cap, and not a generous
// bound that allows for the longest possible miter.
TEST(ContextTest, StrokedPathBoxIsTheOutlinesOwnBox) {
  // A sharp V, (0,0) -> (20,5) -> (0,10), stroked 2 wide in a scale-2 context. The
  // ends leave at angle atan(1/4): a half-width 1 reaches s = sin, c = cos of it
  // across them; the miter tip is 1/s beyond the bend.
  const double s = 1 / std::sqrt(17.0), c = 4 / std::sqrt(17.0), tip = 20 + std::sqrt(17.0);
  // In numbers, s is about 0.243, c about 0.970 and tip about 24.12. The miter reaches 1/s = 4.12
  // half-widths, which a limit of 10 allows and a limit of 4 cuts to a bevel ending at 20 + s. A
  // round join reaches 20 + 1 = 21. Square caps add a half-width along the line, which moves each
  // end by a further c in x and s in y.
  struct Case {
    const char* name;
    LineJoin join;
    double miterLimit;
    LineCap cap;
    double x0, y0, x1, y1;
  } cases[] = {
      {"miter, butt", LineJoin::Miter, 10, LineCap::Butt, -s, -c, tip, 10 + c},
      {"miter over its limit bevels", LineJoin::Miter, 4, LineCap::Butt, -s, -c, 20 + s, 10 + c},
      {"bevel", LineJoin::Bevel, 10, LineCap::Butt, -s, -c, 20 + s, 10 + c},
      {"round join", LineJoin::Round, 10, LineCap::Butt, -s, -c, 21, 10 + c},
      {"square caps", LineJoin::Round, 10, LineCap::Square, -c - s, -c - s, 21, 10 + c + s},
      {"round caps", LineJoin::Round, 10, LineCap::Round, -1, -1, 21, 11},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto ctx = imageContext(30, 20, 2);
    ctx->setLineWidth(2);
    ctx->setLineJoin(k.join);
    ctx->setMiterLimit(k.miterLimit);
    ctx->setLineCap(k.cap);
    ctx->addLines({{0, 0}, {20, 5}, {0, 10}});
    ctx->replacePathWithStrokedPath();
    expectBoxNear(ctx->pathBoundingBox(), k.x0, k.y0, k.x1, k.y1);
  }

  // A closed curve has no ends: a circle of radius 10 grows by the half-width.
  auto ring = imageContext(40, 40, 2);
  // Half of width 4 is 2, so the circle's box from 10 to 30 becomes 8 to 32.
  ring->setLineWidth(4);
  ring->addEllipseInRect(Rect(10, 10, 20, 20));
  ring->replacePathWithStrokedPath();
  expectBoxNear(ring->pathBoundingBox(), 8, 8, 32, 32);

  // Outlines carried through a rotation or an uneven scale keep their real box.
  Path segment;
  segment.moveTo({0, 0});
  segment.lineTo({10, 0});
  StrokeStyle style;
  style.width = 2;
  Path outline = segment.strokedOutline(style);
  // The outline is a 10 by 2 box around the x axis. Turned by 45 degrees, its corner (0, 1) goes
  // to (-r, r) and (10, 1) to (9r, 11r), so the box runs from -r to 11r. Turning the upright box
  // of a looser outline would give a larger result.
  const double r = std::sqrt(0.5);
  expectBoxNear(
      outline.transformed(AffineTransform::makeRotation(std::numbers::pi / 4)).boundingBox(), -r,
      -r, 11 * r, 11 * r);
  expectBoxNear(outline.transformed(AffineTransform::makeScale(2, 1)).boundingBox(), 0, -1, 20, 1);
}

// Uses the mask in both ways, as a clip under a black fill and through fillMask, and expects the
// same pixels from each.
TEST(ContextTest, StretchedUniformMaskGivesUniformAlpha) {
  // One mask pixel spread over a rectangle: every covered pixel gets its value, with
  // no fading towards the rectangle's edges, whatever the interpolation.
  auto mask = Image::withBitmap(bitmapOf(1, 1, {0x80000000}));
  for (auto quality :
       {InterpolationQuality::Default, InterpolationQuality::High, InterpolationQuality::None}) {
    SCOPED_TRACE(static_cast<int>(quality));
    auto ctx = imageContext(10, 8, 2);
    ctx->setInterpolationQuality(quality);
    ctx->clipToMask(Rect(1, 1, 8, 6), *mask);
    ctx->fillRect(Rect(0, 0, 10, 8));
    auto filled = imageContext(10, 8, 2);
    filled->setInterpolationQuality(quality);
    filled->fillMask(Rect(1, 1, 8, 6), *mask);
    for (const Context* c : {ctx.get(), filled.get()}) {
      const Bitmap& b = c->bitmap();
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 20; ++x) {
          // At scale 2 the rectangle from 1,1 to 9,7 in points covers pixels 2 to 17 across and 2
          // to 13 down.
          bool inside = x >= 2 && x < 18 && y >= 2 && y < 14;
          ASSERT_EQ(hex(b.pixel(x, y)), hex(inside ? 0x80000000 : 0)) << x << "," << y;
        }
      }
    }
  }
}

// A line of a few points stroked with its settings, under a transform of user space.
struct StrokeCase {
  const char* name;
  std::vector<Point> points;
  double width;
  LineCap cap;
  LineJoin join;
  AffineTransform ctm;
};

// GradientWithoutExtensionPaintsTheStrokeBetweenItsEnds takes the tile case by its index 2, so new
// cases belong at the end. The tile's last point (44, 8) maps to x = 66 - 27 = 39 and y = 12 - 25
// = -13, outside the 32 by 24 context.
const StrokeCase kStrokeCases[] = {
    {"straight", {{6, 6}, {26, 18}}, 3, LineCap::Butt, LineJoin::Bevel, {}},
    {"bent", {{4, 4}, {16, 20}, {28, 6}}, 3, LineCap::Round, LineJoin::Round, {}},
    // A map tile: translated and scaled, the line partly outside.
    {"tile",
     {{20, 20}, {30, 29}, {40, 23}, {44, 8}},
     1.5,
     LineCap::Round,
     LineJoin::Round,
     AffineTransform{1.5, 0, 0, 1.5, -27, -25}},
};

// Returns the context with the line as its current path, not yet painted, so that a caller can
// either stroke it or turn it into an outline. The transform comes first because points and width
// are given in the case's own space; the tile's width of 1.5 becomes 2.25 points.
std::shared_ptr<Context> strokeCaseContext(const StrokeCase& c) {
  auto ctx = imageContext(32, 24, 2);
  ctx->concatCTM(c.ctm);
  ctx->setLineWidth(c.width);
  ctx->setLineCap(c.cap);
  ctx->setLineJoin(c.join);
  ctx->addLines(c.points);
  return ctx;
}

// Paints the same line twice, once as a gradient through its outline clip and once as a plain
// stroke, and compares the alpha of the two bitmaps. Colour is checked separately near the ends.
TEST(ContextTest, GradientThroughAStrokeOutlineClipCoversExactlyTheStroke) {
  for (const auto& c : kStrokeCases) {
    SCOPED_TRACE(c.name);
    auto clipped = strokeCaseContext(c);
    clipped->replacePathWithStrokedPath();
    clipped->clip();
    clipped->drawLinearGradient({{Color::redColor(), Color::blueColor()}, {}}, c.points.front(),
                                c.points.back(),
                                kGradientDrawsBeforeStartLocation | kGradientDrawsAfterEndLocation);
    auto stroked = strokeCaseContext(c);
    stroked->strokePath();

    // Same coverage as the stroke itself, pixel for pixel.
    int covered = 0, differing = 0;
    // The bitmap is 64 by 48 pixels, the 32 by 24 points at scale 2.
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        int want = stroked->bitmap().pixel(x, y) >> 24;
        int got = clipped->bitmap().pixel(x, y) >> 24;
        covered += want == 0xff;
        // A difference of up to 2 in alpha passes as rounding. All larger ones are counted, but
        // only the first three are printed, so a broken clip does not flood the log.
        if (std::abs(got - want) > 2 && ++differing <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << ": alpha " << got << " vs " << want;
      }
    }
    EXPECT_EQ(differing, 0);
    // Without this, two empty bitmaps would agree and pass.
    EXPECT_GT(covered, 100);

    // The gradient runs along user space: red at the start, blue at the end (a
    // point in from each, so that a butt end samples inside).
    AffineTransform m = clipped->getCTM();
    // Moves p one unit towards the other point. The two must differ, since the step is divided by
    // their distance.
    auto inward = [](Point p, Point toward) {
      double len = std::hypot(toward.x - p.x, toward.y - p.y);
      return Point{p.x + (toward.x - p.x) / len, p.y + (toward.y - p.y) / len};
    };
    const auto& pts = c.points;
    for (auto [pt, color] : {std::pair{inward(pts[0], pts[1]), kRed},
                             std::pair{inward(pts.back(), pts[pts.size() - 2]), kBlue}}) {
      Point d = m.apply(pt);
      int x = static_cast<int>(d.x), y = static_cast<int>(d.y);
      // An end that lies off the bitmap, like the last point of the tile, has no pixel to read and
      // is skipped.
      if (x >= 0 && x < 64 && y >= 0 && y < 48) {
        // The wide tolerance allows for the gradient having moved on a little at one unit from its
        // end.
        EXPECT_TRUE(pixelNear(clipped->bitmap().pixel(x, y), color, 40)) << x << "," << y;
      }
    }
  }
}

TEST(ContextTest, GradientWithoutExtensionPaintsTheStrokeBetweenItsEnds) {
  // A round-capped track segment in a map tile; the gradient spans its ends.
  const StrokeCase& c = kStrokeCases[2];
  auto ctx = strokeCaseContext(c);
  ctx->replacePathWithStrokedPath();
  ctx->clip();
  // Both stops are green, so a painted pixel has the same colour wherever it lies and the test is
  // only about which pixels are painted.
  ctx->drawLinearGradient({{Color::greenColor(), Color::greenColor()}, {}}, {20, 0}, {44, 0}, 0);
  AffineTransform m = ctx->getCTM();
  // The transform leads straight to bitmap pixels: x is (30 * 1.5 - 27) * 2 = 36 and y is (29 *
  // 1.5 - 25) * 2 = 37.
  Point mid = m.apply(Point{30, 29});  // the bend, well inside the stroke
  EXPECT_EQ(hex(ctx->bitmap().pixel(int(mid.x), int(mid.y))), hex(kGreen));
  Point off = m.apply(Point{30, 25});  // beside the line
  EXPECT_EQ(ctx->bitmap().pixel(int(off.x), int(off.y)), 0u);
  // Before the start the gradient does not paint, even inside the round cap.
  Point cap = m.apply(Point{19.5, 19.8});
  // The point is about 0.54 from the line's end, within the half-width of 0.75, but its x of 19.5
  // lies before the gradient's start at 20.
  EXPECT_EQ(ctx->bitmap().pixel(int(cap.x), int(cap.y)), 0u);
}

// A second clip narrows the first instead of replacing it. The strokes cover y from 11 to 13 and x
// from 11 to 13, so they share two by two pixels.
TEST(ContextTest, SoftClipsAndUnboundedModesLandWhereTheirShapesAre) {
  // Two stroke outlines as clips away from the origin: only their crossing paints.
  auto ctx = imageContext(20, 20);
  ctx->setLineWidth(2);
  ctx->moveToPoint({4, 12});
  ctx->addLineToPoint({18, 12});
  ctx->replacePathWithStrokedPath();
  ctx->clip();
  ctx->moveToPoint({12, 6});
  ctx->addLineToPoint({12, 18});
  ctx->replacePathWithStrokedPath();
  ctx->clip();
  ctx->fillRect(Rect(0, 0, 20, 20));
  // Counting every painted pixel also catches paint that lands away from the crossing, which the
  // four checks below would miss.
  int painted = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      painted += ctx->bitmap().pixel(x, y) != 0;
  EXPECT_EQ(painted, 4);
  for (int y : {11, 12})
    for (int x : {11, 12})
      EXPECT_EQ(hex(ctx->bitmap().pixel(x, y)), hex(0xff000000)) << x << "," << y;

  // A mode that changes pixels outside its shape still only touches the rectangle.
  auto tint = imageContext(10, 10);
  tint->fillRect(Rect(0, 0, 10, 10));
  tint->setBlendMode(BlendMode::SourceIn);
  tint->setFillColor(Color::redColor());
  // Covers pixels 5 to 6 across and 6 to 7 down. The checks read two opposite corners inside and
  // the pixels diagonally next to them outside, so a shape shifted by one pixel fails.
  tint->fillRect(Rect(5, 6, 2, 2));
  EXPECT_EQ(hex(tint->bitmap().pixel(5, 6)), hex(kRed));
  EXPECT_EQ(hex(tint->bitmap().pixel(6, 7)), hex(kRed));
  EXPECT_EQ(hex(tint->bitmap().pixel(7, 8)), hex(0xff000000));
  EXPECT_EQ(hex(tint->bitmap().pixel(4, 5)), hex(0xff000000));
}

TEST(ContextTest, ArcsAndRoundedRects) {
  auto ctx = imageContext(10, 10);
  ctx->fill(Path::withRoundedRect(Rect(0, 0, 10, 10), 4));
  // The corner's arc is centred at 4,4 with radius 4, and even the nearest point of this pixel,
  // 1,1, is about 4.24 away, so the pixel is fully clear.
  EXPECT_EQ(ctx->bitmap().pixel(0, 0), 0u);
  EXPECT_EQ(ctx->bitmap().pixel(5, 0), 0xff000000u);
  // A half disc below the centre: clockwise on screen from 0 to pi.
  auto half = imageContext(10, 10);
  Path p = Path::withArc({5, 5}, 5, 0, std::numbers::pi, true);
  // Joins the arc's ends along the diameter, which makes the shape a half disc.
  p.closeSubpath();
  half->fill(p);
  EXPECT_EQ(half->bitmap().pixel(5, 8), 0xff000000u);
  EXPECT_EQ(half->bitmap().pixel(5, 1), 0u);
  Path arcTo;
  arcTo.moveTo({0, 0});
  // The arc touches both lines through the corner 10,0. With radius 4 it leaves the first at 6,0
  // and ends on the second at 10,4, which becomes the current point.
  arcTo.addArcToPoint({10, 0}, {10, 10}, 4);
  EXPECT_NEAR(arcTo.currentPoint().x, 10, 1e-9);
  EXPECT_NEAR(arcTo.currentPoint().y, 4, 1e-9);
}

// The tile is two pixels wide, so pixels 2 and 3 must repeat its red and blue.
TEST(ContextTest, PatternColourRepeatsTheImage) {
  auto tile = Image::withBitmap(bitmapOf(2, 1, {kRed, kBlue}));
  auto ctx = imageContext(4, 1);
  ctx->setFillColor(Color::patternImage(tile));
  ctx->fillRect(Rect(0, 0, 4, 1));
  EXPECT_EQ(ctx->bitmap().pixel(2, 0), kRed);
  EXPECT_EQ(ctx->bitmap().pixel(3, 0), kBlue);
}

// Begin and push put a context on top, end and pop uncover the one below. Each must be matched,
// because the stack outlives the test and the first check relies on finding it empty.
TEST(ImageContextTest, StackBeginsEndsAndMakesImages) {
  EXPECT_EQ(currentContext(), nullptr);
  beginImageContextWithOptions(Size{3, 2}, false, 2);
  auto outer = currentContext();
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->pixelWidth(), 6);
  outer->setFillColor(Color::redColor());
  outer->fillRect(Rect(0, 0, 3, 2));
  beginImageContext(Size{1, 1});
  EXPECT_NE(currentContext(), outer);
  EXPECT_EQ(currentContext()->scale(), 1);
  endImageContext();
  EXPECT_EQ(currentContext(), outer);
  auto img = imageFromCurrentImageContext();
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->size(), (Size{3, 2}));
  EXPECT_EQ(img->scale(), 2);
  // The last pixel of the 6 by 4 bitmap, so the fill has reached the far corner at scale 2.
  EXPECT_EQ(img->bitmap().pixel(5, 3), kRed);
  endImageContext();
  EXPECT_EQ(currentContext(), nullptr);
  endImageContext();  // nothing to end
  EXPECT_EQ(imageFromCurrentImageContext(), nullptr);

  // A size without area still puts a context on the stack that must be ended, but it yields no
  // image. Scale 0 stands for the main screen's scale.
  beginImageContextWithOptions(Size{0, 5}, false, 0);
  EXPECT_EQ(imageFromCurrentImageContext(), nullptr);
  EXPECT_EQ(currentContext()->scale(), mainScreenScale());
  endImageContext();

  auto pushed = Context::createBitmap(1, 1);
  pushContext(pushed);
  EXPECT_EQ(currentContext(), pushed);
  // No context is passed here, so the image goes to the one on top of the stack.
  Image::withBitmap(bitmapOf(1, 1, {kGreen}))->drawAtPoint({0, 0});
  EXPECT_EQ(pushed->bitmap().pixel(0, 0), kGreen);
  popContext();
  EXPECT_EQ(currentContext(), nullptr);
}

}  // namespace
}  // namespace platform::graphics
