/*
 * Checks layer drawing by rendering small view trees and comparing pixels. The simpler tests take
 * a snapshot and probe points chosen inside, outside and on the edge of a shape, some with a
 * stored reference picture as well. Others keep one `Renderer` across changes to the tree, since
 * its record of the previous frame decides which areas are drawn again. The randomized tests
 * compare such a renderer with an independent drawing of the same tree after each step. Bitmap
 * coordinates are pixels while view frames are points, so at scale 2 a probe at pixel 100 looks at
 * point 50.
 */
#include "platform/ui/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

using RenderTest = test::UiTest;

using graphics::argb;

ViewPtr box(Rect r, Color c) {
  auto v = std::make_shared<View>(r);
  v->setBackgroundColor(c);
  return v;
}

// A small scene on white at scale 1.
ViewPtr scene() {
  return box(Rect(0, 0, 40, 40), Color::whiteColor());
}

TEST_F(RenderTest, CornerRadiusAndBorder) {
  auto root = scene();
  auto v = box(Rect(5, 5, 30, 30), Color::redColor());
  // The top left corner's circle is centred at (15, 15). The middle of pixel (6, 6) is about 12
  // points from there, more than the radius of 10, so the white root shows.
  v->layer()->setCornerRadius(10);
  v->layer()->setBorderWidth(2);
  v->layer()->setBorderColor(Color::blueColor());
  root->addSubview(v);
  auto image = root->snapshotImage(1);
  const auto& b = image->bitmap();
  EXPECT_EQ(b.pixel(20, 20), argb(255, 255, 0, 0));    // inside
  EXPECT_EQ(b.pixel(6, 6), argb(255, 255, 255, 255));  // cut corner
  EXPECT_EQ(b.pixel(20, 5), argb(255, 0, 0, 255));     // border on the top edge
  EXPECT_TRUE(test::matchesReference(b, "corner_border.png"));
}

TEST_F(RenderTest, MasksToBoundsClipsSubviewsToTheRoundedShape) {
  auto root = scene();
  auto clip = box(Rect(10, 10, 20, 20), Color::blueColor());
  clip->setClipsToBounds(true);
  // A radius of half the side turns the 20 point square into a circle centred at (20, 20).
  clip->layer()->setCornerRadius(10);
  // In root coordinates the child covers the whole 40 by 40 scene, so a failure to clip would turn
  // the outer probes green.
  clip->addSubview(box(Rect(-10, -10, 40, 40), Color::greenColor()));
  root->addSubview(clip);
  auto image = root->snapshotImage(1);
  const auto& b = image->bitmap();
  EXPECT_EQ(b.pixel(20, 20), argb(255, 0, 255, 0));
  EXPECT_EQ(b.pixel(5, 5), argb(255, 255, 255, 255));
  EXPECT_EQ(b.pixel(10, 10), argb(255, 255, 255, 255));  // outside the round corner
  EXPECT_TRUE(test::matchesReference(b, "masks_to_bounds.png"));
}

TEST_F(RenderTest, AlphaAppliesToTheGroupOnce) {
  auto root = scene();
  auto parent = box(Rect(0, 0, 40, 40), Color::redColor());
  parent->addSubview(box(Rect(0, 0, 20, 40), Color::redColor()));  // same colour on top
  // Two red layers faded separately would leave a green value near 64 where they overlap. Fading
  // the finished group once over white gives about 128 on both halves.
  parent->setAlpha(0.5);
  root->addSubview(parent);
  auto image = root->snapshotImage(1);
  const auto& b = image->bitmap();
  // Overlapping red is not darker: the group fades as one.
  EXPECT_EQ(b.pixel(10, 20), b.pixel(30, 20));
  EXPECT_NEAR(static_cast<int>(graphics::greenOf(b.pixel(10, 20))), 128, 2);
  EXPECT_TRUE(test::matchesReference(b, "group_alpha.png"));
}

