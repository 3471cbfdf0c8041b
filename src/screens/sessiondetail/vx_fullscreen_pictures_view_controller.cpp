/*
 * Shows pictures full screen, one zoomable page each, and lets the user page sideways, zoom,
 * toggle a close button and drag a picture up or down to leave. The controller gets the count and
 * pictures from its delegate, keeps the pages in datasource_ and works out the current index from
 * the scroll offset. Each page turns taps on its picture or background into zooming or a delayed
 * message to the controller. Pages must exist before the viewer can jump to initialIndex, so
 * reloadData runs first. Delayed work holds weak pointers and does nothing once its page or viewer
 * is gone.
 */
#include "src/screens/sessiondetail/vx_fullscreen_pictures_view_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "src/screens/sessiondetail/vx_paging_gaps.h"
#include "src/screens/sessiondetail/vx_picture_scaling.h"
#include "src/uikit/views/vx_accessibility.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::GestureRecognizerState;
using platform::ui::Touch;
using platform::ui::TouchSet;
using platform::ui::View;

namespace {

// Names the delayed single tap in the run loop. Cancelling goes by the page pointer alone and
// doesn't need this key.
const char* const kSingleTapPerformKey = "handleSingleTap";

}  // namespace

// Tap detecting views.

VXTapDetectingView::VXTapDetectingView() {
  setUserInteractionEnabled(true);
}

VXTapDetectingView::VXTapDetectingView(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(true);
}

// The taps are sorted out first and the same touches then go to the base class, so its own touch
// handling still runs.
void VXTapDetectingView::touchesEnded(const TouchSet& touches, const platform::ui::Event* event) {
  classifyEndedTaps(*this, touches);
  View::touchesEnded(touches, event);
}

// The delegate is held weakly, so a tap that comes after it is gone is dropped.
void VXTapDetectingView::handleSingleTap(const Touch& touch) {
  if (auto d = tapDelegate.lock())
    d->viewSingleTapDetected(*this, touch);
}

void VXTapDetectingView::handleDoubleTap(const Touch& touch) {
  if (auto d = tapDelegate.lock())
    d->viewDoubleTapDetected(*this, touch);
}

void VXTapDetectingView::handleTripleTap(const Touch& touch) {
  if (auto d = tapDelegate.lock())
    d->viewTripleTapDetected(*this, touch);
}

VXTapDetectingImageView::VXTapDetectingImageView(const Rect& frame) : ImageView(frame) {
  // Touches must be on for the view to receive touchesEnded, and with it the taps, so both
  // constructors turn them on.
  setUserInteractionEnabled(true);
}

VXTapDetectingImageView::VXTapDetectingImageView(VXPictureImage image)
    : ImageView(std::move(image)) {
  setUserInteractionEnabled(true);
}

void VXTapDetectingImageView::touchesEnded(const TouchSet& touches,
                                           const platform::ui::Event* event) {
  classifyEndedTaps(*this, touches);
  ImageView::touchesEnded(touches, event);
}

void VXTapDetectingImageView::handleSingleTap(const Touch& touch) {
  if (auto d = tapDelegate.lock())
    d->imageViewSingleTapDetected(*this, touch);
}

void VXTapDetectingImageView::handleDoubleTap(const Touch& touch) {
  if (auto d = tapDelegate.lock())
    d->imageViewDoubleTapDetected(*this, touch);
}

void VXTapDetectingImageView::handleTripleTap(const Touch& touch) {
  if (auto d = tapDelegate.lock())
    d->imageViewTripleTapDetected(*this, touch);
}

// Page.

VXFullscreenPicturesPageView::VXFullscreenPicturesPageView(const Rect& frame) : ScrollView(frame) {}

// A single tap may still be waiting in the run loop under this page's address, so it is dropped
// here.
VXFullscreenPicturesPageView::~VXFullscreenPicturesPageView() {
  platform::RunLoop::main().cancelPerforms(this);
}

// Setup is a second step because initializeUI hands out shared pointers to the page, which can't
// be had while the constructor still runs.
std::shared_ptr<VXFullscreenPicturesPageView> VXFullscreenPicturesPageView::make(
    const Rect& frame) {
  std::shared_ptr<VXFullscreenPicturesPageView> page(new VXFullscreenPicturesPageView(frame));
  page->initializeUI();
  return page;
}

