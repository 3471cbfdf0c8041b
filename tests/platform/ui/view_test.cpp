/*
 * Exercises the view hierarchy through its public calls: main-thread checks, geometry, subview
 * order, layout, hit testing, tint, move hooks and control events. Both suite names are aliases of
 * one fixture type, and each test builds its own small tree, so nothing carries over between them
 * through the views. Layout tests request work and then either drain the run loop, which performs
 * the pending pass, or force it with layoutIfNeeded. Small subclasses override the hooks and
 * record calls in counters or logs, so the order and number of calls can be compared exactly.
 */
#include "platform/ui/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/thread_checks.h"

namespace platform::ui {
namespace {

using ViewTest = test::UiTest;
using ControlTest = test::UiTest;

// The rectangle is the frame, in the superview's coordinates. Tests keep the returned shared
// pointer and pass get() where a call takes a raw view.
ViewPtr make(double x, double y, double w, double h) {
  return std::make_shared<View>(Rect(x, y, w, h));
}

// The view hierarchy, layout and drawing belong to the main thread: a call from another thread
// fails the test instead of racing with it.
TEST_F(ViewTest, HierarchyAndLayoutCallsFromAnotherThreadAreReported) {
  auto root = make(0, 0, 100, 100);
  auto child = make(0, 0, 10, 10);
  std::vector<std::string> reported;
  {
    // Collects the thread reports for the length of this block, so they can be examined as data.
    kv::test::ThreadCheckCapture capture;
    std::thread([&] {
      // join() finishes both calls before the messages are read, so the test itself never touches
      // the tree from two threads at once.
      root->addSubview(child);
      root->layoutIfNeeded();
    }).join();
    // Taken before the main-thread call below, so that an unchanged count afterwards shows that
    // call added no report.
    reported = capture.messages();
    child->removeFromSuperview();  // on the main thread
    EXPECT_EQ(capture.messages().size(), reported.size());
  }
  // An assertion rather than an expectation, because front() on an empty vector is undefined.
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.front(), "View: adding a subview was called off the main thread");
  // Searched for anywhere in the list: adding the subview may produce more than one report, so the
  // position of this one is not fixed.
  EXPECT_NE(std::find(reported.begin(), reported.end(),
                      "View::layoutIfNeeded was called off the main thread"),
            reported.end());
}

TEST_F(ViewTest, FrameBoundsCenterAndTransformStayConsistent) {
  auto v = make(10, 20, 100, 50);
  EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
  EXPECT_EQ(v->center(), (Point{60, 45}));
  // Moving the centre keeps the size: 100 - 100/2 = 50 across and 100 - 50/2 = 75 down.
  v->setCenter(Point{100, 100});
  EXPECT_EQ(v->frame(), Rect(50, 75, 100, 50));
  v->setBounds(Rect(0, 0, 40, 40));
  EXPECT_EQ(v->frame(), Rect(80, 80, 40, 40));  // grows around the centre
  // The transform acts about the centre and changes the frame only: 40 points become 80, so the
  // origin is 100 - 80/2 = 60, while the bounds stay at 40.
  v->setTransform(AffineTransform::makeScale(2, 2));
  EXPECT_EQ(v->frame(), Rect(60, 60, 80, 80));
  EXPECT_EQ(v->bounds(), Rect(0, 0, 40, 40));
}

TEST_F(ViewTest, SubviewOrderOperationsKeepLayersInStep) {
  auto root = make(0, 0, 100, 100);
  auto a = make(0, 0, 1, 1), b = make(0, 0, 1, 1), c = make(0, 0, 1, 1), d = make(0, 0, 1, 1);
  root->addSubview(a);
  root->addSubview(b);
  // Index 0 is the back. The list goes from "ab" to "cab", and placing d directly above a gives
  // "cadb".
  root->insertSubviewAtIndex(c, 0);
  root->insertSubviewAboveSubview(d, a.get());
  // Spells the children from back to front, once from the views and once from their layers, and
  // expects both spellings to agree. Every call therefore checks the layer tree as well as the
  // order it returns. Anything other than a, b or c is spelled d.
  auto order = [&] {
    std::string s;
    for (auto& v : root->subviews())
      s += v == a ? 'a' : v == b ? 'b' : v == c ? 'c' : 'd';
    std::string l;
    for (auto& layer : root->layer()->sublayers())
      l += layer == a->layer() ? 'a' : layer == b->layer() ? 'b' : layer == c->layer() ? 'c' : 'd';
    EXPECT_EQ(s, l);
    return s;
  };
  EXPECT_EQ(order(), "cadb");
  root->bringSubviewToFront(c.get());
  EXPECT_EQ(order(), "adbc");
  root->sendSubviewToBack(b.get());
  EXPECT_EQ(order(), "badc");
  // c is already a child, so this moves it instead of adding it twice: "badc" becomes "bcad".
  root->insertSubviewBelowSubview(c, a.get());
  EXPECT_EQ(order(), "bcad");
  // Removal has to detach both trees, hence the checks on the superview and on the superlayer.
  d->removeFromSuperview();
  EXPECT_EQ(order(), "bca");
  EXPECT_EQ(d->superview(), nullptr);
  EXPECT_EQ(d->layer()->superlayer(), nullptr);
  a->setTag(7);
  EXPECT_EQ(root->viewWithTag(7), a.get());
  EXPECT_TRUE(a->isDescendantOfView(root.get()));
}

TEST_F(ViewTest, ConvertsPointsAndRectsThroughTransforms) {
  auto root = make(0, 0, 320, 480);
  auto child = make(100, 50, 100, 100);
  auto grandchild = make(10, 10, 20, 20);
  root->addSubview(child);
  child->addSubview(grandchild);
  // The origins add up along the chain: 100 + 10 across and 50 + 10 down.
  EXPECT_EQ(grandchild->convertPointToView(Point{0, 0}, root.get()), (Point{110, 60}));
  EXPECT_EQ(root->convertPointToView(Point{110, 60}, grandchild.get()), (Point{0, 0}));
  child->setBounds(Rect(0, 20, 100, 100));  // scrolled down by 20
  // The size did not change, so the child stays at y = 50, and its content moves up by the bounds
  // origin: 50 + 10 - 20 = 40. A null target converts to the top of the tree, here the same
  // coordinates as root's.
  EXPECT_EQ(grandchild->convertPointToView(Point{0, 0}, nullptr), (Point{110, 40}));
  child->setTransform(AffineTransform::makeRotation(std::numbers::pi / 2));
  // Checks a round trip, with a tolerance because the sine and cosine of a quarter turn are not
  // exact in floating point.
  Point p = grandchild->convertPointToView(Point{0, 0}, root.get());
  Point back = grandchild->convertPointFromView(p, root.get());
  EXPECT_NEAR(back.x, 0, 1e-9);
  EXPECT_NEAR(back.y, 0, 1e-9);
  // This is the child's whole bounds. A quarter turn about the centre (150, 100) maps the
  // 100-point square onto itself, so width and middle are unchanged.
  Rect r = child->convertRectToView(Rect(0, 20, 100, 100), root.get());
  EXPECT_NEAR(r.width(), 100, 1e-9);
  EXPECT_NEAR(r.midX(), 150, 1e-9);
}

TEST_F(ViewTest, AutoresizingSharesSizeChangesAmongFlexibleParts) {
  // The parent grows by 100 across and 200 down, and the flexible parts of each axis absorb that.
  // Flexible width and height give 80 + 100 = 180 and 80 + 200 = 280; flexible left and top
  // margins move the origin to 110 and 210. With both side margins flexible each takes 50, so x is
  // 10 + 50 = 60, and the vertical axis, having no flexible part, stays put.
  struct Case {
    unsigned mask;
    Rect expected;
  } cases[] = {
      {kAutoresizingNone, Rect(10, 10, 80, 80)},
      {kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight, Rect(10, 10, 180, 280)},
      {kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleTopMargin, Rect(110, 210, 80, 80)},
      {kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleRightMargin, Rect(60, 10, 80, 80)},
  };
  for (auto& c : cases) {
    auto parent = make(0, 0, 100, 100);
    auto child = make(10, 10, 80, 80);
    // The mask must be set before the parent's frame changes, since the resize is what applies it.
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    parent->setFrame(Rect(0, 0, 200, 300));
    EXPECT_EQ(child->frame(), c.expected) << c.mask;
  }
}

// Counts its layout calls, and reports a fixed fitting size whatever size it is offered, so
// sizeToFit has a known result.
class SizedCountingView : public View {
 public:
  using View::View;
  int layouts = 0;
  void layoutSubviews() override { ++layouts; }
  Size sizeThatFits(Size) const override { return Size{42, 24}; }
};

TEST_F(ViewTest, LayoutRunsOnceInTheNextPassOrAtOnceWhenForced) {
  auto window = std::make_shared<Window>(Rect(0, 0, 100, 100));
  window->makeKeyAndVisible();
  auto v = std::make_shared<SizedCountingView>(Rect(0, 0, 10, 10));
  window->addSubview(v);
  test::drainRunLoop();
  EXPECT_EQ(v->layouts, 1);
  // Two requests before a pass merge into one layout, and neither lays out on the spot: the count
  // stays at 1 until the run loop is drained.
  v->setNeedsLayout();
  v->setNeedsLayout();
  EXPECT_EQ(v->layouts, 1);
  test::drainRunLoop();
  EXPECT_EQ(v->layouts, 2);
  v->setNeedsLayout();
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 3);
  // The forced layout above used up the request, so with nothing pending this call does nothing.
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 3);
  v->setFrame(Rect(0, 0, 20, 20));  // a size change asks for layout
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 4);
  v->sizeToFit();
  EXPECT_EQ(v->bounds().size, (Size{42, 24}));
}

