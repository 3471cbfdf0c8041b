#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/desktop_input.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/render.h"
#include "platform/ui/screen_trace.h"
#include "platform/ui/window.h"
#include "src/rules/hints/vx_cling.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/reference_picture.h"

namespace kv::test {
namespace {

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;

struct ClingDelegate : VXClingDelegate {
  std::vector<std::string> calls;
  void clingDidCompleteWithGestures(VXCling&, const VXClingRecognizers& gestures) override {
    calls.push_back("completed:" + std::to_string(gestures.size()));
  }
  void clingDismissedWithoutCompletingGestures(VXCling&,
                                               const VXClingRecognizers& gestures) override {
    calls.push_back("dismissed:" + std::to_string(gestures.size()));
  }
};

// A screen with a coloured list under the coach mark.
class ClingTest : public UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    auto root = std::make_shared<platform::ui::ViewController>();
    show(root);
    screen = root->view();
    screen->setBackgroundColor(Color::rgba(0.95, 0.95, 0.97));
    const Color colours[] = {Color::rgba(0.0, 0.38, 0.71), Color::rgba(0.2, 0.7, 0.3),
                             Color::rgba(0.9, 0.5, 0.1)};
    for (int i = 0; i < 3; ++i) {
      auto row = std::make_shared<platform::ui::View>(Rect(20, 380 + i * 70, 335, 56));
      row->setBackgroundColor(colours[i]);
      screen->addSubview(row);
    }
  }
  platform::ui::View* hit(Point p) { return window->hitTest(p, nullptr); }

  std::shared_ptr<platform::ui::View> screen;
  std::shared_ptr<ClingDelegate> delegate = std::make_shared<ClingDelegate>();
};

TEST_F(ClingTest, ADarkClingBlocksAllButTheBandAndItsCloseButton) {
  auto cling =
      VXCling::initWithEnclosingRect({20, 380, 335, 56}, "Swipe to switch",
                                     "Swipe the value left to see the next one.", nullptr, 0.7);
  cling->clingDelegate = delegate;
  cling->setSwipeGestureAtStartPosition({250, 28}, {-1, 0}, 150, 0.6, true, Color::whiteColor());
  cling->startCling();
  settle(2);
  EXPECT_EQ(hit({100, 400}), screen->subviews()[0].get()) << "inside the band";
  EXPECT_EQ(hit({5, 400}), screen.get()) << "the band is open over the whole width";
  EXPECT_EQ(hit({100, 200}), cling->userInteractionSubviewTop().get());
  EXPECT_EQ(hit({100, 600}), cling->userInteractionSubviewBottom().get());
  Rect button = cling->closeButton()->frame();
  EXPECT_EQ(hit({button.midX(), button.midY()}), cling->closeButton().get());
  // Listed as a control in sight, not hidden under the dimmed picture it is drawn over.
  const auto shown = platform::ui::visibleControls();
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& c) {
    return c.kind == "button" && c.label == "Close" && c.enabled;
  }));
  // The headline and icon start at x 36 without an icon.
  EXPECT_EQ(cling->headlineLabel()->frame().minX(), 36);
  EXPECT_LT(cling->messageLabel()->frame().maxY(), 380);
}

// The desktop's Escape over the screen: a dark cling goes as by its Close (the screen under it
// is not asked); a second Escape while it fades is the screen's; a light cling has no Close and
// keeps Escape from doing anything to it.
TEST_F(ClingTest, EscapeClosesADarkClingAsItsCloseDoes) {
  auto cling = VXCling::initWithEnclosingRect({20, 380, 335, 56}, "H", "M", nullptr, 0.7);
  cling->clingDelegate = delegate;
  cling->setTapGestureAtPosition({160, 28}, 0.5, 1, Color::whiteColor(), {60, 60});
  cling->startCling();
  settle(2);
  EXPECT_TRUE(platform::ui::desktop::goBack(*window));
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"dismissed:2"});
  EXPECT_FALSE(platform::ui::desktop::goBack(*window)) << "fading: nothing of the cling's";
  settle(1);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"dismissed:2", "completed:2"}));
  EXPECT_EQ(cling->superview(), nullptr);

  auto light = VXCling::initLightClingWithEnclosingRect({20, 380, 335, 56}, "Tap to change");
  light->clingDelegate = delegate;
  light->startCling();
  settle(2);
  EXPECT_FALSE(platform::ui::desktop::goBack(*window));
  EXPECT_EQ(light->superview(), window.get());
  light->stopCling();
  settle(1);
}

