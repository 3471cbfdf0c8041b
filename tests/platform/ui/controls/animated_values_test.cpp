#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/clock.h"
#include "platform/ui/animation.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/value_animation.h"
#include "platform/ui/controls/value_controls.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

using AnimatedValuesTest = test::UiTest;

TEST_F(AnimatedValuesTest, SliderThumbTravelsToAnAnimatedValue) {
  auto slider = std::make_shared<Slider>(Rect(0, 0, 200, 31));
  slider->setMaximumValue(10);
  slider->setValue(2);
  slider->setValue(8, true);
  EXPECT_EQ(slider->value(), 8);  // the model value changes at once
  EXPECT_EQ(slider->presentedValue(), 2);

  double ease = TimingFunction::named(kTimingEaseInEaseOut).evaluate(0.5);
  clock.advance(kValueAnimationDuration / 2);
  EXPECT_NEAR(slider->presentedValue(), 2 + 6 * ease, 1e-9);
  EXPECT_NEAR(slider->presentedValue(), 5, 0.01);  // the curve is symmetric
  clock.advance(kValueAnimationDuration / 2 + 0.02);
  EXPECT_EQ(slider->presentedValue(), 8);

  // A new target starts from where the thumb is shown; a plain set jumps.
  slider->setValue(0, true);
  clock.advance(kValueAnimationDuration / 4);
  double shown = slider->presentedValue();
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 8);
  slider->setValue(20, true);  // clamped to the maximum
  EXPECT_EQ(slider->value(), 10);
  EXPECT_NEAR(slider->presentedValue(), shown, 1e-9);
  slider->setValue(3);
  EXPECT_EQ(slider->presentedValue(), 3);
  clock.advance(1);
  EXPECT_EQ(slider->presentedValue(), 3);
}

TEST_F(AnimatedValuesTest, ProgressBarFillsOverTheDurationAndRedrawsOnTheWay) {
  auto bar = std::make_shared<ProgressView>();
  bar->setFrame(Rect(0, 0, 100, 2));
  bar->setProgress(0.5, true);
  EXPECT_EQ(bar->progress(), 0.5);
  EXPECT_EQ(bar->presentedProgress(), 0);
  clock.advance(kValueAnimationDuration / 2);
  EXPECT_NEAR(bar->presentedProgress(), 0.25, 0.01);
  clock.advance(kValueAnimationDuration);
  EXPECT_EQ(bar->presentedProgress(), 0.5);
  // Destroying a view mid-animation leaves nothing behind on the clock.
  bar->setProgress(1, true);
  bar.reset();
  clock.advance(1);
}

}  // namespace
}  // namespace platform::ui
