#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/clock.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/box_blur.h"
#include "platform/ui/controls/indicators.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/controls/controls_test_util.h"

namespace platform::ui {
namespace {

using IndicatorsTest = test::ControlsTest;

TEST_F(IndicatorsTest, ActivityIndicatorTurnsOnTheClockAndHidesWhenStopped) {
  auto window = std::make_shared<Window>();
  auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
  window->addSubview(spinner);
  EXPECT_TRUE(spinner->isHidden());
  EXPECT_EQ(spinner->intrinsicContentSize(), (Size{20, 20}));
  spinner->startAnimating();
  EXPECT_FALSE(spinner->isHidden());
  clock.advance(0.51);
  EXPECT_EQ(spinner->phase(), 6);
  spinner->stopAnimating();
  clock.advance(1);
  EXPECT_EQ(spinner->phase(), 6);
  EXPECT_TRUE(spinner->isHidden());
  spinner->setHidesWhenStopped(false);
  EXPECT_FALSE(spinner->isHidden());
}

// A spinner out of the window wakes nothing; it turns again when it comes back.
TEST_F(IndicatorsTest, ActivityIndicatorOutOfTheWindowStopsItsTimer) {
  auto window = std::make_shared<Window>();
  auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
  spinner->startAnimating();
  EXPECT_TRUE(std::isinf(RunLoop::main().nextDeadline())) << "never in a window";
  window->addSubview(spinner);
  clock.advance(0.26);
  EXPECT_EQ(spinner->phase(), 3);
  spinner->removeFromSuperview();
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_TRUE(std::isinf(RunLoop::main().nextDeadline()));
  clock.advance(1);
  EXPECT_EQ(spinner->phase(), 3);
  window->addSubview(spinner);
  clock.advance(0.17);
  EXPECT_EQ(spinner->phase(), 5);
  spinner->stopAnimating();
}

TEST_F(IndicatorsTest, ProgressClampsAndFills) {
  auto p = std::make_shared<ProgressView>();
  p->setFrame(Rect(0, 0, 100, 4));
  p->setProgress(1.7);
  EXPECT_EQ(p->progress(), 1);
  p->setProgress(0.25);
  p->setProgressTintColor(Color::redColor());
  p->setTrackTintColor(Color::blueColor());
  auto image = p->snapshotImage(1);
  EXPECT_EQ(image->bitmap().pixel(10, 2), graphics::argb(255, 255, 0, 0));
  EXPECT_EQ(image->bitmap().pixel(60, 2), graphics::argb(255, 0, 0, 255));
}

// The blur takes what is drawn beneath it in the same picture, whenever the
// picture is drawn: in a snapshot, and in a window's frames as the content moves.
TEST_F(IndicatorsTest, VisualEffectViewBlursWhatLiesBeneath) {
  auto root = std::make_shared<View>(Rect(0, 0, 60, 40));
  root->setBackgroundColor(Color::whiteColor());
  auto stripe = std::make_shared<View>(Rect(28, 0, 4, 40));
  stripe->setBackgroundColor(Color::blackColor());
  root->addSubview(stripe);
  auto blur = std::make_shared<VisualEffectView>(BlurEffectStyle::Light, Rect(0, 0, 60, 40));
  root->addSubview(blur);
  auto image = root->snapshotImage(1);
  // The sharp black stripe becomes a soft grey spread over its neighbours.
  int centre = graphics::redOf(image->bitmap().pixel(30, 20));
  int near = graphics::redOf(image->bitmap().pixel(36, 20));
  EXPECT_GT(centre, 60);
  EXPECT_LT(centre, 245);
  EXPECT_LT(near, 250);
  EXPECT_GT(graphics::redOf(image->bitmap().pixel(2, 20)), 240);

  // A window's renderer redraws all of the blur when what lies beneath it moved,
  // and a frame drawn in part equals a whole one.
  auto screen = std::make_shared<View>(Rect(0, 0, 200, 100));
  screen->setBackgroundColor(Color::whiteColor());
  auto bar = std::make_shared<View>(Rect(100, 0, 4, 40));
  bar->setBackgroundColor(Color::blackColor());
  screen->addSubview(bar);
  auto strip = std::make_shared<VisualEffectView>(BlurEffectStyle::Light, Rect(0, 0, 200, 20));
  screen->addSubview(strip);
  Renderer partial(Size{200, 100}, 2), whole(Size{200, 100}, 2);
  partial.render(*screen->layer());
  bar->setFrame(Rect(20, 0, 4, 40));
  partial.render(*screen->layer());
  whole.render(*screen->layer());
  EXPECT_TRUE(partial.lastDrawnRect().contains(strip->frame()));
  EXPECT_FALSE(partial.lastDrawnRect().contains(Point{190, 90}));
  const auto& px = partial.bitmap();
  EXPECT_GT(graphics::redOf(px.pixel(200, 20)), 240);  // the bar left
  EXPECT_LT(graphics::redOf(px.pixel(44, 20)), 245);   // and shows here, soft
  EXPECT_GT(graphics::redOf(px.pixel(44, 20)), 60);
  EXPECT_EQ(px.pixel(44, 60), graphics::argb(255, 0, 0, 0));  // sharp below the blur
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x)
      ASSERT_EQ(px.pixel(x, y), whole.bitmap().pixel(x, y)) << x << "," << y;
}

// However the backdrop is blurred, it looks as a three-pass box blur of the full
// picture with the blur's radius would: no channel strays far, and on average
// the two hardly differ.
TEST_F(IndicatorsTest, BackdropBlurLooksLikeAFullSizeBoxBlur) {
  for (double scale : {1.0, 2.0, 3.0}) {
    SCOPED_TRACE(scale);
    // Hard edges in all colours: stripes, a dot, a bar; the blur sits well inside,
    // so its reach never meets the picture's edge.
    auto root = std::make_shared<View>(Rect(0, 0, 240, 160));
    root->setBackgroundColor(Color::whiteColor());
    for (int i = 0; i < 12; ++i) {
      auto stripe = std::make_shared<View>(Rect(i * 20.0, 0, 7 + i % 3, 160));
      stripe->setBackgroundColor(Color::rgba(i % 2, (i % 3) / 2.0, 0.2 + (i % 4) / 5.0));
      root->addSubview(stripe);
    }
    auto dot = std::make_shared<View>(Rect(110, 70, 6, 6));
    dot->setBackgroundColor(Color::blackColor());
    root->addSubview(dot);
    auto bar = std::make_shared<View>(Rect(40, 95, 160, 3));
    bar->setBackgroundColor(Color::rgba(0.9, 0.1, 0.1));
    root->addSubview(bar);
    Renderer sharp(Size{240, 160}, scale);
    sharp.render(*root->layer());
    const Rect frosted(60, 50, 120, 60);
    auto glass = std::make_shared<View>(frosted);
    glass->layer()->setBackdrop(Layer::Backdrop{20, Color::clearColor()});
    root->addSubview(glass);
    Renderer blurred(Size{240, 160}, scale);
    blurred.render(*root->layer());

    auto expected = graphics::boxBlur(sharp.bitmap(), static_cast<int>(20 * scale), 3);
    int worst = 0;
    double total = 0;
    int count = 0;
    for (int y = int(frosted.minY() * scale); y < int(frosted.maxY() * scale); ++y)
      for (int x = int(frosted.minX() * scale); x < int(frosted.maxX() * scale); ++x) {
        std::uint32_t a = blurred.bitmap().pixel(x, y), e = expected.pixel(x, y);
        for (int shift = 0; shift < 24; shift += 8) {
          int d = std::abs(int((a >> shift) & 0xff) - int((e >> shift) & 0xff));
          worst = std::max(worst, d);
          total += d;
          ++count;
        }
      }
    EXPECT_LE(worst, 4);
    EXPECT_LE(total / count, 1.0);
    // Outside the glass the picture stays sharp.
    EXPECT_EQ(blurred.bitmap().pixel(int(112 * scale), int(130 * scale)),
              sharp.bitmap().pixel(int(112 * scale), int(130 * scale)));
  }
}

}  // namespace
}  // namespace platform::ui
