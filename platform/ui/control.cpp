/*
 * Turns the touches a view receives into control events and runs the actions registered for them.
 * The touch methods use the first touch of the set, update the highlight and the inside flag, call
 * the tracking hooks, and send the resulting event bits last, so actions see the updated state.
 * State setters report through stateDidChange, which subclasses use for redrawing.
 */
#include "platform/ui/control.h"

#include <algorithm>

namespace platform::ui {

int Control::addTarget(Action action, unsigned events) {
  int token = nextToken_++;
  targets_.push_back({token, std::move(action), events});
  return token;
}

void Control::removeTarget(int token) {
  // An unknown or already removed token changes nothing.
  std::erase_if(targets_, [&](const Target& t) { return t.token == token; });
}

void Control::removeAllTargets() {
  targets_.clear();
}

unsigned Control::allControlEvents() const {
  unsigned all = 0;
  for (auto& t : targets_)
    all |= t.events;
  return all;
}

void Control::sendActionsForControlEvents(unsigned events, const Event* event) {
  auto self = sharedView();  // an action may remove the control
  // Works on a copy, because an action may add or remove targets while the loop runs. A target
  // removed by an earlier action still runs this time.
  auto targets = targets_;
  for (auto& t : targets)
    if ((t.events & events) && t.action)
      t.action(*this, event);
}

void Control::setEnabled(bool e) {
  if (enabled_ == e)
    return;
  enabled_ = e;
  stateDidChange();
}

void Control::setSelected(bool s) {
  if (selected_ == s)
    return;
  selected_ = s;
  stateDidChange();
}

void Control::setHighlighted(bool h) {
  // Touch moves call this over and over; the check keeps stateDidChange to real changes.
  if (highlighted_ == h)
    return;
  highlighted_ = h;
  stateDidChange();
}

unsigned Control::state() const {
  unsigned s = kControlStateNormal;
  if (highlighted_)
    s |= kControlStateHighlighted;
  if (!enabled_)
    s |= kControlStateDisabled;
  if (selected_)
    s |= kControlStateSelected;
  return s;
}

View* Control::hitTest(Point p, const Event* event) {
  if (!enabled_) {
    // A disabled control takes no touches but does not let them through either.
    View* hit = View::hitTest(p, event);
    return hit == this ? nullptr : hit;
  }
  return View::hitTest(p, event);
}

bool Control::insideWithSlack(const Touch& t) const {
  // The negative inset grows the bounds: a control 100 wide accepts x from -70 to 170.
  return bounds().insetBy(-70, -70).contains(t.locationInView(this));
}

void Control::touchesBegan(const TouchSet& touches, const Event* event) {
  if (!enabled_ || touches.empty())
    return;
  const Touch& t = *touches.front();
  // The answer governs only the tracking hooks; highlight and events follow the touch either way.
  tracking_ = beginTrackingWithTouch(t, event);
  touchInside_ = true;
  setHighlighted(true);
  unsigned ev = kControlEventTouchDown;
  if (t.tapCount() > 1)
    ev |= kControlEventTouchDownRepeat;
  sendActionsForControlEvents(ev, event);
}

void Control::touchesMoved(const TouchSet& touches, const Event* event) {
  if (!enabled_ || touches.empty())
    return;
  const Touch& t = *touches.front();
  bool inside = insideWithSlack(t);
  unsigned ev = inside ? kControlEventTouchDragInside : kControlEventTouchDragOutside;
  // Crossing the edge adds enter or exit to the drag bit, so an action registered for both runs
  // once.
  if (inside != touchInside_)
    ev |= inside ? kControlEventTouchDragEnter : kControlEventTouchDragExit;
  touchInside_ = inside;
  setHighlighted(inside);
  // Once the hook returns false it is not asked again until a new touch begins.
  if (tracking_)
    tracking_ = continueTrackingWithTouch(t, event);
  sendActionsForControlEvents(ev, event);
}

void Control::touchesEnded(const TouchSet& touches, const Event* event) {
  if (!enabled_ || touches.empty())
    return;
  const Touch& t = *touches.front();
  bool inside = insideWithSlack(t);
  touchInside_ = inside;
  setHighlighted(false);
  if (tracking_)
    endTrackingWithTouch(&t, event);
  tracking_ = false;
  sendActionsForControlEvents(inside ? kControlEventTouchUpInside : kControlEventTouchUpOutside,
                              event);
}

void Control::touchesCancelled(const TouchSet&, const Event* event) {
  setHighlighted(false);
  if (tracking_)
    cancelTrackingWithEvent(event);
  tracking_ = false;
  sendActionsForControlEvents(kControlEventTouchCancel, event);
}

}  // namespace platform::ui
