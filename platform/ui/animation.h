#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/types.h"

namespace platform::ui {

class Animation;
class Layer;

inline constexpr const char* kTimingLinear = "linear";
inline constexpr const char* kTimingEaseIn = "easeIn";
inline constexpr const char* kTimingEaseOut = "easeOut";
inline constexpr const char* kTimingEaseInEaseOut = "easeInEaseOut";
inline constexpr const char* kTimingDefault = "default";

// A cubic Bezier from (0,0) to (1,1) mapping time fraction to progress.
class TimingFunction {
 public:
  TimingFunction() = default;  // linear
  TimingFunction(double c1x, double c1y, double c2x, double c2y);
  static TimingFunction named(const std::string& name);
  double evaluate(double t) const;

 private:
  double c1x_ = 0, c1y_ = 0, c2x_ = 1, c2y_ = 1;
};

enum class FillMode { Removed, Forwards, Backwards, Both };

class AnimationDelegate {
 public:
  virtual ~AnimationDelegate() = default;
  virtual void animationDidStart(Animation& animation) {}
  virtual void animationDidStop(Animation& animation, bool finished) {}
};

// Timing of an animation: begins at beginTime (monotonic; 0 = when added), runs
// `duration` per cycle, `repeatCount` cycles (infinity for ever), each cycle
// played back again when it autoreverses.
class Animation : public Object {
 public:
  double duration() const { return duration_; }
  void setDuration(double d) { duration_ = d; }
  double beginTime() const { return beginTime_; }
  void setBeginTime(double t) { beginTime_ = t; }
  double timeOffsetDelay() const { return delay_; }
  // Seconds after being added before it starts.
  void setDelay(double d) { delay_ = d; }
  const TimingFunction& timingFunction() const { return timing_; }
  void setTimingFunction(TimingFunction f) { timing_ = f; }
  double repeatCount() const { return repeatCount_; }
  void setRepeatCount(double n) { repeatCount_ = n; }
  bool autoreverses() const { return autoreverses_; }
  void setAutoreverses(bool a) { autoreverses_ = a; }
  FillMode fillMode() const { return fillMode_; }
  void setFillMode(FillMode f) { fillMode_ = f; }
  bool isRemovedOnCompletion() const { return removedOnCompletion_; }
  void setRemovedOnCompletion(bool r) { removedOnCompletion_ = r; }
  // Delegates are held strongly, as the platform does.
  void setDelegate(std::shared_ptr<AnimationDelegate> d) { delegate_ = std::move(d); }
  std::shared_ptr<AnimationDelegate> delegate() const { return delegate_; }
  // A block animation that keeps touches from the view while it runs.
  bool blocksInteraction() const { return blocksInteraction_; }
  void setBlocksInteraction(bool b) { blocksInteraction_ = b; }
  // Simpler than a delegate: called once with the finished flag.
  void setCompletion(std::function<void(bool finished)> c) { completion_ = std::move(c); }

  // Seconds from begin to end over all cycles (infinity for endless repeats).
  double activeDuration() const;
  // Progress 0..1 of the current cycle at `now` after timing and reversal;
  // false when the animation has no effect then (before start or after the end
  // without fill).
  bool progressAt(double now, double& progress) const;
  double endTime() const { return beginTime_ + activeDuration(); }

  virtual const std::string& keyPath() const;
  // The animated value at progress p, given the model value.
  virtual AnimValue valueAt(double p, const AnimValue& model) const { return model; }
  virtual std::shared_ptr<Animation> copy() const = 0;

  // Internal: the layer calls these; observers hear of the stop after the delegate.
  void didStart();
  void didStop(bool finished);
  void addStopObserver(std::function<void(bool finished)> observer);
  bool hasStopped() const { return stopped_; }

 protected:
  void copyTimingTo(Animation& other) const;

 private:
  double duration_ = 0.25;
  double beginTime_ = 0;
  double delay_ = 0;
  TimingFunction timing_;
  double repeatCount_ = 0;
  bool autoreverses_ = false;
  FillMode fillMode_ = FillMode::Removed;
  bool removedOnCompletion_ = true;
  std::shared_ptr<AnimationDelegate> delegate_;
  std::function<void(bool)> completion_;
  std::vector<std::function<void(bool)>> stopObservers_;
  bool started_ = false;
  bool stopped_ = false;
  bool blocksInteraction_ = false;
};

// Animates one key path from/to/by a value; missing ends are the model value.
class BasicAnimation : public Animation {
 public:
  static std::shared_ptr<BasicAnimation> animationWithKeyPath(std::string keyPath);

