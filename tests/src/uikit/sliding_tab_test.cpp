/*
 * Tests the sliding tab controller, which pairs a strip of tab views with a page controller and
 * keeps the tab list, the shown page, the current index and the highlighted tab in step. The
 * fixture makes five titled tabs, A to E, but adds none, so each test builds its own list and
 * chooses its own window. A listener records what the delegate hears, and the tests compare that
 * record with the page and index after settle(). Further tests cover the strip's geometry, how
 * often it is rebuilt, hiding it, and the look of its tab views.
 */
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/uikit/views/vx_small_views.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::ui::ViewController;

// Sizes are in points and the bitmap has two pixels per point, so block(30, 20, ...) fills 60 by
// 40 pixels and measures 30 by 20.
std::shared_ptr<const Image> block(int w, int h, uint32_t argb) {
  Bitmap b(w * 2, h * 2);
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      b.setPixel(x, y, argb);
  return Image::withBitmap(b, 2);
}

// Records what the delegate hears, with the index the controller names meanwhile.
struct Listener : VXSlidingTabViewControllerDelegate {
  std::vector<std::string> heard;
  void slidingTabViewControllerDidMoveToSlidingTab(VXSlidingTabViewController& c,
                                                   VXSlidingTab& tab) override {
    // The index is read during the callback, so the text shows whether it had already moved. A
    // switch by code from A to B gives "tab B (current 0)", while a swipe gives "tab B (current
    // 1)".
    heard.push_back("tab " + tab.title.value_or("?") + " (current " +
                    std::to_string(c.currentIndex()) + ")");
  }
  void slidingTabViewControllerDidMoveToSlidingTabIndex(VXSlidingTabViewController&,
                                                        size_t index) override {
    heard.push_back("index " + std::to_string(index));
  }
};

class SlidingTabTest : public kv::test::UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    tabs = std::make_shared<VXSlidingTabViewController>();
    tabs->setDelegate(listener);
    for (const char* name : {"A", "B", "C", "D", "E"}) {
      auto page = std::make_shared<ViewController>();
      page->setTitle(name);
      // The fixture keeps every tab alive, so a test can remove one from the controller and still
      // use it later.
      all.push_back(VXSlidingTab::tabWithViewController(page, std::string(name)));
    }
  }
  // The title of the page shown, "-" for none.
  std::string shown() const {
    const auto& pages = tabs->pageViewController()->viewControllers();
    return pages.empty() ? "-" : pages.back()->title();
  }
  std::string titles() const {
    std::string s;
    for (auto& t : tabs->datasource())
      s += t->title.value_or("?");
    return s;
  }

  std::shared_ptr<VXSlidingTabViewController> tabs;
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
  std::vector<std::shared_ptr<VXSlidingTab>> all;
};

