#include "platform/ui/lists/scroll_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

struct ScrollLog : ScrollViewDelegate {
  std::vector<std::string> calls;
  std::shared_ptr<View> zoomView;
  // Consecutive did-scroll reports collapse into one entry.
  void add(const std::string& s) {
    if (s == "scroll" && !calls.empty() && calls.back() == "scroll")
      return;
    calls.push_back(s);
  }
  void scrollViewDidScroll(ScrollView&) override { add("scroll"); }
  void scrollViewWillBeginDragging(ScrollView&) override { add("willBeginDragging"); }
  void scrollViewWillEndDraggingWithVelocity(ScrollView&, Point, Point*) override {
    add("willEndDragging");
  }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    add(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { add("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(ScrollView&) override { add("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { add("didEndScrollingAnimation"); }
  bool scrollViewShouldScrollToTop(ScrollView&) override {
    add("shouldScrollToTop");
    return true;
  }
  void scrollViewDidScrollToTop(ScrollView&) override { add("didScrollToTop"); }
  std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
  void scrollViewDidZoom(ScrollView&) override { add("zoom"); }
};

struct ScrollViewTest : test::UiTest {
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 320, 480));
  std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 480));
  std::shared_ptr<ScrollLog> log = std::make_shared<ScrollLog>();
  TouchSynthesizer touch{*window};

  ScrollViewTest() {
    window->makeKeyAndVisible();
    window->addSubview(scroll);
    scroll->setContentSize(Size{320, 2000});
    scroll->setDelegate(log);
  }
  void wait(double s) {
    clock.advance(s);
    test::drainRunLoop();
  }
};

TEST_F(ScrollViewTest, FlickReportsDragThenGlideInThePhonesOrder) {
  touch.drag(Point{160, 400}, Point{160, 200}, 10, 0.1);
  EXPECT_GT(scroll->contentOffset().y, 150);
  EXPECT_TRUE(scroll->isDecelerating());
  double afterDrag = scroll->contentOffset().y;
  wait(5);
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_GT(scroll->contentOffset().y, afterDrag);  // kept moving on the clock
  EXPECT_LE(scroll->contentOffset().y, scroll->maximumContentOffset().y);
  EXPECT_EQ(log->calls,
            (std::vector<std::string>{"willBeginDragging", "scroll", "willEndDragging",
                                      "didEndDragging(decelerate)", "willBeginDecelerating",
                                      "scroll", "didEndDecelerating"}));
}

TEST_F(ScrollViewTest, SlowDragWithoutVelocityEndsWithoutGlide) {
  auto t = touch.down(Point{160, 400});
  for (int i = 1; i <= 10; ++i) {
    touch.wait(0.05);
    touch.move(t, Point{160, 400.0 - 10 * i});
  }
  touch.wait(0.5);  // hold still before lifting
  touch.move(t, Point{160, 300});
  touch.up(t);
  test::drainRunLoop();
  EXPECT_NEAR(scroll->contentOffset().y, 100, 0.5);
  EXPECT_EQ(log->calls, (std::vector<std::string>{"willBeginDragging", "scroll", "willEndDragging",
                                                  "didEndDragging"}));
}

TEST_F(ScrollViewTest, DragPastTheTopBouncesBackOrStopsAtTheEdge) {
  touch.drag(Point{160, 100}, Point{160, 300}, 10, 0.5);
  EXPECT_LT(scroll->contentOffset().y, 0);  // rubber band
  EXPECT_GT(scroll->contentOffset().y, -200);
  wait(2);
  EXPECT_EQ(scroll->contentOffset().y, 0);

  scroll->setBounces(false);
  touch.drag(Point{160, 100}, Point{160, 300}, 10, 0.5);
  EXPECT_EQ(scroll->contentOffset().y, 0);
}

