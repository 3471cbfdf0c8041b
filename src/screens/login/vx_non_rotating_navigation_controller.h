#pragma once

#include <memory>
#include <string>

#include "platform/ui/navigation_controller.h"

// Portrait only; its status bar style is set by the coordinator.
class VXNonRotatingNavigationController : public platform::ui::NavigationController {
 public:
  explicit VXNonRotatingNavigationController(std::shared_ptr<platform::ui::ViewController> root)
      : NavigationController(std::move(root)) {}
  std::string className() const override { return "VXNonRotatingNavigationController"; }
  bool shouldAutorotate() const override { return false; }
  unsigned supportedInterfaceOrientations() const override {
    return platform::ui::kInterfaceOrientationMaskPortrait;
  }
  platform::ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return platform::ui::InterfaceOrientation::Portrait;
  }
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override { return style_; }
  // Escape goes back within the login and the profile forms as their items do, but never
  // dismisses them: they end by logging in, registering, saving or closing.
  bool accessibilityPerformEscape() override {
    NavigationController::accessibilityPerformEscape();
    return true;
  }
  platform::ui::StatusBarStyle statusBarStyle() const { return style_; }
  void setStatusBarStyle(platform::ui::StatusBarStyle style) { style_ = style; }

 private:
  platform::ui::StatusBarStyle style_ = platform::ui::StatusBarStyle::Default;
};