// The rows run in order on one controller, and each starts from the list, page and index the row
// before it left. Moving, adding or dropping a row changes what the later ones must expect.
TEST_F(SlidingTabTest, TabOperationsShowTheRightPageAndIndex) {
  using Step =
      std::function<void(VXSlidingTabViewController&, std::vector<std::shared_ptr<VXSlidingTab>>&)>;
  struct Case {
    const char* name;
    Step step;
    const char* titles;
    const char* shown;
    long index;
    std::vector<std::string> heard;
  };
  // An insert leaves the index alone and the page follows it: with C shown at 1 in ACBD, putting E
  // at 0 gives EACBD, where 1 is now A. Removing a tab in front does the reverse and keeps the
  // page, so A moves from 1 to 0. Inserts and removals tell the delegate nothing. The last
  // remaining tab cannot be removed.
  const Case cases[] = {
      {"the first tab added is shown",
       [](auto& c, auto& t) { c.addSlidingTab(t[0], false); },
       "A",
       "A",
       0,
       {}},
      {"later appends leave the page",
       [](auto& c, auto& t) { c.addSlidingTab(t[1], false); },
       "AB",
       "A",
       0,
       {}},
      {"switch by index: heard before the index follows",
       [](auto& c, auto&) { c.switchToSlidingTabWithIndex(1, true); },
       "AB",
       "B",
       1,
       {"tab B (current 0)", "index 1"}},
      {"insert at the current index shows the new tab",
       [](auto& c, auto& t) { c.addSlidingTab(t[2], 1, false); },
       "ACB",
       "C",
       1,
       {}},
      {"insert after the current index leaves the page",
       [](auto& c, auto& t) { c.addSlidingTab(t[3], 3, false); },
       "ACBD",
       "C",
       1,
       {}},
      {"insert before the current index shows the tab now at it",
       [](auto& c, auto& t) { c.addSlidingTab(t[4], 0, false); },
       "EACBD",
       "A",
       1,
       {}},
      {"an insert outside the list is ignored",
       [](auto& c, auto& t) {
         // Position 9 lies past the end of five tabs. The end itself is allowed, as the earlier
         // insert at 3 into the three tabs ACB shows.
         c.addSlidingTab(VXSlidingTab::tabWithViewController(nullptr, std::string("X")), 9, false);
         (void)t;
       },
       "EACBD",
       "A",
       1,
       {}},
      {"a negative insert is ignored",
       [](auto& c, auto&) {
         // Positions can be negative, so the range check has to cover both ends of the list.
         c.addSlidingTab(VXSlidingTab::tabWithViewController(nullptr, std::string("X")), -1, false);
       },
       "EACBD",
       "A",
       1,
       {}},
      {"removing a tab before the shown one keeps the index on the shown page",
       [](auto& c, auto& t) { c.removeSlidingTab(t[4], false); },
       "ACBD",
       "A",
       0,
       {}},
      {"removing the shown first tab shows the next",
       [](auto& c, auto& t) { c.removeSlidingTab(t[0], false); },
       "CBD",
       "C",
       0,
       {}},
      {"switching to a tab not in the list is ignored",
       [](auto& c, auto& t) { c.switchToSlidingTab(t[0], false); },
       "CBD",
       "C",
       0,
       {}},
      {"switching to the last",
       [](auto& c, auto&) { c.switchToSlidingTabWithIndex(2, false); },
       "CBD",
       "D",
       2,
       {"tab D (current 0)", "index 2"}},
      {"removing the shown last tab shows the one before",
       [](auto& c, auto& t) { c.removeSlidingTab(t[3], false); },
       "CB",
       "B",
       1,
       {}},
      {"an index outside the list is ignored",
       [](auto& c, auto&) {
         // With two tabs the valid indexes are 0 and 1. The calls try one far outside, one below
         // zero and 2, the first past the end.
         c.removeSlidingTabAtIndex(5, false);
         c.switchToSlidingTabWithIndex(-1, false);
         c.switchToSlidingTabWithIndex(2, false);
       },
       "CB",
       "B",
       1,
       {}},
      {"a swipe that was abandoned reports the unchanged tab",
       [](auto& c, auto&) {
         // Calls the page controller's callback directly, as finished but not completed. The
         // delegate is still told, with the tab that stayed.
         c.pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
             *c.pageViewController(), true, {}, false);
       },
       "CB",
       "B",
       1,
       {"tab B (current 1)", "index 1"}},
      {"while an animation runs, switches are ignored",
       [](auto& c, auto&) {
         // Index 0 would be a valid switch here, so the flag alone blocks it. It is cleared again
         // so that the later rows are not blocked too.
         c.setAnimationRunning(true);
         c.switchToSlidingTabWithIndex(0, false);
         c.setAnimationRunning(false);
       },
       "CB",
       "B",
       1,
       {}},
      {"removing down to one tab",
       [](auto& c, auto& t) {
         // C goes from in front of the shown B, so B stays on screen and its index drops from 1 to
         // 0.
         c.removeSlidingTabAtIndex(0, false);
         (void)t;
       },
       "B",
       "B",
       0,
       {}},
      {"the only tab stays",
       [](auto& c, auto& t) { c.removeSlidingTab(t[1], false); },
       "B",
       "B",
       0,
       {}},
  };
  // The controller is on screen before it has any tabs, so the first row also covers going from no
  // page to one.
  show(tabs);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each row, so a row lists just the calls its own step caused.
    listener->heard.clear();
    c.step(*tabs, all);
    // Some switches are animated; the page and index are compared after they have finished.
    settle();
    EXPECT_EQ(titles(), c.titles);
    EXPECT_EQ(shown(), c.shown);
    EXPECT_EQ(tabs->currentIndex(), c.index);
    EXPECT_EQ(listener->heard, c.heard);
    // The highlighted tab view is the current one.
    ASSERT_EQ(tabs->tabViews().size(), tabs->datasource().size());
    // Checks every tab view, so a highlight left behind on the previous tab fails as well as a
    // missing one.
    for (size_t i = 0; i < tabs->tabViews().size(); ++i)
      EXPECT_EQ(tabs->tabViews()[i]->selected(), long(i) == c.index) << i;
  }
}

