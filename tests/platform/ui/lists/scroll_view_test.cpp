#include "platform/ui/lists/scroll_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/clock.h"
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

}  // namespace
}  // namespace platform::ui
