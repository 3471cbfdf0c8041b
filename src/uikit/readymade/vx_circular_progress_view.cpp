/*
 * Draws a ring whose look is worked out afresh from the stored state on each draw. Setters clean
 * their value and ask for a redraw; a repeating timer on the main run loop moves the spin angle
 * and does the same. The timer's existence is itself the spinning state. Drawing tests completion
 * first, then spinning, then plain progress, so a full ring with a completion look does not show
 * the spin.
 */
#include "src/uikit/readymade/vx_circular_progress_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/event.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;

namespace {
constexpr double kSpinStep = 1.0 / 30;  // seconds between frames
constexpr double kSpinTurn = 1.0;       // seconds per turn
}  // namespace

VXCircularProgressView::VXCircularProgressView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::clearColor());
  setOpaque(false);
}

VXCircularProgressView::~VXCircularProgressView() {
  // The timer's callback holds only a weak pointer and does not end the timer itself, so it is
  // stopped here.
  if (spinTimer_)
    spinTimer_->invalidate();
}

void VXCircularProgressView::setProgress(float progress) {
  // Clamping lets NaN through, since every comparison with it is false, so it is caught first.
  if (std::isnan(progress))
    progress = 0;
  progress_ = std::clamp(progress, 0.0f, 1.0f);
  setNeedsDisplay();
}

void VXCircularProgressView::setLineWidth(double w) {
  // NaN, infinite and negative widths all become 0.
  lineWidth_ = std::isfinite(w) ? std::max(0.0, w) : 0;
  setNeedsDisplay();
}

void VXCircularProgressView::setFillOnComplete(bool f) {
  fillOnComplete_ = f;
  setNeedsDisplay();
}

void VXCircularProgressView::setCheckmarkOnComplete(bool c) {
  checkmarkOnComplete_ = c;
  setNeedsDisplay();
}

void VXCircularProgressView::setCenterImage(std::shared_ptr<const platform::graphics::Image> image) {
  centerImage_ = std::move(image);
  setNeedsDisplay();
}

void VXCircularProgressView::startSpinning() {
  // A second call keeps the running timer and its angle.
  if (spinTimer_)
    return;
  std::weak_ptr<VXCircularProgressView> weak = sharedAs<VXCircularProgressView>();
  spinTimer_ = platform::RunLoop::main().scheduleTimer(kSpinStep, true, [weak](platform::Timer&) {
    if (auto self = weak.lock()) {
      // Each frame adds 2π / 30, or 12 degrees, so 30 frames make a turn; fmod keeps the angle
      // below a full turn.
      self->spinAngle_ = std::fmod(self->spinAngle_ + 2 * std::numbers::pi * kSpinStep / kSpinTurn,
                                   2 * std::numbers::pi);
      self->setNeedsDisplay();
    }
  });
  setNeedsDisplay();
}

void VXCircularProgressView::stopSpinning() {
  if (!spinTimer_)
    return;
  spinTimer_->invalidate();
  spinTimer_.reset();
  spinAngle_ = 0;
  setNeedsDisplay();
}

void VXCircularProgressView::drawRect(const Rect&) {
  auto ctx = platform::graphics::currentContext();
  Rect b = bounds();
  if (!ctx || b.width() <= 0 || b.height() <= 0)
    return;
  Color tint = tintColor();
  Point c{b.midX(), b.midY()};
  // The radius runs to the middle of the stroke, so half the line width comes off to keep the
  // outer edge inside. A 40 x 40 view with line width 2 gives 19.
  double radius = std::max(0.0, std::min(b.width(), b.height()) / 2 - lineWidth_ / 2);
  // Angle 0 points right, so a quarter turn back starts at the top.
  const double top = -std::numbers::pi / 2;
  ctx->setLineWidth(lineWidth_);
  ctx->setLineCap(platform::graphics::LineCap::Butt);

  // With both flags off, a complete ring is drawn as ordinary progress. This branch returns early,
  // so the centre image is not drawn with it.
  if (isComplete() && (fillOnComplete_ || checkmarkOnComplete_)) {
    bool filled = fillOnComplete_;
    if (filled) {
      ctx->setFillColor(tint);
      // Grown by half the line width to reach the ring's outer edge: radius 19 and width 2 fill a
      // disc of radius 20.
      ctx->fillEllipseInRect(Rect(c.x - radius - lineWidth_ / 2, c.y - radius - lineWidth_ / 2,
                                  2 * radius + lineWidth_, 2 * radius + lineWidth_));
    } else {
      ctx->setStrokeColor(tint);
      ctx->strokeEllipseInRect(Rect(c.x - radius, c.y - radius, 2 * radius, 2 * radius));
    }
    if (checkmarkOnComplete_) {
      double s = radius;
      ctx->setStrokeColor(filled ? Color::whiteColor() : tint);
      // A sixth of the radius, so 3 at radius 18, but not below 1.5 on small rings.
      ctx->setLineWidth(std::max(1.5, s / 6));
      ctx->setLineCap(platform::graphics::LineCap::Round);
      ctx->setLineJoin(platform::graphics::LineJoin::Round);
      ctx->beginPath();
      // The points are fractions of the radius from the centre. At radius 20 the stroke runs from
      // (-9, 0.4) through (-2.4, 7) to (9.6, -6), with y growing downwards.
      ctx->moveToPoint({c.x - s * 0.45, c.y + s * 0.02});
      ctx->addLineToPoint({c.x - s * 0.12, c.y + s * 0.35});
      ctx->addLineToPoint({c.x + s * 0.48, c.y - s * 0.3});
      ctx->strokePath();
    }
    return;
  }

  // The track, then the progress over it.
  ctx->setStrokeColor(tint.withAlphaComponent(0.25));
  ctx->strokeEllipseInRect(Rect(c.x - radius, c.y - radius, 2 * radius, 2 * radius));
  ctx->setStrokeColor(tint);
  if (isSpinning()) {
    ctx->beginPath();
    ctx->addArc(c, radius, top + spinAngle_, top + spinAngle_ + std::numbers::pi / 2, false);
    ctx->strokePath();
  } else if (progress_ > 0) {
    ctx->beginPath();
    // Progress 0.25 sweeps from -π/2 to 0, from the top to the right.
    ctx->addArc(c, radius, top, top + 2 * std::numbers::pi * progress_, false);
    ctx->strokePath();
  }
  if (centerImage_) {
    auto size = centerImage_->size();
    centerImage_->drawInRect(
        *ctx, Rect(c.x - size.width / 2, c.y - size.height / 2, size.width, size.height));
  }
}

void VXCircularProgressView::touchesEnded(const platform::ui::TouchSet& touches,
                                          const platform::ui::Event* e) {
  // Only the first touch is tested; a finger lifted outside the view goes to the base class
  // instead of the handler.
  if (!tapHandler_ || touches.empty() ||
      !bounds().contains(touches.front()->locationInView(this))) {
    View::touchesEnded(touches, e);
    return;
  }
  auto handler = tapHandler_;  // the handler may replace itself
  handler();
}
