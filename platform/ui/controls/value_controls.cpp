/*
 * Implements a switch, a slider and a stepper that draw themselves and turn touches into values.
 * Setters change the state and ask for a redraw without sending actions; user input changes the
 * state first and then sends value-changed, so handlers read the new value. The slider keeps two
 * values: value_ is the one set, and shown_ is the one drawn, which may still be travelling
 * towards it. Its rectangle functions serve both drawing and touch handling, so what is seen and
 * what can be grabbed stay together.
 */
#include "platform/ui/controls/value_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"

namespace platform::ui {
namespace {

std::shared_ptr<const Image> forState(const std::map<unsigned, std::shared_ptr<const Image>>& m,
                                      unsigned state) {
  // A null image stored for a state counts as none, so clearing a state's image brings back the
  // normal one.
  if (auto it = m.find(state); it != m.end() && it->second)
    return it->second;
  if (auto it = m.find(kControlStateNormal); it != m.end())
    return it->second;
  return nullptr;
}

// The image stored for exactly this state (no fallback), nullptr when none.
std::shared_ptr<const Image> storedImage(const std::map<unsigned, std::shared_ptr<const Image>>& m,
                                         unsigned state) {
  auto it = m.find(state);
  return it == m.end() ? nullptr : it->second;
}

void fillRounded(graphics::Context& ctx, const Rect& r, double radius, const Color& c) {
  ctx.setFillColor(c);
  ctx.fill(graphics::Path::withRoundedRect(r, radius));
}

// A null touch gives false, so a tracking end without a touch changes nothing in the switch or
// stepper.
bool touchInside(const Control& c, const Touch* touch) {
  return touch && c.bounds().contains(touch->locationInView(&c));
}

}  // namespace

// --- Switch ---

Switch::Switch() : Switch(Rect()) {}

// Only the origin of the frame is used; the size is fixed, and the drawing code relies on the same
// 51 by 31.
Switch::Switch(const Rect& frame) : Control(Rect(frame.origin, Size{51, 31})) {}

// The second argument is ignored: the thumb jumps to its new side on the next redraw.
void Switch::setOn(bool on, bool) {
  if (on_ == on)
    return;
  on_ = on;
  setNeedsDisplay();
}

void Switch::setOnTintColor(std::optional<Color> c) {
  if (onTint_ == c)
    return;
  onTint_ = c;
  setNeedsDisplay();
}

void Switch::setThumbTintColor(std::optional<Color> c) {
  if (thumbTint_ == c)
    return;
  thumbTint_ = c;
  setNeedsDisplay();
}

void Switch::endTrackingWithTouch(const Touch* touch, const Event*) {
  if (!touchInside(*this, touch))
    return;
  setOn(!on_);
  sendActionsForControlEvents(kControlEventValueChanged);
}

void Switch::stateDidChange() {
  setNeedsDisplay();  // enabled or not shows
}

void Switch::drawControl(graphics::Context& ctx) const {
  Rect b = Rect(0, 0, 51, 31);
  fillRounded(ctx, b, 15.5,
              on_ ? onTint_.value_or(Color::rgba(0.3, 0.85, 0.39)) : Color::white(0.9));
  // The thumb keeps a gap of 2 at either end: on, it spans 22 to 49 of the 51 points; off, 2 to
  // 29.
  Rect thumb(on_ ? b.maxX() - 29 : 2, 2, 27, 27);
  ctx.setFillColor(thumbTint_.value_or(Color::whiteColor()));
  ctx.fillEllipseInRect(thumb);
}

void Switch::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  if (isEnabled()) {
    drawControl(*ctx);
    return;
  }
  // Disabled, the phone shows the whole control at half opacity: drawn apart and laid on
  // as one, so the track does not show through the thumb.
  const graphics::AffineTransform m = ctx->getCTM();
  // The lengths of the transform's two axes give the scale even under rotation, and the larger one
  // keeps the layer sharp: a plain doubling gives 2, so the layer has two pixels per point.
  const double scale = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
  const Rect b = Rect(0, 0, 51, 31);
  auto layer = graphics::Context::createImageContext(b.size, scale > 0 ? scale : 1, false);
  if (!layer)
    return;
  drawControl(*layer);
  if (auto image = layer->takeImage())
    image->drawInRect(*ctx, b, graphics::BlendMode::Normal, 0.5);
}