// A drag-end observer that widens the top inset (a refresh control holding its
// place) is heard before the glide picks its target: the content glides back to
// the new limit at once, never past it, and rests there with nothing left to do.
TEST_F(ScrollViewTest, TheGlideAimsWithinTheLimitsTheDragEndObserversLeave) {
  struct Case {
    const char* name;
    double pull;    // finger travel down from the top
    double restAt;  // where the content must end
  };
  for (const Case& c : {Case{"pulled past the control", 300, -60}, Case{"short pull", 60, 0}}) {
    SCOPED_TRACE(c.name);
    scroll->setContentInset({});
    scroll->setContentOffset(Point{0, 0});
    test::drainRunLoop();
    auto holdPlace = scroll->addDraggingObserver(nullptr, [](ScrollView& sv, bool) {
      if (sv.contentOffset().y < -60 && sv.contentInset().top == 0)
        sv.setContentInset({60, 0, 0, 0});
    });
    double highest = -1e9;
    auto watch = scroll->addContentOffsetObserver([&](ScrollView& sv, Point, Point now) {
      if (!sv.isDragging())
        highest = std::max(highest, now.y);
    });
    touch.drag(Point{160, 100}, Point{160, 100 + c.pull}, 10, 0.5);
    wait(2);
    EXPECT_EQ(scroll->contentOffset().y, c.restAt);
    EXPECT_LE(highest, c.restAt);  // glided straight to its rest
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
  }
}

TEST_F(ScrollViewTest, AnimatedOffsetMovesOnTheClockAndReportsItsEnd) {
  scroll->setContentOffset(Point{0, 500}, true);
  EXPECT_EQ(scroll->contentOffset().y, 0);
  wait(0.15);
  double half = scroll->contentOffset().y;
  EXPECT_GT(half, 0);
  EXPECT_LT(half, 500);
  wait(1);
  EXPECT_EQ(scroll->contentOffset().y, 500);
  EXPECT_EQ(log->calls, (std::vector<std::string>{"scroll", "didEndScrollingAnimation"}));

  log->calls.clear();
  EXPECT_TRUE(scroll->scrollToTop());
  wait(1);
  EXPECT_EQ(scroll->contentOffset().y, 0);
  EXPECT_EQ(log->calls,
            (std::vector<std::string>{"shouldScrollToTop", "scroll", "didScrollToTop"}));
}

TEST_F(ScrollViewTest, PagingSnapsToWholePages) {
  scroll->setContentSize(Size{320 * 4, 480});
  scroll->setPagingEnabled(true);
  touch.drag(Point{300, 200}, Point{100, 200}, 10, 0.1);  // quick flick to the left
  wait(2);
  EXPECT_EQ(scroll->contentOffset(), (Point{320, 0}));
  touch.drag(Point{200, 200}, Point{150, 200}, 10, 1.0);  // short slow drag: stays
  wait(2);
  EXPECT_EQ(scroll->contentOffset(), (Point{320, 0}));
}

// A turn of the wheel (or a touchpad's swipe) on a paging view moves the content with it, then,
// once quiet, glides on to the page it headed for and reports that as a glide's end; a stray
// drift of a few points goes back.
TEST_F(ScrollViewTest, TheWheelEndsOnAPageWhenPaging) {
  struct Case {
    const char* name;
    std::vector<double> turns;  // sideways wheel points, 0.05 s apart
    double restsAt;
  };
  const Case cases[] = {
      {"one notch on", {40}, 640},
      {"one notch back", {-40}, 0},
      {"a swipe with momentum", {12, 30, 45, 30, 14, 6, 2}, 640},
      {"a long turn", {40, 40, 40, 40, 40, 40, 40, 40, 40, 40}, 960},
      {"a stray drift", {3, 3, 2}, 320},
      {"past the last page",
       {40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40,
        40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40},
       960},
  };
  scroll->setContentSize(Size{320 * 4, 480});
  scroll->setPagingEnabled(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scroll->setContentOffset(Point{320, 0});
    log->calls.clear();
    for (double turn : c.turns) {
      scroll->scrollWheel(Point{160, 200}, turn, 0);
      wait(0.05);
      EXPECT_FALSE(scroll->isDecelerating()) << "settled while the wheel still turns";
    }
    wait(2);
    EXPECT_EQ(scroll->contentOffset(), (Point{c.restsAt, 0}));
    EXPECT_EQ(log->calls.back(), "didEndDecelerating");
    EXPECT_EQ(std::count(log->calls.begin(), log->calls.end(), "willBeginDecelerating"), 1);
    EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
  }
  // Without paging the wheel leaves the content where it took it.
  scroll->setPagingEnabled(false);
  scroll->setContentOffset(Point{320, 0});
  log->calls.clear();
  scroll->scrollWheel(Point{160, 200}, 40, 0);
  wait(2);
  EXPECT_EQ(scroll->contentOffset(), (Point{360, 0}));
  EXPECT_EQ(log->calls, std::vector<std::string>{"scroll"});
}