TEST_F(RenderTest, MaskLayerCutsByItsAlpha) {
  auto root = scene();
  auto v = box(Rect(0, 0, 40, 40), Color::blueColor());
  auto mask = ShapeLayer::layer();
  mask->setPath(graphics::Path::withOvalInRect(Rect(10, 10, 20, 20)));
  // The fill colour does not tint the result: the view stays blue inside the oval, where the mask
  // is opaque, and vanishes outside it.
  mask->setFillColor(Color::blackColor());
  v->layer()->setMask(mask);
  root->addSubview(v);
  auto image = root->snapshotImage(1);
  const auto& b = image->bitmap();
  EXPECT_EQ(b.pixel(20, 20), argb(255, 0, 0, 255));
  EXPECT_EQ(b.pixel(2, 2), argb(255, 255, 255, 255));
  EXPECT_TRUE(test::matchesReference(b, "mask_layer.png"));
}

TEST_F(RenderTest, ShapeGradientAndStrokeEnd) {
  auto root = scene();
  auto gradient = GradientLayer::layer();
  gradient->setFrame(Rect(0, 0, 40, 20));
  gradient->setColors({Color::blackColor(), Color::whiteColor()});
  // Start and end are fractions of the layer's size, so the ramp runs left to right. Pixel 2 is
  // about 16 of 255 and pixel 37 about 239, within the limits checked below.
  gradient->setStartPoint(Point{0, 0.5});
  gradient->setEndPoint(Point{1, 0.5});
  root->layer()->addSublayer(gradient);
  auto shape = ShapeLayer::layer();
  graphics::Path p;
  p.moveTo(Point{0, 30});
  p.lineTo(Point{40, 30});
  shape->setPath(p);
  shape->setStrokeColor(Color::redColor());
  shape->setFillColor(std::nullopt);
  shape->setLineWidth(4);
  // Half of the 40 point line is stroked, so it stops at x = 20. Pixel 10 is red and pixel 30
  // keeps the white background.
  shape->setStrokeEnd(0.5);
  root->layer()->addSublayer(shape);
  auto image = root->snapshotImage(1);
  const auto& b = image->bitmap();
  EXPECT_LT(graphics::redOf(b.pixel(2, 10)), 30u);
  EXPECT_GT(graphics::redOf(b.pixel(37, 10)), 225u);
  EXPECT_EQ(b.pixel(10, 30), argb(255, 255, 0, 0));
  EXPECT_EQ(b.pixel(30, 30), argb(255, 255, 255, 255));  // past the stroke end
  EXPECT_TRUE(test::matchesReference(b, "shape_gradient.png"));
}

// Fills its left half green and counts its `drawRect` calls, which shows whether a snapshot drew
// the contents again or used the kept ones.
class DiagonalView : public View {
 public:
  using View::View;
  int draws = 0;
  void drawRect(const Rect& r) override {
    ++draws;
    auto ctx = graphics::currentContext();
    ctx->setFillColor(Color::greenColor());
    ctx->fillRect(Rect(0, 0, r.width() / 2, r.height()));
  }
};

TEST_F(RenderTest, DrawRectContentsAreKeptUntilSetNeedsDisplay) {
  auto root = scene();
  auto v = std::make_shared<DiagonalView>(Rect(0, 0, 40, 40));
  root->addSubview(v);
  auto first = root->snapshotImage(1);
  root->snapshotImage(1);
  EXPECT_EQ(v->draws, 1);
  EXPECT_EQ(first->bitmap().pixel(5, 5), argb(255, 0, 255, 0));
  EXPECT_EQ(first->bitmap().pixel(35, 5), argb(255, 255, 255, 255));
  v->setNeedsDisplay();
  root->snapshotImage(1);
  EXPECT_EQ(v->draws, 2);
}

