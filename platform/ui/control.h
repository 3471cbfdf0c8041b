/*
 * Declares the event and state bits and the control base class that ties them to registered
 * closures. Callers register an action with a mask of events; touch handling or a subclass then
 * sends events, and each action whose mask shares a bit with them runs. Subclasses adapt the
 * behaviour through the tracking hooks and stateDidChange.
 */
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

// Each single event is one bit, so masks are joined with | and tested with &.
enum ControlEvents : unsigned {
  kControlEventTouchDown = 1 << 0,
  kControlEventTouchDownRepeat = 1 << 1,
  kControlEventTouchDragInside = 1 << 2,
  kControlEventTouchDragOutside = 1 << 3,
  kControlEventTouchDragEnter = 1 << 4,
  kControlEventTouchDragExit = 1 << 5,
  kControlEventTouchUpInside = 1 << 6,
  kControlEventTouchUpOutside = 1 << 7,
  kControlEventTouchCancel = 1 << 8,
  kControlEventValueChanged = 1 << 12,
  kControlEventEditingDidBegin = 1 << 16,
  kControlEventEditingChanged = 1 << 17,
  kControlEventEditingDidEnd = 1 << 18,
  kControlEventEditingDidEndOnExit = 1 << 19,
  // Covers bits 0 to 11; ValueChanged, at bit 12, is outside it and must be asked for separately.
  kControlEventAllTouchEvents = 0x00000FFF,
  // Covers bits 16 to 19, the four editing events above.
  kControlEventAllEditingEvents = 0x000F0000,
  kControlEventAllEvents = 0xFFFFFFFF,
};

// States combine: disabled and selected together give 2 | 4 = 6. Normal is the absence of the
// others, so compare with 0 instead of testing a bit.
enum ControlState : unsigned {
  kControlStateNormal = 0,
  kControlStateHighlighted = 1 << 0,
  kControlStateDisabled = 1 << 1,
  kControlStateSelected = 1 << 2,
};

// Base of the controls: tracks a touch (highlighted while inside, with 70 points
// of slack outside the bounds as on the phone) and sends actions for events.
class Control : public View {
 public:
  using Action = std::function<void(Control& sender, const Event* event)>;
  using View::View;

  // Returns a token for removeTarget.
  int addTarget(Action action, unsigned events);
  void removeTarget(int token);
  void removeAllTargets();
  unsigned allControlEvents() const;
  // Runs the actions registered for any of the events.
  void sendActionsForControlEvents(unsigned events, const Event* event = nullptr);

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);
  bool isSelected() const { return selected_; }
  void setSelected(bool s);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h);
  unsigned state() const;
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }
  // Called when the state changes (for redrawing).
  virtual void stateDidChange() {}

  // Tracking hooks a subclass may override.
  virtual bool beginTrackingWithTouch(const Touch& touch, const Event* event) { return true; }
  // Returning false ends tracking early: neither this hook nor the end or cancel hook is called
  // again for that touch.
  virtual bool continueTrackingWithTouch(const Touch& touch, const Event* event) { return true; }
  virtual void endTrackingWithTouch(const Touch* touch, const Event* event) {}
  virtual void cancelTrackingWithEvent(const Event* event) {}

  View* hitTest(Point p, const Event* event) override;
  bool handlesTouches() const override { return true; }
  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesMoved(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;

 private:
  bool insideWithSlack(const Touch& t) const;
  struct Target {
    int token;
    Action action;
    // Mask of ControlEvents; one shared bit is enough for the action to run.
    unsigned events;
  };
  std::vector<Target> targets_;
  // Counts up and is not wound back on removal, so an old token does not come to name a newer
  // target.
  int nextToken_ = 1;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  // Result of the latest inside test, kept so the next move can tell entering from leaving.
  bool touchInside_ = false;
};

}  // namespace platform::ui
