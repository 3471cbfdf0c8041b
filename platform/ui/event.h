#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/types.h"

namespace platform::ui {

class GestureRecognizer;
class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen, from touching down to lifting (or cancellation).
class Touch : public Object {
 public:
  TouchPhase phase() const { return phase_; }
  int tapCount() const { return tapCount_; }
  double timestamp() const { return timestamp_; }
  // The view hit when the touch began; it keeps the touch until it ends.
  std::shared_ptr<View> view() const { return view_.lock(); }
  Window* window() const { return window_; }
  // Position in the view's coordinates (nullptr: the window's).
  Point locationInView(const View* view) const;
  Point previousLocationInView(const View* view) const;
  const std::vector<std::weak_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return recognizers_;
  }

  // Set by the window and by synthesized input.
  void setPhase(TouchPhase p) { phase_ = p; }
  void setTapCount(int n) { tapCount_ = n; }
  void setTimestamp(double t) { timestamp_ = t; }
  void setView(const std::shared_ptr<View>& v) { view_ = v; }
  void setWindow(Window* w) { window_ = w; }
  // Moves the touch to a window point, keeping the previous one.
  void setLocationInWindow(Point p);
  void setPreviousLocationInWindow(Point p) { previous_ = p; }
  Point locationInWindow() const { return location_; }
  std::vector<std::weak_ptr<GestureRecognizer>>& mutableRecognizers() { return recognizers_; }
  bool deliversToView = true;  // false once a recognizer cancelled the view's touches
  bool viewBegan = true;       // false while the view's touchesBegan is held back

 private:
  TouchPhase phase_ = TouchPhase::Began;
  int tapCount_ = 1;
  double timestamp_ = 0;
  std::weak_ptr<View> view_;
  Window* window_ = nullptr;
  Point location_;
  Point previous_;
  std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
};

using TouchPtr = std::shared_ptr<Touch>;
using TouchSet = std::vector<TouchPtr>;

// A touch event: the touches that changed and every touch on the screen.
class Event {
 public:
  enum class Type { Touches, Motion, RemoteControl };
  Type type() const { return Type::Touches; }
  double timestamp() const { return timestamp_; }
  const TouchSet& allTouches() const { return all_; }
  TouchSet touchesForView(const View* view) const;
  TouchSet touchesForGestureRecognizer(const GestureRecognizer* recognizer) const;

  void setTimestamp(double t) { timestamp_ = t; }
  void setAllTouches(TouchSet t) { all_ = std::move(t); }

 private:
  double timestamp_ = 0;
  TouchSet all_;
};

}  // namespace platform::ui