TEST_F(RenderTest, RendererRedrawsOnlyTheDirtyArea) {
  Renderer renderer(Size{100, 100}, 1);
  auto root = box(Rect(0, 0, 100, 100), Color::whiteColor());
  auto v = box(Rect(10, 10, 10, 10), Color::redColor());
  root->addSubview(v);
  EXPECT_TRUE(renderer.render(*root->layer()));
  EXPECT_EQ(renderer.lastDrawnRect(), Rect(0, 0, 100, 100));
  EXPECT_FALSE(renderer.render(*root->layer()));
  // The 10 point box goes from x 10..20 to x 50..60. The old place has to be repainted too, or a
  // red copy would stay behind, so the drawn rect spans x 10..60.
  v->setCenter(Point{55, 15});
  EXPECT_TRUE(renderer.render(*root->layer()));
  EXPECT_EQ(renderer.lastDrawnRect(), Rect(10, 10, 50, 10));  // old and new place
  EXPECT_EQ(renderer.bitmap().pixel(15, 15), argb(255, 255, 255, 255));
  EXPECT_EQ(renderer.bitmap().pixel(55, 15), argb(255, 255, 0, 0));
  v->setBackgroundColor(Color::blueColor());
  renderer.render(*root->layer());
  EXPECT_EQ(renderer.lastDrawnRect(), Rect(50, 10, 10, 10));
  EXPECT_EQ(renderer.bitmap().pixel(55, 15), argb(255, 0, 0, 255));
}

}  // namespace
}  // namespace platform::ui

