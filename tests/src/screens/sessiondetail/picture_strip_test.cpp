/*
 * Drives the picture strip through its data source, its scroll view and synthetic touches, then
 * checks pages, cells, notifications and the full-screen viewer that a tap opens. Each test begins
 * with showStrip, and a later change to source->pictures is followed by reloadData to bring it
 * into the strip. Pages are 375 points wide, so an offset divided by 375 gives the page.
 * Notifications are counted from names, which some tests clear first so that their own setup is
 * not counted. The closing tests compare screenshots and check that the window comes to rest.
 */
#include <gtest/gtest.h>

#include "tests/src/screens/sessiondetail/strip_fixture.h"
#include "tests/support/idle_probe.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace kv::test {
namespace {

class PictureStripTest : public StripTest {
 protected:
  // The add button stays hidden and disabled until it has a target, so tests that need it call
  // this first. Each tap then raises addTaps.
  void enableAddButton() {
    strip->addTargetToAddButton([this](auto&, auto) { ++addTaps; },
                                platform::graphics::Image::imageNamed("ic_add_photo_multi"));
  }
  // Takes fractions of a page to stop the strip between pages: 1.5 pages is an offset of 562.5
  // points. Values outside the content stand for a bounce.
  void scrollTo(double pages) {
    const double W = strip->scrollView()->bounds().size.width;
    strip->scrollView()->setContentOffset(Point{pages * W, 0});
  }
  int addTaps = 0;
};

TEST_F(PictureStripTest, ScrollViewIsScreenSizedAndCentredOnTheStrip) {
  showStrip(2);
  // The scroll view has the size of the window, not of the 180-point strip. It is centred on the
  // strip, which must not clip, or the parts above and below it would be cut off.
  EXPECT_EQ(strip->scrollView()->bounds().size, (Size{375, 667}));
  EXPECT_EQ(strip->scrollView()->center(), (Point{187.5, 90}));
  EXPECT_FALSE(strip->clipsToBounds());
  EXPECT_EQ(strip->scrollView()->contentSize(), (Size{750, 667}));
  strip->setFrame(Rect(0, 0, 375, 181));
  strip->layoutIfNeeded();
  EXPECT_EQ(strip->scrollView()->center(), (Point{187.5, 90}));  // half height rounded down
  EXPECT_EQ(strip->doneButtonTitle, "Done");
}

// Covers the change from no pictures to one: the placeholder leaves the scroll view, a cell takes
// its place and the add button appears.
TEST_F(PictureStripTest, PlaceholderWhileThereAreNoPictures) {
  showStrip(0);
  auto placeholder = std::make_shared<platform::ui::View>();
  // No reload comes between this and the first checks, so the placeholder has to enter the scroll
  // view without one.
  strip->placeHolderView = placeholder;
  enableAddButton();
  EXPECT_EQ(placeholder->superview(), strip->scrollView().get());
  EXPECT_EQ(placeholder->frame(), Rect(0, 0, 375, 667));
  EXPECT_EQ(strip->scrollView()->contentSize().width, 0);
  // A target alone does not show the button; there must be a picture as well.
  EXPECT_TRUE(strip->addButton()->isHidden());
  source->pictures.push_back(landscapePicture(60, 40, 0.5));
  strip->reloadData();
  EXPECT_EQ(placeholder->superview(), nullptr);
  ASSERT_EQ(strip->imageCells().size(), 1u);
  EXPECT_EQ(strip->imageCells()[0]->imageView()->image(), source->pictures[0]);
  EXPECT_FALSE(strip->addButton()->isHidden());
}

TEST_F(PictureStripTest, AddButtonStaysHiddenUntilItHasATarget) {
  showStrip(2);
  EXPECT_TRUE(strip->addButton()->isHidden());
  EXPECT_FALSE(strip->addButton()->isEnabled());
  // Goes on to the other combinations: neither pictures nor target, then a target without
  // pictures. The button stays hidden in both.
  source->pictures.clear();
  strip->reloadData();
  EXPECT_TRUE(strip->addButton()->isHidden());
  enableAddButton();
  EXPECT_TRUE(strip->addButton()->isHidden());
}

TEST_F(PictureStripTest, AddButtonSitsSixPointsFromTheCorner) {
  showStrip(1);
  enableAddButton();
  window->layoutIfNeeded();
  // The frame is measured from the bottom right corner: 375 - 6 - 40 = 329 and 180 - 6 - 40 = 134.
  // A new size keeps the six-point margin and applies without another layout call.
  EXPECT_EQ(strip->addButton()->frame(), Rect(375 - 6 - 40, 180 - 6 - 40, 40, 40));
  strip->setAddButtonSize(Size{60, 60});
  EXPECT_EQ(strip->addButton()->frame(), Rect(375 - 6 - 60, 180 - 6 - 60, 60, 60));
  platform::ui::TouchSynthesizer(*window).tap(Point{375 - 30, 180 - 30});
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(addTaps, 1);
}

TEST_F(PictureStripTest, LoadingPageShowsLoadingImageAndSpinner) {
  showStrip(3);
  strip->loadingImage = landscapePicture(40, 30, 0.0);
  strip->loadingIndicatorCenterYAdjustment = 25;
  auto second = source->pictures[1];
  // A null picture means the page is still loading, so its cell shows the loading image and a
  // spinner.
  source->pictures[1] = nullptr;
  strip->reloadData();
  auto& cell = strip->imageCells()[1];
  EXPECT_EQ(cell->imageView()->image(), strip->loadingImage);
  ASSERT_TRUE(cell->activityIndicator());
  EXPECT_TRUE(cell->activityIndicator()->isAnimating());
  const Rect spinner = cell->activityIndicator()->frame();
  EXPECT_EQ(spinner.size, (Size{20, 20}));
  EXPECT_DOUBLE_EQ(spinner.midX(), 375.0 / 2);
  EXPECT_DOUBLE_EQ(spinner.midY(), 667.0 / 2 + 25);
  // The strip's datasource holds just the pictures that have arrived: two of three here, and three
  // once the second is back.
  EXPECT_EQ(strip->datasource().size(), 2u);
  source->pictures[1] = second;
  strip->reloadData();
  EXPECT_FALSE(cell->activityIndicator()->isAnimating());
  EXPECT_EQ(cell->imageView()->image(), second);
  EXPECT_EQ(strip->datasource().size(), 3u);
}

// Without a loading image there is nothing to put in the cell, so a null picture leaves the
// earlier image in place.
TEST_F(PictureStripTest, MissingPictureWithoutLoadingImageKeepsTheOldOne) {
  showStrip(2);
  auto shown = source->pictures[0];
  source->pictures[0] = nullptr;
  strip->reloadData();
  EXPECT_EQ(strip->imageCells()[0]->imageView()->image(), shown);
}

TEST_F(PictureStripTest, ReloadsReuseCellsAndNeverRemoveThem) {
  showStrip(3);
  auto cells = strip->imageCells();
  for (int i = 0; i < 4; ++i)
    strip->reloadData();
  EXPECT_EQ(strip->imageCells(), cells);
  source->pictures.pop_back();
  strip->reloadData();
  // With two pictures left the third cell stays in the scroll view, but the content is only 750
  // points wide, so paging no longer reaches it.
  ASSERT_EQ(strip->imageCells().size(), 3u);
  EXPECT_EQ(cells[2]->superview(), strip->scrollView().get());
  EXPECT_EQ(strip->scrollView()->contentSize().width, 2 * 375);
  // A recognizer added on every reload would pile up here and open several viewers for one tap.
  for (auto& cell : cells)
    EXPECT_EQ(cell->gestureRecognizers().size(), 1u);
  strip->removeAllImages();
  EXPECT_TRUE(strip->imageCells().empty());
  EXPECT_TRUE(strip->scrollView()->subviews().empty());
}

TEST_F(PictureStripTest, PageIsTheNearestOneRoundingHalfUp) {
  showStrip(3);
  struct Case {
    double pages;
    std::int64_t index;
  };
  // The halves are the edge: 1.5 pages counts as page 2 and 0.5 as page 1, while 1.49 and 0.49
  // stay on the lower page.
  for (const Case& c : {Case{1.5, 2}, Case{1.49, 1}, Case{0.5, 1}, Case{0.49, 0}, Case{2, 2}}) {
    SCOPED_TRACE(c.pages);
    scrollTo(c.pages);
    EXPECT_EQ(strip->currentIndex(), c.index);
  }
}

TEST_F(PictureStripTest, BounceNeitherMovesThePageNorTells) {
  showStrip(3);
  scrollTo(2);
  // Reaching page 2 sends a notification of its own, which must not count against the bounces.
  names.clear();
  scrollTo(2.6);  // rubber band past the last page
  // An offset before the first page is ignored, not clamped: the index stays 2 and does not become
  // 0.
  scrollTo(-0.7 + 0);
  EXPECT_EQ(strip->currentIndex(), 2);
  EXPECT_EQ(count(kNotifySessionDetailPicturesScrolled), 0);
}

TEST_F(PictureStripTest, ChangingPageTellsOnce) {
  showStrip(3);
  // The nearest page changes once, between 0.45 and 0.55. The later offsets, 0.6 and 1.4 included,
  // still round to page 1.
  for (double pages : {0.2, 0.45, 0.55, 0.8, 1.0, 1.3, 0.6, 1.4})
    scrollTo(pages);
  EXPECT_EQ(strip->currentIndex(), 1);
  EXPECT_EQ(count(kNotifySessionDetailPicturesScrolled), 1);
}

TEST_F(PictureStripTest, GapsOpenBesideThePageInView) {
  showStrip(4);
  scrollTo(1);
  advance(0.2);
  const auto& cells = strip->imageCells();
  // Cells before the page in view move 15 points left and those after it 15 points right. Cells 2
  // and 3 move together, so no gap opens between them: 765 + 375 = 1140.
  EXPECT_EQ(cells[0]->frame().origin.x, 0 * 375 - 15);
  EXPECT_EQ(cells[1]->frame().origin.x, 1 * 375);
  EXPECT_EQ(cells[2]->frame().origin.x, 2 * 375 + 15);
  EXPECT_EQ(cells[3]->frame().origin.x, 3 * 375 + 15);
}

TEST_F(PictureStripTest, DragsPageTheStrip) {
  showStrip(3);
  platform::ui::TouchSynthesizer touches(*window);
  // The finger travels 240 of the page's 375 points to the left, and the wait lets the strip glide
  // to the next page before it is read.
  touches.drag(Point{300, 90}, Point{60, 90}, 12, 0.15);
  advance(1.5);
  EXPECT_EQ(strip->scrollView()->contentOffset().x, 375);
  EXPECT_EQ(strip->currentIndex(), 1);
  EXPECT_EQ(count(kNotifySessionDetailPicturesScrolled), 1);
  touches.drag(Point{300, 90}, Point{60, 90}, 12, 0.15);
  advance(1.5);
  touches.drag(Point{300, 90}, Point{60, 90}, 12, 0.15);  // bounces at the last page
  advance(1.5);
  EXPECT_EQ(strip->currentIndex(), 2);
  EXPECT_EQ(count(kNotifySessionDetailPicturesScrolled), 2);
}

TEST_F(PictureStripTest, OneViewerPerTapAfterManyReloads) {
  showStrip(3);
  // Any recognizer left over from these reloads would show up below as a second viewed-picture
  // notification.
  for (int i = 0; i < 5; ++i)
    strip->reloadData();
  scrollTo(2);
  platform::ui::TouchSynthesizer(*window).tap(Point{180, 90});
  advance(0.5);
  EXPECT_EQ(count(kNotifySessionDetailViewedPicture), 1);
  auto viewer = presentedViewer();
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer, strip->fullscreenPictureViewer());
  EXPECT_EQ(viewer->initialIndex, 2);
  EXPECT_EQ(viewer->currentIndex(), 2);
  EXPECT_TRUE(viewer->prefersStatusBarHidden());
}

