/*
 * Sends synthesized touches to a window and checks which pan, pinch, rotate and tap steps the
 * recognizers on an inset view report. The fixture turns each step into a short string in one
 * shared list, so both order and values can be compared. Phases appear as 0 for began, 1 for
 * changed and 2 for ended. Taps need a wait before they are checked, because a single tap is held
 * back until no second one can follow.
 */
#include "platform/maps/map_gesture_recognizers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/window.h"
#include "tests/platform/maps/map_test_util.h"

namespace platform::maps::test {
namespace {

// Fingers on a window, the recognizers on a view inset in it; each step is noted.
class MapGestureRecognizersTest : public MapTest {
 protected:
  MapGestureRecognizersTest() {
    window->makeKeyAndVisible();
    window->addSubview(view);
  }
  ~MapGestureRecognizersTest() override { window->removeFromSuperview(); }

  // Values are rounded to two decimals, so small floating point differences don't matter. Steps
  // with one value end in "0.00", as does a pinch such as "pinch 2 2.00 0.00".
  std::string note(const char* what, int phase, double a, double b = 0) {
    char s[96];
    std::snprintf(s, sizeof s, "%s %d %.2f %.2f", what, phase, a, b);
    return s;
  }
  void wait() { ui::TouchSynthesizer::wait(1); }

  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 400, 400));
  std::shared_ptr<ui::View> view = std::make_shared<ui::View>(Rect(50, 50, 300, 300));
  ui::TouchSynthesizer touch{*window};
  std::vector<std::string> steps;
  // Declared after view and steps, so it is destroyed before the view it is attached to and the
  // list its callbacks fill.
  MapGestureRecognizers recognizers{
      *view,
      {.pan = [this](int ph, Point t) { steps.push_back(note("pan", ph, t.x, t.y)); },
       .pinch = [this](int ph, double s) { steps.push_back(note("pinch", ph, s)); },
       .rotate = [this](int ph, double r) { steps.push_back(note("rotate", ph, r)); },
       .doubleTap = [this](Point p) { steps.push_back(note("double", 0, p.x, p.y)); },
       .tap = [this](Point p) { steps.push_back(note("tap", 0, p.x, p.y)); }}};
};

TEST_F(MapGestureRecognizersTest, OneFingerPansFromBeganThroughEnded) {
  touch.drag({100, 100}, {160, 140}, 3, 0.1);
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps[0], "pan 0 0.00 0.00");
  EXPECT_EQ(steps[1].substr(0, 6), "pan 1 ");
  // The last step carries the whole way from the first touch, 160 - 100 and 140 - 100, not just
  // the latest move.
  EXPECT_EQ(steps.back(), "pan 2 60.00 40.00");
}

// The view starts at (50, 50) in the window, so a touch at (100, 120) is reported at (50, 70).
TEST_F(MapGestureRecognizersTest, ATapIsATapUnlessASecondFollows) {
  touch.tap({100, 120});
  wait();
  // In the view's points.
  EXPECT_EQ(steps, (std::vector<std::string>{"tap 0 50.00 70.00"}));
  steps.clear();
  touch.tap({200, 200});
  touch.tap({200, 200});
  wait();
  // The list holds nothing else, so the two taps were not reported as single taps as well.
  EXPECT_EQ(steps, (std::vector<std::string>{"double 0 150.00 150.00"}));
}

// Two fingers spreading and turning a quarter clockwise pinch and turn at once.
TEST_F(MapGestureRecognizersTest, TwoFingersPinchAndTurnTogether) {
  // The fingers start 100 points apart side by side and end 200 apart one above the other: a scale
  // of 2 and a turn of pi / 2, clockwise being positive.
  auto fingers = touch.down({Point{150, 200}, Point{250, 200}});
  touch.move(fingers, {Point{200, 160}, Point{200, 240}});
  touch.move(fingers, {Point{200, 100}, Point{200, 300}});
  touch.up(fingers);
  std::vector<std::string> pinch, rotate;
  for (auto& s : steps)
    (s.starts_with("pinch") ? pinch : rotate).push_back(s);
  ASSERT_FALSE(pinch.empty());
  ASSERT_FALSE(rotate.empty());
  EXPECT_EQ(pinch.front(), "pinch 0 1.00 0.00");
  EXPECT_EQ(pinch.back(), "pinch 2 2.00 0.00");
  EXPECT_EQ(rotate.front(), "rotate 0 0.00 0.00");
  EXPECT_EQ(rotate.back(), note("rotate", 2, M_PI / 2));
  EXPECT_TRUE(
      std::none_of(steps.begin(), steps.end(), [](auto& s) { return s.starts_with("pan"); }));
}

// The map goes while a finger is still down on it (its screen closed): the rest of the touch
// steps nowhere.
TEST_F(MapGestureRecognizersTest, ATouchThatOutlivesItsRecognizersStepsNowhere) {
  // Lies below the fixture's view, which ends at y 350, so the touch reaches just the recognizers
  // made here.
  auto other = std::make_shared<ui::View>(Rect(0, 360, 400, 40));
  window->addSubview(other);
  int late = 0;
  auto recognizers = std::make_unique<MapGestureRecognizers>(
      *other, MapGestureRecognizers::Steps{.pan = [&](int, Point) { ++late; },
                                           .pinch = [&](int, double) { ++late; },
                                           .rotate = [&](int, double) { ++late; },
                                           .doubleTap = [&](Point) { ++late; },
                                           .tap = [&](Point) { ++late; }});
  auto finger = touch.down({20, 380});
  touch.move(finger, {60, 380});
  touch.move(finger, {90, 380});
  // Shows that steps did arrive before the recognizers went; otherwise the zero at the end would
  // prove nothing.
  EXPECT_GT(late, 0);
  recognizers.reset();
  // Cleared after the reset, so what counts is what comes once the recognizers are gone.
  late = 0;
  touch.move(finger, {120, 380});
  touch.up(finger);
  EXPECT_EQ(late, 0);
  other->removeFromSuperview();
}

}  // namespace
}  // namespace platform::maps::test
