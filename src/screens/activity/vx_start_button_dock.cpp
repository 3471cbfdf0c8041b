/*
 * Keeps a control at the bottom edge of its host and slides it out of sight and back. The offset
 * is stored apart from the frame, so layout can be repeated after the host changes size.
 */
#include "src/screens/activity/vx_start_button_dock.h"

using platform::graphics::Rect;
using platform::ui::View;

void VXStartButtonDock::dock(const std::shared_ptr<View>& control,
                             const std::shared_ptr<View>& host) {
  control_ = control;
  if (control_ && host)
    host->addSubview(control_);
  layout();
}

void VXStartButtonDock::layout() {
  if (control_)
    place(*control_, bottomConstraint_);
}

void VXStartButtonDock::place(View& control, double bottomConstraint) {
  auto* host = control.superview();
  if (!host)
    return;
  const Rect b = host->bounds();
  const Rect frame(0, b.size.height - kHeight - bottomConstraint, b.size.width, kHeight);
  if (control.frame() != frame)
    control.setFrame(frame);
}

void VXStartButtonDock::setVisible(bool visible, bool animated) {
  const double constant = visible ? 0 : -kHeight;
  if (bottomConstraint_ == constant)
    return;
  // Stored before the animation, so a layout during it aims at the same place. In a host 600 high,
  // y is 550 shown and 600 hidden.
  bottomConstraint_ = constant;
  if (!animated || !control_) {
    layout();
    return;
  }
  std::weak_ptr<View> weak = control_;
  View::animateWithDuration(0.35, [weak, constant] {
    if (auto control = weak.lock())
      place(*control, constant);
  });
}