TEST_F(ScrollViewTest, InsetsLimitsAndVisibleRects) {
  scroll->setContentInset(EdgeInsets{100, 0, 50, 0});
  EXPECT_EQ(scroll->contentOffset().y, -100);  // content stays where it was on screen
  EXPECT_EQ(scroll->minimumContentOffset().y, -100);
  EXPECT_EQ(scroll->maximumContentOffset().y, 2000 + 50 - 480);
  scroll->scrollRectToVisible(Rect(0, 1000, 10, 100), false);
  EXPECT_EQ(scroll->contentOffset().y, 1100 - 480);
  scroll->scrollRectToVisible(Rect(0, 10, 10, 10), false);
  EXPECT_EQ(scroll->contentOffset().y, 10);
  scroll->setScrollEnabled(false);
  Point before = scroll->contentOffset();
  touch.drag(Point{160, 400}, Point{160, 100});
  EXPECT_EQ(scroll->contentOffset(), before);
}

TEST_F(ScrollViewTest, ZoomScalesTheDelegatesViewWithinLimits) {
  log->zoomView = std::make_shared<View>(Rect(0, 0, 320, 480));
  scroll->addSubview(log->zoomView);
  scroll->setContentSize(Size{320, 480});
  scroll->setMinimumZoomScale(1);
  scroll->setMaximumZoomScale(4);
  scroll->setZoomScale(2);
  EXPECT_EQ(scroll->zoomScale(), 2);
  EXPECT_EQ(scroll->contentSize(), (Size{640, 960}));
  EXPECT_EQ(log->zoomView->frame(), Rect(0, 0, 640, 960));
  scroll->setZoomScale(10);
  EXPECT_EQ(scroll->zoomScale(), 4);
  scroll->zoomToRect(Rect(0, 0, 160, 240), false);
  EXPECT_EQ(scroll->zoomScale(), 2);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
}

double shownOpacity(const Layer& bar) {
  return bar.presented<double>("opacity", bar.opacity());
}

TEST_F(ScrollViewTest, IndicatorsShowWhileTheContentMovesAndFadeAfterwards) {
  scroll->setScrollIndicatorInsets(EdgeInsets{64, 0, 0, 0});
  auto& bar = *scroll->verticalScrollIndicator();
  EXPECT_EQ(shownOpacity(bar), 0);
  EXPECT_TRUE(scroll->horizontalScrollIndicator()->isHidden());  // nothing to scroll sideways

  auto t = touch.down(Point{160, 400});
  for (int i = 1; i <= 10; ++i) {
    touch.wait(0.05);
    touch.move(t, Point{160, 400.0 - 20 * i});
  }
  test::drainRunLoop();
  ASSERT_NEAR(scroll->contentOffset().y, 200, 0.5);
  EXPECT_EQ(shownOpacity(bar), 1);
  // A thin bar at the trailing edge, in the content's coordinates; its length is
  // the visible share of the track below the inset, its place the scrolled share.
  double track = 480 - 64 - 6;
  double length = track * 480 / 2000;
  Rect f = bar.frame();
  EXPECT_DOUBLE_EQ(f.minX(), 320 - 3 - 2.5);
  EXPECT_DOUBLE_EQ(f.width(), 2.5);
  EXPECT_NEAR(f.height(), length, 1e-9);
  EXPECT_NEAR(f.minY(), 200 + 64 + 3 + (track - length) * 200 / (2000 - 480), 1e-9);
  // Drawn above the content.
  auto shot = window->snapshotImage(1);
  auto px = shot->bitmap().pixel(316, static_cast<int>(f.midY() - 200));
  EXPECT_LT(px & 0xff, 200u);

  touch.wait(0.5);  // hold still: no glide
  touch.move(t, Point{160, 200});
  touch.up(t);
  wait(0.45);
  EXPECT_EQ(shownOpacity(bar), 1);  // still there right after the drag
  wait(0.05);
  wait(0.1);
  EXPECT_GT(shownOpacity(bar), 0);  // fading
  EXPECT_LT(shownOpacity(bar), 1);
  wait(0.2);
  EXPECT_EQ(shownOpacity(bar), 0);
  EXPECT_FALSE(bar.hasAnimations());

  // A flash shows them without moving anything; pulled past the top, the bar
  // shortens.
  scroll->flashScrollIndicators();
  EXPECT_EQ(shownOpacity(bar), 1);
  wait(0.5);
  wait(0.3);
  EXPECT_EQ(shownOpacity(bar), 0);
  scroll->setContentOffset(Point{0, -50});
  EXPECT_NEAR(bar.frame().height(), length - 50, 1e-9);
  EXPECT_DOUBLE_EQ(bar.frame().minY(), -50 + 64 + 3);
  scroll->setShowsVerticalScrollIndicator(false);
  EXPECT_TRUE(bar.isHidden());
}