// The background goes in first and the picture above it: a tap on the picture reaches the image
// view, a tap on the bare margin reaches the background. The page is the delegate of both and of
// its own scrolling.
void VXFullscreenPicturesPageView::initializeUI() {
  auto self = sharedAs<VXFullscreenPicturesPageView>();
  setDelegate(std::static_pointer_cast<platform::ui::ScrollViewDelegate>(self));
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
  setDecelerationRate(platform::ui::kScrollViewDecelerationRateFast);
  setAutoresizingMask(platform::ui::kAutoresizingNone);
  setBackgroundColor(Color::clearColor());
  backgroundTapView_ = std::make_shared<VXTapDetectingView>(bounds());
  backgroundTapView_->setBackgroundColor(Color::clearColor());
  backgroundTapView_->tapDelegate = std::static_pointer_cast<VXTapDetectingViewDelegate>(self);
  addSubview(backgroundTapView_);
  imageView_ = std::make_shared<VXTapDetectingImageView>();
  imageView_->setBackgroundColor(Color::clearColor());
  imageView_->tapDelegate = std::static_pointer_cast<VXTapDetectingImageViewDelegate>(self);
  addSubview(imageView_);
}

// A null picture leaves the display as it is, since displayPicture returns early.
void VXFullscreenPicturesPageView::setPicture(VXPictureImage picture) {
  picture_ = picture;
  displayPicture();
}

void VXFullscreenPicturesPageView::displayPicture() {
  auto picture = picture_.lock();
  if (!picture)
    return;
  // Zoom goes back to 1 before the frame is set, because zooming works by scaling the image view
  // and a frame set under an old scale would give wrong sizes.
  setMinimumZoomScale(1);
  setMaximumZoomScale(1);
  setZoomScale(1);
  setContentSize(Size{0, 0});
  // For a 4000 by 3000 picture on a 400 by 300 page at screen scale 2, fit is 0.1 and the longest
  // side needs 4000 * 0.1 * 2 = 800 device pixels. The max with 1 keeps an empty picture from
  // causing a division by zero.
  const Size page = bounds().size;
  const Size size0 = picture->size();
  const double screenScale = platform::ui::Screen::mainScreen().scale();
  // Down to the size the page fits the picture in: the smallest a frame draws it.
  const double fit =
      std::min(page.width / std::max(1.0, size0.width), page.height / std::max(1.0, size0.height));
  halvings_ = pictureHalvings(
      *picture, std::max(size0.width, size0.height) * fit * std::max(1.0, screenScale));
  // The last halving is the smallest and suits the fitted size shown first. Zooming in swaps in a
  // larger one.
  imageView_->setImage(halvings_.empty() ? picture : halvings_.back());
  // Frame and content take the full picture's size even when a halving is displayed, so swapping
  // images changes neither the layout nor the zoom limits.
  const Size size = picture->size();
  imageView_->setFrame(Rect(0, 0, size.width, size.height));
  setContentSize(size);
  setMaxMinZoomScalesForCurrentBounds();
}

void VXFullscreenPicturesPageView::resetZoom() {
  setMaxMinZoomScalesForCurrentBounds();
}

void VXFullscreenPicturesPageView::setMaxMinZoomScalesForCurrentBounds() {
  // After the current turn: the page may still be getting its frame.
  std::weak_ptr<VXFullscreenPicturesPageView> weak = sharedAs<VXFullscreenPicturesPageView>();
  platform::DispatchQueue::main()->async([weak] {
    if (auto self = weak.lock())
      self->applyZoomScales();
  });
}

// At scale 1 the image view's frame has the picture's own size, so the limits are measured from
// there. A 4000 by 3000 picture on a 400 by 300 page at screen scale 2 gets a maximum of 4 / 2 = 2
// and a minimum of 0.1 - 0.01 = 0.09, which is also the starting zoom. Without an image the scales
// stay at 1.
void VXFullscreenPicturesPageView::applyZoomScales() {
  setMinimumZoomScale(1);
  setMaximumZoomScale(1);
  setZoomScale(1);
  if (imageView_->image()) {
    const double screenScale = platform::ui::Screen::mainScreen().scale();
    const double maximum = screenScale > 0 ? 4 / screenScale : 4;
    const Size page = bounds().size;
    const Size image = imageView_->frame().size;
    if (image.width > 0 && image.height > 0) {
      const double minimum = std::min(page.width / image.width, page.height / image.height) - 0.01;
      setMaximumZoomScale(maximum);
      setMinimumZoomScale(minimum);
      setZoomScale(minimum);
    }
    // The frame is read again because the zoom has resized it. A centre at half its size puts the
    // origin at 0, 0, and the layout pass then centres it in the page.
    const Size shown = imageView_->frame().size;
    imageView_->setCenter(Point{shown.width / 2, shown.height / 2});
    setNeedsLayout();
  }
}

