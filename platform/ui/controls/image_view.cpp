/*
 * Puts one image at a time on the view's layer: a still image, or the current frame while a
 * repeating run-loop timer steps through a list. The still-image setters store their value and
 * call show(), which asks displayedImage() what to put up. A live timer_ is itself the mark of a
 * running animation, so stopAnimating() drops it before show() brings the still image back.
 */
#include "platform/ui/controls/image_view.h"

namespace platform::ui {

ImageView::ImageView() : ImageView(Rect()) {}

ImageView::ImageView(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<const Image> image)
    : View(image ? Rect(Point{}, image->size()) : Rect()) {
  setUserInteractionEnabled(false);
  setImage(std::move(image));
}

ImageView::~ImageView() {
  if (timer_)
    timer_->invalidate();
}

void ImageView::setImage(std::shared_ptr<const Image> image) {
  if (image == image_)
    return;
  image_ = std::move(image);
  show();
  invalidateIntrinsicContentSize();
}

void ImageView::setHighlightedImage(std::shared_ptr<const Image> image) {
  if (highlightedImage_ == image)
    return;
  highlightedImage_ = std::move(image);
  show();
}

void ImageView::setHighlighted(bool h) {
  if (highlighted_ == h)
    return;
  highlighted_ = h;
  show();
}

void ImageView::setAnimationImages(std::vector<std::shared_ptr<const Image>> images) {
  frames_ = std::move(images);
  if (frames_.empty())
    stopAnimating();
}

std::shared_ptr<const Image> ImageView::displayedImage() const {
  // A shorter list may have been set mid-run, leaving frame_ past its end; the still image then
  // stands in until the next tick wraps frame_ to 0.
  if (timer_ && frame_ < frames_.size())
    return frames_[frame_];
  if (highlighted_ && highlightedImage_)
    return highlightedImage_;
  return image_;
}

void ImageView::show() {
  auto img = displayedImage();
  layer()->setContentsScale(img ? img->scale() : 1);
  layer()->setContents(img);
}

void ImageView::startAnimating() {
  if (frames_.empty() || timer_)
    return;
  // Four images over 2 seconds get 0.5 s each. The interval is fixed here, so a new duration takes
  // effect only at the next start.
  double perFrame = duration_ > 0 ? duration_ / frames_.size() : 1.0 / 30;
  frame_ = 0;
  cycles_ = 0;
  std::weak_ptr<ImageView> weak = sharedAs<ImageView>();
  timer_ = RunLoop::main().scheduleTimer(perFrame, true, [weak](Timer&) {
    auto self = weak.lock();
    if (!self || !self->timer_)
      return;
    if (++self->frame_ >= self->frames_.size()) {
      self->frame_ = 0;
      // With three images and a repeat count of 2, the sixth tick stops the run.
      if (self->repeatCount_ > 0 && ++self->cycles_ >= self->repeatCount_) {
        self->stopAnimating();
        return;
      }
    }
    self->show();
  });
  show();
}

void ImageView::stopAnimating() {
  if (!timer_)
    return;
  timer_->invalidate();
  timer_.reset();
  show();
}

Size ImageView::sizeThatFits(Size) const {
  auto img = image_ ? image_ : (frames_.empty() ? nullptr : frames_.front());
  return img ? img->size() : Size{0, 0};
}

Size ImageView::intrinsicContentSize() const {
  if (!image_ && frames_.empty())
    return Size{kViewNoIntrinsicMetric, kViewNoIntrinsicMetric};
  return sizeThatFits({});
}

}  // namespace platform::ui
