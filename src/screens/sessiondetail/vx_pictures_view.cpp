/*
 * Shows photos as pages of a horizontal scroll view and opens a full-screen viewer on a tap.
 * Counts and pictures come from the delegate: reloadData pulls them into the page cells, and the
 * viewer gets them through the strip, which acts as the viewer's delegate. Scrolling sets
 * currentIndex_, which decides the page the viewer opens on, and the viewer's own scrolling is
 * reported back and moves the strip. The add button's enabled state also tells reloadData whether
 * the button may be shown.
 */
#include "src/screens/sessiondetail/vx_pictures_view.h"

#include <cmath>

#include "platform/foundation/notification_center.h"
#include "platform/ui/screen.h"
#include "src/screens/sessiondetail/vx_paging_gaps.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/uikit/views/vx_layout_helpers.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::LayoutAttribute;
using platform::ui::View;

// Cell.

VXPicturesViewCell::VXPicturesViewCell(const Rect& frame)
    : View(frame),
      imageView_(std::make_shared<platform::ui::ImageView>(
          Rect(0, 0, frame.size.width, frame.size.height))) {
  setBackgroundColor(Color::clearColor());
  imageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  // The image view starts at the cell's size and follows it through this mask, so the cell needs
  // no layout code of its own.
  imageView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleHeight);
  addSubview(imageView_);
}

// The spinner is built on the first request to show it and kept for later ones. Hiding it before
// it was ever shown does nothing.
void VXPicturesViewCell::showActivityIndicator(bool show, float centerYAdjustment) {
  if (show && !activityIndicator_) {
    activityIndicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(
        platform::ui::ActivityIndicatorViewStyle::White);
    const Size s = bounds().size;
    // Centres the 20 point spinner at first, for example at x 150 in a cell 320 wide. The centre
    // constraints below then hold it there, with the vertical adjustment added.
    activityIndicator_->setFrame(Rect((s.width - 20) / 2, (s.height - 20) / 2, 20, 20));
    activityIndicator_->setHidesWhenStopped(true);
    activityIndicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
    insertSubviewAboveSubview(activityIndicator_, imageView_.get());
    activityIndicatorCenterXConstraint_ =
        vxPin(activityIndicator_.get(), LayoutAttribute::CenterX, this, LayoutAttribute::CenterX);
    activityIndicatorCenterYConstraint_ = vxPin(activityIndicator_.get(), LayoutAttribute::CenterY,
                                                this, LayoutAttribute::CenterY, centerYAdjustment);
    platform::ui::addConstraints(
        *this, {activityIndicatorCenterXConstraint_, activityIndicatorCenterYConstraint_});
    layoutIfNeeded();
  } else if (show && activityIndicatorCenterYConstraint_->constant() != centerYAdjustment) {
    // This constraint was made together with the spinner, so it exists whenever this branch is
    // reached. Changing its constant avoids stacking a second, conflicting constraint.
    activityIndicatorCenterYConstraint_->setConstant(centerYAdjustment);
    layoutIfNeeded();
  }
  if (!activityIndicator_)
    return;
  if (show)
    activityIndicator_->startAnimating();
  else
    activityIndicator_->stopAnimating();
}

// Strip.

VXPicturesView::VXPicturesView(const Rect& frame) : View(frame) {}

// Set-up runs after construction because initScrollView asks the strip for a shared pointer to
// itself, which needs an owner to exist. The constructor is private, hence the plain new.
std::shared_ptr<VXPicturesView> VXPicturesView::make(const Rect& frame) {
  std::shared_ptr<VXPicturesView> strip(new VXPicturesView(frame));
  strip->initializeUI();
  return strip;
}

void VXPicturesView::initializeUI() {
  datasource_.clear();
  setBackgroundColor(Color::clearColor());
  loadingIndicatorCenterYAdjustment = 0;
  doneButtonTitle = "Done";
  // The button must come first, because initScrollView inserts the scroll view below it.
  initAddButton();
  initScrollView();
}

void VXPicturesView::initAddButton() {
  addButton_ = std::make_shared<platform::ui::Button>(Rect());
  addButton_->setAccessibilityLabel(VXAccessibilityText("Add Photo"));
  addButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(addButton_);
  // The size constraints are kept as members so that setAddButtonSize can change them later.
  addButtonWidthConstraint_ = vxFixed(addButton_.get(), LayoutAttribute::Width, 40);
  addButtonHeightConstraint_ = vxFixed(addButton_.get(), LayoutAttribute::Height, 40);
  platform::ui::addConstraints(*this, {addButtonWidthConstraint_, addButtonHeightConstraint_,
                                       vxPin(this, LayoutAttribute::Trailing, addButton_.get(),
                                             LayoutAttribute::Trailing, kAddButtonMargin),
                                       vxPin(this, LayoutAttribute::Bottom, addButton_.get(),
                                             LayoutAttribute::Bottom, kAddButtonMargin)});
  // Disabled here means that no action has been attached yet. reloadData reads this state and
  // leaves a disabled button hidden.
  addButton_->setHidden(true);
  addButton_->setEnabled(false);
}

