#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/controls/indicators.h"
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

TEST_F(IndicatorsTest, VisualEffectViewBlursWhatLiesBeneath) {
  auto root = std::make_shared<View>(Rect(0, 0, 60, 40));
  root->setBackgroundColor(Color::whiteColor());
  auto stripe = std::make_shared<View>(Rect(28, 0, 4, 40));
  stripe->setBackgroundColor(Color::blackColor());
  root->addSubview(stripe);
  auto blur = std::make_shared<VisualEffectView>(BlurEffectStyle::Light, Rect(0, 0, 60, 40));
  root->addSubview(blur);
  blur->updateBlur();
  auto image = root->snapshotImage(1);
  // The sharp black stripe becomes a soft grey spread over its neighbours.
  int centre = graphics::redOf(image->bitmap().pixel(30, 20));
  int near = graphics::redOf(image->bitmap().pixel(36, 20));
  EXPECT_GT(centre, 60);
  EXPECT_LT(centre, 245);
  EXPECT_LT(near, 250);
  EXPECT_GT(graphics::redOf(image->bitmap().pixel(2, 20)), 240);
}

}  // namespace
}  // namespace platform::ui