// Three tabs across 320 points: a third each, a separator after all but the last.
TEST_F(SlidingTabTest, TheStripSharesItsWidthEquallyAndHidesTheLastSeparator) {
  // Replaces the fixture's window with one 320 points wide, the width the expected positions are
  // worked out from: 320 / 3 = 106.67, and twice that is 213.33.
  window = std::make_shared<platform::ui::Window>(Rect(0, 0, 320, 480));
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  tabs->updateUsingBlock([&](VXSlidingTabViewController& c) {
    for (int i = 0; i < 3; ++i)
      c.addSlidingTab(all[size_t(i)], false);
  });
  window->layoutIfNeeded();
  ASSERT_EQ(tabs->tabViews().size(), 3u);
  const double xs[] = {0, 106.67, 213.33};
  for (size_t i = 0; i < 3; ++i) {
    Rect f = tabs->tabViews()[i]->frame();
    EXPECT_NEAR(f.minX(), xs[i], 0.01);
    EXPECT_NEAR(f.width(), 106.67, 0.01);
    EXPECT_EQ(f.height(), tabs->tabViewHeight());
    // Each button lies exactly over its tab view and carries the tab's index as its tag, so the
    // two must be laid out together.
    EXPECT_EQ(tabs->tabButtons()[i]->frame(), f);
    EXPECT_EQ(tabs->tabButtons()[i]->tag(), int(i));
    EXPECT_EQ(tabs->tabViews()[i]->separatorHidden(), i == 2);
  }
  // A tap on the third tab's button switches to it.
  platform::ui::TouchSynthesizer touch(*window);
  // The third tab runs from 213.33 to 320, so x = 280 falls inside it, and y = 20 is within the
  // strip's height.
  touch.tap({280, 20});
  settle();
  EXPECT_EQ(shown(), "C");
  EXPECT_EQ(tabs->currentIndex(), 2);
}

TEST_F(SlidingTabTest, TheStripIsRebuiltOnlyWhenTabsOrItsSizeChange) {
  show(tabs);
  // Showing the controller may already have built the strip, so the counts are compared with this
  // starting value.
  size_t before = tabs->stripBuildCount();
  tabs->updateUsingBlock(
      [&](VXSlidingTabViewController& c) {
        // Four tabs are added but one build is expected, because the block holds the rebuild back
        // until it ends. The completion runs after that build and already sees the new count.
        for (int i = 0; i < 4; ++i)
          c.addSlidingTab(all[size_t(i)], false);
      },
      [&] { EXPECT_EQ(tabs->stripBuildCount(), before + 1); });
  EXPECT_EQ(tabs->stripBuildCount(), before + 1) << "one build after the block";
  // Forces a layout pass although the tabs and the size are the same, which must not cost a build.
  tabs->view()->setNeedsLayout();
  tabs->view()->layoutIfNeeded();
  EXPECT_EQ(tabs->stripBuildCount(), before + 1) << "a layout pass with nothing changed";
  window->setFrame(Rect(0, 0, 320, 667));
  window->layoutIfNeeded();
  EXPECT_EQ(tabs->stripBuildCount(), before + 2) << "a new width";
  // Four tabs share 320 points, 80 each, so the second one starts at 80.
  EXPECT_NEAR(tabs->tabViews()[1]->frame().minX(), 80, 0.01);
  tabs->setSeparatorColor(Color::redColor());
  // A new separator colour rebuilds the strip at once, without a layout pass.
  EXPECT_EQ(tabs->stripBuildCount(), before + 3);
  size_t now = tabs->stripBuildCount();
  // A null block does nothing at all: no build, and the completion is not called.
  tabs->updateUsingBlock(nullptr, [] { FAIL() << "no completion without a block"; });
  EXPECT_EQ(tabs->stripBuildCount(), now);
}

TEST_F(SlidingTabTest, StripPlacementAndHiding) {
  show(tabs);
  tabs->addSlidingTab(all[0], false);
  // The controller holds its strip weakly, so the test locks it once and keeps that pointer for
  // the checks below.
  auto strip = tabs->tabContainerView.lock();
  ASSERT_TRUE(strip);
  EXPECT_EQ(tabs->tabViewHeight(), 44);
  // The new height reaches the strip and the tab views inside it straight away; no layout is asked
  // for here.
  tabs->setTabViewHeight(50);
  EXPECT_EQ(strip->frame().height(), 50);
  EXPECT_EQ(tabs->tabViews()[0]->frame().height(), 50);
  // Not blurred: the pages start below the strip.
  tabs->setBlurTabView(false);
  EXPECT_TRUE(tabs->tabBlurView.lock()->isHidden());
  EXPECT_EQ(tabs->pageViewControllerContainerView.lock()->frame().minY(), 50);
  tabs->hideTabViewAnimated(true);
  settle();
  // Hiding slides the strip up by its own height, 50 points, and then marks it hidden. The
  // animated form needs settle() first, whereas the unanimated show below is checked at once.
  EXPECT_EQ(strip->frame().minY(), -50);
  EXPECT_TRUE(strip->isHidden());
  tabs->showTabViewAnimated(false);
  EXPECT_EQ(strip->frame().minY(), 0);
  tabs->setTabViewHidden(true);
  EXPECT_TRUE(strip->isHidden());
  // Sliding is turned off by disabling the page controller's own gesture recognizers, so each of
  // them is checked.
  tabs->enableSliding(false);
  for (auto& r : tabs->pageViewController()->gestureRecognizers())
    EXPECT_FALSE(r->isEnabled());
}

