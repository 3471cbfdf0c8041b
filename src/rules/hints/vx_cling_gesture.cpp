/*
 * Animates a drawn finger that demonstrates a swipe, tap or long press, and recognizes the user
 * making the same gesture. A cycle runs startAnimation, a 0.2 s wait, the press, the phase chosen
 * by pressFinished, startRelease and a 1.5 s pause before startAnimation again. The phases share
 * gestureTimer_, so starting one replaces the timer of the one before. Step methods change size,
 * position or alpha and ask for a redraw; drawRect turns that state into circles. The recognizers
 * work apart from the cycle and report through the weak delegate.
 */
#include "src/rules/hints/vx_cling_gesture.h"

#include <cmath>
#include <typeinfo>

#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "src/rules/hints/vx_cling.h"

using namespace platform;
using namespace platform::ui;
using platform::graphics::Color;

namespace {

// The demonstration's constants are single-precision values used as doubles.
const double kPressTime = static_cast<double>(0.175f);
const double kStep = static_cast<double>(0.01f);
// Fifty steps of 0.02 take the fill from 1 to 0 in 0.5 s, the length of the fade in startRelease,
// so the two belong together.
const double kReleaseFade = static_cast<double>(0.02f);
const double kTailStrength = static_cast<double>(0.3f);
const double kRingAlpha = static_cast<double>(0.4f);
const double kDarkRingAlpha = static_cast<double>(0.2f);
// The state steps every kStep; the finger is drawn after every third step, so that the run loop
// rests between the frames (a frame takes longer to draw than a step lasts).
constexpr int kStepsPerFrame = 3;
constexpr const char* kStartTimerKey = "startTimer";
constexpr const char* kStartAnimationKey = "startAnimation";

// Replaces the alpha instead of multiplying it. A colour that cannot give its RGB parts comes back
// unchanged, with its own alpha.
Color withAlpha(const Color& c, double alpha) {
  double r, g, b, a;
  return c.getRed(&r, &g, &b, &a) ? Color::rgba(r, g, b, alpha) : c;
}

Rect ellipse(Point centre, Size size) {
  return Rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
}

double sign(double v) {
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}

}  // namespace

// The cycle ------------------------------------------------------------------------

VXClingGestureBase::~VXClingGestureBase() {
  if (gestureTimer_)
    gestureTimer_->invalidate();
  // Delayed calls are registered under this object's address, so pending ones are withdrawn before
  // it goes away.
  RunLoop::main().cancelPerforms(this);
}

// Clears what the last cycle left behind, then gives the fade-in and the first press step the same
// 0.2 s delay, so the finger appears while it shrinks. Since it also clears stopped_, it can
// restart a stopped gesture.
void VXClingGestureBase::startAnimation() {
  stopped_ = false;
  setNeedsDisplay();
  setAlpha(0);
  actPointSize_ = startSize_;
  resetCycle();
  actReleaseAlpha_ = 1;
  releaseMode_ = false;
  std::weak_ptr<VXClingGestureBase> weak = sharedAs<VXClingGestureBase>();
  View::animateWithDuration(kPressTime, 0.2, kAnimationOptionAllowUserInteraction, [weak] {
    if (auto self = weak.lock())
      self->setAlpha(1);
  });
  RunLoop::main().performAfterDelay(this, kStartTimerKey, 0.2, [weak] {
    if (auto self = weak.lock())
      self->startTimer();
  });
}

// Cancelling drops a waiting startTimer or startAnimation, but the completion of a running release
// fade can still arrive; stopped_ keeps that one from scheduling another cycle.
void VXClingGestureBase::stopAnimation() {
  stopped_ = true;
  if (gestureTimer_)
    gestureTimer_->invalidate();
  gestureTimer_.reset();
  RunLoop::main().cancelPerforms(this);
}

// Makes the given step the current phase. The old timer is invalidated first, so two phases never
// advance the same state together.
void VXClingGestureBase::repeatEachStep(std::function<void(VXClingGestureBase&)> step) {
  if (gestureTimer_)
    gestureTimer_->invalidate();
  std::weak_ptr<VXClingGestureBase> weak = sharedAs<VXClingGestureBase>();
  gestureTimer_ =
      RunLoop::main().scheduleTimer(kStep * kStepsPerFrame, true, [weak, step](Timer& timer) {
        auto self = weak.lock();
        // The timer holds the gesture weakly, so it has to end itself once the gesture is gone.
        if (!self) {
          timer.invalidate();
          return;
        }
        // A step that ends its phase stops this timer (and may start the next phase's).
        for (int i = 0; i < kStepsPerFrame && timer.isValid(); ++i)
          step(*self);
      });
}

void VXClingGestureBase::startTimer() {
  if (stopped_)
    return;
  repeatEachStep([](VXClingGestureBase& g) { g.animateTap(); });
}

