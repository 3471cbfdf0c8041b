/*
 * Checks the tour pages from three sides: what VXTourHelper builds for a tour type, how a single
 * page reacts to scrolling, a blocked next page and its timer, and how the pages behave in the
 * parallax container on a shown window. The small helpers of the fixture class build the page
 * lists and the container. Time comes from the virtual clock, so nudges and animations progress
 * only as a test moves it. The expected frames and centers assume the 375 by 667 screen.
 */
#include <gtest/gtest.h>

#include "platform/ui/controls/indicators.h"
#include "platform/ui/window.h"
#include "src/shell/vx_main_tour_page_view_controller.h"
#include "src/shell/vx_shell_pages.h"
#include "src/shell/vx_tour_helper.h"
#include "src/shell/vx_tour_page_view_controller.h"
#include "tests/src/shell/shell_pages_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::graphics::Point;
using platform::graphics::Rect;

class TourPagesTest : public ShellPagesTest {
 protected:
  std::vector<std::shared_ptr<platform::ui::ViewController>> introduction() {
    auto pages = VXTourHelper::tourPagesForTourType(VXTourTypeIntroduction, nullptr, {});
    // A tour type without pages comes back as an empty optional, which turns into an empty list
    // here.
    return pages ? *pages : std::vector<std::shared_ptr<platform::ui::ViewController>>{};
  }
  std::shared_ptr<VXMainTourPageViewController> whatsNew(bool withButton) {
    auto target = std::make_shared<platform::Object>();
    // The fixture keeps the target for the whole test, so it outlives this call whether or not the
    // page holds on to it.
    targets.push_back(target);
    auto pages = VXTourHelper::tourPagesForTourType(
        VXTourTypeWhatsNew, withButton ? target : nullptr, [this] { ++finished; });
    return pages ? std::dynamic_pointer_cast<VXMainTourPageViewController>(pages->front())
                 : nullptr;
  }
  // The tour's pages in a container on the screen, as the login shows them.
  std::shared_ptr<VXParallaxScrollViewController> tour(
      std::vector<std::shared_ptr<platform::ui::ViewController>> pages) {
    auto container = std::make_shared<VXParallaxScrollViewController>(
        std::move(pages), VXTourHelper::backgroundImages(), VXTourHelper::backgroundImageOffsets(),
        120, platform::graphics::EdgeInsets{10, 10, 10, 10});
    container->setStatusBarHidden(true);
    container->setPageControlAlpha(0.6f);
    // Works out to -27.5, half of the 55 points by which the 375-point screen is wider than 320.
    container->setBackgroundContentXOffsetLeading(0, (375 - 320) * -0.5);
    showOnScreen(container);
    return container;
  }

  std::vector<std::shared_ptr<platform::Object>> targets;
  int finished = 0;
};

TEST_F(TourPagesTest, TheLayersSitHigherOnScreensTallerThan560Points) {
  struct Case {
    double height;
    std::vector<double> offsets;
  };
  // The heights lie on both sides of the limit. 560 itself still gets the lower set, and from 568
  // on each offset is 41 larger, for example -149 becomes -108.
  const Case cases[] = {{480, {-149, -159, 67, 176}},
                        {560, {-149, -159, 67, 176}},
                        {568, {-108, -118, 108, 217}},
                        {736, {-108, -118, 108, 217}}};
  for (const auto& c : cases) {
    platform::ui::Screen::mainScreen().setSize({320, c.height});
    EXPECT_EQ(VXTourHelper::backgroundImageOffsets(), c.offsets) << c.height;
  }
  auto images = VXTourHelper::backgroundImages();
  ASSERT_EQ(images.size(), 4u);
  for (const auto& image : images)
    EXPECT_NE(image, nullptr);
}