TEST_F(PictureStripTest, TapWithoutParentStillMakesTheViewer) {
  showStrip(2);
  // With no parent there is nobody to present the viewer, yet it is still made and the
  // notification still sent.
  strip->parentViewController.reset();
  platform::ui::TouchSynthesizer(*window).tap(Point{180, 90});
  advance(0.5);
  EXPECT_TRUE(strip->fullscreenPictureViewer());
  EXPECT_EQ(count(kNotifySessionDetailViewedPicture), 1);
  EXPECT_FALSE(page->presentedViewController());
}

TEST_F(PictureStripTest, StripFollowsTheViewer) {
  showStrip(3);
  scrollTo(2);
  platform::ui::TouchSynthesizer(*window).tap(Point{180, 90});
  advance(0.5);
  auto viewer = presentedViewer();
  ASSERT_TRUE(viewer);
  names.clear();
  viewer->scrollToPictureIndex(0, false);
  // The strip takes the viewer's index at once, while its own scrolling there is still under way.
  EXPECT_EQ(strip->fullScreenIndex(), 0);
  EXPECT_TRUE(strip->scrollView()->contentOffset().x > 0);  // scrolling, animated
  advance(1);
  EXPECT_EQ(strip->scrollView()->contentOffset().x, 0);
  EXPECT_EQ(strip->currentIndex(), 0);
  // The animated scroll passes page 1 on its way.
  EXPECT_EQ(count(kNotifySessionDetailPicturesScrolled), 2);
  // A reload of the strip reloads the open viewer too.
  source->pictures.push_back(landscapePicture(60, 40, 0.2));
  strip->reloadData();
  EXPECT_EQ(viewer->datasource().size(), 4u);
}