// Layers lay out too: a layer of its own runs layoutSublayers in the pass after
// setNeedsLayout, and a view's layoutSublayersOfLayer runs its own layout
// (layoutSubviews) before what a subclass adds.
TEST_F(ViewTest, LayersLayOutAndViewsHookIntoTheirLayersLayout) {
  // Calls the base implementation first and then counts, so the normal layer layout still happens.
  struct CountingLayer : Layer {
    int layouts = 0;
    void layoutSublayers() override {
      Layer::layoutSublayers();
      ++layouts;
    }
  };
  // The base call is what runs layoutSubviews, so that entry precedes the subclass's own. The
  // second entry includes the sublayer count, which shows the layer passed in is the view's own,
  // holding bars.
  struct HookView : View {
    using View::View;
    std::vector<std::string> log;
    void layoutSubviews() override { log.push_back("layoutSubviews"); }
    void layoutSublayersOfLayer(Layer& layer) override {
      View::layoutSublayersOfLayer(layer);
      log.push_back("layoutSublayers:" + std::to_string(layer.sublayers().size()));
    }
  };
  auto window = std::make_shared<Window>(Rect(0, 0, 100, 100));
  auto v = std::make_shared<HookView>(Rect(0, 0, 50, 50));
  auto bars = std::make_shared<CountingLayer>();
  v->layer()->addSublayer(bars);
  window->addSubview(v);
  test::drainRunLoop();
  EXPECT_EQ(v->log, (std::vector<std::string>{"layoutSubviews", "layoutSublayers:1"}));
  EXPECT_EQ(bars->layouts, 1);
  // Only the sublayer is marked, so only its count may rise.
  bars->setNeedsLayout();
  EXPECT_TRUE(bars->needsLayout());
  test::drainRunLoop();
  EXPECT_EQ(bars->layouts, 2);
  EXPECT_EQ(v->log.size(), 2u);  // the view's own layout did not run again
  // The reverse case: laying out the view again adds its two log entries but does not lay out a
  // sublayer that asked for nothing.
  v->setNeedsLayout();
  v->layoutIfNeeded();
  EXPECT_EQ(v->log.size(), 4u);
  EXPECT_EQ(bars->layouts, 2);
}

