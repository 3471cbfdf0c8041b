/*
 * Sends made-up touches through a window to recognizers attached to one view and checks what their
 * actions report. States usually go into vectors owned by the test, so both their order and their
 * absence can be compared. Time comes from a test clock: a gesture that depends on waiting, such
 * as a long press or a tap held back for a double tap, moves on when wait() advances that clock
 * and drains the run loop. The pauses between gestures keep one touch from being counted with the
 * next.
 */
#include "platform/ui/gesture_recognizer.h"

#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/ui/control.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

using S = GestureRecognizerState;

// Records one entry per callback, not per finger, and does not pass the touches on to View.
class TouchLogView : public View {
 public:
  using View::View;
  std::vector<std::string> log;
  void touchesBegan(const TouchSet&, const Event*) override { log.push_back("began"); }
  void touchesMoved(const TouchSet&, const Event*) override { log.push_back("moved"); }
  void touchesEnded(const TouchSet&, const Event*) override { log.push_back("ended"); }
  void touchesCancelled(const TouchSet&, const Event*) override { log.push_back("cancelled"); }
};

struct GestureTest : test::UiTest {
  // Declared before the synthesizer, which is built from *window: members are initialized in order
  // of declaration.
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 300, 300));
  std::shared_ptr<TouchLogView> view = std::make_shared<TouchLogView>(Rect(0, 0, 300, 300));
  TouchSynthesizer touch{*window};
  GestureTest() {
    window->makeKeyAndVisible();
    window->addSubview(view);
  }
  // Attaches a recognizer whose action appends its state. The action keeps a reference to
  // `states`, so that vector must live as long as touches can still reach the recognizer.
  template <typename T>
  std::shared_ptr<T> add(std::vector<S>& states) {
    auto r = std::make_shared<T>([&states](GestureRecognizer& g) { states.push_back(g.state()); });
    view->addGestureRecognizer(r);
    return r;
  }
  // Advances first and drains second, so work that has come due by the new time runs before the
  // caller checks it.
  void wait(double s) {
    clock.advance(s);
    test::drainRunLoop();
  }
};

TEST_F(GestureTest, TapLongPressAndPanTellEachOtherApart) {
  std::vector<S> taps, presses, pans;
  add<TapGestureRecognizer>(taps);
  add<LongPressGestureRecognizer>(presses);
  add<PanGestureRecognizer>(pans);

  touch.tap(Point{100, 100});
  test::drainRunLoop();
  EXPECT_EQ(taps, (std::vector<S>{S::Ended}));
  EXPECT_TRUE(presses.empty());
  EXPECT_TRUE(pans.empty());

  taps.clear();
  wait(1);
  // Held for 0.6 s without moving, the finger becomes a long press; the 3 point move is then a
  // Changed of the same gesture, and lifting the finger gives no tap.
  auto t = touch.down(Point{100, 100});
  wait(0.6);
  touch.move(t, Point{103, 100});
  touch.up(t);
  test::drainRunLoop();
  EXPECT_EQ(presses, (std::vector<S>{S::Began, S::Changed, S::Ended}));
  EXPECT_TRUE(taps.empty());

  presses.clear();
  wait(1);
  touch.drag(Point{100, 100}, Point{200, 100}, 10, 0.2);
  test::drainRunLoop();
  // Began, at least one Changed, Ended: how many Changed come depends on when the movement counts
  // as a pan, so only the two ends are fixed.
  ASSERT_GE(pans.size(), 3u);
  EXPECT_EQ(pans.front(), S::Began);
  EXPECT_EQ(pans.back(), S::Ended);
  EXPECT_TRUE(taps.empty());
  EXPECT_TRUE(presses.empty());
}

TEST_F(GestureTest, PanReportsTranslationAndVelocity) {
  Point translation, velocity;
  // Each callback overwrites both values, so the checks see those of the last one. The cast holds
  // because this action is attached to a pan only.
  auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
    auto& p = static_cast<PanGestureRecognizer&>(g);
    translation = p.translationInView(view.get());
    velocity = p.velocityInView(view.get());
  });
  view->addGestureRecognizer(pan);
  touch.drag(Point{10, 10}, Point{110, 60}, 10, 0.5);
  EXPECT_NEAR(translation.x, 100, 1e-9);
  EXPECT_NEAR(translation.y, 50, 1e-9);
  EXPECT_NEAR(velocity.x, 200, 1e-6);  // 10 points every 0.05 s
  EXPECT_NEAR(velocity.y, 100, 1e-6);
}

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail) {
  std::vector<S> singles, doubles;
  auto single = add<TapGestureRecognizer>(singles);
  auto dbl = add<TapGestureRecognizer>(doubles);
  dbl->setNumberOfTapsRequired(2);
  // From here the single tap is reported only after dbl has failed. Without this the first tap of
  // a pair would already count as a single one.
  single->requireGestureRecognizerToFail(dbl);

  touch.tap(Point{50, 50});
  test::drainRunLoop();
  EXPECT_TRUE(singles.empty());  // waiting
  // No second tap comes within 0.4 s, so the double tap fails and the held tap is delivered late,
  // without another touch.
  wait(0.4);
  EXPECT_EQ(singles, (std::vector<S>{S::Ended}));
  EXPECT_TRUE(doubles.empty());

  singles.clear();
  wait(1);
  touch.tap(Point{50, 50});
  wait(0.1);
  touch.tap(Point{52, 50});
  wait(1);
  EXPECT_EQ(doubles, (std::vector<S>{S::Ended}));
  EXPECT_TRUE(singles.empty());
}

