#include "src/uikit/parallax/vx_parallax_effect.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/window.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::ScrollView;
using platform::ui::View;

class ParallaxEffectTest : public kv::test::UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 480));
    scroll->setContentSize({320, 1500});
    header = std::make_shared<View>(Rect(0, 0, 320, 215));
  }
  // The scroll view pulled down by `distance` points past its top.
  void pull(double distance) { scroll->setContentOffset(Point{0, -distance}); }

  std::shared_ptr<ScrollView> scroll;
  std::shared_ptr<View> header;
};

// Header 215 high, at most 320: where container and header go for each mode.
TEST_F(ParallaxEffectTest, ModesAndPulls) {
  struct Case {
    const char* name;
    unsigned long mode;
    double pull;
    Rect container;
    Rect header;
  };
  const Case cases[] = {
      {"stretch centred, 50", 2, 50, Rect(0, -50, 320, 265), Rect(0, 0, 320, 265)},
      {"stretch centred, past the largest height", 2, 200, Rect(0, -105, 320, 320),
       Rect(0, 0, 320, 320)},
      {"stretch, 50: the header grows twice as fast and is clipped", 1, 50, Rect(0, -50, 320, 265),
       Rect(0, 0, 320, 315)},
      {"centred, 50: the header keeps its size", 0, 50, Rect(0, -50, 320, 265),
       Rect(0, 25, 320, 215)},
      {"a fractional pull grows by whole points, the top moves exactly", 2, 10.6,
       Rect(0, -10.6, 320, 225), Rect(0, 0, 320, 225)},
      {"into the content: the header stays", 2, -80, Rect(0, 0, 320, 215), Rect(0, 0, 320, 215)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    auto effect = VXParallaxEffect::addParallaxBackgroundView(*scroll, header, 215, 320, c.mode);
    ASSERT_EQ(VXParallaxEffect::parallaxEffect(*scroll), effect);
    EXPECT_TRUE(scroll->clipsToBounds());
    pull(c.pull);
    auto container = effect->backgroundContainerView()->frame();
    EXPECT_NEAR(container.minY(), c.container.minY(), 1e-9);
    EXPECT_EQ(container.height(), c.container.height());
    EXPECT_EQ(header->frame(), c.header);
  }
}

// The pull action runs once when a growing pull makes the header 320 high, and
// the header goes back to rest; a pull that stops at 319 runs nothing.
TEST_F(ParallaxEffectTest, ThePullActionRunsWhenTheHeightIsReached) {
  auto effect = VXParallaxEffect::addParallaxBackgroundView(*scroll, header, 215, 320, 2);
  int runs = 0;
  effect->setParallaxActionOnHeightReached(320, [&] { ++runs; });
  for (double d = 10; d <= 104; d += 10)
    pull(d);
  pull(104);  // 319 points
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(effect->backgroundContainerView()->frame().height(), 319);
  pull(105);  // 320 points
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(header->frame(), effect->initialBackgroundFrame());
  EXPECT_EQ(effect->backgroundContainerView()->frame(), effect->initialBackgroundContainerFrame());
  EXPECT_EQ(effect->previousScrollViewYOffset(), 0);
  EXPECT_EQ(scroll->contentOffset().y, -105);
  // Released: back to rest without another run.
  pull(0);
  EXPECT_EQ(runs, 1);
  // A later growing pull runs it again.
  for (double d = 20; d <= 120; d += 20)
    pull(d);
  EXPECT_EQ(runs, 2);
}

// Under a navigation bar the content rests at minus the inset, and pulls count
// from there: the limit, the pull action and the rest all take the inset in.
TEST_F(ParallaxEffectTest, PullsCountFromTheContentInset) {
  constexpr double kInset = 64;
  scroll->setContentInset({kInset, 0, 0, 0});
  scroll->setContentOffset(Point{0, -kInset});
  auto effect = VXParallaxEffect::addParallaxBackgroundView(*scroll, header, 215, 320, 2);
  int runs = 0;
  effect->setParallaxActionOnHeightReached(320, [&] { ++runs; });
  struct Step {
    const char* name;
    double offset;     // set on the scroll view
    double restingAt;  // where the offset ends
    Rect container;
    int runs;
  };
  const Step steps[] = {
      {"a pull of 50", -kInset - 50, -kInset - 50, Rect(0, -50, 320, 265), 0},
      {"the largest height", -kInset - 104, -kInset - 104, Rect(0, -104, 320, 319), 0},
      {"far past it: held at the largest height, the action runs", -200, -kInset - 105,
       Rect(0, 0, 320, 215), 1},
      {"back at rest", -kInset, -kInset, Rect(0, 0, 320, 215), 1},
      {"pulled past it again: limited, the header 320 high", -300, -kInset - 105,
       Rect(0, 0, 320, 215), 2},
      {"released", -kInset, -kInset, Rect(0, 0, 320, 215), 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    scroll->setContentOffset(Point{0, step.offset});
    EXPECT_EQ(scroll->contentOffset().y, step.restingAt);
    EXPECT_EQ(effect->backgroundContainerView()->frame(), step.container);
    EXPECT_EQ(runs, step.runs);
  }
  // Without a pull action the limit holds the header at exactly the largest height.
  effect->setParallaxActionOnHeightReached(0, nullptr);
  scroll->setContentOffset(Point{0, -200});
  EXPECT_EQ(scroll->contentOffset().y, -kInset - 105);
  EXPECT_EQ(effect->backgroundContainerView()->frame(), Rect(0, -105, 320, 320));
  EXPECT_EQ(header->frame(), Rect(0, 0, 320, 320));
}

// A pull that jumps straight into the content (a scroll to a row, a fast flick)
// leaves no stretched header behind.
TEST_F(ParallaxEffectTest, AJumpFromAPullIntoTheContentRestsTheHeader) {
  for (double inset : {0.0, 64.0}) {
    SCOPED_TRACE(inset);
    SetUp();
    scroll->setContentInset({inset, 0, 0, 0});
    auto effect = VXParallaxEffect::addParallaxBackgroundView(*scroll, header, 215, 320, 2);
    pull(50 + inset);
    ASSERT_EQ(effect->backgroundContainerView()->frame(), Rect(0, -50, 320, 265));
    scroll->setContentOffset(Point{0, 100});
    EXPECT_EQ(effect->backgroundContainerView()->frame(),
              effect->initialBackgroundContainerFrame());
    EXPECT_EQ(header->frame(), effect->initialBackgroundFrame());
  }
}

// A finger drags the page down under a 64-point inset: the header grows with the
// pull up to its largest height, the pull action runs once for the whole drag,
// and when the finger lifts the page bounces back and the header rests.
TEST_F(ParallaxEffectTest, ARealDragStretchesTheHeaderAndTheBounceBringsItBack) {
  constexpr double kInset = 64;
  auto screen = std::make_shared<platform::ui::ViewController>();
  show(screen);
  scroll->setFrame(screen->view()->bounds());
  scroll->setContentInset({kInset, 0, 0, 0});
  scroll->setContentOffset(Point{0, -kInset});
  screen->view()->addSubview(scroll);
  auto effect = VXParallaxEffect::addParallaxBackgroundView(*scroll, header, 215, 320, 2);
  int runs = 0;
  effect->setParallaxActionOnHeightReached(300, [&] { ++runs; });
  double tallest = 0;
  auto watch = scroll->addContentOffsetObserver([&](ScrollView&, Point, Point) {
    tallest = std::max(tallest, effect->backgroundContainerView()->frame().height());
  });
  struct Case {
    const char* name;
    double travel;  // of the finger; the page follows it by half past the top
    double tallest;
    int runs;
  };
  const Case cases[] = {
      {"a short pull", 100, 265, 0},
      {"a long pull", 500, 320, 1},
  };
  platform::ui::TouchSynthesizer touch(*window);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tallest = 0;
    runs = 0;
    auto finger = touch.down(Point{160, 100});
    for (int i = 1; i <= 20; ++i) {
      touch.wait(0.05);
      touch.move(finger, Point{160, 100 + c.travel * i / 20});
    }
    EXPECT_EQ(tallest, c.tallest);
    EXPECT_EQ(runs, c.runs);
    touch.up(finger);
    settle();
    EXPECT_EQ(scroll->contentOffset().y, -kInset) << "bounced back";
    EXPECT_EQ(effect->backgroundContainerView()->frame(),
              effect->initialBackgroundContainerFrame());
    EXPECT_EQ(header->frame(), effect->initialBackgroundFrame());
    EXPECT_EQ(runs, c.runs);
  }
}

// The tap target over the header comes and goes with the tap action.
TEST_F(ParallaxEffectTest, TheTapActionAddsAndRemovesTheTapTarget) {
  auto effect = VXParallaxEffect::addParallaxBackgroundView(*scroll, header, 215, 320);
  int taps = 0;
  effect->setParallaxActionOnTap([&] { ++taps; });
  auto button = effect->parallaxViewButton();
  ASSERT_TRUE(button);
  EXPECT_EQ(button->frame(), effect->initialBackgroundFrame());
  EXPECT_EQ(button->superview(), effect->backgroundContainerView().get());
  button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(taps, 1);
  effect->setParallaxActionOnTap(nullptr);
  EXPECT_EQ(effect->parallaxViewButton(), nullptr);
  EXPECT_EQ(button->superview(), nullptr);
}

// The effect lives in the scroll view: it goes with it, and so does its observation.
TEST_F(ParallaxEffectTest, TheObservationEndsWithTheScrollView) {
  std::weak_ptr<VXParallaxEffect> weak =
      VXParallaxEffect::addParallaxBackgroundView(*scroll, header, 215, 320);
  auto effect = weak.lock();
  EXPECT_TRUE(effect->isObserving());
  // Added again: still one effect, one observation.
  auto again = VXParallaxEffect::addParallaxBackgroundView(*scroll, header, 200, 300);
  EXPECT_EQ(again, effect);
  pull(50);
  EXPECT_EQ(effect->backgroundContainerView()->frame().height(), 250);
  effect.reset();
  again.reset();
  EXPECT_FALSE(weak.expired()) << "the scroll view keeps its effect";
  scroll.reset();
  EXPECT_TRUE(weak.expired());
}

TEST_F(ParallaxEffectTest, ReLayingFollowsTheWidthAndTheRelayResetsOffsets) {
  auto effect = VXParallaxEffect::addParallaxBackgroundView(*scroll, header, 215, 320, 0);
  header->setFrame(Rect(0, 0, 200, 100));
  scroll->setFrame(Rect(0, 0, 400, 480));
  effect->updateParallaxBackgroundFrames();
  EXPECT_EQ(effect->backgroundContainerView()->frame(), Rect(0, 0, 400, 215));
  EXPECT_EQ(header->frame(), Rect(100, 57.5, 200, 100));
  auto other = std::make_shared<ScrollView>(Rect(0, 0, 320, 100));
  other->setContentSize({640, 400});
  other->setContentOffset(Point{40, 30});
  scroll->setContentOffset(Point{0, 60});
  effect->scrollViewDidScroll(*other);
  EXPECT_EQ(other->contentOffset(), (Point{40, 0}));
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
}

}  // namespace
