/*
 * Draws a row of stars from two images and turns touches into whole-star rates. starRect()
 * supplies the geometry for both drawing and touch, so what is seen and what is hit agree. While a
 * finger is down the rate changes silently; report() tells the delegate when the touch ends, or at
 * once when setRate() changes the value. A cancelled touch brings back the rate saved when it
 * began.
 */
#include "src/uikit/readymade/vx_star_rating_view.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/event.h"

using platform::graphics::Rect;
using platform::graphics::Size;

VXStarRatingView::VXStarRatingView(const Rect& frame) : View(frame) {
  setBackgroundColor(platform::graphics::Color::clearColor());
  setOpaque(false);
}

void VXStarRatingView::setRate(float rate) {
  // NaN passes through clamp and never equals the old rate, so it has to be replaced before both.
  if (std::isnan(rate))
    rate = 0;
  rate = std::clamp(rate, 0.0f, static_cast<float>(kStarCount));
  if (rate == rate_)
    return;
  rate_ = rate;
  setNeedsDisplay();
  report();
}

void VXStarRatingView::report() {
  auto self = sharedView();  // the delegate may drop the view
  if (auto d = delegate())
    d->starRatingViewDidChangeRate(*this, rate_);
}

void VXStarRatingView::setFullImage(std::shared_ptr<const platform::graphics::Image> image) {
  fullImage_ = std::move(image);
  setNeedsDisplay();
}

void VXStarRatingView::setEmptyImage(std::shared_ptr<const platform::graphics::Image> image) {
  emptyImage_ = std::move(image);
  setNeedsDisplay();
}

void VXStarRatingView::setPadding(double padding) {
  padding_ = std::isfinite(padding) ? std::max(0.0, padding) : 0;
  setNeedsDisplay();
}

void VXStarRatingView::setAlignment(Alignment a) {
  alignment_ = a;
  setNeedsDisplay();
}

Size VXStarRatingView::starSize() const {
  // The empty image decides the size when both are set; without images a star is a square of the
  // view's height.
  auto image = emptyImage_ ? emptyImage_ : fullImage_;
  if (image)
    return image->size();
  double side = bounds().height();
  return {side, side};
}

Rect VXStarRatingView::starRect(int index) const {
  Size star = starSize();
  // Five stars 20 wide with padding 5 take 120. Centred in a width of 200 the row starts at 40,
  // and star 2 at 90.
  double total = kStarCount * star.width + (kStarCount - 1) * padding_;
  Rect b = bounds();
  double x = b.minX();
  if (alignment_ == Alignment::Center)
    x = b.midX() - total / 2;
  else if (alignment_ == Alignment::Right)
    x = b.maxX() - total;
  return Rect(x + index * (star.width + padding_), b.midY() - star.height / 2, star.width,
              star.height);
}

void VXStarRatingView::drawRect(const Rect&) {
  auto ctx = platform::graphics::currentContext();
  if (!ctx)
    return;
  for (int i = 0; i < kStarCount; ++i) {
    Rect r = starRect(i);
    if (emptyImage_)
      emptyImage_->drawInRect(*ctx, r);
    // A rate of 3.5 gives 1 for stars 0 to 2, 0.5 for star 3 and 0 for star 4.
    double part = std::clamp(static_cast<double>(rate_) - i, 0.0, 1.0);
    if (part <= 0 || !fullImage_)
      continue;
    // A partial star: the full image cut at the rate's fraction.
    ctx->saveGState();
    ctx->clipToRect(Rect(r.minX(), r.minY(), r.width() * part, r.height()));
    fullImage_->drawInRect(*ctx, r);
    ctx->restoreGState();
  }
}

void VXStarRatingView::rateAtTouch(const platform::ui::TouchSet& touches) {
  if (touches.empty())
    return;
  double x = touches.front()->locationInView(this).x;
  int star = 0;
  // The last star whose left edge is not past the finger wins, so a gap belongs to the star on its
  // left.
  for (int i = 0; i < kStarCount; ++i)
    if (x >= starRect(i).minX())
      star = i + 1;
  // Left of the first star still rates one: a touch never clears the rating.
  rate_ = static_cast<float>(std::max(1, star));
  setNeedsDisplay();
}

void VXStarRatingView::touchesBegan(const platform::ui::TouchSet& touches,
                                    const platform::ui::Event* e) {
  if (!editable_) {
    View::touchesBegan(touches, e);
    return;
  }
  touching_ = true;
  rateBeforeTouch_ = rate_;
  rateAtTouch(touches);
}

void VXStarRatingView::touchesMoved(const platform::ui::TouchSet& touches,
                                    const platform::ui::Event* e) {
  // A touch that began while the view was not editable stays with the base class, even if editing
  // is turned on midway.
  if (!editable_ || !touching_) {
    View::touchesMoved(touches, e);
    return;
  }
  rateAtTouch(touches);
}

void VXStarRatingView::touchesEnded(const platform::ui::TouchSet& touches,
                                    const platform::ui::Event* e) {
  if (!editable_ || !touching_) {
    View::touchesEnded(touches, e);
    return;
  }
  touching_ = false;
  rateAtTouch(touches);
  report();
}

void VXStarRatingView::touchesCancelled(const platform::ui::TouchSet& touches,
                                        const platform::ui::Event* e) {
  // Does not ask for editable_, so a touch still restores the old rate if editing was turned off
  // during it.
  if (!touching_) {
    View::touchesCancelled(touches, e);
    return;
  }
  touching_ = false;
  rate_ = rateBeforeTouch_;
  setNeedsDisplay();
}