TEST_F(PictureStripTest, StripStatesLookRight) {
  for (auto language : {DetailLanguage::English, DetailLanguage::German}) {
    useLanguage(language);
    const std::string s = suffix(language);
    // A fresh source keeps the pictures of the first language out of the second one's empty strip.
    source = std::make_shared<StripPictures>();
    showStrip(0);
    auto placeholder = std::make_shared<platform::ui::ImageView>(
        platform::graphics::Image::imageNamed("img_valley_blurred"));
    placeholder->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    strip->placeHolderView = placeholder;
    enableAddButton();
    // The crop is in pixels. At two pixels a point it covers 375 x 200 points, which is the strip
    // and 20 points below it.
    EXPECT_TRUE(matchesReference(croppedBitmap(picture(), 0, 0, 750, 400), "sessiondetail",
                                 "strip_empty" + s + ".png", 6));
    strip->loadingImage = platform::graphics::Image::imageNamed("img_valley_blurred");
    source->pictures = {landscapePicture(750, 500, 0.55, 2), nullptr};
    strip->reloadData();
    scrollTo(1);
    advance(0.2);
    EXPECT_TRUE(matchesReference(croppedBitmap(picture(), 0, 0, 750, 400), "sessiondetail",
                                 "strip_loading" + s + ".png", 6));
    source->pictures[1] = landscapePicture(500, 750, 0.75, 2);
    strip->reloadData();
    // At 0.3 pages the offset is 112.5 points, so page 0 is still the nearest and the gap opens on
    // its right.
    scrollTo(0.3);  // mid-drag: the gap shows
    advance(0.2);
    EXPECT_TRUE(matchesReference(croppedBitmap(picture(), 0, 0, 750, 400), "sessiondetail",
                                 "strip_dragging" + s + ".png", 6));
  }
}

TEST_F(PictureStripTest, StripWithPicturesSettles) {
  // With all three pictures present no loading spinner is running to keep the window busy.
  showStrip(3);
  enableAddButton();
  expectSettles(clock, *window, 6);
}

}  // namespace
}  // namespace kv::test