TEST_F(SlidingTabTest, TabViewsFollowTheirTabsLook) {
  // No title colour given: none is kept, not black.
  auto tab = VXSlidingTab::tabWithViewController(nullptr, nullptr, nullptr, std::string("T"),
                                                 std::nullopt);
  // The two colours differ when left out: the normal one stays empty, while the selected one
  // becomes black.
  EXPECT_FALSE(tab->titleColor.has_value());
  EXPECT_EQ(tab->selectedTitleColor, Color::blackColor());

  auto icon = block(30, 20, 0xff2060d0u);
  auto view = VXSlidingTabImageTabView::create(Rect(0, 0, 100, 44));
  view->setNormalImage(icon);
  view->setNormalBackgroundColor(Color::whiteColor());
  view->layoutIfNeeded();
  // The icon keeps its own 30 by 20 size and is not stretched to the 100 by 44 tab.
  EXPECT_EQ(view->imageView.lock()->frame().size, (platform::graphics::Size{30, 20}));
  // Selected without a selected image or colour: the normal look stays.
  view->setSelected(true);
  EXPECT_EQ(view->imageView.lock()->image(), icon);
  EXPECT_EQ(view->backgroundColor(), Color::whiteColor());
  // The separator is one point wide at the right edge, 100 - 1 = 99, and starts one point above
  // the tab.
  EXPECT_EQ(view->separatorView.lock()->frame(), Rect(99, -1, 1, 44));

  auto titled = VXSlidingTabTextImageTabView::create(Rect(0, 0, 100, 44));
  titled->setNormalTitleColor(Color::grayColor());
  titled->setSelectedTitleColor(Color::redColor());
  titled->setTitle(std::string("Map"));
  EXPECT_EQ(titled->titleView.lock()->text(), "Map");
  EXPECT_EQ(titled->titleView.lock()->textColor(), Color::grayColor());
  // Selecting the tab changes the label's colour at once, with no layout pass in between.
  titled->setSelected(true);
  EXPECT_EQ(titled->titleView.lock()->textColor(), Color::redColor());
}

// The strip of the three kinds, the second tab current.
TEST_F(SlidingTabTest, StripPicture) {
  // The three tabs differ in what they carry: a has images, b has images, a title and its own
  // colours, and c has a title alone.
  auto pin = block(16, 16, 0xff808080u), pinSelected = block(16, 16, 0xffe0402au);
  auto a =
      VXSlidingTab::tabWithViewController(std::make_shared<ViewController>(), pin, pinSelected);
  auto b = VXSlidingTab::tabWithViewController(
      std::make_shared<ViewController>(), pin, pinSelected, std::string("Map"), Color::grayColor(),
      Color::blackColor(), Color::whiteColor(), Color::rgba(0.9, 0.95, 1, 1));
  auto c =
      VXSlidingTab::tabWithViewController(std::make_shared<ViewController>(), std::string("Laps"));
  window = std::make_shared<platform::ui::Window>(Rect(0, 0, 320, 60));
  window->setBackgroundColor(Color::whiteColor());
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  tabs->setSeparatorColor(Color::lightGrayColor());
  tabs->updateUsingBlock([&](VXSlidingTabViewController& t) {
    t.addSlidingTab(a, false);
    t.addSlidingTab(b, false);
    t.addSlidingTab(c, false);
    // The switch is made inside the same block that adds the tab, so it must work before the strip
    // has been rebuilt.
    t.switchToSlidingTab(b, false);
  });
  settle();
  EXPECT_TRUE(kv::test::matchesUikitReference(picture(), "sliding_tab_strip.png"));
}

}  // namespace

namespace {

// A swipe past a third of the page turns it; the index follows the shown page
// and the delegate hears the tab, then its index.
TEST_F(SlidingTabTest, ASwipeTurnsThePageAndIsReported) {
  show(tabs);
  tabs->updateUsingBlock([&](VXSlidingTabViewController& c) {
    for (int i = 0; i < 3; ++i)
      c.addSlidingTab(all[size_t(i)], false);
  });
  settle();
  // A negative distance goes on to the next page and a positive one goes back.
  tabs->pageViewController()->finishDrag(-200, 0);
  settle();
  EXPECT_EQ(shown(), "B");
  EXPECT_EQ(tabs->currentIndex(), 1);
  // After a swipe the index has already moved when the tab is heard, unlike a switch by code,
  // where the old index is still current.
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"tab B (current 1)", "index 1"}));
  // Cleared so that the last check sees the swipe back alone.
  listener->heard.clear();
  tabs->pageViewController()->finishDrag(200, 0);
  settle();
  EXPECT_EQ(shown(), "A");
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"tab A (current 0)", "index 0"}));
}

}  // namespace