void VXFullscreenPicturesPageView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // The bounds origin moves with the content offset, so the background has to follow it to keep
  // covering the visible part. Equal frames are skipped to avoid needless work in each layout
  // pass.
  if (backgroundTapView_->frame() != bounds())
    backgroundTapView_->setFrame(bounds());
  const Size page = bounds().size;
  const Rect f = imageView_->frame();
  // A side shorter than the page is centred, a longer one is pinned to 0 so it can be scrolled. A
  // 400 by 300 image on a 400 by 800 page gets x = 0 and y = floor(500 / 2) = 250.
  const double x = page.width > f.size.width ? std::floor((page.width - f.size.width) / 2) : 0;
  const double y = page.height > f.size.height ? std::floor((page.height - f.size.height) / 2) : 0;
  if (f.origin.x != x || f.origin.y != y)
    imageView_->setCenter(Point{x + f.size.width / 2, y + f.size.height / 2});
  if (activityIndicator_) {
    // Adding the bounds origin keeps the spinner in the middle of the visible part when the
    // content is scrolled.
    const Point centre{bounds().origin.x + page.width / 2, bounds().origin.y + page.height / 2};
    if (activityIndicator_->center() != centre)
      activityIndicator_->setCenter(centre);
  }
}

// The spinner is made when first needed and then kept; hiding it on a page that has none does
// nothing.
void VXFullscreenPicturesPageView::showActivityIndicator(bool show) {
  if (!show) {
    if (activityIndicator_)
      activityIndicator_->stopAnimating();
    return;
  }
  if (!activityIndicator_) {
    activityIndicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(
        platform::ui::ActivityIndicatorViewStyle::WhiteLarge);
    activityIndicator_->setHidesWhenStopped(true);
    activityIndicator_->sizeToFit();
    addSubview(activityIndicator_);
    setNeedsLayout();
  }
  activityIndicator_->startAnimating();
}

// The image view alone is scaled by zooming; the background keeps the page's size.
std::shared_ptr<View> VXFullscreenPicturesPageView::viewForZoomingInScrollView(
    platform::ui::ScrollView&) {
  return imageView_;
}

void VXFullscreenPicturesPageView::scrollViewDidZoom(platform::ui::ScrollView&) {
  updateDisplayedImage();
}

// Goes from the smallest halving to the largest and stops at the first with enough pixels. With
// halvings of scale 0.5 and 0.25 at screen scale 2, zoom 0.1 needs 0.2 and takes the 0.25 one,
// zoom 0.2 needs 0.4 and takes the 0.5 one, and zoom 0.3 needs 0.6 and takes the picture itself.
void VXFullscreenPicturesPageView::updateDisplayedImage() {
  auto picture = picture_.lock();
  if (!picture)
    return;
  const double devicePixelsPerPoint = zoomScale() * platform::ui::Screen::mainScreen().scale();
  std::shared_ptr<const Image> shown = picture;
  for (auto it = halvings_.rbegin(); it != halvings_.rend(); ++it)
    if (devicePixelsPerPoint <= (*it)->scale()) {
      shown = *it;
      break;
    }
  // This runs on each zoom step, so the image is set just when the choice changes.
  if (imageView_->image() != shown)
    imageView_->setImage(shown);
}

void VXFullscreenPicturesPageView::viewSingleTapDetected(VXTapDetectingView& view,
                                                         const Touch& touch) {
  handleSingleTap(touch.locationInView(&view));
}

void VXFullscreenPicturesPageView::viewDoubleTapDetected(VXTapDetectingView& view,
                                                         const Touch& touch) {
  handleDoubleTap(touch.locationInView(&view));
}

void VXFullscreenPicturesPageView::imageViewSingleTapDetected(VXTapDetectingImageView& view,
                                                              const Touch& touch) {
  handleSingleTap(touch.locationInView(&view));
}

void VXFullscreenPicturesPageView::imageViewDoubleTapDetected(VXTapDetectingImageView& view,
                                                              const Touch& touch) {
  handleDoubleTap(touch.locationInView(&view));
}