// Shrinks the finger at a rate that covers lengthForTarget_ in kPressTime. For a tap that is 15 /
// 0.175 * 0.01, about 0.86 points a step: 17 steps go from 60 to about 45.4, and the 18th would
// pass 45, so it is not stored and the phase ends.
void VXClingGestureBase::animateTap() {
  double width = actPointSize_.width + lengthForTarget_ / -kPressTime * kStep;
  if (width > targetSize_.width) {
    actPointSize_ = Size{width, width};
    setNeedsDisplay();
    return;
  }
  if (gestureTimer_)
    gestureTimer_->invalidate();
  pressFinished();
}

// Runs two things side by side: the timer widens the finger and thins its fill, while a view
// animation fades the whole view. The completion of that animation, not a step count, ends the
// phase.
void VXClingGestureBase::startRelease() {
  if (gestureTimer_)
    gestureTimer_->invalidate();
  releaseMode_ = true;
  repeatEachStep([](VXClingGestureBase& g) { g.animateRelease(); });
  std::weak_ptr<VXClingGestureBase> weak = sharedAs<VXClingGestureBase>();
  View::animateWithDuration(
      0.5,
      [weak] {
        if (auto self = weak.lock())
          self->setAlpha(0);
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self)
          return;
        // animateRelease has no end condition, so its timer must be stopped here or the finger
        // would keep growing through the pause.
        if (self->gestureTimer_)
          self->gestureTimer_->invalidate();
        if (self->stopped_)
          return;
        RunLoop::main().performAfterDelay(self.get(), kStartAnimationKey, 1.5, [weak] {
          if (auto s = weak.lock())
            s->startAnimation();
        });
      });
}

void VXClingGestureBase::animateRelease() {
  actReleaseAlpha_ -= kReleaseFade;
  actPointSize_.width += 0.5;
  actPointSize_.height += 0.5;
  setNeedsDisplay();
}

// Swipe ------------------------------------------------------------------------------

std::shared_ptr<VXClingGestureSwipe> VXClingGestureSwipe::initWithStartPosition(
    Point start,
    double length,
    double duration,
    Point direction,
    bool tailVisible,
    Color color,
    const std::shared_ptr<VXCling>& cling) {
  auto g = std::shared_ptr<VXClingGestureSwipe>(new VXClingGestureSwipe());
  g->length_ = length;
  g->duration_ = duration;
  g->circleColor_ = color;
  // Only the signs are kept, so the length of the vector has no effect on speed. (0, -5) becomes
  // (0, -1): vertical, with multiplier -1. When both parts are nonzero the signs tie and the swipe
  // runs horizontally.
  g->direction_ = Point{sign(direction.x), sign(direction.y)};
  g->startPosition_ = start;
  g->tailVisible_ = tailVisible;
  g->clingView_ = cling;
  g->directionIsHorizontal_ = std::abs(g->direction_.x) >= std::abs(g->direction_.y);
  g->directionMultiplier_ = g->directionIsHorizontal_ ? g->direction_.x : g->direction_.y;
  g->actPointOrigin_ = start;
  g->actPointSize_ = Size{60, 60};
  g->targetSize_ = Size{47, 47};
  g->startSize_ = g->actPointSize_;
  // Must equal the start width minus the target width, as animateTap derives its speed from it.
  g->lengthForTarget_ = 60 - 47;
  // Not opaque: only the finger is drawn, the band stays visible around it.
  g->setOpaque(false);
  g->setBackgroundColor(Color::clearColor());
  g->setUserInteractionEnabled(false);
  g->setAlpha(0);
  return g;
}

void VXClingGestureSwipe::resetCycle() {
  actPointOrigin_ = startPosition_;
}

void VXClingGestureSwipe::pressFinished() {
  repeatEachStep(
      [](VXClingGestureBase& g) { static_cast<VXClingGestureSwipe&>(g).animateGesture(); });
}

// Moves the finger along the main axis at length_ / duration_ points a second. With 100 points in
// 2 s a step is 0.5 points. The duration must not be 0, because the speed is divided by it.
void VXClingGestureSwipe::animateGesture() {
  double along = directionIsHorizontal_ ? actPointOrigin_.x - startPosition_.x
                                        : actPointOrigin_.y - startPosition_.y;
  // Measured before this step's move and cut to whole points, then made positive in the swipe's
  // direction. The finger therefore still moves once in the step that starts the release.
  double travelled = std::trunc(along) * directionMultiplier_;
  double step = length_ / duration_ * kStep * directionMultiplier_;
  if (directionIsHorizontal_)
    actPointOrigin_.x += step;
  else
    actPointOrigin_.y += step;
  setNeedsDisplay();
  if (length_ <= travelled)
    startRelease();
}

