#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui {
class LayoutConstraint;
class ViewController;
}  // namespace platform::ui
class VXSettingsTarvoUpsellingViewController;

// The card that offers a tracker at the bottom of the tracker screen: made once, then pinned to
// the bottom of the screen's view at full width and a height by device size, or taken away.
class VXSettingsTarvoCard {
 public:
  // The card's height for a device size class (0 below 568 points ... 3 above 667).
  static double heightForSizeClass(int sizeClass);

  // Adds the card as a child of the screen (once while shown); its button calls onButton.
  // Whether it shows.
  bool show(platform::ui::ViewController& screen, double height, std::function<void()> onButton);
  void hide();
  bool shown() const { return parent_ != nullptr; }
  // The card once made; it stays made while hidden.
  const std::shared_ptr<VXSettingsTarvoUpsellingViewController>& controller() const {
    return controller_;
  }

 private:
  std::shared_ptr<VXSettingsTarvoUpsellingViewController> controller_;
  std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> constraints_;
  platform::ui::ViewController* parent_ = nullptr;
};