// --- Slider ---

Slider::Slider() : Slider(Rect()) {}

Slider::Slider(const Rect& frame) : Control(frame) {}

void Slider::setValue(double v, bool animated) {
  // std::clamp needs a lower bound no greater than the upper one, which the inner max guarantees.
  v = std::clamp(v, min_, std::max(min_, max_));
  // Shown already, or on its way there.
  if (v == value_ && shown_.target() == v && (animated || !shown_.isAnimating()))
    return;
  // Set before the animation starts, because animateTo may call back at once when there is no
  // distance to cover.
  value_ = v;
  // The model value is the new one at once; only the thumb travels.
  if (animated)
    shown_.animateTo(v, kValueAnimationDuration, [this] { setNeedsDisplay(); });
  else
    shown_.set(v);
  setNeedsDisplay();
}

void Slider::setMinimumValue(double v) {
  if (min_ == v)
    return;
  min_ = v;
  // The new limit wins and pushes the other along: with a range of 0 to 1 and a value of 0.5, a
  // minimum of 5 makes the maximum and the value 5 as well.
  max_ = std::max(max_, v);
  setValue(std::clamp(value_, min_, max_));
  setNeedsDisplay();  // the thumb moves along a new range
}

void Slider::setMaximumValue(double v) {
  if (max_ == v)
    return;
  max_ = v;
  min_ = std::min(min_, v);
  setValue(std::clamp(value_, min_, max_));
  setNeedsDisplay();  // the thumb moves along a new range
}

double Slider::presentedValue() const {
  return shown_.presented();
}

void Slider::setMinimumTrackTintColor(std::optional<Color> c) {
  if (minTint_ == c)
    return;
  minTint_ = c;
  setNeedsDisplay();
}

void Slider::setMaximumTrackTintColor(std::optional<Color> c) {
  if (maxTint_ == c)
    return;
  maxTint_ = c;
  setNeedsDisplay();
}

void Slider::setThumbTintColor(std::optional<Color> c) {
  if (thumbTint_ == c)
    return;
  thumbTint_ = c;
  setNeedsDisplay();
}

void Slider::setThumbImage(std::shared_ptr<const Image> image, unsigned state) {
  // Compared with the exact entry, not with thumbImageForState: its fallback could make a state
  // with no image of its own look already set.
  if (storedImage(thumbs_, state) == image)
    return;
  thumbs_[state] = std::move(image);
  setNeedsDisplay();
  // The thumb's height feeds the intrinsic height, so a new image can change the layout. The track
  // images do not, and their setters only redraw.
  invalidateIntrinsicContentSize();
}

std::shared_ptr<const Image> Slider::thumbImageForState(unsigned state) const {
  return forState(thumbs_, state);
}

void Slider::setMinimumTrackImage(std::shared_ptr<const Image> image, unsigned state) {
  if (storedImage(minTracks_, state) == image)
    return;
  minTracks_[state] = std::move(image);
  setNeedsDisplay();
}

std::shared_ptr<const Image> Slider::minimumTrackImageForState(unsigned state) const {
  return forState(minTracks_, state);
}

void Slider::setMaximumTrackImage(std::shared_ptr<const Image> image, unsigned state) {
  if (storedImage(maxTracks_, state) == image)
    return;
  maxTracks_[state] = std::move(image);
  setNeedsDisplay();
}

std::shared_ptr<const Image> Slider::maximumTrackImageForState(unsigned state) const {
  return forState(maxTracks_, state);
}

Size Slider::thumbSize() const {
  if (auto t = currentThumbImage())
    return t->size();
  return Size{28, 28};
}

Rect Slider::trackRectForBounds(const Rect& b) const {
  double h = 2;
  // The minimum track's image sets the height for both halves, so an image for the maximum track
  // is drawn at this height too.
  if (auto img = minimumTrackImageForState(state()))
    h = img->size().height;
  return Rect(b.minX(), b.midY() - h / 2, b.width(), h);
}

