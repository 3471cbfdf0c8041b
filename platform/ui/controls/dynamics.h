#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/view.h"

namespace platform::ui {

class DynamicAnimator;

// A direction with a length (points for offsets, "push units" for pushes).
struct Vector {
  double dx = 0;
  double dy = 0;
  bool operator==(const Vector&) const = default;
};

// Hears when the animator stops moving its items and when it starts again.
class DynamicAnimatorDelegate {
 public:
  virtual ~DynamicAnimatorDelegate() = default;
  virtual void dynamicAnimatorWillResume(DynamicAnimator&) {}
  virtual void dynamicAnimatorDidPause(DynamicAnimator&) {}
};

// The state the animator keeps per item while it moves it.
struct DynamicItemState {
  std::shared_ptr<View> item;
  Point position;
  Point velocity;  // points per second
  Point force;     // summed over the behaviours for this step
  double mass = 1;
};

// A rule acting on some views. `action` runs after every step of the animator.
class DynamicBehavior : public Object {
 public:
  std::function<void()> action;
  DynamicAnimator* dynamicAnimator() const { return animator_; }
  virtual std::vector<std::shared_ptr<View>> items() const = 0;

  // Internal: forces for one step of dt seconds (mass points per second squared).
  virtual void applyForces(std::vector<DynamicItemState*>& states, double dt) = 0;
  // Internal: corrections after positions moved (rigid links).
  virtual void constrain(std::vector<DynamicItemState*>&) {}
  // Internal: true while the behaviour is about to move something by itself.
  virtual bool wantsToRun() const { return false; }

 protected:
  // A change that may set resting items moving again.
  void wake();

 private:
  friend class DynamicAnimator;
  DynamicAnimator* animator_ = nullptr;
};

// Holds an item at `length` from an anchor point (in the reference view's
// coordinates): a spring of `frequency` (Hz) and damping ratio `damping`, or a
// rigid rod when the frequency is 0.
class AttachmentBehavior : public DynamicBehavior {
 public:
  AttachmentBehavior(std::shared_ptr<View> item, Point anchor);
  Point anchorPoint() const { return anchor_; }
  void setAnchorPoint(Point p);
  double length() const { return length_; }
  void setLength(double l);
  double damping() const { return damping_; }
  void setDamping(double d);
  double frequency() const { return frequency_; }
  void setFrequency(double f);

  std::vector<std::shared_ptr<View>> items() const override { return {item_}; }
  void applyForces(std::vector<DynamicItemState*>& states, double dt) override;
  void constrain(std::vector<DynamicItemState*>& states) override;

 private:
  std::shared_ptr<View> item_;
  Point anchor_;
  double length_;
  double damping_ = 0;
  double frequency_ = 0;
};

enum class PushBehaviorMode { Continuous, Instantaneous };

// Pushes items along a direction. A magnitude of 1 accelerates a 100 x 100 item
// by 100 points per second squared; an instantaneous push gives that as one
// change of velocity (per second of push) each time it becomes active, then
// deactivates itself.
class PushBehavior : public DynamicBehavior {
 public:
  PushBehavior(std::vector<std::shared_ptr<View>> items, PushBehaviorMode mode);
  PushBehaviorMode mode() const { return mode_; }
  bool active() const { return active_; }
  void setActive(bool a);
  Vector pushDirection() const { return direction_; }
  void setPushDirection(Vector v);
  double magnitude() const;
  void setMagnitude(double m);
  double angle() const;
  void setAngle(double radians);
  void setAngle(double radians, double magnitude);
  void addItem(std::shared_ptr<View> item);
  void removeItem(const View* item);

  std::vector<std::shared_ptr<View>> items() const override { return items_; }
  void applyForces(std::vector<DynamicItemState*>& states, double dt) override;
  bool wantsToRun() const override;

 private:
  std::vector<std::shared_ptr<View>> items_;
  PushBehaviorMode mode_;
  bool active_ = true;
  Vector direction_;
};

// Moves the items of its behaviours on the main run loop clock (60 steps a
// second) and pauses, telling its delegate, once every item has come to rest.
class DynamicAnimator : public Object {
 public:
  explicit DynamicAnimator(const std::shared_ptr<View>& referenceView);
  ~DynamicAnimator() override;

  std::shared_ptr<View> referenceView() const { return reference_.lock(); }
  void addBehavior(std::shared_ptr<DynamicBehavior> behavior);
  void removeBehavior(const DynamicBehavior* behavior);
  void removeAllBehaviors();
  const std::vector<std::shared_ptr<DynamicBehavior>>& behaviors() const { return behaviors_; }
  bool isRunning() const { return timer_ != nullptr; }
  // Seconds the animator has been running, pauses not counted.
  double elapsedTime() const { return elapsed_; }
  void setDelegate(std::weak_ptr<DynamicAnimatorDelegate> d) { delegate_ = std::move(d); }
  std::shared_ptr<DynamicAnimatorDelegate> delegate() const { return delegate_.lock(); }
  // Velocity the animator gives an item (points per second; zero for unknown items).
  Point linearVelocityForItem(const View* item) const;

  // Internal: a behaviour changed in a way that may move items again.
  void resume();
  // Internal: one step of 1/60 s (the timer calls this).
  void step();

 private:
  DynamicItemState& stateFor(const std::shared_ptr<View>& item);
  void pause();

  std::weak_ptr<View> reference_;
  std::vector<std::shared_ptr<DynamicBehavior>> behaviors_;
  std::vector<DynamicItemState> states_;
  std::weak_ptr<DynamicAnimatorDelegate> delegate_;
  std::shared_ptr<Timer> timer_;
  double elapsed_ = 0;
  int quietSteps_ = 0;
};

}  // namespace platform::ui
