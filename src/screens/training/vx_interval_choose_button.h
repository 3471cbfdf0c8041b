#pragma once

#include <functional>
#include <memory>

namespace platform::ui {
class Button;
class LayoutConstraint;
class TableView;
class View;
}  // namespace platform::ui

// The button along the bottom of the interval editor that selects the workout for the next
// session. It sits on the bottom bars and goes below the screen while editing; the table's
// insets follow it so no row hides behind it.
class VXIntervalChooseButton {
 public:
  static constexpr double kHeight = 50;

  // Adds the button across the bottom of root; a tap calls tapped.
  void install(platform::ui::View& root, std::function<void()> tapped);
  void style();
  void localize();
  // bottomBars is the height of the bars the button sits on when not editing.
  void place(platform::ui::TableView& table, bool editing, double bottomBars);
  // The bottom bars changed height while the button sits on them.
  void followBottomBars(double bottomBars);

  std::shared_ptr<platform::ui::Button> button() const { return button_.lock(); }
  // Between the root's bottom and the button's.
  std::shared_ptr<platform::ui::LayoutConstraint> bottomConstraint() const {
    return bottom_.lock();
  }

 private:
  // The root view owns both.
  std::weak_ptr<platform::ui::Button> button_;
  std::weak_ptr<platform::ui::LayoutConstraint> bottom_;
};