// A view that takes touches: it has something drawn behind its subviews.
ViewPtr solid(double x, double y, double w, double h) {
  auto v = make(x, y, w, h);
  v->setBackgroundColor(Color::whiteColor());
  return v;
}

TEST_F(ViewTest, HitTestingSkipsHiddenTransparentAndNonInteractiveViews) {
  auto root = solid(0, 0, 300, 300);
  auto back = solid(0, 0, 300, 300);
  auto front = solid(50, 50, 100, 100);
  auto inner = solid(10, 10, 20, 20);
  root->addSubview(back);
  root->addSubview(front);
  front->addSubview(inner);
  // In root's coordinates front covers 50 to 150 and inner 60 to 80, so (65, 65) finds the deepest
  // view, (100, 100) only front, and (200, 200) the sibling behind. A point outside root finds
  // nothing.
  EXPECT_EQ(root->hitTest(Point{65, 65}, nullptr), inner.get());
  EXPECT_EQ(root->hitTest(Point{100, 100}, nullptr), front.get());
  EXPECT_EQ(root->hitTest(Point{200, 200}, nullptr), back.get());
  EXPECT_EQ(root->hitTest(Point{400, 10}, nullptr), nullptr);

  // Each entry switches one property of front on or off. An alpha of 0.005 is above zero yet low
  // enough to count as transparent.
  struct Case {
    const char* what;
    std::function<void(bool)> apply;
  } cases[] = {
      {"hidden", [&](bool on) { front->setHidden(on); }},
      {"transparent", [&](bool on) { front->setAlpha(on ? 0.005 : 1); }},
      {"non-interactive", [&](bool on) { front->setUserInteractionEnabled(!on); }},
  };
  for (auto& c : cases) {
    c.apply(true);
    // Expecting back rather than inner shows that the whole subtree drops out, not just front
    // itself. Undoing the change must bring inner back, which also resets the tree for the next
    // case.
    EXPECT_EQ(root->hitTest(Point{65, 65}, nullptr), back.get()) << c.what;
    c.apply(false);
    EXPECT_EQ(root->hitTest(Point{65, 65}, nullptr), inner.get()) << c.what;
  }
  // Subviews outside their superview's bounds are not hit (the point is not inside).
  auto outside = solid(120, 0, 20, 20);
  front->addSubview(outside);
  // The added view covers x from 170 to 190 in root's coordinates, so the point is within it but
  // beyond front's right edge at 150.
  EXPECT_EQ(root->hitTest(Point{175, 55}, nullptr), back.get());
  // A semi-transparent view still takes touches.
  front->setAlpha(0.5);
  EXPECT_EQ(root->hitTest(Point{100, 100}, nullptr), front.get());
}

