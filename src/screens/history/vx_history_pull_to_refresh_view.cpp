/*
 * A header above a table that is revealed by pulling, stays open during an update and then closes.
 * Scroll events drive the look until a release far enough calls startRefreshing; from there a
 * chain of animations and timers plays the start frames, calls updateBlock_, loops the circle
 * until endRefreshing has been called, plays the end frames and restores the inset.
 * updateRequiered_ is true while the header is idle and false during a refresh, which blocks
 * scroll handling and a second start. reset ends the chain and makes the header ready for the next
 * pull.
 */
#include "src/screens/history/vx_history_pull_to_refresh_view.h"

#include <cmath>
#include <cstdlib>

#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace {

// Frames are numbered from 1. A missing image is skipped, which shortens the sequence instead of
// leaving a null in it.
std::vector<std::shared_ptr<const platform::graphics::Image>> refreshFrames(const char* prefix,
                                                                            int count) {
  std::vector<std::shared_ptr<const platform::graphics::Image>> frames;
  frames.reserve(static_cast<size_t>(count));
  for (int i = 1; i <= count; ++i)
    if (auto image = platform::graphics::Image::imageNamed(prefix + std::to_string(i)))
      frames.push_back(image);
  return frames;
}

}  // namespace

std::shared_ptr<VXHistoryPullToRefreshView> VXHistoryPullToRefreshView::initWithTableView(
    const std::shared_ptr<platform::ui::TableView>& tableView,
    std::function<void()> updateBlock,
    std::function<void()> completionBlock) {
  if (!tableView)
    return nullptr;
  // Placed directly above the content, at a negative y, so it is out of sight until the table is
  // pulled down.
  auto view = std::make_shared<VXHistoryPullToRefreshView>(
      Rect(0, -kHeight, tableView->bounds().width(), kHeight));
  view->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  // Held weakly: the table owns the header as a subview, and a strong pointer back would keep both
  // alive.
  view->tableView_ = tableView;
  view->updateBlock_ = std::move(updateBlock);
  view->completionBlock_ = std::move(completionBlock);
  // Taken once, here. Release distance and closing are measured from this inset, so the table
  // should have its resting inset before the header is made.
  view->initialContentInset_ = tableView->contentInset();
  tableView->addSubview(view);
  return view;
}

VXHistoryPullToRefreshView::VXHistoryPullToRefreshView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::clearColor());
  signal_ = std::make_shared<platform::ui::ImageView>();
  signal_->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  point_ = std::make_shared<platform::ui::ImageView>();
  point_->setContentMode(platform::ui::ContentMode::Center);
  titleLabel_ = std::make_shared<platform::ui::Label>();
  titleLabel_->setTextAlignment(platform::ui::TextAlignment::Left);
  lastUpdateLabel_ = std::make_shared<platform::ui::Label>();
  bottomHairline_ = std::make_shared<VXHairlineView>();
  for (const auto& v : std::initializer_list<std::shared_ptr<View>>{
           signal_, point_, titleLabel_, lastUpdateLabel_, bottomHairline_})
    addSubview(v);
  auto sheet = VXStyleSheet::globalStyleSheet();
  // Without a style sheet the fonts and the hairline keep their defaults and signal_ has no image.
  if (sheet) {
    bottomHairline_->setBackgroundColor(sheet->tableCellSeparatorColor());
    setStyleSheetFont(*titleLabel_, sheet->pullToRefreshHeadlineFont());
    setStyleSheetFont(*lastUpdateLabel_, sheet->pullToRefreshSublineFont());
    const Color tint = sheet->tintColor().value_or(Color::blueColor());
    signal_->setImage(imageNamed("img_gps_point", tint.withAlphaComponent(0.35)));
  }
  // Kept as a member because a refresh removes the image from point_ and reset puts it back.
  gpsPointImage_ = platform::graphics::Image::imageNamed("img_gps_point");
  point_->setImage(gpsPointImage_);
  startSequenceImages_ = refreshFrames("img_ptr_frame_start_", 20);
  circleSequenceImages_ = refreshFrames("img_ptr_frame_", 47);
  endSequenceImages_ = refreshFrames("img_ptr_frame_end_", 42);
  setContentAlpha(0);
}

// The circle timer repeats, so the run loop would go on firing it after the header is gone. The
// host's callback runs from the destructor as well, so it must not rely on the header still
// existing.
VXHistoryPullToRefreshView::~VXHistoryPullToRefreshView() {
  if (circleTimer_)
    circleTimer_->invalidate();
  if (stepTimer_)
    stepTimer_->invalidate();
  // The host learns that the header is gone, as it does after a close.
  if (completionBlock_)
    completionBlock_();
}

void VXHistoryPullToRefreshView::setHeaderFrame(const Rect& frame) {
  // The height is fixed because startRefreshing opens the inset by exactly kHeight; a frame of
  // another height is ignored.
  if (frame.height() != kHeight)
    return;
  setFrame(frame);
}