// The demonstration steps every 0.01 s and is drawn after every third step: while the long press
// holds (no fade running), about 15 frames in half a second, and the loop rests between them.
TEST_F(ClingTest, TheDemonstrationIsDrawnEveryThirdStep) {
  auto cling = VXCling::initWithEnclosingRect({20, 380, 335, 56}, "H", "M", nullptr, 0.7);
  cling->setTapGestureAtPosition({160, 28}, 0.5, 1, Color::whiteColor(), {60, 60});
  auto demo = std::dynamic_pointer_cast<VXClingGestureTap>(cling->currentGesture());
  ASSERT_TRUE(demo);
  cling->startCling();
  // The entrance (0.7 s delay, 0.5 s fade), the finger's fade-in (0.2 s delay, 0.175 s) and its
  // press (about 0.18 s): then the ring grows for 0.5 s.
  clock.advance(0.7 + 0.5 + 0.4);
  platform::RunLoop::main().runUntilIdle();
  window->layoutIfNeeded();
  platform::ui::Renderer renderer(window->bounds().size, 1);
  (void)renderer.render(*window->layer());
  const double ringBefore = demo->longPressRingSize().width;
  int frames = 0;
  for (int tick = 0; tick < 45; ++tick) {
    clock.advance(0.01);
    platform::RunLoop::main().runUntilIdle();
    platform::ui::Window::layoutAllWindows();
    if (renderer.render(*window->layer()))
      ++frames;
  }
  EXPECT_GT(demo->longPressRingSize().width, ringBefore) << "the ring grew meanwhile";
  EXPECT_FALSE(demo->releaseMode());
  EXPECT_GE(frames, 14);
  EXPECT_LE(frames, 16);
  cling->stopCling();
  settle(1);
}

TEST_F(ClingTest, ABandAtTheTopMovesTextAndCloseButtonBelowIt) {
  auto cling =
      VXCling::initWithEnclosingRect({0, 10, 375, 60}, "Headline", "Message text", nullptr, 0.7);
  cling->clingDelegate = delegate;
  cling->setTapGestureAtPosition({180, 30}, 0.5, 0, Color::whiteColor(), {60, 60});
  cling->startCling();
  settle(2);
  EXPECT_EQ(cling->headlineLabel()->frame().minY(), 70 + 24);
  EXPECT_GT(cling->closeMark()->frame().minY(), 70);
  Rect inBottom = cling->closeButton()->frame();
  Point centre{inBottom.midX(),
               inBottom.midY() + cling->userInteractionSubviewBottom()->frame().minY()};
  EXPECT_EQ(hit(centre), cling->closeButton().get());
  platform::ui::TouchSynthesizer(*window).tap(centre);
  settle(0.1);
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"dismissed:1"});
  settle(1);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"dismissed:1", "completed:1"}));
  EXPECT_EQ(cling->superview(), nullptr);
  EXPECT_EQ(cling->userInteractionSubviewTop(), nullptr);
}

TEST_F(ClingTest, ALightClingLetsTheFirstOutsideTouchThroughAndEndsOnce) {
  auto cling =
      VXCling::initLightClingWithEnclosingRect({20, 380, 335, 56}, "Tap to change the value");
  cling->clingDelegate = delegate;
  cling->setTapGestureAtPosition({160, 28}, 0.5, 0, Color::whiteColor(), {60, 60});
  cling->startCling();
  settle(2);
  EXPECT_EQ(hit({100, 100}), screen.get());
  EXPECT_EQ(hit({100, 100}), screen.get());  // hit tested again for the same touch
  settle(1);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"dismissed:1", "completed:1"}));
}

TEST_F(ClingTest, TheDemonstrationStopsForGoodInItsPause) {
  auto cling = VXCling::initWithEnclosingRect({20, 380, 335, 56}, "H", "M", nullptr, 0.7);
  cling->setTapGestureAtPosition({160, 28}, 0.5, 0, Color::whiteColor(), {60, 60});
  auto demo = cling->currentGesture();
  // Entrance 0.7 + 0.5 s, appear 0.2 s, press ~0.175 s, release 0.5 s: then the pause.
  cling->startCling();
  clock.advance(0.7 + 0.5 + 0.2 + 0.1);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(demo->hasRunningTimer());
  clock.advance(0.1 + 0.5 + 0.3);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(demo->hasRunningTimer()) << "in the pause";
  demo->stopAnimation();
  settle(10);
  EXPECT_FALSE(demo->hasRunningTimer());
  EXPECT_EQ(demo->alpha(), 0) << "no new cycle";

  // Stopped within the first 0.2 s.
  demo->startAnimation();
  clock.advance(0.1);
  demo->stopAnimation();
  settle(10);
  EXPECT_FALSE(demo->hasRunningTimer());
  EXPECT_EQ(demo->actPointSize().width, 60);
}