// Records what reaches a view inside the content.
struct TouchLog : View {
  using View::View;
  std::vector<std::string> calls;
  bool handlesTouches() const override { return true; }
  void touchesBegan(const TouchSet&, const Event*) override { calls.push_back("began"); }
  void touchesEnded(const TouchSet&, const Event*) override { calls.push_back("ended"); }
  void touchesCancelled(const TouchSet&, const Event*) override { calls.push_back("cancelled"); }
};

TEST_F(ScrollViewTest, ContentTouchesWaitForADragToStart) {
  struct Case {
    const char* name;
    bool delays;
    bool drag;         // the finger moves right away: the scroll view takes it
    double holdFirst;  // seconds still before moving or lifting
    std::vector<std::string> seenBeforeUp;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"quick tap", true, false, 0.05, {}, {"began", "ended"}},
      {"long press", true, false, 0.3, {"began"}, {"began", "ended"}},
      {"drag", true, true, 0.02, {}, {}},
      {"drag after the wait", true, true, 0.3, {"began", "cancelled"}, {"began", "cancelled"}},
      {"not delayed: tap", false, false, 0.05, {"began"}, {"began", "ended"}},
      {"not delayed: drag", false, true, 0.02, {"began", "cancelled"}, {"began", "cancelled"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto content = std::make_shared<TouchLog>(Rect(0, 0, 320, 2000));
    scroll->addSubview(content);
    scroll->setDelaysContentTouches(c.delays);
    auto t = touch.down(Point{160, 400});
    wait(c.holdFirst);
    if (c.drag) {
      for (int i = 1; i <= 5; ++i) {
        touch.wait(0.02);
        touch.move(t, Point{160, 400.0 - 20 * i});
      }
    }
    EXPECT_EQ(content->calls, c.seenBeforeUp);
    touch.up(t);
    wait(1);
    EXPECT_EQ(content->calls, c.seen);
    EXPECT_EQ(scroll->contentOffset().y != 0, c.drag);
    content->removeFromSuperview();
    scroll->stopScrolling();
    scroll->setContentOffset(Point{0, 0});
  }
}

}  // namespace
}  // namespace platform::ui