// Waits to see whether a second tap follows. The position is dropped, as a single tap does the
// same wherever it lands.
void VXFullscreenPicturesPageView::handleSingleTap(Point) {
  std::weak_ptr<VXFullscreenPicturesPageView> weak = sharedAs<VXFullscreenPicturesPageView>();
  platform::RunLoop::main().performAfterDelay(this, kSingleTapPerformKey, kSingleTapDelay, [weak] {
    if (auto self = weak.lock())
      self->handleSingleTap();
  });
}

void VXFullscreenPicturesPageView::handleDoubleTap(Point point) {
  // The first tap of this double tap must not toggle anything.
  platform::RunLoop::main().cancelPerforms(this);
  // A 1 by 1 rect asks for far more zoom than allowed, so the scroll view stops at the maximum,
  // near the tapped point. From the maximum a double tap goes back to the fitted scale.
  if (zoomScale() != maximumZoomScale())
    zoomToRect(Rect(point.x, point.y, 1, 1), true);
  else
    setZoomScale(minimumZoomScale(), true);
}

void VXFullscreenPicturesPageView::handleSingleTap() {
  if (auto d = tapDelegate.lock())
    d->fullscreenPicturePageViewGotSingleTouched(*this);
}

// Viewer.

void VXFullscreenPicturesViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  initializeUI();
}

// The button is added after the scroll view so that it lies above the pages.
void VXFullscreenPicturesViewController::initializeUI() {
  datasource_.clear();
  view()->setBackgroundColor(Color::blackColor());
  initializeScrollView();
  initializeDoneButton();
}

void VXFullscreenPicturesViewController::initializeScrollView() {
  auto self = sharedAs<VXFullscreenPicturesViewController>();
  auto root = view();
  scrollView_ = std::make_shared<platform::ui::ScrollView>(root->bounds());
  scrollView_->setPagingEnabled(true);
  scrollView_->setDelegate(std::static_pointer_cast<platform::ui::ScrollViewDelegate>(self));
  scrollView_->setDecelerationRate(platform::ui::kScrollViewDecelerationRateFast);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                   platform::ui::kAutoresizingFlexibleHeight);
  scrollView_->setBackgroundColor(Color::clearColor());
  root->addSubview(scrollView_);
  // Layout is settled before reloadData, which takes the page size from the view's bounds.
  root->layoutIfNeeded();
  reloadData();
  std::weak_ptr<VXFullscreenPicturesViewController> weak = self;
  // The viewer owns the recognizer, so a strong capture here would keep both alive.
  panRecognizer_ = std::make_shared<platform::ui::PanGestureRecognizer>(
      [weak](platform::ui::GestureRecognizer& r) {
        if (auto viewer = weak.lock())
          viewer->panGestureRecognized(r);
      });
  // Exactly one finger, which leaves two-finger pinches to the page's zoom.
  panRecognizer_->setMinimumNumberOfTouches(1);
  panRecognizer_->setMaximumNumberOfTouches(1);
  panRecognizer_->setDelegate(
      std::static_pointer_cast<platform::ui::GestureRecognizerDelegate>(self));
  root->addGestureRecognizer(panRecognizer_);
  // An index with no page is ignored, and the viewer then stays on the first page.
  if (initialIndex >= 0 && initialIndex < static_cast<std::int64_t>(datasource_.size()))
    scrollToPictureIndex(initialIndex, false);
}

void VXFullscreenPicturesViewController::initializeDoneButton() {
  auto root = view();
  const double w = root->bounds().size.width;
  // In a view 320 wide the button starts at 320 - 2 - 40 = 278. The flexible left margin keeps it
  // 2 from the right edge when the width changes.
  doneButton_ = std::make_shared<platform::ui::Button>(Rect(w - 2 - 40, 2, 40, 40));
  doneButton_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                                   platform::ui::kAutoresizingFlexibleBottomMargin);
  doneButton_->setTintColor(Color::whiteColor());
  doneButton_->setImage(closeIcon.lock(), platform::ui::kControlStateNormal);
  doneButton_->setAccessibilityLabel(VXAccessibilityText("Close"));
  doneButton_->setClipsToBounds(true);
  doneButton_->setHidden(true);
  std::weak_ptr<VXFullscreenPicturesViewController> weak =
      sharedAs<VXFullscreenPicturesViewController>();
  doneButton_->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto viewer = weak.lock())
          viewer->doneButtonPressed();
      },
      platform::ui::kControlEventTouchUpInside);
  root->addSubview(doneButton_);
}