TEST_F(TourPagesTest, TheIntroductionHasAWelcomePageAndThreeFeaturePages) {
  auto pages = introduction();
  ASSERT_EQ(pages.size(), 4u);
  auto welcome = std::dynamic_pointer_cast<VXMainTourPageViewController>(pages[0]);
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->titleString, "Welcome to");
  EXPECT_EQ(welcome->titleFontSize, 30);
  // Neither a target nor an action was passed, so the welcome page shows its swipe hint and no
  // button.
  EXPECT_FALSE(welcome->hasButtonInteraction());
  const char* names[] = {"Onboarding - Welcome", "Onboarding - Your Features & Benefits",
                         "Onboarding - LIVE Tracking & Cheering",
                         "Onboarding - Your Health & Fitness Home"};
  const char* titles[] = {"Your Features \n& Benefits", "LIVE Tracking \n& Cheering",
                          "Your Health \n& Fitness Home"};
  for (size_t i = 0; i < pages.size(); ++i) {
    auto base = std::dynamic_pointer_cast<VXViewController>(pages[i]);
    EXPECT_EQ(base->localyticsScreenName(), std::optional<std::string>(names[i]));
    // The container decides when a page is current, so these pages do not report on the ordinary
    // view appearance; a later test checks the report sent from didAppear.
    EXPECT_FALSE(base->shouldSendViewDidAppear());
    if (i == 0)
      continue;
    // The welcome page is of another class and was checked above, so titles starts with the second
    // page: page 1 belongs to titles[0].
    auto page = std::dynamic_pointer_cast<VXTourPageViewController>(pages[i]);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleString, titles[i - 1]);
    ASSERT_TRUE(page->image);
    // Cut round: the corner is clear, the middle is not.
    auto& bitmap = page->image->bitmap();
    // The top eight bits of a pixel are its alpha, so 0 after the shift means fully clear.
    EXPECT_EQ(bitmap.pixel(0, 0) >> 24, 0u);
    EXPECT_NE(bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2) >> 24, 0u);
  }
  auto last = std::dynamic_pointer_cast<VXTourPageViewController>(pages[3]);
  EXPECT_EQ(last->subtitleString, "Sync & analyze all your activities on kestravon.com.");
  // Types outside the known ones, above as well as below, give an empty optional and not an empty
  // list.
  EXPECT_FALSE(VXTourHelper::tourPagesForTourType(2, nullptr, {}));
  EXPECT_FALSE(VXTourHelper::tourPagesForTourType(-1, nullptr, {}));
}

TEST_F(TourPagesTest, TheWhatsNewPageHasAButtonOnlyWithTargetAndAction) {
  struct Case {
    bool target;
    bool action;
    bool button;
  };
  // One case with both parts, then one with each part missing. Either gap alone must be enough to
  // drop the button.
  for (auto c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    auto target = std::make_shared<platform::Object>();
    auto pages = VXTourHelper::tourPagesForTourType(
        VXTourTypeWhatsNew, c.target ? target : nullptr,
        c.action ? std::function<void()>([this] { ++finished; }) : std::function<void()>());
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 1u);
    auto page = std::dynamic_pointer_cast<VXMainTourPageViewController>(pages->front());
    page->loadViewIfNeeded();
    EXPECT_EQ(page->titleWidth, 198);
    EXPECT_EQ(page->titleHeight, 133);
    EXPECT_EQ(page->titleWidthConstraint.lock()->constant(), 198);
    EXPECT_EQ(page->titleHeightConstraint.lock()->constant(), 133);
    EXPECT_EQ(page->hasButtonInteraction(), c.button);
    EXPECT_EQ(page->button.lock()->isHidden(), !c.button);
    EXPECT_EQ(page->swipeContainer.lock()->isHidden(), c.button);
    // Button and paging exclude each other: a page with a button hides the page control and cannot
    // be scrolled, so the button is the way on.
    EXPECT_EQ(page->shouldShowPageControl(), std::optional<bool>(!c.button));
    EXPECT_EQ(page->shouldBeScrollable(), std::optional<bool>(!c.button));
    EXPECT_FALSE(page->localyticsScreenName());
    EXPECT_TRUE(page->shouldSendViewDidAppear());
    // Sent in all three cases, even to a hidden button. The total of 1 after the loop therefore
    // also shows that the case with an action but no target did not run its action.
    page->button.lock()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  }
  EXPECT_EQ(finished, 1);
}

TEST_F(TourPagesTest, TheShellsWhatsNewTourCallsFinishedFromItsButton) {
  int done = 0;
  // Only the callback is passed. As the button needs a target too, a working button shows that
  // VXMakeTourPages supplies one.
  auto tourPages = VXMakeTourPages(VXTourTypeWhatsNew, [&done] { ++done; });
  ASSERT_EQ(tourPages.pages.size(), 1u);
  EXPECT_EQ(tourPages.backgroundImages.size(), 4u);
  // The set for screens taller than 560 points, since the screen here is 667 high.
  EXPECT_EQ(tourPages.backgroundImageOffsets, (std::vector<double>{-108, -118, 108, 217}));
  auto page = std::dynamic_pointer_cast<VXMainTourPageViewController>(tourPages.pages[0]);
  page->loadViewIfNeeded();
  page->button.lock()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(done, 1);
  // An unknown type gives nothing, and no layers to show it on.
  auto none = VXMakeTourPages(5, {});
  EXPECT_TRUE(none.pages.empty());
  EXPECT_TRUE(none.backgroundImages.empty());
}