void VXPicturesView::initScrollView() {
  const Size screen = platform::ui::Screen::mainScreen().bounds().size;
  // The scroll view takes the screen's size, not the strip's, and its width is the page width in
  // all later calculations.
  scrollView_ = std::make_shared<platform::ui::ScrollView>(Rect(0, 0, screen.width, screen.height));
  scrollView_->setCenter(Point{bounds().size.width / 2, std::floor(bounds().size.height / 2)});
  insertSubviewBelowSubview(scrollView_, addButton_.get());
  scrollView_->setBackgroundColor(Color::clearColor());
  scrollView_->setClipsToBounds(true);
  scrollView_->setPagingEnabled(true);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setDelegate(
      std::static_pointer_cast<platform::ui::ScrollViewDelegate>(sharedAs<VXPicturesView>()));
}

void VXPicturesView::layoutSubviews() {
  View::layoutSubviews();
  // The same rounding as in initScrollView, so an unchanged strip compares equal and sets nothing:
  // a height of 301 gives 150 both times. Only the centre follows the strip; the scroll view's
  // size is left alone.
  const Point centre{bounds().size.width / 2, std::floor(bounds().size.height / 2)};
  if (scrollView_->center() != centre)
    scrollView_->setCenter(centre);
}

// Asks the delegate again for the count and each picture, reusing the cells already made. With no
// delegate or no count it returns before changing anything; a negative count is treated as zero.
void VXPicturesView::reloadData() {
  auto d = delegate.lock();
  const auto count = d ? d->picturesViewNumberOfItemsInView(*this) : std::nullopt;
  if (!count)
    return;
  datasource_.clear();
  const std::int32_t n = std::max<std::int32_t>(0, *count);
  imageCells_.reserve(n);
  const Size size = scrollView_->bounds().size;
  const double W = size.width, H = size.height;
  scrollView_->setContentSize(Size{n * W, H});
  // The strip holds its cells, a cell holds its recogniser and the recogniser holds this closure,
  // so a strong pointer here would keep the strip alive forever.
  std::weak_ptr<VXPicturesView> weak = sharedAs<VXPicturesView>();
  if (n > 0) {
    if (auto placeholder = placeHolderView.lock())
      placeholder->removeFromSuperview();
    for (std::int32_t i = 0; i < n; ++i) {
      // A cell is made only for a page that has none yet. Its place follows from the index: with
      // pages 320 wide, cell 2 starts at x 640.
      if (i >= static_cast<std::int32_t>(imageCells_.size())) {
        auto cell =
            std::make_shared<VXPicturesViewCell>(Rect(i * W, scrollView_->bounds().origin.y, W, H));
        cell->setBackgroundColor(Color::clearColor());
        cell->setAccessibilityLabel(VXAccessibilityText("Photo"));
        // One tap recogniser per cell, however often the strip reloads.
        cell->tapRecognizer = std::make_shared<platform::ui::TapGestureRecognizer>([weak](auto&) {
          if (auto strip = weak.lock())
            strip->presentFullscreenPictureViewer();
        });
        // Taps stay off until a picture arrives, so a page that has only ever been loading cannot
        // open the viewer.
        cell->tapRecognizer->setEnabled(false);
        cell->addGestureRecognizer(cell->tapRecognizer);
        imageCells_.push_back(cell);
        scrollView_->addSubview(cell);
      }
      auto& cell = imageCells_[i];
      if (auto picture = d->picturesViewImageForItemAtIndex(*this, i)) {
        cell->showActivityIndicator(false);
        cell->imageView()->setImage(picture);
        // Only pictures that are ready are added, so positions here can differ from page numbers:
        // with pages 0 and 2 ready, page 2 is at position 1.
        datasource_.push_back(picture);
        cell->tapRecognizer->setEnabled(true);
      } else if (loadingImage) {
        cell->imageView()->setImage(loadingImage);
        cell->showActivityIndicator(true, loadingIndicatorCenterYAdjustment);
      } else {
        cell->showActivityIndicator(false);
      }
      if (addButton_->isEnabled())
        addButton_->setHidden(false);
    }
  } else {
    if (auto placeholder = placeHolderView.lock()) {
      // The placeholder fills one page inside the scroll view, although the content width is zero
      // in this case.
      placeholder->setFrame(Rect(0, scrollView_->bounds().origin.y, W, H));
      scrollView_->addSubview(placeholder);
    }
    if (addButton_->isEnabled())
      addButton_->setHidden(true);
  }
  // A viewer still held reads its pictures through the strip, so it is told to reload once the
  // strip's own pages are up to date.
  if (fullscreenPictureViewer_)
    fullscreenPictureViewer_->reloadData();
}

