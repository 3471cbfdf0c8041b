#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/event.h"

namespace platform::ui {

class GestureRecognizer;
class View;

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };
inline constexpr GestureRecognizerState kGestureRecognized = GestureRecognizerState::Ended;

class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
  virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) {
    return true;
  }
  virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&,
                                                              GestureRecognizer& other) {
    return false;
  }
  virtual bool gestureRecognizerShouldRequireFailureOf(GestureRecognizer&,
                                                       GestureRecognizer& other) {
    return false;
  }
  virtual bool gestureRecognizerShouldBeRequiredToFailBy(GestureRecognizer&,
                                                         GestureRecognizer& other) {
    return false;
  }
};

// Turns touches on a view into a gesture. Discrete gestures go from possible to
// recognized (ended) once; continuous ones to began, changed and ended. Actions
// run on every state change out of possible. A recognizer that begins fails or
// cancels the others on the same touches unless either allows both.
class GestureRecognizer : public Object {
 public:
  using Action = std::function<void(GestureRecognizer&)>;

  GestureRecognizer() = default;
  explicit GestureRecognizer(Action action);
  ~GestureRecognizer() override;

  void addTarget(Action action) { actions_.push_back(std::move(action)); }
  void removeAllTargets() { actions_.clear(); }
  GestureRecognizerState state() const { return state_; }
  View* view() const { return view_; }
  void setView(View* v) { view_ = v; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool c) { cancelsTouchesInView_ = c; }
  bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
  void setDelaysTouchesBegan(bool d) { delaysTouchesBegan_ = d; }
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> d) { delegate_ = std::move(d); }
  std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  // This recognizer waits until `other` fails before it recognizes.
  void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

  // Centroid of the current touches (or of the last ones) in a view's coordinates.
  virtual Point locationInView(const View* view) const;
  size_t numberOfTouches() const { return touches_.size(); }
  // True while a finger of this gesture is still on the screen.
  bool hasTouchesDown() const;
  Point locationOfTouch(size_t index, const View* view) const;

  // Input from the window.
  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);
  virtual void reset();

  // Subclasses move the state; the arena applies delegates, failure requirements
  // and exclusivity.
  void setState(GestureRecognizerState s);

  // Window side: the recognizers taking part in the current touches.
  static void beginDispatch();
  static void endDispatch();  // resets finished recognizers
  static void track(const std::shared_ptr<GestureRecognizer>& r);
  bool wantsTouch(const Touch& touch);
  bool isActive() const {
    return state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed;
  }
  bool isWaitingForFailure() const { return waiting_; }

 protected:
  // Touches are kept by the base class; subclasses call the base first.
  const TouchSet& touches() const { return touches_; }
  // True when no touch of this recognizer is down.
  bool allTouchesUp() const { return touches_.empty(); }
  Point lastLocation_;

 private:
  bool canBegin();
  bool blockedByRequirement() const;
  bool simultaneousWith(GestureRecognizer& other);
  bool sharesTouchesWith(const GestureRecognizer& other) const;
  void applyState(GestureRecognizerState s, GestureRecognizerState from);
  void fireActions();
  void recheckWaiters();

  std::vector<Action> actions_;
  GestureRecognizerState state_ = GestureRecognizerState::Possible;
  View* view_ = nullptr;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  bool delaysTouchesBegan_ = false;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
  TouchSet touches_;
  TouchSet seenTouches_;  // every touch of the current gesture
  bool waiting_ = false;
  GestureRecognizerState pendingState_ = GestureRecognizerState::Possible;
};

// Taps: a number of taps with a number of fingers, each finger staying within
// 10 points and taps following within 0.35 s.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  int numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(int n) { tapsRequired_ = n; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  int tapsRequired_ = 1;
  int touchesRequired_ = 1;
  int taps_ = 0;
  size_t maxTouches_ = 0;
  Point start_;
  std::uint64_t timer_ = 0;
};

// Press and hold: begins after minimumPressDuration without moving more than
// allowableMovement, then changes with movement and ends on lift.
class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  double minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(double d) { minimumPressDuration_ = d; }
  double allowableMovement() const { return allowableMovement_; }
  void setAllowableMovement(double m) { allowableMovement_ = m; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  double minimumPressDuration_ = 0.5;
  double allowableMovement_ = 10;
  int touchesRequired_ = 1;
  Point start_;
  std::uint64_t timer_ = 0;
};

// Dragging: begins once the touches moved 10 points; translation and velocity
// (points per second) in a view's coordinates.
class PanGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  size_t minimumNumberOfTouches() const { return minTouches_; }
  void setMinimumNumberOfTouches(size_t n) { minTouches_ = n; }
  size_t maximumNumberOfTouches() const { return maxTouches_; }
  void setMaximumNumberOfTouches(size_t n) { maxTouches_ = n; }
  Point translationInView(const View* view) const;
  void setTranslation(Point translation, const View* view);
  Point velocityInView(const View* view) const;
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  size_t minTouches_ = 1;
  size_t maxTouches_ = SIZE_MAX;
  Point start_;      // window coordinates
  Point lastPoint_;  // window coordinates
  double lastTime_ = 0;
  Point velocity_;  // window points per second
};

// A pan that starts within 20 points of the screen's leading edge.
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
 public:
  using PanGestureRecognizer::PanGestureRecognizer;
  void touchesBegan(const TouchSet& touches, const Event& event) override;
};

enum SwipeDirection : unsigned {
  kSwipeDirectionRight = 1 << 0,
  kSwipeDirectionLeft = 1 << 1,
  kSwipeDirectionUp = 1 << 2,
  kSwipeDirectionDown = 1 << 3,
};

// A quick stroke in one of the allowed directions (30 points within 0.5 s).
class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  unsigned direction() const { return direction_; }
  void setDirection(unsigned d) { direction_ = d; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

 private:
  unsigned direction_ = kSwipeDirectionRight;
  int touchesRequired_ = 1;
  Point start_;
  double startTime_ = 0;
};

// Two fingers: scale is the distance between them over the starting distance.
class PinchGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  double scale() const { return scale_; }
  void setScale(double s);
  double velocity() const { return velocity_; }
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  double spread() const;
  double startSpread_ = 0;
  double scale_ = 1;
  double baseScale_ = 1;
  double velocity_ = 0;
  double lastTime_ = 0;
};

}  // namespace platform::ui
