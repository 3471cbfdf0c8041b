#include "platform/ui/controls/value_animation.h"

#include "platform/foundation/clock.h"

namespace platform::ui {

namespace {
constexpr double kAnimationFrame = 1.0 / 60;
}

AnimatedNumber::~AnimatedNumber() {
  stop();
}

double AnimatedNumber::presented() const {
  if (!timer_ || duration_ <= 0)
    return to_;
  double t = (Clock::current().monotonic() - start_) / duration_;
  // Exact ends: the curve solver is only close to 0 and 1 there.
  if (t <= 0)
    return from_;
  if (t >= 1)
    return to_;
  return from_ + (to_ - from_) * timing_.evaluate(t);
}

void AnimatedNumber::set(double value) {
  stop();
  from_ = to_ = value;
}

void AnimatedNumber::animateTo(double value, double duration, std::function<void()> onFrame) {
  double shown = presented();
  stop();
  from_ = shown;
  to_ = value;
  onFrame_ = std::move(onFrame);
  if (duration <= 0 || from_ == to_) {
    from_ = to_;
    if (onFrame_)
      onFrame_();
    return;
  }
  start_ = Clock::current().monotonic();
  duration_ = duration;
  // The timer dies with this object (stop() in the destructor), so `this` stays valid.
  timer_ = RunLoop::main().scheduleTimer(kAnimationFrame, true, [this](Timer&) { frame(); });
}

void AnimatedNumber::frame() {
  // Stopping may free the timer's callback that called us: touch only members from here.
  if (Clock::current().monotonic() - start_ >= duration_) {
    stop();
    from_ = to_;
  }
  if (onFrame_)
    onFrame_();
}

void AnimatedNumber::stop() {
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
}

}  // namespace platform::ui