namespace platform::ui {
namespace {

TEST_F(RenderTest, ShadowFallsOutsideTheLayerWithItsOffset) {
  auto root = box(Rect(0, 0, 40, 40), Color::whiteColor());
  auto v = box(Rect(10, 10, 16, 16), Color::blueColor());
  v->layer()->setShadowOpacity(1);
  // With no blur the shadow has hard edges: the box covers 10..26 and its shadow 14..30, so pixel
  // 28 is pure shadow and pixel 31 is already white.
  v->layer()->setShadowRadius(0);
  v->layer()->setShadowOffset(Size{4, 4});
  root->addSubview(v);
  auto image = root->snapshotImage(1);
  const auto& b = image->bitmap();
  EXPECT_EQ(b.pixel(28, 28), argb(255, 0, 0, 0));        // the shadow's corner
  EXPECT_EQ(b.pixel(12, 12), argb(255, 0, 0, 255));      // the layer over it
  EXPECT_EQ(b.pixel(5, 5), argb(255, 255, 255, 255));    // before the offset
  EXPECT_EQ(b.pixel(31, 31), argb(255, 255, 255, 255));  // past the shadow
}

// The largest difference of one channel between two pixels.
int channelDistance(std::uint32_t p, std::uint32_t q) {
  int most = 0;
  // Visits the four 8-bit channels, alpha included. The casts to int come before the subtraction
  // because an unsigned difference would wrap when `q` has the larger channel.
  for (int shift = 0; shift < 32; shift += 8)
    most = std::max(most, std::abs(static_cast<int>((p >> shift) & 0xff) -
                                   static_cast<int>((q >> shift) & 0xff)));
  return most;
}

// A leaf fades its background, its picture and its border one by one, as the
// phone does without a group picture: the background shows through the picture.
TEST_F(RenderTest, LeafAlphaFadesEachPartOnItsOwn) {
  class Painted : public View {
   public:
    using View::View;
    void drawRect(const Rect& r) override {
      auto ctx = graphics::currentContext();
      ctx->setFillColor(Color::blueColor());
      ctx->fillRect(r);
    }
  };
  auto root = scene();
  auto leaf = std::make_shared<Painted>(Rect(0, 0, 20, 40));
  leaf->setBackgroundColor(Color::redColor());
  leaf->setAlpha(0.5);
  root->addSubview(leaf);
  // The same parts inside a parent that fades as a group.
  auto group = std::make_shared<View>(Rect(20, 0, 20, 40));
  group->setAlpha(0.5);
  auto inner = std::make_shared<Painted>(Rect(0, 0, 20, 40));
  inner->setBackgroundColor(Color::redColor());
  group->addSubview(inner);
  root->addSubview(group);
  auto image = root->snapshotImage(1);
  const auto& b = image->bitmap();
  // Half red over white is (255, 128, 128), and half blue over that is (128, 64, 191). In the
  // group, blue hides red first and is then halved over white, giving (128, 128, 255).
  EXPECT_LE(channelDistance(b.pixel(10, 20), argb(255, 128, 64, 191)), 1);   // red, blue, each half
  EXPECT_LE(channelDistance(b.pixel(30, 20), argb(255, 128, 128, 255)), 1);  // group: blue at half
}

std::string describe(int op) {
  // The order must match the case numbers in the random change test, and `op` must be from 0 to
  // 11, as it is used as an index unchecked.
  static const char* const kNames[] = {"move",   "resize",   "colour", "alpha",  "hide", "corner",
                                       "rotate", "reparent", "front",  "shadow", "clip", "border"};
  return kNames[op];
}

// Frames drawn by redrawing only what changed match frames drawn whole, through
// random changes of a small tree.
TEST_F(RenderTest, PartialRedrawsMatchFullRendersThroughRandomChanges) {
  // A fixed seed repeats the same changes on each run of a build, so the step number in a failure
  // message can be reached again.
  std::mt19937 rng(20141);
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  // `n` must be at least 1, because `n - 1` would wrap for 0. The result is an index from 0 to `n
  // - 1`.
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  auto root = box(Rect(0, 0, 120, 90), Color::whiteColor());
  std::vector<ViewPtr> views;
  for (int i = 0; i < 10; ++i) {
    auto v = box(Rect(uniform(0, 90), uniform(0, 60), uniform(8, 40), uniform(8, 40)),
                 Color::rgba(uniform(0, 1), uniform(0, 1), uniform(0, 1)));
    (i < 4 ? root : views[pick(views.size())])->addSubview(v);
    // Added to the list only after it has a parent, so a view can't be picked as its own parent.
    // From the fifth view on, the list is never empty when `pick` uses it.
    views.push_back(v);
  }
  Renderer partial(Size{120, 90}, 2);
  partial.render(*root->layer());
  int partialFrames = 0;
  for (int step = 0; step < 300; ++step) {
    // The reference stays good for the whole step because `views` no longer grows after the setup
    // loop.
    auto& v = views[pick(views.size())];
    int op = static_cast<int>(pick(12));
    switch (op) {
      case 0:
        v->setCenter(Point{uniform(-10, 130), uniform(-10, 100)});
        break;
      case 1:
        v->setBounds(Rect(0, 0, uniform(2, 60), uniform(2, 60)));
        break;
      case 2:
        v->setBackgroundColor(
            Color::rgba(uniform(0, 1), uniform(0, 1), uniform(0, 1), uniform(0.3, 1)));
        break;
      case 3:
        // One time in three the view becomes fully opaque again, so the tree does not just collect
        // faded views.
        v->setAlpha(pick(3) == 0 ? 1 : uniform(0.2, 1));
        break;
      case 4:
        v->setHidden(!v->isHidden());
        break;
      case 5:
        v->layer()->setCornerRadius(uniform(0, 10));
        break;
      case 6:
        v->setTransform(pick(3) == 0 ? AffineTransform()
                                     : AffineTransform::makeRotation(uniform(-0.6, 0.6)));
        break;
      case 7: {
        auto& parent = views[pick(views.size())];
        // Moving a view under one of its own descendants would close a loop in the tree. In that
        // case it goes back under the root instead.
        if (!parent->isDescendantOfView(v.get()))
          parent->addSubview(v);
        else
          root->addSubview(v);
        break;
      }
      case 8:
        if (v->superview())
          v->superview()->bringSubviewToFront(v.get());
        break;
      case 9:
        v->layer()->setShadowOpacity(pick(2) ? 0 : uniform(0.3, 1));
        v->layer()->setShadowOffset(Size{uniform(-4, 4), uniform(-4, 4)});
        break;
      case 10:
        v->setClipsToBounds(!v->clipsToBounds());
        break;
      case 11:
        v->layer()->setBorderWidth(pick(2) ? 0 : uniform(0.5, 3));
        break;
    }
    partial.render(*root->layer());
    Rect drawn = partial.lastDrawnRect();
    // Counts frames that drew something but not the full area. The check after the loop needs this
    // count, since a renderer that redrew everything each time would match just as well.
    if (!drawn.isNull() && drawn != Rect(0, 0, 120, 90))
      ++partialFrames;
    // A new renderer has no earlier frame to build on, so it draws the whole tree and serves as
    // the expected result.
    Renderer whole(Size{120, 90}, 2);
    whole.render(*root->layer());
    const auto& a = partial.bitmap();
    const auto& e = whole.bitmap();
    for (int y = 0; y < e.height(); ++y)
      for (int x = 0; x < e.width(); ++x)
        ASSERT_LE(channelDistance(a.pixel(x, y), e.pixel(x, y)), 1)
            << "step " << step << " (" << describe(op) << ") pixel " << x << "," << y;
  }
  EXPECT_GT(partialFrames, 50);  // many frames really were partial
}

// A picture at scale 2 in bands: clear rows, translucent noise, then opaque rows.
std::shared_ptr<const Image> bandedPicture(int w, int h, std::uint32_t seed) {
  graphics::Bitmap b(w, h);
  // The top fifth is never written and stays clear. For h = 100, rows 20 to 49 get random alpha
  // and rows 50 to 99 are opaque.
  for (int y = h / 5; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const std::uint32_t a = y >= h / 2 ? 255 : (seed >> 16) % 256;
      // Taking each colour modulo a + 1 keeps it no larger than alpha, as premultiplied pixels
      // require. With alpha 0 all three come out as 0.
      b.setPixel(x, y, argb(a, (seed >> 8) % (a + 1), (x * 3) % (a + 1), (y * 5) % (a + 1)));
    }
  return Image::withBitmap(std::move(b), 2);
}

// Layers a later opaque picture covers are drawn only where they show: frames come
// out as the same tree drawn without that (straight into a context), through random
// moves by fractions of a pixel, fades, clips, turns, shadows and reordering.
TEST_F(RenderTest, CoveredPicturesLeaveTheFrameAsItWas) {
  std::mt19937 rng(4711);
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  auto root = box(Rect(0, 0, 120, 90), Color::whiteColor());
  std::vector<ViewPtr> views;
  for (int i = 0; i < 8; ++i) {
    auto v = std::make_shared<ImageView>(bandedPicture(
        80 + static_cast<int>(pick(100)), 60 + static_cast<int>(pick(80)), 17u * i + 1));
    // Center mode draws the picture at its own size, so a later change of bounds crops it or
    // leaves a margin but does not stretch it.
    v->setContentMode(ContentMode::Center);
    v->setFrame(Rect(uniform(-20, 80), uniform(-20, 60), v->image()->size().width,
                     v->image()->size().height));
    (i < 5 ? root : views[pick(views.size())])->addSubview(v);
    views.push_back(v);
  }
  Renderer renderer(Size{120, 90}, 2);
  for (int step = 0; step < 120; ++step) {
    auto& v = views[pick(views.size())];
    // Three of the eight values move a view, so moves come up more often than any other change.
    switch (pick(8)) {
      case 0:
      case 1:
      case 2:
        v->setCenter(Point{uniform(-10, 130), uniform(-10, 100)});
        break;
      case 3:
        v->setAlpha(pick(2) == 0 ? 1 : uniform(0.3, 1));
        break;
      case 4:
        v->setClipsToBounds(!v->clipsToBounds());
        v->setBounds(Rect(0, 0, uniform(20, 90), uniform(20, 70)));
        v->layer()->setCornerRadius(pick(2) ? 0 : uniform(1, 8));
        break;
      case 5:
        v->setTransform(pick(3) != 0 ? AffineTransform()
                                     : AffineTransform::makeRotation(uniform(-0.3, 0.3)));
        break;
      case 6:
        v->layer()->setShadowOpacity(pick(3) ? 0 : uniform(0.3, 1));
        break;
      case 7:
        if (v->superview())
          v->superview()->bringSubviewToFront(v.get());
        break;
    }
    // Forces the whole frame to be drawn at each step. The comparison then tests the handling of
    // covered layers and not the tracking of changed areas.
    renderer.setNeedsFullRedraw();
    renderer.render(*root->layer());
    auto plain = graphics::Context::createImageContext(Size{120, 90}, 2, true);
    renderLayer(*plain, *root->layer(), true);
    const auto& a = renderer.bitmap();
    const auto& e = plain->bitmap();
    // The match must be exact here, without the one level of tolerance the partial redraw test
    // allows: skipping covered parts must not alter any pixel.
    for (int y = 0; y < e.height(); ++y)
      for (int x = 0; x < e.width(); ++x)
        ASSERT_EQ(a.pixel(x, y), e.pixel(x, y)) << "step " << step << " pixel " << x << "," << y;
  }
}

// A drawing view wider than the largest bitmap draws the part that fits, from
// its left edge, and says so once; the rest stays empty.
TEST_F(RenderTest, DrawingPastTheLargestBitmapIsClippedAndLogged) {
  class Wide : public View {
   public:
    using View::View;
    std::vector<Rect> asked;
    void drawRect(const Rect& r) override {
      // Records the rect of each call, so the test can check both how often drawing was asked for
      // and that it was cut to the part that fits.
      asked.push_back(r);
      auto ctx = graphics::currentContext();
      ctx->setFillColor(Color::blueColor());
      ctx->fillRect(r);
    }
  };
  auto root = box(Rect(0, 0, 100, 20), Color::whiteColor());
  auto wide = std::make_shared<Wide>(Rect(0, 0, 9000, 20));
  // At scale 2 the 9000 points need 18000 pixels, more than the 16383 a bitmap side can have.
  wide->layer()->setContentsScale(2);
  root->addSubview(wide);
  double most = Layer::kMaxBitmapSide / 2.0;  // 8191.5 points at scale 2
  ::testing::internal::CaptureStderr();
  Renderer renderer(Size{100, 20}, 2);
  renderer.render(*root->layer());
  EXPECT_EQ(renderer.bitmap().pixel(100, 20), argb(255, 0, 0, 255));  // the start draws
  // Moved so the clip edge is on screen: blue up to it, nothing after.
  wide->setFrame(Rect(50 - most, 0, 9000, 20));
  // Forces a second drawing of the clipped contents. Together with the single line expected in the
  // log, this shows that the message is not repeated.
  wide->setNeedsDisplay();
  renderer.render(*root->layer());
  // Ends the capture begun before the renderer was made. It has to come after both renders so that
  // a second message would be caught.
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(renderer.bitmap().pixel(98, 20), argb(255, 0, 0, 255));
  // The drawn part ends at point 50, which is pixel 100. Pixel 98 is still blue, while pixel 101
  // shows the white root.
  EXPECT_EQ(renderer.bitmap().pixel(101, 20), argb(255, 255, 255, 255));
  ASSERT_EQ(wide->asked.size(), 2u);
  EXPECT_EQ(wide->asked[0], Rect(0, 0, most, 20));
  EXPECT_EQ(wide->layer()->clippedContentsRect(), Rect(0, 0, most, 20));
  EXPECT_EQ(log,
            "Layer of 18000 x 40 px is larger than the largest bitmap (16383 px a side); its "
            "drawing is clipped to 16383 x 40 px\n");
}

// A value over a blurred panel changes: only the value is drawn again, the panel keeps its blur.
// What lies beneath the panel changes: all of the panel is drawn again. Either way the frame is
// the one a whole redraw gives.
TEST_F(RenderTest, ABlurredPanelIsRedrawnWholeOnlyWhenWhatLiesBeneathItChanges) {
  Renderer partial(Size{320, 480}, 2);
  auto root = box(Rect(0, 0, 320, 480), Color::whiteColor());
  // Spans y 200..400 while the panel spans 150..300, so the stripe runs under the panel's lower
  // part. It is added to the root first, which places it beneath.
  auto stripe = box(Rect(40, 200, 30, 200), Color::blueColor());
  // Starts 140 points below the panel's bottom edge, so a colour change here must not cause the
  // panel to be drawn again.
  auto far = box(Rect(10, 440, 20, 20), Color::greenColor());
  auto panel = std::make_shared<View>(Rect(0, 150, 320, 150));
  panel->layer()->setBackdrop(Layer::Backdrop{10, Color::white(1, 0.3)});
  auto value = box(Rect(100, 200, 80, 30), Color::redColor());
  root->addSubview(stripe);
  root->addSubview(far);
  root->addSubview(panel);
  panel->addSubview(value);
  partial.render(*root->layer());
  // Draws the tree afresh with a new renderer and returns the largest channel difference from the
  // partial one over all pixels.
  auto sameAsWhole = [&] {
    Renderer whole(Size{320, 480}, 2);
    whole.render(*root->layer());
    int worst = 0;
    for (int y = 0; y < whole.bitmap().height(); ++y)
      for (int x = 0; x < whole.bitmap().width(); ++x)
        worst = std::max(worst,
                         channelDistance(partial.bitmap().pixel(x, y), whole.bitmap().pixel(x, y)));
    return worst;
  };
  const Rect panelArea(0, 150, 320, 150);
  struct Step {
    const char* what;
    std::function<void()> change;
    bool panelDrawn;
  } steps[] = {
      {"the value", [&] { value->setBackgroundColor(Color::blackColor()); }, false},
      {"the value moves",
       [&] {
         value->setCenter(Point{200, 240});
       },
       false},
      {"beneath the panel",
       [&] {
         stripe->setCenter(Point{80, 300});
       },
       true},
      {"far below it", [&] { far->setBackgroundColor(Color::redColor()); }, false},
      {"the value again", [&] { value->setBackgroundColor(Color::blueColor()); }, false},
  };
  // The steps share one renderer and are not undone, so each starts from the tree and the frame
  // the previous one left.
  for (const auto& step : steps) {
    step.change();
    ASSERT_TRUE(partial.render(*root->layer())) << step.what;
    bool panelDrawn = false;
    // The panel counts as redrawn only when a single drawn rect holds all of it. A small rect
    // inside the panel, or one that merely crosses it, does not count.
    for (const Rect& r : partial.lastDrawnRegion().rects())
      panelDrawn = panelDrawn || r.contains(panelArea);
    EXPECT_EQ(panelDrawn, step.panelDrawn) << step.what;
    EXPECT_LE(sameAsWhole(), 1) << step.what;
  }
}

// A value at the top and a dot far below change in one frame: two small areas are drawn,
// and nothing between them.
TEST_F(RenderTest, RendererDrawsFarApartChangesAsSeparateAreas) {
  Renderer renderer(Size{320, 480}, 2);
  auto root = box(Rect(0, 0, 320, 480), Color::whiteColor());
  auto value = box(Rect(20, 30, 80, 20), Color::redColor());
  auto dot = box(Rect(150, 300, 10, 10), Color::redColor());
  root->addSubview(value);
  root->addSubview(dot);
  renderer.render(*root->layer());
  // A mark between them that only a redraw there would paint over.
  auto& pixels = renderer.context()->mutableBitmap();
  // Pixel (300, 350) is point (150, 175), between the value, which ends at y 50, and the dot,
  // which starts at y 300. Writing straight to the bitmap tells the layers nothing, so no redraw
  // is requested.
  pixels.setPixel(300, 350, argb(255, 1, 2, 3));
  value->setBackgroundColor(Color::blueColor());
  // The dot moves by 5 points each way, from 150..160 to 155..165 across. Its old and new places
  // overlap and join into one 15 point square at (150, 300).
  dot->setCenter(Point{160, 310});
  EXPECT_TRUE(renderer.render(*root->layer()));
  const auto& drawn = renderer.lastDrawnRegion().rects();
  // Must be an assertion, since the next lines index both rects. They also rely on the order, with
  // the value's area first.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0], Rect(20, 30, 80, 20));
  EXPECT_EQ(drawn[1], Rect(150, 300, 15, 15));
  EXPECT_EQ(renderer.bitmap().pixel(300, 350), argb(255, 1, 2, 3));
  EXPECT_EQ(renderer.bitmap().pixel(60, 80), argb(255, 0, 0, 255));
  // Pixel (320, 620) is the dot's new centre at point (160, 310). The next probe, at point (152,
  // 302), lies in the old square alone and must be white again.
  EXPECT_EQ(renderer.bitmap().pixel(320, 620), argb(255, 255, 0, 0));
  EXPECT_EQ(renderer.bitmap().pixel(304, 604), argb(255, 255, 255, 255));  // where it was
}

}  // namespace
}  // namespace platform::ui
