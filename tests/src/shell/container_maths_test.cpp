/*
 * Checks the paging container's arithmetic and its dealings with pages and delegate, mostly
 * against exact numbers. A test builds the container with recording pages and two plain images,
 * shows it, moves the content by program or by synthesized touches, and reads back frames, dots
 * and recorded calls. The screen is 375 by 667 points, so page i rests at content offset i × 375,
 * and three pages travel 750 points from first to last. Geometry can be read straight after build,
 * while touch tests need the container on screen first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/context.h"
#include "platform/ui/window.h"
#include "src/shell/vx_parallax_scroll_view_controller.h"
#include "tests/src/shell/shell_pages_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

// A single flat colour is enough, since the tests use just the size: an image's width sets how far
// its layer can travel.
std::shared_ptr<platform::graphics::Image> containerTestImage(double width, double height) {
  auto ctx = platform::graphics::Context::createImageContext(Size{width, height}, 1, true);
  ctx->setFillColor(platform::graphics::Color::fromRgbHex(0x336699));
  ctx->fillRect(Rect(0, 0, width, height));
  return ctx->makeImage();
}

class ContainerMathsTest : public ShellPagesTest {
 protected:
  // Three recording pages over two layers, 600 and 800 points wide, with one y offset.
  void build(size_t pageCount = 3, std::vector<double> yOffsets = {20}, double bounce = 120) {
    // The same objects go into two lists in the same order: pages keeps the recording type for the
    // checks, list holds the base type the constructor takes.
    pages.clear();
    std::vector<std::shared_ptr<platform::ui::ViewController>> list;
    for (size_t i = 0; i < pageCount; ++i) {
      pages.push_back(std::make_shared<RecordingParallaxPage>());
      list.push_back(pages.back());
    }
    container = std::make_shared<VXParallaxScrollViewController>(
        list,
        std::vector<std::shared_ptr<platform::graphics::Image>>{containerTestImage(600, 700),
                                                                containerTestImage(800, 300)},
        std::move(yOffsets), bounce, platform::graphics::EdgeInsets{10, 10, 10, 10});
  }
  void showContainer() {
    // The delegate is set before the container goes on screen, so its refusals and records apply
    // from the first layout on.
    container->setDelegate(delegate);
    showOnScreen(container);
  }
  // The content moved by a program (no drag), as the scroll view reports it.
  void scrollTo(double x) { container->pageScrollView()->setContentOffset(Point{x, 0}); }
  // Negative once the layer has moved left, since a layer wider than the screen starts at x 0 and
  // ends with its right edge at 375.
  double holderX(size_t i) const { return container->backgroundViews()[i]->frame().minX(); }

  std::vector<std::shared_ptr<RecordingParallaxPage>> pages;
  std::shared_ptr<VXParallaxScrollViewController> container;
  std::shared_ptr<RecordingParallaxDelegate> delegate =
      std::make_shared<RecordingParallaxDelegate>();
};

TEST_F(ContainerMathsTest, TheBackgroundTravelsFromLeftEdgeToRightEdgeAndStopsAtTheBounceWidth) {
  build();
  // ratio = 120 / (3 × 375): each layer loses twice that share of its width.
  const double ratio = 120.0 / (3 * 375);
  ASSERT_EQ(container->backgroundViews().size(), 2u);
  // The ratio is about 0.1067, so the factor is 0.7867 and the layers become 472 and about 629.3
  // points wide.
  EXPECT_DOUBLE_EQ(container->backgroundViews()[0]->frame().width(), 600 * (1 - 2 * ratio));
  EXPECT_DOUBLE_EQ(container->backgroundViews()[1]->frame().width(), 800 * (1 - 2 * ratio));
  showContainer();
  const double w0 = container->backgroundViews()[0]->frame().width();
  const double w1 = container->backgroundViews()[1]->frame().width();
  // Pages moved to by a program.
  for (auto [offset, fraction] : {std::pair{0.0, 0.0}, {187.5, 0.25}, {375.0, 0.5}, {750.0, 1.0}}) {
    // The fraction is offset / 750. At 750 the first layer stands at -(472 - 375) = -97, which
    // brings its right edge exactly to the screen's.
    scrollTo(offset);
    EXPECT_NEAR(holderX(0), -fraction * (w0 - 375), 1e-9) << offset;
    EXPECT_NEAR(holderX(1), -fraction * (w1 - 375), 1e-9) << offset;
  }
  // Pulled by a finger past either end: the layers follow no further than the bounce width.
  platform::ui::TouchSynthesizer touches(*window);
  struct Pull {
    double startOffset;
    double finger;  // points the finger moves right
    double fraction;
  };
  // The offset is capped at 120 points past either end. On the right 870 / 750 = 1.16 puts the
  // first layer at -112.52; on the left -120 / 750 = -0.16 puts it at +15.52.
  const Pull pulls[] = {{750, -400, (750.0 + 120) / 750}, {0, 400, -120.0 / 750}};
  for (const auto& pull : pulls) {
    container->pageScrollView()->setContentOffset(Point{pull.startOffset, 0});
    auto touch = touches.down(Point{187, 300});
    for (int step = 1; step <= 8; ++step)
      touches.move(touch, Point{187 + pull.finger * step / 8, 300});
    const double offset = container->pageScrollView()->contentOffset().x;
    // Proves the pull really went beyond the bounce width; a shorter one would leave the cap
    // untested.
    EXPECT_TRUE(offset < -120 || offset > 870) << offset;
    EXPECT_NEAR(holderX(0), -pull.fraction * (w0 - 375), 1e-9) << pull.startOffset;
    EXPECT_NEAR(holderX(1), -pull.fraction * (w1 - 375), 1e-9) << pull.startOffset;
    touches.up(touch);
    // Lets the content spring back, so the next touch starts on a resting scroll view.
    settle(5);
  }
  // A little past the first page: the travel follows the content.
  auto touch = touches.down(Point{100, 300});
  for (int step = 1; step <= 4; ++step)
    touches.move(touch, Point{100 + 30.0 * step, 300});
  const double offset = container->pageScrollView()->contentOffset().x;
  ASSERT_LT(offset, 0);
  ASSERT_GT(offset, -120);
  EXPECT_NEAR(holderX(1), -(offset / 750) * (w1 - 375), 1e-9);
  touches.up(touch);
  settle(5);
  scrollTo(750);
  EXPECT_NEAR(container->backgroundViews()[1]->frame().maxX(), 375, 1e-9);
}

TEST_F(ContainerMathsTest, TheDotsFadeLinearlyTowardsAPageThatHidesThem) {
  build();
  pages[1]->showsPageControl = false;
  container->setPageControlAlpha(0.6f);
  showContainer();
  auto dots = container->pageControl();
  struct Case {
    double p;
    double alpha;
    int dot;
  };
  // Alpha is blended between the two neighbouring pages: at 0.25 it is 0.75 × 0.6 + 0.25 × 0 =
  // 0.45. The dot is the nearest page, with halves going up, so 0.5 gives 1 and 1.5 gives 2.
  // Before the first page both values stay those of page 0.
  const Case cases[] = {{0, 0.6f, 0},   {0.25, 0.75 * 0.6f, 0}, {0.5, 0.5 * 0.6f, 1},
                        {1, 0, 1},      {1.5, 0.5 * 0.6f, 2},   {2, 0.6f, 2},
                        {-0.5, 0.6f, 0}};
  for (const auto& c : cases) {
    scrollTo(c.p * 375);
    EXPECT_NEAR(dots->alpha(), c.alpha, 1e-9) << c.p;
    EXPECT_EQ(dots->currentPage(), c.dot) << c.p;
  }
  // A last page that hides the dots takes them with it past the end.
  pages[2]->showsPageControl = false;
  scrollTo(2.5 * 375);
  EXPECT_DOUBLE_EQ(dots->alpha(), 0);
}

TEST_F(ContainerMathsTest, APageBeforeTheCountedRangeIsTheFirstDotNotTheLast) {
  build(4);
  showContainer();
  // Pages 1 to 3 are counted, so the dot is the page minus 1, held at 0 or above: page 3 is dot 2,
  // while page 0 and the pull to -0.6 both stay on dot 0 instead of wrapping round to the last.
  container->setMinimumPageControlIndex(1, 3);
  auto dots = container->pageControl();
  EXPECT_EQ(dots->numberOfPages(), 3);
  for (auto [p, dot] : {std::pair{0.0, 0}, {1.0, 0}, {2.0, 1}, {3.0, 2}, {-0.6, 0}}) {
    scrollTo(p * 375);
    EXPECT_EQ(dots->currentPage(), dot) << p;
  }
  // A minimum above the maximum counts no dots.
  container->setMinimumPageControlIndex(3, 1);
  EXPECT_EQ(dots->numberOfPages(), 0);
}

TEST_F(ContainerMathsTest, NoPagesOrMissingImagesNeitherDivideByZeroNorCrash) {
  // Covers three gaps at once: no pages, a null image, whose layer gets width 0, and no y offsets.
  auto empty = std::make_shared<VXParallaxScrollViewController>(
      std::vector<std::shared_ptr<platform::ui::ViewController>>{},
      std::vector<std::shared_ptr<platform::graphics::Image>>{nullptr,
                                                              containerTestImage(500, 300)},
      std::vector<double>{}, 120, platform::graphics::EdgeInsets{});
  EXPECT_EQ(empty->numberOfPages(), 0u);
  EXPECT_EQ(empty->maximumPageControlIndex(), 0u);
  EXPECT_EQ(empty->currentPage(), nullptr);
  // No pages: the layers keep their width (no ratio).
  EXPECT_DOUBLE_EQ(empty->backgroundViews()[1]->frame().width(), 500);
  // The calls from here on must simply do no harm: without pages there is no travel to divide by,
  // and index 0 names no page.
  empty->setBackgroundContentXOffsetLeading(10, 20);
  showOnScreen(empty);
  empty->scrollToPageIndex(0, false);
  empty->pageScrollView()->setContentOffset(Point{100, 0});
  EXPECT_EQ(empty->pageControl()->numberOfPages(), 0);
  EXPECT_DOUBLE_EQ(empty->backgroundViews()[0]->frame().width(), 0);
}

TEST_F(ContainerMathsTest, ASinglePageReportsNothingWhileScrollingButLayoutPlacesTheBackground) {
  build(1, {20});
  showContainer();
  auto page = pages[0];
  EXPECT_EQ(page->calls, std::vector<std::string>{"didAppear"});
  // The first layer's y is 333.5 - 350 + 20 = 3.5. Just one offset was given, which leaves the
  // second layer without any.
  const Rect before = container->backgroundViews()[0]->frame();
  // Centred on the scroll view, moved down by its offset; the layer without one at y 0.
  EXPECT_DOUBLE_EQ(before.minY(), 667 * 0.5 - 700 * 0.5 + 20);
  EXPECT_DOUBLE_EQ(container->backgroundViews()[1]->frame().minY(), 0);
  page->positions.clear();
  // One page has no distance to travel, so no fraction can be worked out; the move must neither
  // reach the page nor shift a layer.
  scrollTo(40);
  EXPECT_TRUE(page->positions.empty());
  EXPECT_EQ(container->backgroundViews()[0]->frame(), before);
}

TEST_F(ContainerMathsTest, PagesHearWhereTheyStandAndLiftTheBackground) {
  build();
  pages[1]->backgroundOffset = 0.1;
  showContainer();
  // Showing the container may already have reported positions; clearing them makes sure the last
  // entry comes from the scroll below.
  pages[0]->positions.clear();
  pages[1]->positions.clear();
  scrollTo(100);
  ASSERT_FALSE(pages[0]->positions.empty());
  // A page's position is its own x minus the content offset: 0 - 100 = -100 for the first and 375
  // - 100 = 275 for the second.
  EXPECT_DOUBLE_EQ(pages[0]->positions.back(), -100);
  EXPECT_DOUBLE_EQ(pages[1]->positions.back(), 275);
  // The second page answers an offset: every layer moves down by a tenth of the height.
  EXPECT_DOUBLE_EQ(container->backgroundViews()[0]->frame().minY(),
                   667 * 0.5 - 700 * 0.5 + 20 + 66.7);
  EXPECT_DOUBLE_EQ(container->backgroundViews()[1]->frame().minY(), 66.7);
  // Leaving the first page behind: it has left the screen once the third comes in.
  scrollTo(400);
  // At offset 400 the first page covers -400 to -25, wholly off screen, which is why it is told
  // now and not at offset 100.
  EXPECT_EQ(pages[0]->calls, (std::vector<std::string>{"didAppear", "didDisappear"}));
}

TEST_F(ContainerMathsTest, ScrollingToAPageMakesItCurrentAndAskedForOnlyOnceItLiesAhead) {
  build();
  showContainer();
  container->scrollToPageIndex(2, false);
  EXPECT_EQ(container->currentPage(), pages[2]);
  // The jump passes over page 1, and the delegate hears just of the page where it ends.
  EXPECT_EQ(delegate->entered, std::vector<size_t>{2});
  EXPECT_EQ(pages[2]->calls.back(), "didAppear");
  // To the left of the content or the current page: nothing.
  container->scrollToPageIndex(0, false);
  container->scrollToPageIndex(2, true);
  // Index 7 lies beyond the three pages and must be ignored, like the two requests before it.
  container->scrollToPageIndex(7, false);
  EXPECT_EQ(container->currentPage(), pages[2]);
  EXPECT_EQ(container->indexOfPage(pages[1].get()), 1u);
  auto stranger = std::make_shared<RecordingParallaxPage>();
  EXPECT_EQ(container->indexOfPage(stranger.get()),
            VXParallaxScrollViewController::kVXPageNotFound);
  // A page outside the list has no index to scroll to, so the current page has to stay.
  container->scrollToPage(stranger, false);
  EXPECT_EQ(container->currentPage(), pages[2]);
}

TEST_F(ContainerMathsTest, ARefusedPageStopsTheContentAndTellsThePageBefore) {
  build();
  delegate->refused = 2;
  showContainer();
  container->scrollToPageIndex(2, false);
  EXPECT_EQ(container->pageScrollView()->contentOffset().x, 0);
  // The notice goes to page 1, the neighbour before the refused page, even though the content
  // never left page 0.
  EXPECT_EQ(pages[1]->calls, std::vector<std::string>{"willReturn"});

  // A swipe from the second page towards the refused one: the content ends at its edge.
  container->scrollToPageIndex(1, false);
  platform::ui::TouchSynthesizer touches(*window);
  auto touch = touches.down(Point{300, 300});
  for (double x : {280.0, 240.0, 200.0, 150.0})
    touches.move(touch, Point{x, 300});
  // The content is cut to two pages, 2 × 375 = 750, so the finger has nothing further to pull in.
  EXPECT_EQ(container->pageScrollView()->contentSize().width, 750);
  // The list adds up over the test: willReturn from the refused jump, didAppear on reaching page
  // 1, and willReturn again from this swipe.
  EXPECT_EQ(pages[1]->calls, (std::vector<std::string>{"willReturn", "didAppear", "willReturn"}));
  touches.up(touch);
  settle(5);
  EXPECT_EQ(container->currentPage(), pages[1]);
  // Once allowed, a program's scroll restores the full content and goes there.
  delegate->refused = static_cast<size_t>(-1);
  // The refused index is now the largest size_t, which matches no page, so the width returns to 3
  // × 375 = 1125.
  container->scrollToPageIndex(2, false);
  EXPECT_EQ(container->pageScrollView()->contentSize().width, 1125);
  EXPECT_EQ(container->currentPage(), pages[2]);
}

TEST_F(ContainerMathsTest, OneSwipeBackFromAPageAtRestGoesBack) {
  build();
  showContainer();
  container->scrollToPageIndex(2, false);
  settle(5);
  ASSERT_EQ(container->currentPage(), pages[2]);
  platform::ui::TouchSynthesizer touches(*window);
  // The finger moves 240 points to the right, more than half of the 375-point page, starting from
  // a page reached by program and not by touch.
  touches.drag(Point{60, 300}, Point{300, 300}, 12, 0.3);
  settle(5);
  EXPECT_EQ(container->currentPage(), pages[1]);
  EXPECT_DOUBLE_EQ(container->pageScrollView()->contentOffset().x, 375);
  // Page 1 is entered once for the whole swipe, although the drag consists of many moves.
  EXPECT_EQ(delegate->entered, (std::vector<size_t>{2, 1}));
  // And the next one too.
  touches.drag(Point{60, 300}, Point{300, 300}, 12, 0.3);
  settle(5);
  EXPECT_EQ(container->currentPage(), pages[0]);
}

TEST_F(ContainerMathsTest, APageThatIsNotScrollableHoldsTheUserUntilAProgramScrollsAway) {
  build();
  pages[1]->scrollable = false;
  showContainer();
  EXPECT_TRUE(container->pageScrollView()->isScrollEnabled());
  container->scrollToPageIndex(1, false);
  // Arriving on the page switches the user's scrolling off; the drag below therefore changes
  // nothing.
  EXPECT_FALSE(container->pageScrollView()->isScrollEnabled());
  platform::ui::TouchSynthesizer touches(*window);
  touches.drag(Point{300, 300}, Point{40, 300}, 12, 0.3);
  settle(5);
  EXPECT_EQ(container->currentPage(), pages[1]);
  // A program's scroll is not held back by the flag, and arriving on a page that is scrollable
  // switches touch scrolling on again.
  container->scrollToPageIndex(2, false);
  EXPECT_EQ(container->currentPage(), pages[2]);
  EXPECT_TRUE(container->pageScrollView()->isScrollEnabled());
}

TEST_F(ContainerMathsTest, LeadingAndTrailingOffsetsShortenTheTravel) {
  build();
  const double before = container->backgroundViews()[1]->frame().width();
  const double excess = before - 375;
  container->setBackgroundContentXOffsetLeading(75, 150);  // span 750: 0.1 and 0.2
  // The excess is about 629.3 - 375 = 254.3. The image moves left inside its holder by a tenth,
  // about 25.4, and the holder loses three tenths, about 76.3, leaving roughly 553 points.
  EXPECT_DOUBLE_EQ(container->backgroundImageViews()[1]->frame().minX(), -(excess * 0.1));
  EXPECT_DOUBLE_EQ(container->backgroundViews()[1]->frame().width(), before - excess * 0.3);
}

TEST_F(ContainerMathsTest, PagesAndDotsDriftWithTheTiltButTheBackgroundDoesNot) {
  build();
  showContainer();
  auto scroll = container->pageScrollView();
  ASSERT_EQ(scroll->motionEffects().size(), 1u);
  ASSERT_EQ(container->pageControl()->motionEffects().size(), 1u);
  EXPECT_TRUE(container->backgroundViews()[0]->motionEffects().empty());
  // Full tilt moves the view by the whole inset of 10, with the sign of the viewer offset on each
  // axis.
  auto values = scroll->motionEffects()[0]->keyPathsAndRelativeValuesForViewerOffset({1, -1});
  EXPECT_EQ(values, (platform::ui::MotionEffectValues{{"center.x", 10}, {"center.y", -10}}));
  const Rect frame = scroll->frame();
  platform::ui::MotionEffect::setViewerOffset({1, -1});
  EXPECT_EQ(scroll->layer()->motionOffset(), (Point{10, -10}));
  // The drift lives in the layer's motion offset and leaves the frame alone, so layout based on
  // frames is not disturbed by tilting.
  EXPECT_EQ(scroll->frame(), frame);
  EXPECT_EQ(container->backgroundViews()[0]->layer()->motionOffset(), (Point{0, 0}));
  // Removing the effect must also take back the drift already applied; the dots have an effect of
  // their own and keep it.
  container->removeMotionEffectsFromPageScrollView();
  EXPECT_TRUE(scroll->motionEffects().empty());
  EXPECT_EQ(scroll->layer()->motionOffset(), (Point{0, 0}));
  EXPECT_EQ(container->pageControl()->motionEffects().size(), 1u);
}

TEST_F(ContainerMathsTest, ReleasingTheContainerTellsTheCurrentPageItDisappeared) {
  build();
  // This reference keeps the page alive after the container and the list let go, so its calls can
  // still be read. The container was never shown, hence no didAppear comes first.
  auto page = pages[0];
  container.reset();
  pages.clear();
  EXPECT_EQ(page->calls, std::vector<std::string>{"didDisappear"});
}

TEST_F(ContainerMathsTest, AShownContainerSettles) {
  build();
  container->setPageControlAlpha(0.6f);
  showContainer();
  expectSettles(clock, *window, 4);
  // Checked again after a jump, since a page change could leave work of its own running.
  container->scrollToPageIndex(1, false);
  expectSettles(clock, *window, 4);
}

}  // namespace
}  // namespace kv::test