// A clear view that handles no touches lets them through to what lies under it, as a header
// over a picture strip must; anything that handles touches, or draws a background, takes them.
TEST_F(ViewTest, ClearViewsWithoutAHandlerLetTouchesThrough) {
  class Handler : public View {
   public:
    using View::View;
    bool handlesTouches() const override { return true; }
  };
  class HandlingController : public ViewController {
    bool handlesTouches() const override { return true; }
  };
  auto root = solid(0, 0, 300, 300);
  auto under = solid(0, 0, 300, 100);
  auto clear = make(0, 0, 300, 100);
  clear->setBackgroundColor(Color::clearColor());
  auto button = std::make_shared<Control>(Rect(250, 0, 50, 50));
  root->addSubview(under);
  root->addSubview(clear);
  clear->addSubview(button);
  // The clear view's own subviews still take their touches; the rest of it is the view under.
  EXPECT_EQ(root->hitTest(Point{260, 10}, nullptr), button.get());
  // The point is inside both clear and under, and clear is in front, so only letting the touch
  // through yields under.
  EXPECT_EQ(root->hitTest(Point{100, 50}, nullptr), under.get());
  // Beside what lies under it the touch reaches the superview.
  EXPECT_EQ(root->hitTest(Point{100, 200}, nullptr), root.get());
  // Held here for the whole test because the view is handed only a raw pointer.
  auto controller = std::make_shared<HandlingController>();
  // Each entry gives the clear view one reason to take touches and then withdraws it, so the same
  // point must switch between clear and under.
  struct Case {
    const char* what;
    std::function<void(bool)> apply;
  } cases[] = {
      {"a gesture recognizer",
       [&, tap = std::make_shared<TapGestureRecognizer>()](bool on) {
         on ? clear->addGestureRecognizer(tap) : clear->removeGestureRecognizer(tap.get());
       }},
      {"a visible background",
       [&](bool on) {
         // Even a faint background counts: an alpha of 0.2 is enough to take the touch.
         clear->setBackgroundColor(on ? Color::redColor().withAlphaComponent(0.2)
                                      : Color::clearColor());
       }},
      {"a controller with touch methods",
       [&](bool on) { clear->setViewController(on ? controller.get() : nullptr); }},
  };
  for (auto& c : cases) {
    c.apply(true);
    EXPECT_EQ(root->hitTest(Point{100, 50}, nullptr), clear.get()) << c.what;
    c.apply(false);
    EXPECT_EQ(root->hitTest(Point{100, 50}, nullptr), under.get()) << c.what;
  }
  // A disabled recognizer handles nothing.
  auto tap = std::make_shared<TapGestureRecognizer>();
  // Disabled before it is attached, so its mere presence on the view must not make the view take
  // touches.
  tap->setEnabled(false);
  clear->addGestureRecognizer(tap);
  EXPECT_EQ(root->hitTest(Point{100, 50}, nullptr), under.get());
  // A view class with touch methods of its own takes them, clear or not.
  auto handler = std::make_shared<Handler>(Rect(0, 0, 100, 100));
  clear->addSubview(handler);
  EXPECT_EQ(root->hitTest(Point{50, 50}, nullptr), handler.get());
  // With nothing under it, a touch on a window's clear views still lands in the window.
  auto window = std::make_shared<Window>(Rect(0, 0, 300, 300));
  window->setBackgroundColor(Color::clearColor());
  auto glass = make(0, 0, 300, 300);
  window->addSubview(glass);
  View::performWithoutAnimation([&] { window->setHidden(false); });
  EXPECT_EQ(window->hitTest(Point{10, 10}, nullptr), window.get());
  View::performWithoutAnimation([&] { window->setHidden(true); });
}