TEST_F(ClingTest, SwipeDirectionsNormaliseAndOnlyLongEnoughSwipesComplete) {
  auto cling = VXCling::initWithEnclosingRect({20, 380, 335, 56}, "H", "M", nullptr, 0.7);
  cling->clingDelegate = delegate;
  auto recognizers = cling->setSwipeGestureAtStartPosition({250, 28}, {0.3, -2}, 100, 0.6, true,
                                                           Color::whiteColor());
  auto swipe = std::dynamic_pointer_cast<VXClingGestureSwipe>(cling->currentGesture());
  ASSERT_TRUE(swipe);
  EXPECT_EQ(swipe->direction().x, 1);
  EXPECT_EQ(swipe->direction().y, -1);
  EXPECT_TRUE(swipe->directionIsHorizontal());
  EXPECT_EQ(swipe->directionMultiplier(), 1);
  ASSERT_EQ(recognizers.size(), 2u);
  for (auto& r : recognizers)
    screen->addGestureRecognizer(r);
  cling->startCling();
  settle(1.5);
  platform::ui::TouchSynthesizer touches(*window);
  touches.drag({100, 400}, {140, 400});  // 40 < half of 100
  touches.drag({200, 400}, {100, 400});  // the other way
  settle(0.2);
  EXPECT_TRUE(delegate->calls.empty());
  touches.drag({100, 400}, {180, 400});  // the pan begins a few points in
  settle(1);
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"completed:2"});

  auto still = VXCling::initWithEnclosingRect({20, 380, 335, 56}, "H", "M", nullptr, 0.7);
  still->setSwipeGestureAtStartPosition({250, 28}, {0, 0}, 100, 0.6, false, Color::whiteColor());
  auto frozen = std::dynamic_pointer_cast<VXClingGestureSwipe>(still->currentGesture());
  EXPECT_EQ(frozen->directionMultiplier(), 0);
  still->startCling();
  settle(5);
  EXPECT_EQ(frozen->actPointOrigin().x, 250) << "the finger never moves";
  still->stopCling();
  settle(1);
}

// The light strip hangs from the bottom by its constraint: first just below the
// edge, then after the entrance delay it slides up by the constraint's constant.
TEST_F(ClingTest, ALightClingSlidesItsStripUpFromTheBottom) {
  auto cling =
      VXCling::initLightClingWithEnclosingRect({20, 380, 335, 56}, "Tap to change the value");
  auto bottom = cling->blurViewBottomConstraint();
  ASSERT_TRUE(bottom);
  EXPECT_TRUE(bottom->isActive());
  cling->setTapGestureAtPosition({160, 28}, 0.5, 0, Color::whiteColor(), {60, 60});
  cling->startCling();
  auto strip = cling->blurView();
  // The strip's top edge as shown now.
  auto shownTop = [&] {
    return strip->layer()->presented<Point>("position", strip->center()).y -
           strip->frame().height() / 2;
  };
  EXPECT_EQ(bottom->constant(), 0);
  EXPECT_EQ(strip->frame(), Rect(0, 597, 375, 70));
  // Shown below the edge until the delay is over, then on its way up.
  clock.advance(0.6);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(shownTop(), 667);
  clock.advance(0.1 + 0.25);
  platform::RunLoop::main().runUntilIdle();
  double halfway = shownTop();
  EXPECT_GT(halfway, 597);
  EXPECT_LT(halfway, 667);
  settle(1);
  EXPECT_EQ(shownTop(), 597);
  // The headline sits in the strip, padded by 12 all round.
  Rect label = cling->headlineLabel()->frame();
  EXPECT_EQ(label.width(), 375 - 24);
  EXPECT_DOUBLE_EQ(label.midY(), strip->frame().midY());
  EXPECT_EQ(strip->subviews().front()->frame(), Rect(0, 0, 375, 1)) << "the top line";
  cling->stopCling();
  settle(1);

  // A long headline makes the strip taller than its 70 points.
  auto tall = VXCling::initLightClingWithEnclosingRect(
      {20, 380, 335, 56},
      "Tap the value to change what it shows. Each tap brings the next value, and after the "
      "last one the first comes back again.");
  tall->startCling();
  settle(2);
  EXPECT_GT(tall->blurView()->frame().height(), 70);
  EXPECT_EQ(tall->blurView()->frame().maxY(), 667);
  EXPECT_DOUBLE_EQ(tall->blurView()->frame().height(),
                   tall->headlineLabel()->frame().height() + 24);
  tall->stopCling();
  settle(1);
}

TEST_F(ClingTest, ALightClingLooksAsDrawn) {
  auto cling = VXCling::initLightClingWithEnclosingRect({20, 450, 335, 56},
                                                        "Tap the value to see the next one");
  cling->setTapGestureAtPosition({160, 28}, 0.5, 0, Color::whiteColor(), {60, 60});
  cling->startCling();
  settle(1.3);  // the strip is up; the demonstration has not begun
  EXPECT_TRUE(matchesReference(picture(), "rules", "cling_light.png", 6));
  cling->stopCling();
}

TEST_F(ClingTest, ADarkClingLooksAsDrawn) {
  auto pace = platform::graphics::Image::imageNamed("ic_values_pace");
  ASSERT_TRUE(pace);
  auto icon = colorWith(*pace, Color::whiteColor());  // screens pass white icons
  auto cling = VXCling::initWithEnclosingRect(
      {20, 450, 335, 56}, "Your pace at a glance",
      "Swipe the value to the left to see your average pace.", icon, 0.7);
  cling->setSwipeGestureAtStartPosition({250, 28}, {-1, 0}, 150, 0.6, true, Color::whiteColor());
  settle(0.5);
  EXPECT_TRUE(matchesReference(picture(), "rules", "cling_dark.png", 6));
}

}  // namespace
}  // namespace kv::test
