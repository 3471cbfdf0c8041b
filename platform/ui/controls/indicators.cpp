/*
 * Draws a stepping wheel of spokes and a bar filled to a fraction, and sets up a blurred backdrop
 * with a content view on top. The wheel and the bar keep their state in fields, ask for a redraw
 * when it changes, and read it back in drawRect(). The wheel's timer advances a phase, while the
 * bar draws from an animated number that may lag behind the value its caller set. The backdrop
 * view draws nothing itself and leaves that to its layer.
 */
#include "platform/ui/controls/indicators.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/image_context.h"

namespace platform::ui {

// --- ActivityIndicatorView ---

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style) : style_(style) {
  setFrame(Rect(Point{}, intrinsicContentSize()));
  setUserInteractionEnabled(false);
  // Matches the initial hidesWhenStopped_: a wheel not yet started counts as stopped.
  setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() {
  if (timer_)
    timer_->invalidate();
}

Color ActivityIndicatorView::color() const {
  if (color_)
    return *color_;
  return style_ == ActivityIndicatorViewStyle::Gray ? Color::grayColor() : Color::whiteColor();
}

void ActivityIndicatorView::setColor(std::optional<Color> c) {
  if (color_ == c)
    return;
  color_ = c;
  setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
  hidesWhenStopped_ = h;
  if (!isAnimating())
    setHidden(h);
}

Size ActivityIndicatorView::intrinsicContentSize() const {
  return style_ == ActivityIndicatorViewStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::startAnimating() {
  setHidden(false);
  animating_ = true;
  updateTimer();
}

void ActivityIndicatorView::updateTimer() {
  // Starting, stopping and changing window all end up here. Leaving the window drops the timer but
  // keeps animating_, so coming back resumes from the same phase.
  const bool wanted = animating_ && window();
  if (!wanted && timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  if (!wanted || timer_)
    return;
  std::weak_ptr<ActivityIndicatorView> weak = sharedAs<ActivityIndicatorView>();
  // Twelve spokes, one turn a second.
  timer_ = RunLoop::main().scheduleTimer(1.0 / 12, true, [weak](Timer&) {
    if (auto self = weak.lock()) {
      self->phase_ = (self->phase_ + 1) % 12;
      self->setNeedsDisplay();
    }
  });
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  updateTimer();
  if (hidesWhenStopped_)
    setHidden(true);
}

void ActivityIndicatorView::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  Rect b = bounds();
  double r = std::min(b.width(), b.height()) / 2;
  Color c = color();
  ctx->setLineWidth(r * 0.2);
  ctx->setLineCap(graphics::LineCap::Round);
  for (int i = 0; i < 12; ++i) {
    // Spokes are 30 degrees apart, with spoke 0 at -90 degrees, on the smaller-y side of the
    // centre.
    double a = i * std::numbers::pi / 6 - std::numbers::pi / 2;
    // Steps since this spoke was the brightest; adding 12 keeps the remainder from going negative.
    // At phase 2, spoke 2 has age 0 and full alpha, spoke 1 has age 1 and 13/14 of it, and spoke 3
    // has age 11 and 3/14, so even the oldest stays visible.
    int age = (phase_ - i + 12) % 12;
    ctx->setStrokeColor(c.withAlphaComponent(c.alpha() * (1.0 - age / 14.0)));
    Point in{b.midX() + std::cos(a) * r * 0.5, b.midY() + std::sin(a) * r * 0.5};
    Point out{b.midX() + std::cos(a) * r * 0.9, b.midY() + std::sin(a) * r * 0.9};
    ctx->strokeLineSegments({in, out});
  }
}

// --- ProgressView ---

ProgressView::ProgressView(ProgressViewStyle style) : View(Rect(0, 0, 150, 2)), style_(style) {}

void ProgressView::setProgress(double p, bool animated) {
  // Clamping comes before the comparison, so a second call with 1.5 is seen as the 1.0 already
  // stored.
  p = std::clamp(p, 0.0, 1.0);
  // Shown already, or on its way there.
  if (p == progress_ && shown_.target() == p && (animated || !shown_.isAnimating()))
    return;
  progress_ = p;
  if (animated)
    shown_.animateTo(progress_, kValueAnimationDuration, [this] { setNeedsDisplay(); });
  else
    shown_.set(progress_);
  setNeedsDisplay();
}

double ProgressView::presentedProgress() const {
  return shown_.presented();
}

void ProgressView::setProgressTintColor(std::optional<Color> c) {
  if (progressTint_ == c)
    return;
  progressTint_ = c;
  setNeedsDisplay();
}

void ProgressView::setTrackTintColor(std::optional<Color> c) {
  if (trackTint_ == c)
    return;
  trackTint_ = c;
  setNeedsDisplay();
}

void ProgressView::setProgressImage(std::shared_ptr<const Image> i) {
  if (progressImage_ == i)
    return;
  progressImage_ = std::move(i);
  setNeedsDisplay();
}

void ProgressView::setTrackImage(std::shared_ptr<const Image> i) {
  if (trackImage_ == i)
    return;
  trackImage_ = std::move(i);
  setNeedsDisplay();
}

void ProgressView::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  Rect b = bounds();
  // Uses the presented value, not progress_, so the fill moves during an animation: at 0.25 a bar
  // 150 wide is filled for 37.5.
  Rect done(b.minX(), b.minY(), b.width() * presentedProgress(), b.height());
  if (trackImage_) {
    trackImage_->drawInRect(*ctx, b);
  } else {
    ctx->setFillColor(trackTint_.value_or(style_ == ProgressViewStyle::Bar ? Color::clearColor()
                                                                           : Color::white(0.72)));
    ctx->fillRect(b);
  }
  if (progressImage_) {
    progressImage_->drawInRect(*ctx, done);
  } else {
    // Without its own colour the fill takes the view's tint, looked up at each draw.
    ctx->setFillColor(progressTint_.value_or(tintColor()));
    ctx->fillRect(done);
  }
}

// --- VisualEffectView ---

VisualEffectView::VisualEffectView(BlurEffectStyle style, const Rect& frame)
    : View(frame), style_(style), content_(std::make_shared<View>(Rect(Point{}, frame.size))) {
  Color tint = style_ == BlurEffectStyle::Dark    ? Color::white(0.11, 0.73)
               : style_ == BlurEffectStyle::Light ? Color::white(1, 0.3)
                                                  : Color::white(0.97, 0.82);
  layer()->setBackdrop(Layer::Backdrop{20, tint});
  addSubview(content_);
}

void VisualEffectView::layoutSubviews() {
  View::layoutSubviews();
  // The content view is made to cover the bounds again on each layout pass, so a frame set on it
  // from outside does not last.
  content_->setFrame(bounds());
}

}  // namespace platform::ui
