#include "src/uikit/parallax/vx_parallax_effect.h"

#include <gtest/gtest.h>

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
