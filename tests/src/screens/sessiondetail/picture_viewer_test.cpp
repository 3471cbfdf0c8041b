/*
 * Presents the full-screen picture viewer over a page in a 320 x 568 window and checks its paging,
 * zooming, closing and reports to its delegate. ViewerListener is both the source of the pictures
 * and the record of what the viewer reports. Most tests go through openViewer, then send touches
 * and use advance to let delays and animations run out. Tests that open several viewers in a loop
 * take a fresh listener each round and dismiss the viewer before the next, so that pictures and
 * reports do not carry over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/animation.h"
#include "tests/src/screens/sessiondetail/strip_fixture.h"
#include "tests/support/idle_probe.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace kv::test {
namespace {

// Hears what the viewer tells its delegate.
class ViewerListener : public StripPictures, public VXFullscreenPicturesViewControllerDelegate {
 public:
  // Pages in the order they were reported, including the one the viewer opened at when that was
  // not page 0.
  std::vector<std::int64_t> scrolledTo;
  // Goes up when a drag closes the viewer; the close button leaves it alone.
  int disappeared = 0;
  std::optional<std::int64_t> fullscreenPicturesViewControllerNumberOfItemsInView(
      VXFullscreenPicturesViewController&) override {
    return static_cast<std::int64_t>(pictures.size());
  }
  VXPictureImage fullscreenPicturesViewControllerImageForItemAtIndex(
      VXFullscreenPicturesViewController&,
      std::int32_t i) override {
    // An index past the end gives null, which the viewer treats like a picture that is still
    // missing.
    return i < static_cast<std::int32_t>(pictures.size()) ? pictures[i] : nullptr;
  }
  void fullscreenPicturesViewControllerDidScrollToIndex(VXFullscreenPicturesViewController&,
                                                        std::int64_t index) override {
    scrolledTo.push_back(index);
  }
  void fullscreenPicturesViewControllerDidDisappear(VXFullscreenPicturesViewController&) override {
    ++disappeared;
  }
};

class PictureViewerTest : public StripTest {
 protected:
  // The viewer presented on a 320 x 568 phone over a page, opened at `index`.
  std::shared_ptr<VXFullscreenPicturesViewController> openViewer(std::int64_t index,
                                                                 int pictures = 3) {
    // The strip itself stays empty, since the viewer asks the listener for its pictures.
    showStrip(0, Size{320, 568});
    // Appends, so pictures a test has put in the listener beforehand keep their places at the
    // front.
    for (int i = 0; i < pictures; ++i)
      listener->pictures.push_back(landscapePicture(600, 400, 0.2 * i + 0.5));
    auto viewer = std::make_shared<VXFullscreenPicturesViewController>(index);
    // Has to come before the viewer is presented: opening already asks for pictures and may report
    // the initial page.
    viewer->delegate = listener;
    viewer->closeIcon = closeIcon;
    page->presentViewController(viewer, false);
    advance(0.1);
    return viewer;
  }
  // The viewer's datasource holds its page views, one for each item. The reference is only good
  // while the viewer keeps that page.
  VXFullscreenPicturesPageView& pageAt(const VXFullscreenPicturesViewController& viewer, size_t i) {
    return *viewer.datasource().at(i);
  }
  void tap(Point p) {
    platform::ui::TouchSynthesizer(*window).tap(p);
    // Delivers the touch but does not let the single-tap delay pass; tests call advance for that.
    platform::RunLoop::main().runUntilIdle();
  }
  void doubleTap(Point p) {
    platform::ui::TouchSynthesizer touches(*window);
    touches.tap(p);
    // The pause is shorter than the 0.3 s a single tap waits, so the two taps count as one double
    // tap.
    platform::ui::TouchSynthesizer::wait(0.1);
    touches.tap(p);
    platform::RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<ViewerListener> listener = std::make_shared<ViewerListener>();
  std::shared_ptr<platform::graphics::Image> closeIcon =
      imageNamed("ic_close_x", platform::graphics::Color::whiteColor());
};

TEST_F(PictureViewerTest, OpensAtTheInitialPageWithoutAnimation) {
  auto viewer = openViewer(2);
  EXPECT_EQ(viewer->scrollView()->contentOffset().x, 2 * 320);
  EXPECT_EQ(viewer->currentIndex(), 2);
  // Opening at a page other than 0 counts as a scroll to it and is reported once.
  EXPECT_EQ(listener->scrolledTo, std::vector<std::int64_t>{2});
  EXPECT_EQ(viewer->scrollView()->contentSize(), (Size{3 * 320, 568}));
  EXPECT_TRUE(viewer->doneButton()->isHidden());
  EXPECT_EQ(viewer->doneButton()->frame(), Rect(320 - 42, 2, 40, 40));
  EXPECT_EQ(viewer->view()->backgroundColor(), platform::graphics::Color::blackColor());
}

TEST_F(PictureViewerTest, InitialPageZeroOrBeyondTheEndReportsNothing) {
  for (std::int64_t index : {0, 3, 7}) {
    SCOPED_TRACE(index);
    // openViewer appends three pictures, so a reused listener would hold six in the second round
    // and index 3 would no longer be beyond the end.
    listener = std::make_shared<ViewerListener>();
    source = std::make_shared<StripPictures>();
    auto viewer = openViewer(index);
    // The pages are 0 to 2, so both 3 and 7 fall back to page 0 without a report.
    EXPECT_EQ(viewer->currentIndex(), 0);
    EXPECT_TRUE(listener->scrolledTo.empty());
    viewer->dismissViewControllerAnimated(false);
    advance(0.1);
  }
}

TEST_F(PictureViewerTest, SingleTapsToggleTheCloseButtonDoubleTapsDoNot) {
  auto viewer = openViewer(0);
  tap(Point{160, 284});
  // A single tap acts only after about 0.3 s, once no second tap can follow: the button is still
  // hidden at 0.29 s and shown at 0.31 s.
  advance(0.29);
  EXPECT_TRUE(viewer->doneButton()->isHidden());
  advance(0.02);
  EXPECT_FALSE(viewer->doneButton()->isHidden());
  tap(Point{160, 60});  // beside the picture
  advance(0.4);
  EXPECT_TRUE(viewer->doneButton()->isHidden());
  // Had either tap also counted as a single one, the button would have come back.
  doubleTap(Point{160, 284});
  advance(0.5);
  EXPECT_TRUE(viewer->doneButton()->isHidden());
}

TEST_F(PictureViewerTest, ZoomScalesFitThePictureWithAMargin) {
  struct Case {
    Size picture;  // points
    double minimum;
  };
  // The minimum is the smaller of the width and height ratios, less 0.01. For 400 x 2000 these are
  // 320 / 400 = 0.8 and 568 / 2000 = 0.284, so the height decides and gives 0.274. A 300 x 200
  // picture is enlarged, to about 1.057.
  const Case cases[] = {{{3000, 2000}, 320.0 / 3000 - 0.01},
                        {{2000, 3000}, 320.0 / 2000 - 0.01},
                        {{400, 2000}, 568.0 / 2000 - 0.01},
                        {{300, 200}, 320.0 / 300 - 0.01}};
  for (const auto& c : cases) {
    // A page view on its own is enough here, since the scales follow from its frame and the
    // picture.
    auto page = VXFullscreenPicturesPageView::make(Rect(0, 0, 320, 568));
    auto picture = platform::graphics::Image::withBitmap(platform::graphics::Bitmap(
        static_cast<int>(c.picture.width), static_cast<int>(c.picture.height), 0xff336699));
    page->setPicture(picture);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_NEAR(page->minimumZoomScale(), c.minimum, 1e-9);
    EXPECT_DOUBLE_EQ(page->maximumZoomScale(), 2);  // 4 over the screen's scale of 2
    EXPECT_NEAR(page->zoomScale(), c.minimum, 1e-9);
  }
  EXPECT_NEAR(320.0 / 3000 - 0.01, 0.0967, 5e-5);
}

TEST_F(PictureViewerTest, DoubleTapZoomsInAroundThePointAndBack) {
  auto viewer = openViewer(0);
  auto& page = pageAt(*viewer, 0);
  const double fitting = page.zoomScale();
  // The pictures are 600 x 400 points, so the width decides: 320 / 600 - 0.01 is about 0.523.
  ASSERT_NEAR(fitting, 320.0 / 600 - 0.01, 1e-9);
  doubleTap(Point{200, 284});
  advance(0.5);
  EXPECT_DOUBLE_EQ(page.zoomScale(), 2);
  EXPECT_GT(page.contentOffset().x, 0);
  // At the maximum scale a double tap goes back to the fitting scale instead of zooming further.
  doubleTap(Point{160, 284});
  advance(0.5);
  EXPECT_DOUBLE_EQ(page.zoomScale(), fitting);
}

TEST_F(PictureViewerTest, DragsPageTheViewer) {
  auto viewer = openViewer(1);
  // Starts at y 500, below the fitted picture, which is about 209 points high around the middle at
  // 284.
  platform::ui::TouchSynthesizer(*window).drag(Point{300, 500}, Point{40, 500}, 12, 0.12);
  advance(1.0);
  EXPECT_EQ(viewer->scrollView()->contentOffset().x, 2 * 320);
  EXPECT_EQ(viewer->currentIndex(), 2);
  EXPECT_EQ(viewer->indexBeforeScroll(), 1);
  // The 1 is the report from opening and the 2 comes from the drag.
  EXPECT_EQ(listener->scrolledTo, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(page->presentedViewController(), viewer);  // a sideways drag closes nothing
}

TEST_F(PictureViewerTest, PagingAwayResetsTheZoomLater) {
  auto viewer = openViewer(1);
  auto& page1 = pageAt(*viewer, 1);
  const double fitting = page1.zoomScale();
  page1.setZoomScale(2);
  // A zoomed page pans its picture itself: the page change comes as the glide's end.
  auto& scroll = *viewer->scrollView();
  scroll.setContentOffset(Point{2 * 320, 0});
  viewer->scrollViewDidEndDecelerating(scroll);
  ASSERT_EQ(viewer->currentIndex(), 2);
  EXPECT_EQ(viewer->indexBeforeScroll(), 1);
  // The page left behind keeps its zoom for 0.4 s, so it is still at 2 after 0.39 s and fits again
  // after 0.41 s.
  advance(0.39);
  EXPECT_DOUBLE_EQ(page1.zoomScale(), 2);
  advance(0.02);
  EXPECT_DOUBLE_EQ(page1.zoomScale(), fitting);
}

TEST_F(PictureViewerTest, ReloadPutsAZoomedPageBackToFitting) {
  auto viewer = openViewer(1);
  auto& page1 = pageAt(*viewer, 1);
  const double fitting = page1.zoomScale();
  page1.setZoomScale(2);
  viewer->reloadData();
  // The run loop is emptied first, so work the reload may have posted is done before the scale is
  // read.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_DOUBLE_EQ(page1.zoomScale(), fitting);
}

TEST_F(PictureViewerTest, DragsCloseOrSpringBack) {
  struct Case {
    double dy;
    bool closes;
  };
  // A drag closes the viewer when it ends more than 40 points from its start, up or down. Exactly
  // 40 still springs back.
  for (const Case& c : {Case{41, true}, Case{40, false}, Case{-60, true}, Case{20, false}}) {
    SCOPED_TRACE(c.dy);
    listener = std::make_shared<ViewerListener>();
    source = std::make_shared<StripPictures>();
    auto viewer = openViewer(0);
    auto& page0 = pageAt(*viewer, 0);
    const double rest = page0.center().y;
    // Slowly, so the release has no speed left.
    platform::ui::TouchSynthesizer touches(*window);
    auto t = touches.down(Point{160, 300});
    for (int i = 1; i <= 10; ++i) {
      platform::ui::TouchSynthesizer::wait(0.05);
      touches.move(t, Point{160, 300 + c.dy * i / 10});
    }
    // Resting the finger and then sending the same position again leaves the release without
    // speed, so distance alone decides.
    platform::ui::TouchSynthesizer::wait(0.2);
    touches.move(t, Point{160, 300 + c.dy});
    touches.up(t);
    platform::RunLoop::main().runUntilIdle();
    if (c.closes) {
      // The page lets go of the viewer at once, while the delegate's report is checked only after
      // the closing has had time to finish.
      EXPECT_FALSE(page->presentedViewController());
      advance(0.5);
      EXPECT_EQ(listener->disappeared, 1);
    } else {
      EXPECT_EQ(page->presentedViewController(), viewer);
      // The centre already reads as its resting value while the spring back is still being
      // animated, so the animation engine is asked whether it has ended.
      EXPECT_DOUBLE_EQ(page0.center().y, rest);
      auto& animations = platform::ui::AnimationEngine::shared();
      advance(0.18);
      EXPECT_TRUE(animations.hasRunningAnimations());
      advance(0.04);  // 0.2 s from rest
      EXPECT_FALSE(animations.hasRunningAnimations());
      EXPECT_EQ(listener->disappeared, 0);
      viewer->dismissViewControllerAnimated(false);
      advance(0.1);
    }
  }
}

TEST_F(PictureViewerTest, CloseButtonTellsTheDelegateNothing) {
  auto viewer = openViewer(0);
  tap(Point{160, 284});
  advance(0.4);
  ASSERT_FALSE(viewer->doneButton()->isHidden());
  // The middle of the close button, which spans x 278 to 318 and y 2 to 42. It has to be shown by
  // a tap first.
  tap(Point{320 - 22, 22});
  advance(0.4);
  EXPECT_FALSE(page->presentedViewController());
  EXPECT_EQ(listener->disappeared, 0);
}

TEST_F(PictureViewerTest, MissingPictureShowsTheSpinner) {
  listener->pictures = {nullptr};
  // The picture added here lands behind the null one, so the missing picture is page 0.
  auto viewer = openViewer(0, 1);
  listener->pictures[0] = nullptr;
  viewer->reloadData();
  auto& page0 = pageAt(*viewer, 0);
  ASSERT_TRUE(page0.activityIndicator());
  EXPECT_TRUE(page0.activityIndicator()->isAnimating());
  listener->pictures[0] = landscapePicture(60, 40, 0.5);
  // The reload keeps the page view, so page0 still refers to the page whose spinner must stop.
  viewer->reloadData();
  EXPECT_FALSE(page0.activityIndicator()->isAnimating());
}

TEST_F(PictureViewerTest, ViewerLooksRight) {
  for (auto language : {DetailLanguage::English, DetailLanguage::German}) {
    useLanguage(language);
    listener = std::make_shared<ViewerListener>();
    source = std::make_shared<StripPictures>();
    auto viewer = openViewer(1);
    tap(Point{160, 284});
    // Longer than the 0.3 s a single tap waits, or the screenshot would lack the button.
    advance(0.4);  // the close button shows
    EXPECT_TRUE(matchesReference(picture(), "sessiondetail",
                                 std::string("viewer") + suffix(language) + ".png", 6));
    viewer->dismissViewControllerAnimated(false);
    advance(0.1);
  }
}

TEST_F(PictureViewerTest, ViewerSettles) {
  // The returned pointer can be dropped because the presenting page holds on to the viewer.
  openViewer(1);
  expectSettles(clock, *window, 6);
}

}  // namespace
}  // namespace kv::test
