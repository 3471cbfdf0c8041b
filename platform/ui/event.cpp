/*
 * Converts touch positions, stored in window coordinates, into a view's own, and picks an event's
 * touches by view or by recognizer.
 */
#include "platform/ui/event.h"

#include <algorithm>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace platform::ui {

Point Touch::locationInView(const View* view) const {
  if (!view)
    return location_;
  return view->convertPointFromView(location_, nullptr);
}

Point Touch::previousLocationInView(const View* view) const {
  if (!view)
    return previous_;
  return view->convertPointFromView(previous_, nullptr);
}

void Touch::setLocationInWindow(Point p) {
  // The old location must be saved before it is overwritten.
  previous_ = location_;
  location_ = p;
}

TouchSet Event::touchesForView(const View* view) const {
  TouchSet out;
  for (auto& t : all_) {
    // The touch holds its view weakly, so one whose view is gone matches nothing. Touches on
    // subviews count for the view too.
    auto v = t->view();
    if (v && (v.get() == view || v->isDescendantOfView(view)))
      out.push_back(t);
  }
  return out;
}

TouchSet Event::touchesForGestureRecognizer(const GestureRecognizer* recognizer) const {
  TouchSet out;
  for (auto& t : all_)
    for (auto& w : t->gestureRecognizers())
      if (w.lock().get() == recognizer)
        out.push_back(t);
  return out;
}

}  // namespace platform::ui