  const std::string& keyPath() const override { return keyPath_; }
  void setKeyPath(std::string k) { keyPath_ = std::move(k); }
  const AnimValue& fromValue() const { return from_; }
  void setFromValue(AnimValue v) { from_ = std::move(v); }
  const AnimValue& toValue() const { return to_; }
  void setToValue(AnimValue v) { to_ = std::move(v); }
  const AnimValue& byValue() const { return by_; }
  void setByValue(AnimValue v) { by_ = std::move(v); }

  AnimValue valueAt(double p, const AnimValue& model) const override;
  std::shared_ptr<Animation> copy() const override;

 private:
  std::string keyPath_;
  AnimValue from_, to_, by_;
};

// A damped spring from `from` to `to`: damping ratio 0..1 and initial velocity in
// units of the whole distance per second, as the view spring animations take them.
class SpringAnimation : public BasicAnimation {
 public:
  static std::shared_ptr<SpringAnimation> animationWithKeyPath(std::string keyPath);
  double dampingRatio() const { return damping_; }
  void setDampingRatio(double d) { damping_ = d; }
  double initialVelocity() const { return velocity_; }
  void setInitialVelocity(double v) { velocity_ = v; }
  AnimValue valueAt(double p, const AnimValue& model) const override;
  std::shared_ptr<Animation> copy() const override;
  // Spring progress at time fraction p of the duration (1 at p = 1).
  double springProgress(double p) const;

 private:
  double damping_ = 1;
  double velocity_ = 0;
};

// A transition of the whole layer (the fade the app uses); its key path is empty.
class Transition : public Animation {
 public:
  static std::shared_ptr<Transition> animation();
  const std::string& type() const { return type_; }
  void setType(std::string t) { type_ = std::move(t); }
  std::shared_ptr<Animation> copy() const override;
  // The layer as it looked when the transition was added; it fades out over the new look.
  std::shared_ptr<const Image> startImage() const { return startImage_; }
  void setStartImage(std::shared_ptr<const Image> i) { startImage_ = std::move(i); }

 private:
  std::string type_ = "fade";
  std::shared_ptr<const Image> startImage_;
};

// Runs a completion once every animation joined to it has stopped and the group
// is closed; finished is false when any of them was interrupted. A group closed
// without animations completes (finished) on the next turn of the run loop.
class CompletionGroup {
 public:
  explicit CompletionGroup(std::function<void(bool finished)> completion);
  void join(const std::shared_ptr<Animation>& animation);
  void close();
  int pending() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Groups property changes: duration and disabled actions for implicit
// animations, and a completion that runs once every animation added while the
// transaction was open has stopped. Transactions nest. Outside an explicit one,
// changes belong to the run-loop turn's implicit transaction, which commits at
// the end of the turn: the layout pass runs, then the animations added in the
// turn begin, all at the commit's time, and its settings return to defaults.
class Transaction {
 public:
  static void begin();
  static void commit();
  // Commits the turn's implicit transaction now.
  static void flush();
  static double animationDuration();  // 0.25 by default
  static void setAnimationDuration(double d);
  static TimingFunction animationTimingFunction();
  static void setAnimationTimingFunction(TimingFunction f);
  static bool disableActions();
  static void setDisableActions(bool d);
  static void setCompletionBlock(std::function<void()> block);
  // True while an explicit transaction is open.
  static bool isOpen();

  // Internal: an animation was added; the layer's pending animations begin at
  // the commit.
  static void noteAnimation(const std::shared_ptr<Animation>& animation);
  static void notePendingAnimation(std::weak_ptr<Object> layer);
  // Internal: makes sure the implicit transaction commits at the end of the turn.
  static void scheduleCommit();
  // Internal: the layout pass that runs first in every commit (the windows').
  static void setLayoutPass(std::function<void()> pass);
};

// Drives animations on the main run loop: schedules a wake-up at the next end of
// a running animation and reports finished ones. Hosts ask it whether anything
// moves so they keep drawing frames.
class AnimationEngine {
 public:
  static AnimationEngine& shared();
  void layerChanged(Layer* layer);  // a layer's animations were added or removed
  void layerDestroyed(Layer* layer);
  bool hasRunningAnimations() const;
  // "<layer's delegate or layer type>.<key>" of each running animation, for diagnostics.
  std::vector<std::string> runningAnimationNames() const;
  // Steps every layer now (also called by the scheduled wake-up).
  void step();

 private:
  AnimationEngine() = default;
  void schedule();
  struct Impl;
  Impl& impl() const;
};

}  // namespace platform::ui