// Adds a pan and a tap to currentGestures_ and returns the whole list, so each further call would
// append another pair.
std::vector<std::shared_ptr<GestureRecognizer>> VXClingGestureSwipe::createGestureRecognizer() {
  std::weak_ptr<VXClingGestureSwipe> weak = sharedAs<VXClingGestureSwipe>();
  auto pan = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& r) {
    if (auto self = weak.lock())
      self->gestureDetected(r);
  });
  // The empty action lets a tap be recognized without counting as the swipe.
  auto tap = std::make_shared<TapGestureRecognizer>([](GestureRecognizer&) {});
  pan->setDelegate(sharedAs<VXClingGestureSwipe>());
  tap->setDelegate(sharedAs<VXClingGestureSwipe>());
  currentGestures_.push_back(pan);
  currentGestures_.push_back(tap);
  return currentGestures_;
}

void VXClingGestureSwipe::gestureDetected(GestureRecognizer& recognizer) {
  Point p = recognizer.locationInView(this);
  double position = directionIsHorizontal_ ? p.x : p.y;
  if (recognizer.state() == GestureRecognizerState::Began) {
    gestureStartOrigin_ = position;
  } else if (recognizer.state() == GestureRecognizerState::Ended) {
    // The multiplier makes movement in the shown direction positive, and half the length is
    // enough. For a leftward swipe of 100, going from 200 to 140 gives 60 and completes; going to
    // 260 gives -60 and does not.
    if ((position - gestureStartOrigin_) * directionMultiplier_ >= length_ * 0.5)
      if (auto d = delegate.lock())
        d->userDidCompleteGesture();
  }
}

void VXClingGestureSwipe::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  // The length check also protects the division below. During the release the tail is left out and
  // only the finger fades.
  if (tailVisible_ && !releaseMode_ && length_ > 0) {
    double travelled = (directionIsHorizontal_ ? actPointOrigin_.x - startPosition_.x
                                               : actPointOrigin_.y - startPosition_.y) *
                       directionMultiplier_;
    // The tail darkens as it grows: halfway along, its strongest alpha is 0.15, at the end about
    // 0.3.
    double strength = travelled * kTailStrength / length_;
    Rect tail;
    Point from, to;
    if (directionIsHorizontal_) {
      double h = actPointSize_.height / 1.75;
      tail = Rect(std::min(startPosition_.x, actPointOrigin_.x), actPointOrigin_.y - h / 2,
                  travelled, h);
      from = Point{tail.minX(), tail.midY()};
      to = Point{tail.maxX(), tail.midY()};
    } else {
      double w = actPointSize_.width / 1.75;
      tail = Rect(startPosition_.x - w / 2, std::min(startPosition_.y, actPointOrigin_.y), w,
                  travelled);
      from = Point{tail.midX(), tail.minY()};
      to = Point{tail.midX(), tail.maxY()};
    }
    tailLength_ = travelled;
    // The gradient's dark end belongs at the finger. For a leftward or upward swipe the finger is
    // at the rectangle's minimum edge, so the ends change places.
    if (directionMultiplier_ <= 0)
      std::swap(from, to);
    if (travelled > 0) {
      ctx->saveGState();
      ctx->clipToRect(tail);
      ctx->drawLinearGradient(
          graphics::Gradient{{Color::white(0, 0), Color::white(0, strength)}, {0, 1}}, from, to, 0);
      ctx->restoreGState();
    }
  }
  ctx->saveGState();
  ctx->setLineWidth(2);
  ctx->setStrokeColor(circleColor_);
  // The alpha is clamped because release steps go on until the fade completes and can take it
  // below 0.
  ctx->setFillColor(releaseMode_ ? withAlpha(circleColor_, std::max(0.0, actReleaseAlpha_))
                                 : circleColor_);
  Rect oval = ellipse(actPointOrigin_, actPointSize_);
  if (releaseMode_) {
    ctx->strokeEllipseInRect(oval);
    if (actReleaseAlpha_ != 0)
      ctx->fillEllipseInRect(oval);
  } else {
    ctx->fillEllipseInRect(oval);
  }
  ctx->restoreGState();
}

// Tap -------------------------------------------------------------------------------

std::shared_ptr<VXClingGestureTap> VXClingGestureTap::initWithFrame(
    const Rect& frame,
    Point position,
    unsigned gesture,
    double duration,
    Color color,
    Size,
    const std::shared_ptr<VXCling>& cling) {
  auto g = std::shared_ptr<VXClingGestureTap>(new VXClingGestureTap());
  g->setFrame(frame);
  g->duration_ = duration;
  g->startPosition_ = position;
  g->gestureOption_ = gesture;
  g->circleColor_ = color;
  g->clingView_ = cling;
  g->actPointSize_ = Size{60, 60};
  g->targetSize_ = Size{45, 45};
  g->startSize_ = Size{60, 60};
  g->lengthForTarget_ = 15;
  // Option 1 is the long press. Its ring starts at the pressed finger's size and grows to the
  // finger's resting size.
  if (gesture == 1) {
    g->longPressRingSize_ = Size{45, 45};
    g->longPressRingSizeTarget_ = 60;
  }
  g->setUserInteractionEnabled(false);
  g->setOpaque(false);
  g->setBackgroundColor(Color::clearColor());
  g->setAlpha(0);
  return g;
}