// Enabling comes before reloadData, which shows the button only if it is enabled and there are
// photos. If the delegate gives no count yet, the button stays hidden until a later reload.
void VXPicturesView::addTargetToAddButton(platform::ui::Control::Action action,
                                          VXPictureImage buttonImage) {
  addButton_->setEnabled(true);
  addButton_->addTarget(std::move(action), platform::ui::kControlEventTouchUpInside);
  addButton_->setImage(std::move(buttonImage), platform::ui::kControlStateNormal);
  reloadData();
}

void VXPicturesView::setAddButtonSize(Size size) {
  addButtonWidthConstraint_->setConstant(size.width);
  addButtonHeightConstraint_->setConstant(size.height);
  layoutIfNeeded();
}

void VXPicturesView::removeAllImages() {
  datasource_.clear();
  imageCells_.clear();
  // Walks a copy of the list, because removing a view can change the scroll view's own list during
  // the loop. A placeholder inside the scroll view is removed too.
  for (auto sub : std::vector<std::shared_ptr<View>>(scrollView_->subviews()))
    sub->removeFromSuperview();
}

std::int64_t VXPicturesView::photoIndex() const {
  const double W = scrollView_->bounds().size.width;
  if (W <= 0)
    return -1;
  // The page changes at its halfway point. With W 320, an offset of 159 gives floor(-0.003) + 1 =
  // 0 and 160 gives 0 + 1 = 1. Pulling left to -200 gives -1, which the caller rejects just like
  // the -1 for zero width.
  return static_cast<std::int64_t>(std::floor((scrollView_->contentOffset().x - W / 2) / W)) + 1;
}

void VXPicturesView::scrollViewDidScroll(platform::ui::ScrollView& sv) {
  if (&sv != scrollView_.get())
    return;
  const std::int64_t index = photoIndex();
  if (index < 0 || index >= static_cast<std::int64_t>(imageCells_.size()))
    return;
  // Posted before currentIndex_ is updated, so an observer that runs during the post still reads
  // the previous page. Movement within the same page posts nothing.
  if (index != currentIndex_)
    platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailPicturesScrolled);
  currentIndex_ = index;
  layoutScrollViewSubviews();
}

void VXPicturesView::layoutScrollViewSubviews() {
  layoutPagesWithGap(imageCells_, currentIndex_, scrollView_->bounds().size, kPageGap);
}

void VXPicturesView::presentFullscreenPictureViewer() {
  auto viewer = std::make_shared<VXFullscreenPicturesViewController>(currentIndex_);
  viewer->delegate = std::static_pointer_cast<VXFullscreenPicturesViewControllerDelegate>(
      sharedAs<VXPicturesView>());
  viewer->closeIcon = closeIcon;
  // Cuts the link to an earlier viewer before replacing it, so that its late callbacks can no
  // longer scroll the strip.
  if (fullscreenPictureViewer_)
    fullscreenPictureViewer_->delegate.reset();
  fullscreenPictureViewer_ = viewer;
  if (auto parent = parentViewController.lock())
    parent->presentViewController(viewer, false);
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailViewedPicture);
}

std::optional<std::int64_t> VXPicturesView::fullscreenPicturesViewControllerNumberOfItemsInView(
    VXFullscreenPicturesViewController&) {
  auto d = delegate.lock();
  const auto count = d ? d->picturesViewNumberOfItemsInView(*this) : std::nullopt;
  // A missing delegate or an unanswered count becomes 0 here, so the viewer gets a number in
  // either case.
  return count.value_or(0);
}

VXPictureImage VXPicturesView::fullscreenPicturesViewControllerImageForItemAtIndex(
    VXFullscreenPicturesViewController&,
    std::int32_t index) {
  auto d = delegate.lock();
  return d ? d->picturesViewImageForItemAtIndex(*this, index) : nullptr;
}

void VXPicturesView::fullscreenPicturesViewControllerDidScrollToIndex(
    VXFullscreenPicturesViewController&,
    std::int64_t index) {
  // Recorded even when the strip is already on that page. currentIndex_ is not set here; it
  // changes in scrollViewDidScroll as the strip moves.
  fullScreenIndex_ = index;
  if (index == currentIndex_)
    return;
  const Size size = scrollView_->bounds().size;
  // Page 3 at a width of 320 means the rectangle starting at x 960.
  scrollView_->scrollRectToVisible(Rect(index * size.width, 0, size.width, size.height), true);
}

void VXPicturesView::fullscreenPicturesViewControllerDidDisappear(
    VXFullscreenPicturesViewController& viewer) {
  viewer.delegate.reset();
  // The comparison keeps a newer viewer from being dropped when an older one disappears. The reset
  // comes last because it may release the final reference to the viewer.
  if (fullscreenPictureViewer_.get() == &viewer)
    fullscreenPictureViewer_.reset();
}