Rect Slider::thumbRectForBounds(const Rect& b, const Rect& track, double value) const {
  Size t = thumbSize();
  // An empty range puts the thumb at the start and avoids a division by zero. Otherwise, on a
  // track 100 wide with a thumb of 28, half the range gives x = 0.5 * 72 = 36, so the centre is at
  // 50.
  double f = max_ > min_ ? (value - min_) / (max_ - min_) : 0;
  // The thumb's centre travels the track less half a thumb at each end.
  double x = track.minX() + f * std::max(0.0, track.width() - t.width);
  return Rect(x, track.midY() - t.height / 2, t.width, t.height);
}

// The inverse of thumbRectForBounds, taking the point as the thumb's centre: on a track 100 wide
// from 0 with a thumb of 28, x = 50 gives (50 - 14) / 72 = 0.5 of the range. Points beyond either
// end give the limits, and a track no wider than the thumb gives the minimum. Change both
// functions together.
double Slider::valueForPoint(Point p) const {
  Rect track = trackRectForBounds(bounds());
  double usable = track.width() - thumbSize().width;
  if (usable <= 0)
    return min_;
  double f = std::clamp((p.x - track.minX() - thumbSize().width / 2) / usable, 0.0, 1.0);
  return min_ + f * (max_ - min_);
}

Size Slider::sizeThatFits(Size size) const {
  return Size{std::max(size.width, thumbSize().width), std::max(31.0, thumbSize().height)};
}

Size Slider::intrinsicContentSize() const {
  return Size{kViewNoIntrinsicMetric, std::max(31.0, thumbSize().height)};
}

// True only when the value really changed, which lets the callers send no event for a finger that
// rests or moves past an end.
bool Slider::moveTo(const Touch& touch) {
  double v = valueForPoint(touch.locationInView(this));
  if (v == value_)
    return false;
  setValue(v);
  return true;
}

bool Slider::beginTrackingWithTouch(const Touch& touch, const Event* event) {
  changedWhileTracking_ = false;
  // Uses the presented value, so a thumb still in motion is caught where it is seen. A thumb of 28
  // points answers over 48.
  Rect thumb = thumbRectForBounds(bounds(), trackRectForBounds(bounds()), presentedValue());
  // Only a touch on the thumb (with some slack) drags it.
  if (!thumb.insetBy(-10, -10).contains(touch.locationInView(this)))
    return false;
  return true;
}

bool Slider::continueTrackingWithTouch(const Touch& touch, const Event* event) {
  if (moveTo(touch)) {
    changedWhileTracking_ = true;
    if (continuous_)
      sendActionsForControlEvents(kControlEventValueChanged, event);
  }
  // Tracking goes on even when the value did not change.
  return true;
}

void Slider::endTrackingWithTouch(const Touch* touch, const Event* event) {
  if (touch && moveTo(*touch)) {
    changedWhileTracking_ = true;
    if (continuous_)
      sendActionsForControlEvents(kControlEventValueChanged, event);
  }
  // A slider that is not continuous reports once, at the end, if the value changed during the
  // drag, even if it came back to where it began. A null touch moves nothing but still reports
  // earlier changes.
  if (!continuous_ && changedWhileTracking_)
    sendActionsForControlEvents(kControlEventValueChanged, event);
  changedWhileTracking_ = false;
}

void Slider::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  Rect track = trackRectForBounds(bounds());
  Rect thumb = thumbRectForBounds(bounds(), track, presentedValue());
  // The two track halves meet under the thumb's centre, and the thumb is drawn last to cover the
  // joint.
  double split = thumb.midX();
  Rect left(track.minX(), track.minY(), split - track.minX(), track.height());
  Rect right(split, track.minY(), track.maxX() - split, track.height());
  if (auto img = minimumTrackImageForState(state())) {
    img->drawInRect(*ctx, left);
  } else {
    fillRounded(*ctx, left, track.height() / 2, minTint_.value_or(tintColor()));
  }
  if (auto img = maximumTrackImageForState(state())) {
    img->drawInRect(*ctx, right);
  } else {
    fillRounded(*ctx, right, track.height() / 2, maxTint_.value_or(Color::white(0.72)));
  }
  if (auto img = currentThumbImage()) {
    img->drawInRect(*ctx, thumb);
  } else {
    ctx->setFillColor(thumbTint_.value_or(Color::whiteColor()));
    // The inset keeps the outline, half a point wide, inside the thumb's rectangle.
    ctx->fillEllipseInRect(thumb.insetBy(0.5, 0.5));
    ctx->setStrokeColor(Color::white(0.8));
    ctx->setLineWidth(0.5);
    ctx->strokeEllipseInRect(thumb.insetBy(0.5, 0.5));
  }
}