void VXHistoryPullToRefreshView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  const double centreX = 45, centreY = b.height() / 2;
  // Sets a frame only when it differs, which avoids needless layout work on each pass.
  auto place = [](View& v, Rect r) {
    if (v.frame() != r)
      v.setFrame(r);
  };
  place(*point_, Rect(centreX - 15, centreY - 15, 30, 30));
  // Shares its centre with point_, so it grows evenly around the dot.
  place(*signal_,
        Rect(centreX - signalWidth_ / 2, centreY - signalHeight_ / 2, signalWidth_, signalHeight_));
  place(*titleLabel_, Rect(90, centreY - 20, b.width() - 100, 20));
  place(*lastUpdateLabel_, Rect(90, centreY + 2, b.width() - 100, 16));
  place(*bottomHairline_, Rect(0, b.height() - 1, b.width(), 1));
}

// The hairline is left out and stays visible at its own alpha.
void VXHistoryPullToRefreshView::setContentAlpha(double alpha) {
  for (const auto& v :
       std::initializer_list<std::shared_ptr<View>>{point_, signal_, titleLabel_, lastUpdateLabel_})
    v->setAlpha(alpha);
}

// Only marks the layout as stale; a caller that wants the new size now, or animated, calls
// layoutIfNeeded afterwards.
void VXHistoryPullToRefreshView::setSignalSize(double size) {
  if (signalWidth_ == size && signalHeight_ == size)
    return;
  signalWidth_ = signalHeight_ = size;
  setNeedsLayout();
}

void VXHistoryPullToRefreshView::setTitleText(const std::string& text) {
  // Remembered as the resting title, which reset shows again after a refresh.
  titleText_ = text;
  titleLabel_->setText(text);
}

void VXHistoryPullToRefreshView::setUpdateText(const std::string& text) {
  lastUpdateLabel_->setText(text);
}

void VXHistoryPullToRefreshView::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  if (!updateRequiered_)
    return;
  // The offset is negative while pulling and includes the inset. With an inset of 64 and an offset
  // of -94, the pull p is 30.
  const double offset = scrollView.contentOffset().y;
  const double top = scrollView.contentInset().top;
  if (offset >= 0 || static_cast<long>(std::fabs(offset)) <= static_cast<long>(top))
    return;
  // The pull beyond the inset, rounded to whole points.
  const long p = static_cast<long>(
      std::fabs(offset + std::fabs(static_cast<double>(static_cast<long>(top)))) + 0.5);
  if (p == 0) {
    if (titleLabel_->text() != titleText_)
      titleLabel_->setText(titleText_);
    return;
  }
  if (p < kReleaseDistance) {
    // Alpha grows linearly with the pull and size with its square: halfway, alpha is 0.5 and the
    // size a quarter of kReleaseDistance. At the full distance both reach the values set further
    // down, so there is no jump.
    const double g = static_cast<double>(p) / kReleaseDistance;
    setContentAlpha(g);
    setSignalSize(static_cast<double>(p) * g);
    const std::string& title = g >= kReleaseProgress ? releaseText_ : titleText_;
    if (titleLabel_->text() != title)
      titleLabel_->setText(title);
    layoutIfNeeded();
    return;
  }
  if (titleLabel_->text() != releaseText_)
    titleLabel_->setText(releaseText_);
  setContentAlpha(1);
  setSignalSize(kReleaseDistance);
}

void VXHistoryPullToRefreshView::scrollViewDidEndDragging(platform::ui::ScrollView& scrollView,
                                                          bool) {
  if (!updateRequiered_)
    return;
  // Measured from the initial inset: with 64 at the top, the offset must be below -(64 +
  // kReleaseDistance) when the finger lifts.
  if (scrollView.contentOffset().y < -kReleaseDistance - initialContentInset_.top)
    startRefreshing();
}

void VXHistoryPullToRefreshView::startRefreshing() {
  if (!updateRequiered_)
    return;  // one refresh at a time
  updateRequiered_ = false;
  setContentAlpha(1);
  if (auto table = tableView_.lock()) {
    auto insets = table->contentInset();
    // The larger inset holds the header open once the table settles; otherwise it would spring
    // back over it.
    insets.top = initialContentInset_.top + kHeight;
    table->setContentInset(insets);
    // Scrolls the header into view when the table isn't pulled that far, as when a refresh is
    // started by code from offset 0.
    if (std::fabs(table->contentOffset().y) < insets.top)
      table->setContentOffset({table->contentOffset().x, -insets.top}, true);
  }
  std::weak_ptr<VXHistoryPullToRefreshView> weak = sharedAs<VXHistoryPullToRefreshView>();
  // The signal swells by 10 points first, then shrinks to nothing before the frames begin.
  const double grown = signalWidth_ + 10;
  View::animateWithDuration(
      0.3,
      [this, grown] {
        setSignalSize(grown);
        layoutIfNeeded();
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self)
          return;
        View::animateWithDuration(
            0.25,
            [self] {
              self->setSignalSize(0);
              self->signal_->setAlpha(0);
              self->layoutIfNeeded();
            },
            [weak](bool) {
              auto self = weak.lock();
              // If a reset happened during the animation, the header is idle again and the chain
              // stops here.
              if (!self || self->updateRequiered_)
                return;
              self->point_->setImage(nullptr);
              self->point_->setAnimationImages(self->startSequenceImages_);
              self->point_->setAnimationDuration(0.5);
              self->point_->setAnimationRepeatCount(1);
              self->point_->startAnimating();
              // Fires just before the 0.5 second sequence ends, so the circle takes over without a
              // gap.
              self->stepTimer_ =
                  platform::RunLoop::main().scheduleTimer(0.49, false, [weak](platform::Timer&) {
                    if (auto self = weak.lock())
                      self->startCircleAnimation();
                  });
            });
      });
}

