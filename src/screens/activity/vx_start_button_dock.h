#pragma once

#include <memory>

#include "platform/ui/view.h"

// The start control's place: docked at the bottom of the view that holds it, over both pages of
// the Activity section, and slid out below the bottom edge while hidden.
class VXStartButtonDock {
 public:
  static constexpr double kHeight = 50.0;

  // Puts `control` at the bottom of `host`.
  void dock(const std::shared_ptr<platform::ui::View>& control,
            const std::shared_ptr<platform::ui::View>& host);
  // Follows the host's size.
  void layout();
  void setVisible(bool visible, bool animated);
  // How far the control's bottom lies above the host's: 0 shown, -kHeight hidden.
  double bottomConstraint() const { return bottomConstraint_; }

 private:
  static void place(platform::ui::View& control, double bottomConstraint);

  std::shared_ptr<platform::ui::View> control_;
  double bottomConstraint_ = 0;
};