// --- Stepper ---

Stepper::Stepper() : Stepper(Rect()) {}

// As with the switch, only the origin of the frame counts.
Stepper::Stepper(const Rect& frame) : Control(Rect(frame.origin, Size{94, 29})) {}

void Stepper::setValue(double v) {
  if (value_ == std::clamp(v, min_, max_))
    return;
  value_ = std::clamp(v, min_, max_);
  setNeedsDisplay();
}

void Stepper::setMinimumValue(double v) {
  // Unlike the slider, a limit cannot push the other one: with a range of 0 to 10, a minimum of 15
  // is held at 10. Setting the value again then pulls it into the new range.
  if (min_ == std::min(v, max_))
    return;
  min_ = std::min(v, max_);
  setValue(value_);
  setNeedsDisplay();
}

void Stepper::setMaximumValue(double v) {
  if (max_ == std::max(v, min_))
    return;
  max_ = std::max(v, min_);
  setValue(value_);
  setNeedsDisplay();
}

void Stepper::setStepValue(double s) {
  // Zero and negative steps are ignored, so increment cannot go down and decrement cannot go up.
  if (s > 0)
    step_ = s;
}

void Stepper::stepBy(double delta) {
  double v = value_ + delta;
  // The tolerance absorbs rounding: three steps of 0.1 give slightly more than 0.3, which must
  // count as reaching a maximum of 0.3, not passing it, or a wrapping stepper would jump early.
  // Wrapping lands on the other limit and drops the excess: from 9 in 0 to 10, a step of 3 gives
  // 0, or 10 without wrapping.
  if (v > max_ + 1e-9)
    v = wraps_ ? min_ : max_;
  else if (v < min_ - 1e-9)
    v = wraps_ ? max_ : min_;
  // Pressing against a limit changes nothing, so no event is sent.
  if (v == value_)
    return;
  value_ = v;
  setNeedsDisplay();
  sendActionsForControlEvents(kControlEventValueChanged);
}

void Stepper::increment() {
  stepBy(step_);
}

void Stepper::decrement() {
  stepBy(-step_);
}

void Stepper::endTrackingWithTouch(const Touch* touch, const Event*) {
  if (!touchInside(*this, touch))
    return;
  // The left half steps down and the right half, with the exact middle, steps up, matching the
  // signs drawn there.
  if (touch->locationInView(this).x < bounds().midX())
    decrement();
  else
    increment();
}

void Stepper::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  // Half a point in, so the one-point outline lies wholly within the bounds.
  Rect b = bounds().insetBy(0.5, 0.5);
  Color tint = isEnabled() ? tintColor() : Color::white(0.7);
  ctx->setStrokeColor(tint);
  ctx->setLineWidth(1);
  ctx->stroke(graphics::Path::withRoundedRect(b, 4));
  ctx->strokeLineSegments({{b.midX(), b.minY()}, {b.midX(), b.maxY()}});
  double cx1 = b.minX() + b.width() / 4, cx2 = b.minX() + 3 * b.width() / 4, cy = b.midY();
  // A sign fades when its step would do nothing; with wrapping on, both directions still work at
  // the limits.
  ctx->setStrokeColor(value_ > min_ || wraps_ ? tint : tint.withAlphaComponent(0.3));
  ctx->strokeLineSegments({{cx1 - 7, cy}, {cx1 + 7, cy}});
  ctx->setStrokeColor(value_ < max_ || wraps_ ? tint : tint.withAlphaComponent(0.3));
  ctx->strokeLineSegments({{cx2 - 7, cy}, {cx2 + 7, cy}, {cx2, cy - 7}, {cx2, cy + 7}});
}

}  // namespace platform::ui