// Can be called again when pictures arrive: existing pages are reused and new ones are made just
// for indexes beyond the end of datasource_. Without a delegate, a count or a scroll view nothing
// changes.
void VXFullscreenPicturesViewController::reloadData() {
  auto d = delegate.lock();
  const auto count =
      d ? d->fullscreenPicturesViewControllerNumberOfItemsInView(*this) : std::nullopt;
  if (!count || !scrollView_)
    return;
  const Size size = view()->bounds().size;
  const double W = size.width, H = size.height;
  auto self = std::static_pointer_cast<VXFullscreenPicturesPageViewDelegate>(
      sharedAs<VXFullscreenPicturesViewController>());
  const std::int64_t n = std::max<std::int64_t>(0, *count);
  for (std::int64_t i = 0; i < n; ++i) {
    if (i >= static_cast<std::int64_t>(datasource_.size())) {
      // New pages are placed edge to edge: at width 320, index 2 starts at x = 640.
      auto page = VXFullscreenPicturesPageView::make(Rect(i * W, 0, W, H));
      page->tapDelegate = self;
      scrollView_->addSubview(page);
      datasource_.push_back(page);
    }
    auto& page = datasource_[i];
    if (auto picture = d->fullscreenPicturesViewControllerImageForItemAtIndex(
            *this, static_cast<std::int32_t>(i))) {
      page->setPicture(picture);
      page->showActivityIndicator(false);
    } else {
      page->showActivityIndicator(true);
    }
  }
  scrollView_->setContentSize(Size{n * W, H});
}

// The range check also covers a viewer whose view isn't loaded yet, when datasource_ is empty and
// scrollView_ is null.
void VXFullscreenPicturesViewController::scrollToPictureIndex(std::int64_t index, bool animated) {
  if (index < 0 || index >= static_cast<std::int64_t>(datasource_.size()))
    return;
  scrollView_->scrollRectToVisible(datasource_[index]->frame(), animated);
}

void VXFullscreenPicturesViewController::doneButtonPressed() {
  dismissViewControllerAnimated(false);
}

// The page under the middle of the view counts as current. At width 320, offset 150 gives 310 /
// 320 and index 0, while offset 170 gives 330 / 320 and index 1. The clamp holds the index in
// range when the view bounces past either end; -1 means no pages or no width.
std::int64_t VXFullscreenPicturesViewController::photoIndex() const {
  const auto n = static_cast<std::int64_t>(datasource_.size());
  const double W = scrollView_->bounds().size.width;
  if (n == 0 || W <= 0)
    return -1;
  const double centre = scrollView_->contentOffset().x + W / 2;
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(centre / W)), 0, n - 1);
}

void VXFullscreenPicturesViewController::scrollViewDidScroll(platform::ui::ScrollView& sv) {
  if (&sv != scrollView_.get())
    return;
  const std::int64_t index = photoIndex();
  if (index < 0 || index >= static_cast<std::int64_t>(datasource_.size()))
    return;
  // The index changes as soon as a neighbour covers the middle, even with the finger still down.
  // The page just left is remembered so its zoom can be reset later.
  if (index != currentIndex_) {
    indexBeforeScroll_ = currentIndex_;
    currentIndex_ = index;
    if (auto d = delegate.lock())
      d->fullscreenPicturesViewControllerDidScrollToIndex(*this, index);
  }
  // Pages are laid out on each scroll step, also when the index stays the same.
  layoutScrollViewSubviews();
}

void VXFullscreenPicturesViewController::layoutScrollViewSubviews() {
  layoutPagesWithGap(datasource_, currentIndex_, scrollView_->bounds().size, kPageGap);
}

void VXFullscreenPicturesViewController::scrollViewDidEndDecelerating(
    platform::ui::ScrollView& sv) {
  if (&sv != scrollView_.get() || currentIndex_ == indexBeforeScroll_)
    return;
  std::weak_ptr<VXFullscreenPicturesViewController> weak =
      sharedAs<VXFullscreenPicturesViewController>();
  // The index is read when the block runs, not when it is queued, so the page that gets reset is
  // the one left last by then.
  platform::DispatchQueue::main()->after(kZoomResetDelay, [weak] {
    auto viewer = weak.lock();
    if (!viewer)
      return;
    const std::int64_t index = viewer->indexBeforeScroll_;
    if (index >= 0 && index < static_cast<std::int64_t>(viewer->datasource_.size()))
      viewer->datasource_[index]->resetZoom();
  });
}