void VXClingGestureTap::resetCycle() {
  longPressRingSize_ = targetSize_;
}

// A long press adds the ring phase before the release; other options release at once.
void VXClingGestureTap::pressFinished() {
  if (gestureOption_ != 1) {
    startRelease();
    return;
  }
  repeatEachStep(
      [](VXClingGestureBase& g) { static_cast<VXClingGestureTap&>(g).animateLongPress(); });
}

// Grows the ring over roughly duration_ seconds. The finger rests at about 45.4 after the press,
// so with a duration of 1 s the ring gains about 0.146 a step and needs some 103 steps from 45 to
// 60.
void VXClingGestureTap::animateLongPress() {
  double width = longPressRingSize_.width +
                 (longPressRingSizeTarget_ - actPointSize_.width) / duration_ * kStep;
  if (width < longPressRingSizeTarget_) {
    longPressRingSize_ = Size{width, width};
    setNeedsDisplay();
    return;
  }
  startRelease();
}

std::vector<std::shared_ptr<GestureRecognizer>> VXClingGestureTap::createGestureRecognizer() {
  std::weak_ptr<VXClingGestureTap> weak = sharedAs<VXClingGestureTap>();
  auto detected = [weak](GestureRecognizer&) {
    if (auto self = weak.lock())
      self->gestureDetected();
  };
  if (gestureOption_ == 0) {
    auto tap = std::make_shared<TapGestureRecognizer>(detected);
    tap->setDelegate(sharedAs<VXClingGestureTap>());
    currentGestures_.push_back(tap);
    return currentGestures_;
  }
  if (gestureOption_ == 1) {
    auto press = std::make_shared<LongPressGestureRecognizer>(detected);
    // The user has to hold for the same time that the demonstration takes to fill its ring.
    press->setMinimumPressDuration(duration_);
    auto tap = std::make_shared<TapGestureRecognizer>([](GestureRecognizer&) {});
    press->setDelegate(sharedAs<VXClingGestureTap>());
    tap->setDelegate(sharedAs<VXClingGestureTap>());
    currentGestures_ = {press, tap};
    return currentGestures_;
  }
  // Options other than 0 and 1 get no recognizers, though the finger still plays the tap animation
  // for them.
  return {};
}

void VXClingGestureTap::gestureDetected() {
  if (auto d = delegate.lock())
    d->userDidCompleteGesture();
}

// Lets a long press's own recognizers receive the touch. In the other cases the refusal itself
// reports completion. typeid compares exact types, so a subclass of either recognizer would not
// match.
bool VXClingGestureTap::gestureRecognizerShouldReceiveTouch(GestureRecognizer& recognizer,
                                                            const Touch&) {
  if (gestureOption_ == 1 && (typeid(recognizer) == typeid(TapGestureRecognizer) ||
                              typeid(recognizer) == typeid(LongPressGestureRecognizer)))
    return true;
  // A plain tap completes on the first touch; the touch itself goes on to the screen.
  gestureDetected();
  return false;
}

// Two long presses may run together; a long press and a tap may not.
bool VXClingGestureTap::gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& a,
                                                                       GestureRecognizer& b) {
  return typeid(a) == typeid(LongPressGestureRecognizer) &&
         typeid(b) == typeid(LongPressGestureRecognizer);
}

void VXClingGestureTap::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  ctx->saveGState();
  ctx->setStrokeColor(Color::white(0, kDarkRingAlpha));
  ctx->setLineWidth(2);
  ctx->setFillColor(releaseMode_ ? withAlpha(circleColor_, std::max(0.0, actReleaseAlpha_))
                                 : circleColor_);
  Rect oval = ellipse(startPosition_, actPointSize_);
  if (releaseMode_) {
    ctx->strokeEllipseInRect(oval);
    if (actReleaseAlpha_ != 0)
      ctx->fillEllipseInRect(oval);
  } else {
    ctx->fillEllipseInRect(oval);
  }
  // The ring is a translucent disc painted over the finger, so growth beyond the finger's edge
  // shows as a rim. It waits until the view's alpha is exactly 1.
  if (gestureOption_ == 1 && !releaseMode_ && alpha() == 1) {
    ctx->setFillColor(withAlpha(circleColor_, kRingAlpha));
    ctx->fillEllipseInRect(ellipse(startPosition_, longPressRingSize_));
  }
  ctx->restoreGState();
}
