#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/render.h"
#include "tests/platform/ui/controls/controls_test_util.h"

namespace platform::ui {
namespace {

using IndicatorsTest = test::ControlsTest;

TEST_F(IndicatorsTest, ActivityIndicatorTurnsOnTheClockAndHidesWhenStopped) {
  auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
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

}  // namespace
}  // namespace platform::ui