namespace platform::ui {
namespace {

// Offset observers hear old and new offsets after the delegate; one that limits
// the offset makes every observer hear the limited change at once, nested, and
// then the outer change goes on.
TEST_F(ScrollViewTest, OffsetObserversHearOldAndNewAndMayChangeTheOffsetAgain) {
  std::vector<std::string> heard;
  auto text = [](const char* who, Point a, Point b) {
    return std::string(who) + " " + std::to_string(int(a.y)) + ">" + std::to_string(int(b.y));
  };
  auto limit = scroll->addContentOffsetObserver([&](ScrollView& sv, Point old, Point now) {
    heard.push_back(text("limit", old, now));
    if (now.y < -100)
      sv.setContentOffset(Point{0, -100});
  });
  auto second = scroll->addContentOffsetObserver(
      [&](ScrollView&, Point old, Point now) { heard.push_back(text("second", old, now)); });
  scroll->setContentOffset(Point{0, 50});
  scroll->setContentOffset(Point{0, 50});  // no change, no report
  scroll->setContentOffset(Point{0, -150});
  EXPECT_EQ(heard,
            (std::vector<std::string>{"limit 0>50", "second 0>50", "limit 50>-150",
                                      "limit -150>-100", "second -150>-100", "second 50>-150"}));
  EXPECT_EQ(scroll->contentOffset().y, -100);
  EXPECT_EQ(log->calls, (std::vector<std::string>{"scroll"}));
}

// Observers that remove themselves or others while a report runs.
TEST_F(ScrollViewTest, ObserversMayRemoveThemselvesAndOthersDuringAReport) {
  std::vector<std::string> heard;
  ScrollViewObserverToken first, second, third;
  first = scroll->addContentOffsetObserver([&](ScrollView&, Point, Point) {
    heard.push_back("first");
    first.reset();  // itself
    third.reset();  // one not yet called
  });
  second = scroll->addContentOffsetObserver([&](ScrollView&, Point, Point) {
    heard.push_back("second");
    // Added during a report: heard from the next report on.
    if (!third.active())
      third = scroll->addContentOffsetObserver(
          [&](ScrollView&, Point, Point) { heard.push_back("late"); });
  });
  third = scroll->addContentOffsetObserver(
      [&](ScrollView&, Point, Point) { heard.push_back("third"); });
  scroll->setContentOffset(Point{0, 10});
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(first.active());
  heard.clear();
  scroll->setContentOffset(Point{0, 20});
  EXPECT_EQ(heard, (std::vector<std::string>{"second", "late"}));
}

// A token outliving its scroll view does nothing; a dropped token ends the observation.
TEST_F(ScrollViewTest, ObservationsEndWithTheirTokenOrTheScrollView) {
  int calls = 0;
  auto other = std::make_shared<ScrollView>(Rect(0, 0, 100, 100));
  auto token = other->addContentOffsetObserver([&](ScrollView&, Point, Point) { ++calls; });
  other->setContentOffset(Point{0, 5});
  EXPECT_EQ(calls, 1);
  other.reset();
  EXPECT_FALSE(token.active());
  token.reset();  // harmless
  {
    auto dropped = scroll->addContentOffsetObserver([&](ScrollView&, Point, Point) { ++calls; });
  }
  scroll->setContentOffset(Point{0, 5});
  EXPECT_EQ(calls, 1);
  // Moved tokens keep the observation; the moved-from one ends nothing.
  auto kept = scroll->addContentOffsetObserver([&](ScrollView&, Point, Point) { ++calls; });
  ScrollViewObserverToken moved = std::move(kept);
  kept.reset();
  scroll->setContentOffset(Point{0, 6});
  EXPECT_EQ(calls, 2);
}

// Drag observers hear the start of a drag and its end after the delegate, and
// whether a glide follows.
TEST_F(ScrollViewTest, DragObserversHearTheStartAndEndOfEachDrag) {
  struct Order : ScrollLog {
    std::vector<std::string>* shared = nullptr;
    void scrollViewWillBeginDragging(ScrollView&) override { shared->push_back("delegate begin"); }
    void scrollViewDidEndDragging(ScrollView&, bool) override { shared->push_back("delegate end"); }
  };
  std::vector<std::string> heard;
  auto order = std::make_shared<Order>();
  order->shared = &heard;
  scroll->setDelegate(order);
  auto token = scroll->addDraggingObserver(
      [&](ScrollView& sv) { heard.push_back(sv.isDragging() ? "begin dragging" : "begin?"); },
      [&](ScrollView&, bool decelerate) {
        heard.push_back(decelerate ? "end, gliding" : "end, still");
      });
  auto onlyEnd =
      scroll->addDraggingObserver(nullptr, [&](ScrollView&, bool) { heard.push_back("only end"); });
  touch.drag(Point{160, 400}, Point{160, 200}, 10, 0.1);
  wait(5);
  EXPECT_EQ(heard, (std::vector<std::string>{"delegate begin", "begin dragging", "delegate end",
                                             "end, gliding", "only end"}));
  heard.clear();
  token.reset();
  auto t = touch.down(Point{160, 300});
  for (int i = 1; i <= 5; ++i) {
    touch.wait(0.05);
    touch.move(t, Point{160, 300.0 + 10 * i});
  }
  touch.wait(0.5);
  touch.up(t);
  test::drainRunLoop();
  EXPECT_EQ(heard, (std::vector<std::string>{"delegate begin", "delegate end", "only end"}));
}

}  // namespace
}  // namespace platform::ui