TEST_F(TourPagesTest, TheNudgeTimerHoldsItsPageWeaklyAndStopsWhenThePageLeaves) {
  auto page = std::make_shared<VXMainTourPageViewController>();
  showOnScreen(page);
  // Held weakly, so the test does not itself keep the timer alive.
  std::weak_ptr<platform::Timer> timer = page->animationTimer();
  ASSERT_FALSE(timer.expired());
  auto constraint = page->swipeContainerConstraint.lock();
  // At 3.5 s the nudge sets the constraint to 10, and settling lets it return to 0, so the hint
  // ends where it began.
  clock.advance(3.5);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(constraint->constant(), 10);
  settle(1);
  EXPECT_EQ(constraint->constant(), 0);

  // Called by hand, because no container is there to tell the page that it left.
  page->didDisappear();
  EXPECT_EQ(page->animationTimer(), nullptr);

  // A page let go while its timer runs is released: the timer does not keep it.
  auto other = std::make_shared<VXMainTourPageViewController>();
  other->loadViewIfNeeded();
  std::weak_ptr<VXMainTourPageViewController> weak = other;
  other.reset();
  EXPECT_TRUE(weak.expired());
  // Passes the moments at which further nudges would be due, so a timer still reaching for the
  // released page would do so here.
  clock.advance(10);
  platform::RunLoop::main().runUntilIdle();
}

TEST_F(TourPagesTest, ABlockedLoginShowsThePreparingIndicatorOnce) {
  auto pages = introduction();
  auto page = std::dynamic_pointer_cast<VXTourPageViewController>(pages[3]);
  auto welcome = std::dynamic_pointer_cast<VXMainTourPageViewController>(pages[0]);
  // Both page classes are driven through the protocol the container uses. The raw pointers own
  // nothing; pages, page and welcome keep the objects alive.
  for (auto* p : std::vector<VXParallaxPageViewControllerProtocol*>{page.get(), welcome.get()}) {
    // Repeated swipes against the blocked page must not stack up indicators, which is why the
    // counts below are exactly 1.
    for (int attempt = 0; attempt < 3; ++attempt) {
      p->willReturnToPageDueToBlockedNextPage();
      settle(2);
    }
  }
  const double m = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(12);
  for (auto& root : {page->view(), welcome->view()}) {
    int labels = 0, spinners = 0;
    for (auto& sub : root->subviews()) {
      if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(sub);
          label && label->text() == "Preparing your data ...") {
        ++labels;
        // With a padding of 12 this is x 87.5 and y 625: centered, with the padding left free
        // below.
        EXPECT_EQ(label->frame(), Rect((375 - 200) * 0.5, 667 - 30 - m, 200, 30));
        EXPECT_DOUBLE_EQ(label->alpha(), 1);
      }
      if (auto spinner = std::dynamic_pointer_cast<platform::ui::ActivityIndicatorView>(sub)) {
        ++spinners;
        EXPECT_TRUE(spinner->isAnimating());
        // With the same padding y is 605, so the 20-point spinner ends at 625, exactly where the
        // label begins.
        EXPECT_EQ(spinner->frame(), Rect((375 - 20) * 0.5, 667 - 30 - m - 20, 20, 20));
      }
    }
    EXPECT_EQ(labels, 1);
    EXPECT_EQ(spinners, 1);
  }
  EXPECT_TRUE(page->migrationIndicatorVisible());
  // The two classes differ here: the feature page stops taking touches while it waits, the welcome
  // page goes on taking them.
  EXPECT_FALSE(page->view()->isUserInteractionEnabled());
  EXPECT_TRUE(welcome->view()->isUserInteractionEnabled());
  // What normally stands on the page is faded out to make way for the indicator.
  EXPECT_DOUBLE_EQ(page->subtitleLabel.lock()->alpha(), 0);
  EXPECT_DOUBLE_EQ(welcome->swipeContainer.lock()->alpha(), 0);
}

TEST_F(TourPagesTest, EachIntroductionPageReportsItsScreenWhenItBecomesCurrent) {
  auto container = tour(introduction());
  // Showing the container makes page 0 current, which accounts for the first report without any
  // scrolling.
  container->scrollToPageIndex(1, false);
  // Jumps from page 1 to page 3. Page 2 never becomes current, so it must be missing from the
  // list.
  container->scrollToPageIndex(3, false);
  EXPECT_EQ(trackedScreens(),
            (std::vector<std::string>{"screen:Onboarding - Welcome",
                                      "screen:Onboarding - Your Features & Benefits",
                                      "screen:Onboarding - Your Health & Fitness Home"}));
  // Drops the introduction's reports, so the empty list below speaks for the What's New page
  // alone, which has no screen name.
  analytics.clear();
  auto single = whatsNew(true);
  single->didAppear();
  EXPECT_TRUE(trackedScreens().empty());
}

