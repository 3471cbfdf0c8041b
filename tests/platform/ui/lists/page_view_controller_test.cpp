/*
 * Runs a page view controller over three pages, changing pages from code and by dragging. The data
 * source finds neighbours by position in a list, and the delegate logs each transition by page
 * index, so the log tells both which page was asked for and which was left. Animations move only
 * when the test advances the clock and drains the run loop, which lets it look at the state before
 * and after a slide.
 */
#include "platform/ui/lists/page_view_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

struct Pages : PageViewControllerDataSource, PageViewControllerDelegate {
  std::vector<std::shared_ptr<ViewController>> pages;
  std::vector<std::string> log;
  // Pages are matched by address; a controller outside the list gives -1.
  int indexOf(ViewController& c) {
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i].get() == &c)
        return static_cast<int>(i);
    return -1;
  }
  std::shared_ptr<ViewController> pageViewControllerViewControllerBeforeViewController(
      PageViewController&,
      ViewController& c) override {
    int i = indexOf(c);
    return i > 0 ? pages[i - 1] : nullptr;
  }
  std::shared_ptr<ViewController> pageViewControllerViewControllerAfterViewController(
      PageViewController&,
      ViewController& c) override {
    int i = indexOf(c);
    // The cast keeps the comparison signed. For the last of three pages, 2 + 1 is not below 3, so
    // the answer is null and paging stops there.
    return i + 1 < static_cast<int>(pages.size()) ? pages[i + 1] : nullptr;
  }
  void pageViewControllerWillTransitionToViewControllers(
      PageViewController&,
      const std::vector<std::shared_ptr<ViewController>>& pending) override {
    log.push_back("will " + std::to_string(indexOf(*pending[0])));
  }
  void pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
      PageViewController&,
      bool finished,
      const std::vector<std::shared_ptr<ViewController>>& previous,
      bool completed) override {
    // The suffix appears only when the animation finished and the page really changed, so a drag
    // that falls back would read differently in the log.
    log.push_back("did from " + std::to_string(indexOf(*previous[0])) +
                  (finished && completed ? " completed" : ""));
  }
};

struct PageViewControllerTest : test::UiTest {
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 320, 480));
  std::shared_ptr<PageViewController> pvc = std::make_shared<PageViewController>();
  std::shared_ptr<Pages> pages = std::make_shared<Pages>();
  // Built from the window, so it must stay declared after it: members are initialised in
  // declaration order.
  TouchSynthesizer touch{*window};

  PageViewControllerTest() {
    for (int i = 0; i < 3; ++i)
      pages->pages.push_back(std::make_shared<ViewController>());
    pvc->setDataSource(pages);
    pvc->setDelegate(pages);
    window->setRootViewController(pvc);
    window->makeKeyAndVisible();
  }
  void wait(double s) {
    // The clock moves first so that timed work is due by the time the run loop is drained.
    clock.advance(s);
    test::drainRunLoop();
  }
  ViewController* current() {
    return pvc->viewControllers().empty() ? nullptr : pvc->viewControllers().front().get();
  }
};

TEST_F(PageViewControllerTest, SetViewControllersSlidesAndCompletes) {
  std::vector<bool> done;
  pvc->setViewControllers({pages->pages[0]}, PageViewControllerNavigationDirection::Forward, false,
                          [&](bool f) { done.push_back(f); });
  // Without animation the completion runs before the call returns, so no waiting is needed.
  EXPECT_EQ(done, (std::vector<bool>{true}));
  EXPECT_EQ(pages->pages[0]->parentViewController(), pvc.get());
  EXPECT_EQ(pages->pages[0]->view()->frame(), Rect(0, 0, 320, 480));

  pvc->setViewControllers({pages->pages[2]}, PageViewControllerNavigationDirection::Reverse, true,
                          [&](bool f) { done.push_back(f); });
  // The new page counts as current as soon as the slide begins, while the completion waits for its
  // end. The direction is independent of the list order: page 2 comes in with Reverse.
  EXPECT_EQ(current(), pages->pages[2].get());
  EXPECT_EQ(done.size(), 1u);
  wait(1);
  EXPECT_EQ(done, (std::vector<bool>{true, true}));
  EXPECT_EQ(pages->pages[0]->parentViewController(), nullptr);
  EXPECT_EQ(pages->pages[0]->view()->superview(), nullptr);
  EXPECT_TRUE(pages->log.empty());  // programmatic changes tell the delegate nothing
}

TEST_F(PageViewControllerTest, DragsTurnPagesThroughTheDataSource) {
  pvc->setViewControllers({pages->pages[0]}, PageViewControllerNavigationDirection::Forward, false);
  // A leftward drag of 240 of the 320 points brings in the next page.
  touch.drag(Point{300, 200}, Point{60, 200}, 10, 0.3);
  wait(1);
  EXPECT_EQ(current(), pages->pages[1].get());
  touch.drag(Point{300, 200}, Point{60, 200}, 10, 0.3);
  wait(1);
  EXPECT_EQ(current(), pages->pages[2].get());
  touch.drag(Point{300, 200}, Point{60, 200}, 10, 0.3);  // no page after the last
  wait(1);
  EXPECT_EQ(current(), pages->pages[2].get());
  touch.drag(Point{100, 200}, Point{140, 200}, 10, 1.0);  // too short and slow
  wait(1);
  EXPECT_EQ(current(), pages->pages[2].get());
  touch.drag(Point{20, 200}, Point{300, 200}, 10, 0.3);
  wait(1);
  EXPECT_EQ(current(), pages->pages[1].get());
  // Each completed turn leaves a pair of entries. The drag past the last page and the short slow
  // one leave none, so the delegate hears only of the three real turns.
  EXPECT_EQ(pages->log,
            (std::vector<std::string>{"will 1", "did from 0 completed", "will 2",
                                      "did from 1 completed", "will 1", "did from 2 completed"}));
}

}  // namespace
}  // namespace platform::ui