TEST_F(ViewTest, TintColorIsInheritedUntilSet) {
  // The child has no tint of its own at first, so it reports its superview's; its own colour then
  // takes precedence.
  auto root = make(0, 0, 10, 10), child = make(0, 0, 1, 1);
  root->addSubview(child);
  root->setTintColor(Color::redColor());
  EXPECT_EQ(child->tintColor(), Color::redColor());
  child->setTintColor(Color::greenColor());
  EXPECT_EQ(child->tintColor(), Color::greenColor());
}

// Logs the tree hooks in call order. The "will" hooks receive the destination, null on removal, so
// their entries tell arriving from leaving; the "did" hooks have no argument and log the same word
// both ways.
class HookView : public View {
 public:
  using View::View;
  std::vector<std::string> log;
  void willMoveToSuperview(View* s) override { log.push_back(s ? "willSuper" : "willNoSuper"); }
  void didMoveToSuperview() override { log.push_back("didSuper"); }
  void willMoveToWindow(Window* w) override { log.push_back(w ? "willWindow" : "willNoWindow"); }
  void didMoveToWindow() override { log.push_back("didWindow"); }
};

// Both "will" hooks run before both "did" hooks, with the superview ahead of the window in each
// pair, and removal follows the same order. The window is never shown here: being added to its
// tree is enough for the window hooks.
TEST_F(ViewTest, TreeHooksRunAroundMoves) {
  auto window = std::make_shared<Window>(Rect(0, 0, 100, 100));
  auto v = std::make_shared<HookView>(Rect(0, 0, 10, 10));
  window->addSubview(v);
  v->removeFromSuperview();
  EXPECT_EQ(v->log,
            (std::vector<std::string>{"willSuper", "willWindow", "didSuper", "didWindow",
                                      "willNoSuper", "willNoWindow", "didSuper", "didWindow"}));
}

TEST_F(ControlTest, TouchesBecomeControlEvents) {
  auto window = std::make_shared<Window>(Rect(0, 0, 300, 300));
  window->makeKeyAndVisible();
  auto control = std::make_shared<Control>(Rect(100, 100, 50, 50));
  window->addSubview(control);
  std::vector<unsigned> events;
  // Each target records the event it was registered for, so the list gives both which events fired
  // and their order.
  control->addTarget([&](Control&, const Event*) { events.push_back(kControlEventTouchDown); },
                     kControlEventTouchDown);
  control->addTarget([&](Control&, const Event*) { events.push_back(kControlEventTouchUpInside); },
                     kControlEventTouchUpInside);
  int outside = control->addTarget(
      [&](Control&, const Event*) { events.push_back(kControlEventTouchUpOutside); },
      kControlEventTouchUpOutside);
  TouchSynthesizer touch(*window);
  touch.tap(Point{120, 120});
  EXPECT_EQ(events, (std::vector<unsigned>{kControlEventTouchDown, kControlEventTouchUpInside}));
  events.clear();
  auto t = touch.down(Point{120, 120});
  EXPECT_TRUE(control->isHighlighted());
  // The control ends at 150, so the touch is 140 points past its edge on both axes. That drops the
  // highlight and makes the release count as outside.
  touch.move(t, Point{290, 290});  // beyond the 70-point slack
  EXPECT_FALSE(control->isHighlighted());
  touch.up(t);
  EXPECT_EQ(events, (std::vector<unsigned>{kControlEventTouchDown, kControlEventTouchUpOutside}));
  control->removeTarget(outside);
  // The touch-down and touch-up-inside targets are still registered, so an empty list after the
  // tap comes from the control being disabled.
  control->setEnabled(false);
  events.clear();
  touch.tap(Point{120, 120});
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace platform::ui