void VXHistoryPullToRefreshView::startCircleAnimation() {
  stepTimer_.reset();
  if (!updateBlock_)
    return;  // without a callback the header stays open
  // Cleared before the callback, so an endRefreshing called from inside updateBlock_ is kept. A
  // call made earlier, while the header is still opening, is overwritten here.
  shouldEndRefreshing_ = false;
  updateBlock_();
  point_->stopAnimating();
  point_->setAnimationImages(circleSequenceImages_);
  point_->setAnimationDuration(kCirclePeriod);
  // Zero repeats the sequence without end, until stopAnimating.
  point_->setAnimationRepeatCount(0);
  point_->startAnimating();
  if (!loadingText_.empty())
    titleLabel_->setText(loadingText_);
  std::weak_ptr<VXHistoryPullToRefreshView> weak = sharedAs<VXHistoryPullToRefreshView>();
  // Ticks once per turn of the circle, so the end sequence starts where a turn is complete.
  circleTimer_ =
      platform::RunLoop::main().scheduleTimer(kCirclePeriod, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
          self->circleAnimationDidFinish();
      });
}

// Only leaves a request; the next tick of the circle timer acts on it, up to one kCirclePeriod
// later.
void VXHistoryPullToRefreshView::endRefreshing() {
  shouldEndRefreshing_ = true;
}

void VXHistoryPullToRefreshView::circleAnimationDidFinish() {
  if (!shouldEndRefreshing_)
    return;
  // Stopped first, or the next tick would start the end sequence again.
  if (circleTimer_) {
    circleTimer_->invalidate();
    circleTimer_.reset();
  }
  point_->stopAnimating();
  point_->setAnimationImages(endSequenceImages_);
  point_->setAnimationDuration(1.05);
  point_->setAnimationRepeatCount(1);
  point_->startAnimating();
  std::weak_ptr<VXHistoryPullToRefreshView> weak = sharedAs<VXHistoryPullToRefreshView>();
  // Slightly shorter than the 1.05 second sequence, so closing begins before it has run out.
  stepTimer_ = platform::RunLoop::main().scheduleTimer(1.0, false, [weak](platform::Timer&) {
    if (auto self = weak.lock())
      self->hideViewFromTableView();
  });
}

void VXHistoryPullToRefreshView::hideViewFromTableView() {
  stepTimer_.reset();
  point_->stopAnimating();
  point_->setImage(nullptr);
  point_->setAlpha(0);
  signal_->setAlpha(0);
  std::weak_ptr<VXHistoryPullToRefreshView> weak = sharedAs<VXHistoryPullToRefreshView>();
  auto table = tableView_.lock();
  // With the table gone there is no inset to restore, but the state still has to be reset.
  if (!table) {
    reset();
    return;
  }
  const double top = initialContentInset_.top;
  View::animateWithDuration(
      0.5,
      [table, top] {
        // Read again at this point so that only the top edge changes; the other edges keep what
        // they were given during the refresh.
        auto insets = table->contentInset();
        insets.top = top;
        table->setContentInset(insets);
      },
      [weak](bool) {
        // New pulls are accepted only after the closing animation, because updateRequiered_ stays
        // false until reset.
        if (auto self = weak.lock())
          self->reset();
      });
}

void VXHistoryPullToRefreshView::reset() {
  updateRequiered_ = true;
  shouldEndRefreshing_ = false;
  if (circleTimer_) {
    circleTimer_->invalidate();
    circleTimer_.reset();
  }
  if (stepTimer_) {
    stepTimer_->invalidate();
    stepTimer_.reset();
  }
  setContentAlpha(0);
  // Called after the flags and timers are cleared, so the host finds the header idle.
  if (completionBlock_)
    completionBlock_();
  titleLabel_->setText(titleText_);
  setSignalSize(0);
  point_->stopAnimating();
  point_->setImage(gpsPointImage_);
  // Keeps the dot above the signal, which grows behind it on the next pull.
  bringSubviewToFront(point_.get());
}