TEST_F(GestureTest, CancelsTouchesInTheViewOnceRecognized) {
  std::vector<S> pans;
  auto pan = add<PanGestureRecognizer>(pans);
  touch.drag(Point{10, 10}, Point{100, 10}, 5, 0.1);
  // Steps are 18 points each, and the first already makes the pan: the view gets "cancelled" in
  // place of a move, and no "ended" after it.
  EXPECT_EQ(view->log, (std::vector<std::string>{"began", "cancelled"}));
  view->log.clear();
  pan->setCancelsTouchesInView(false);
  touch.drag(Point{10, 10}, Point{100, 10}, 2, 0.1);
  EXPECT_EQ(view->log, (std::vector<std::string>{"began", "moved", "moved", "ended"}));
}

TEST_F(GestureTest, DelegateDecidesBeginningReceivingAndSimultaneity) {
  struct Delegate : GestureRecognizerDelegate {
    bool begin = true, receive = true, together = false;
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) override {
      return receive;
    }
    bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&,
                                                        GestureRecognizer&) override {
      return together;
    }
  };
  auto d = std::make_shared<Delegate>();
  std::vector<S> a, b;
  auto pan = add<PanGestureRecognizer>(a);
  auto swipe = add<SwipeGestureRecognizer>(b);
  // Only the pan gets the delegate. With its first answers the pan shuts the swipe out; `together`
  // lets both report; with `begin` false the pan stays silent and the swipe succeeds.
  pan->setDelegate(d);
  touch.drag(Point{10, 10}, Point{150, 10}, 10, 0.2);
  EXPECT_EQ(a.front(), S::Began);
  EXPECT_TRUE(b.empty());  // the pan won
  a.clear();
  d->together = true;
  wait(1);
  touch.drag(Point{10, 10}, Point{150, 10}, 10, 0.2);
  EXPECT_EQ(b, (std::vector<S>{S::Ended}));
  EXPECT_FALSE(a.empty());
  a.clear(), b.clear();
  d->begin = false;
  wait(1);
  touch.drag(Point{10, 10}, Point{150, 10}, 10, 0.2);
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(b, (std::vector<S>{S::Ended}));
  b.clear();
  // Allowed to begin again, so the empty list below can only come from the refused touch.
  d->begin = true;
  d->receive = false;
  wait(1);
  touch.drag(Point{10, 10}, Point{150, 10}, 10, 0.2);
  EXPECT_TRUE(a.empty());
}

TEST_F(GestureTest, SwipeDirectionAndPinchScale) {
  std::vector<S> swipes;
  auto swipe = add<SwipeGestureRecognizer>(swipes);
  swipe->setDirection(kSwipeDirectionLeft);
  touch.drag(Point{100, 100}, Point{200, 100}, 5, 0.1);
  EXPECT_TRUE(swipes.empty());
  wait(1);
  touch.drag(Point{200, 100}, Point{100, 100}, 5, 0.1);
  EXPECT_EQ(swipes, (std::vector<S>{S::Ended}));
  view->removeGestureRecognizer(swipe.get());

  double scale = 0;
  auto pinch = std::make_shared<PinchGestureRecognizer>(
      [&](GestureRecognizer& g) { scale = static_cast<PinchGestureRecognizer&>(g).scale(); });
  view->addGestureRecognizer(pinch);
  wait(1);
  // The fingers start 100 points apart and end 200 apart, so the scale is 200 / 100 = 2. It is
  // measured from the start: against the middle move, 150 apart, it would be 1.33.
  auto fingers = touch.down({Point{100, 150}, Point{200, 150}});
  touch.move(fingers, {Point{75, 150}, Point{225, 150}});
  touch.move(fingers, {Point{50, 150}, Point{250, 150}});
  touch.up(fingers);
  EXPECT_NEAR(scale, 2, 1e-9);
  EXPECT_EQ(pinch->state(), S::Possible);  // reset after the gesture
}

TEST_F(GestureTest, ButtonTouchesWinOverASuperviewsTap) {
  std::vector<S> taps;
  add<TapGestureRecognizer>(taps);
  auto button = std::make_shared<Control>(Rect(10, 10, 50, 50));
  view->addSubview(button);
  int pressed = 0;
  button->addTarget([&](Control&, const Event*) { ++pressed; }, kControlEventTouchUpInside);
  // (20, 20) lies in the button, which covers 10 to 60 on both axes, so the recognizer on the view
  // below must stay silent. The tap at (200, 200) then shows that it still works elsewhere.
  touch.tap(Point{20, 20});
  test::drainRunLoop();
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(taps.empty());
  wait(1);
  touch.tap(Point{200, 200});
  test::drainRunLoop();
  EXPECT_EQ(taps.size(), 1u);
}

}  // namespace
}  // namespace platform::ui