void VXFullscreenPicturesViewController::fullscreenPicturePageViewGotSingleTouched(
    VXFullscreenPicturesPageView&) {
  if (doneButton_)
    doneButton_->setHidden(!doneButton_->isHidden());
}

bool VXFullscreenPicturesViewController::gestureRecognizerShouldBegin(
    platform::ui::GestureRecognizer& recognizer) {
  if (&recognizer != panRecognizer_.get())
    return true;
  // A drag of 3 across and 8 up begins, since 8 > 3; one of 5 and 5 doesn't and is left to the
  // paging.
  const Point t = panRecognizer_->translationInView(view().get());
  return std::fabs(t.y) > std::fabs(t.x);
}

bool VXFullscreenPicturesViewController::gestureRecognizerShouldRecognizeSimultaneously(
    platform::ui::GestureRecognizer& recognizer,
    platform::ui::GestureRecognizer& other) {
  return &recognizer == panRecognizer_.get() && scrollView_ &&
         &other == scrollView_->panGestureRecognizer().get();
}

void VXFullscreenPicturesViewController::panGestureRecognized(
    platform::ui::GestureRecognizer& recognizer) {
  if (currentIndex_ < 0 || currentIndex_ >= static_cast<std::int64_t>(datasource_.size()))
    return;  // nothing to drag
  auto page = datasource_[currentIndex_];
  auto root = view();
  // Half the page height is the centre's y at rest, as pages are made at y = 0.
  const double h = page->frame().size.height / 2;
  const auto state = recognizer.state();
  // The translation counts from the start of the drag, so each step adds it to the centre stored
  // here instead of to the last position. The x stays fixed, which keeps the movement vertical.
  if (state == GestureRecognizerState::Began)
    panStartCenter_ = page->center();
  const Point x0y0 = panStartCenter_;
  const Point t = panRecognizer_->translationInView(root.get());
  page->setCenter(Point{x0y0.x, x0y0.y + t.y});
  if (state != GestureRecognizerState::Ended)
    return;
  const double y = page->center().y;
  // With a page 600 high, h is 300: a release at 345 or 255 closes the viewer, while one at 330
  // springs back.
  if (y > h + kCloseDistance || y < h - kCloseDistance) {
    double windowHeight = platform::ui::Screen::mainScreen().bounds().size.height;
    if (auto* window = root->window())
      windowHeight = window->bounds().size.height;
    // Here y is already past one of the two limits, so this test just tells down from up. A centre
    // at -h puts the page's lower edge at -h + h = 0, right above the view.
    const double target = y > h + 30 ? 2 * windowHeight : -h;
    // The block holds the page and root view themselves, so both last through the throw even if
    // the viewer is released.
    View::animateWithDuration(kThrowDuration, 0, platform::ui::kAnimationOptionCurveEaseIn,
                              [page, root, x0y0, target] {
                                page->setCenter(Point{x0y0.x, target});
                                root->setBackgroundColor(Color::white(0, 0));
                              });
    std::weak_ptr<VXFullscreenPicturesViewController> weak =
        sharedAs<VXFullscreenPicturesViewController>();
    // The dismissal has no animation of its own, as the throw supplies the movement. The delegate
    // hears of it on completion, if the viewer still exists.
    dismissViewControllerAnimated(false, [weak] {
      auto viewer = weak.lock();
      if (!viewer)
        return;
      if (auto d = viewer->delegate.lock())
        d->fullscreenPicturesViewControllerDidDisappear(*viewer);
    });
    return;
  }
  const double v = panRecognizer_->velocityInView(root.get()).y;
  // A faster release takes slightly longer to settle: at 1000 points per second this gives 350 *
  // 0.0002 + 0.2 = 0.27 seconds, and at rest 0.2.
  const double duration = std::fabs(v * kThrowDuration) * 0.0002 + 0.2;
  View::animateWithDuration(duration, 0, platform::ui::kAnimationOptionCurveEaseOut,
                            [page, x0y0, h] {
                              page->setCenter(Point{x0y0.x, h});
                            });
}
