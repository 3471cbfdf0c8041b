#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/run_loop.h"
#include "platform/ui/animation.h"

namespace platform::ui {

// How long a control takes to move to a value set with animation.
inline constexpr double kValueAnimationDuration = 0.25;

// A number a control shows moving from where it is shown now to a new value on the
// run loop clock (ease in, ease out), calling back on every frame so the control redraws.
class AnimatedNumber {
 public:
  explicit AnimatedNumber(double value = 0) : from_(value), to_(value) {}
  ~AnimatedNumber();
  AnimatedNumber(const AnimatedNumber&) = delete;
  AnimatedNumber& operator=(const AnimatedNumber&) = delete;

  // The value shown now.
  double presented() const;
  double target() const { return to_; }
  bool isAnimating() const { return timer_ != nullptr; }
  // Shows the value at once, ending any animation.
  void set(double value);
  void animateTo(double value, double duration, std::function<void()> onFrame);

 private:
  void stop();
  void frame();
  double from_;
  double to_;
  double start_ = 0;
  double duration_ = 0;
  TimingFunction timing_ = TimingFunction::named(kTimingEaseInEaseOut);
  std::function<void()> onFrame_;
  std::shared_ptr<Timer> timer_;
};

}  // namespace platform::ui