TEST_F(TourPagesTest, TitlesRunAheadOfTheirPages) {
  auto pages = introduction();
  auto page = std::dynamic_pointer_cast<VXTourPageViewController>(pages[1]);
  auto welcome = std::dynamic_pointer_cast<VXMainTourPageViewController>(pages[0]);
  page->loadViewIfNeeded();
  welcome->loadViewIfNeeded();
  // The centers compared below exist only after layout, so it has to run before the first one is
  // read.
  page->view()->layoutIfNeeded();
  welcome->view()->layoutIfNeeded();
  const double y = page->titleLabel.lock()->center().y;
  page->didScrollToXPosition(-160);
  // About 187.5 - 100 = 87.5. The divisor is the float 1.6f widened to double; a plain 1.6 differs
  // by more than EXPECT_DOUBLE_EQ allows.
  EXPECT_DOUBLE_EQ(page->titleLabel.lock()->center().x, 187.5 - 160 / static_cast<double>(1.6f));
  EXPECT_DOUBLE_EQ(page->titleLabel.lock()->center().y, y);
  const double swipeX = welcome->swipeContainer.lock()->center().x;
  welcome->didScrollToXPosition(80);  // to the right: the hint stays
  EXPECT_DOUBLE_EQ(welcome->swipeContainer.lock()->center().x, swipeX);
  welcome->didScrollToXPosition(-80);
  // To the left the hint moves with the page: 80 / 1.6 is about 50, which puts it near 137.5.
  EXPECT_DOUBLE_EQ(welcome->swipeContainer.lock()->center().x,
                   187.5 - 80 / static_cast<double>(1.6f));
}

// Only the listed area may change while a shown screen runs its own animation.
std::string changesOutside(platform::ScopedVirtualClock& clock,
                           platform::ui::Window& window,
                           const Rect& allowed,
                           double seconds) {
  // Steps the clock for the given seconds and returns an empty string if all went well, otherwise
  // a short reason from the first pass that failed.
  auto& loop = platform::RunLoop::main();
  platform::ui::Renderer renderer(window.bounds().size, 2);
  // The first render and the discarded dirty area form the baseline; without them the initial
  // drawing would count as a change.
  renderer.render(*window.layer());
  window.layer()->takeDirtyRect();
  const double end = clock->monotonic() + seconds;
  while (clock->monotonic() < end) {
    // At 30 steps a second, 8 seconds make about 240 passes and take in the nudges at 3.5 s and 7
    // s.
    clock.advance(1.0 / 30);
    loop.runUntilIdle();
    platform::ui::Window::layoutAllWindows();
    // Looked at after layout has run, so a view named here asks for work again although it was
    // just served.
    std::string busy = viewsAskingForWork(*window.layer());
    if (!busy.empty())
      return busy + " asks for layout";
    // Taking the area also clears it, so each pass is judged by its own changes. A null area means
    // that nothing was drawn.
    Rect dirty = window.layer()->takeDirtyRect();
    if (!dirty.isNull() && !allowed.contains(dirty))
      return "drawing outside the animated area";
  }
  return {};
}

TEST_F(TourPagesTest, EveryTourPageSettles) {
  auto pages = introduction();
  pages.push_back(whatsNew(true));
  auto all = pages;
  all.push_back(std::make_shared<platform::ui::ViewController>());  // the login's place
  auto container = tour(all);
  // Runs over pages, not all, so the empty page at the end is never visited.
  for (size_t i = 0; i < pages.size(); ++i) {
    // Page 0 is already current once the container is shown.
    if (i > 0)
      container->scrollToPageIndex(i, false);
    SCOPED_TRACE(i);
    auto idle = passesUntilIdle(clock, *window);
    ASSERT_TRUE(idle) << idle.busy;
    EXPECT_LE(idle.passes, 4);
    if (auto main = std::dynamic_pointer_cast<VXMainTourPageViewController>(pages[i]);
        main && !main->hasButtonInteraction()) {
      // The swipe hint nudges every 3.5 s: only its own strip changes.
      auto swipe = main->swipeContainer.lock();
      Rect strip = swipe->convertRectToView(swipe->bounds(), nullptr);
      // Widens the strip by 20 points on each side and 2 above and below, which leaves room for
      // the 10-point nudge.
      strip = Rect(strip.minX() - 20, strip.minY() - 2, strip.width() + 40, strip.height() + 4);
      EXPECT_EQ(changesOutside(clock, *window, strip, 8), "");
    } else {
      // Pages without the swipe hint have nothing of their own to animate, so they must stay still
      // for the full minute.
      EXPECT_EQ(staysIdleFor(clock, *window, 60), "");
    }
  }
}

}  // namespace
}  // namespace kv::test
