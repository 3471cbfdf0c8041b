#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/image.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view.h"

// Small helpers of the login screens.
class VXLoginTools {
 public:
  // The main screen is 480 points high (the small phone).
  static bool isRetina3dot5InchIPhoneSize();
  // The system version's first component is above 6.
  static bool isIOS7Device();
  static bool isPadIdiom();
  // A system alert with the title, no message and one "OK" button.
  static void showAlertWithTitle(const std::string& title);
  // The localized text of the key (the key itself without a localization).
  static std::string localized(const std::string& key, const std::string& comment);
  static std::string localized(const std::string& key,
                               const std::string& comment,
                               const std::string& table);
  // A snapshot of the view's bounds at scale 1 over black.
  static std::shared_ptr<platform::graphics::Image> snapshotOnBlack(platform::ui::View& view);
  // The box blur of the start screen: k x k box (k = r - 1 - r mod 2, r = level x 100, 50 for a
  // level outside 0..1) with edge extension. A level too small for a box (k below 1) gives the
  // image back unblurred.
  static std::shared_ptr<platform::graphics::Image> blurryImage(
      const std::shared_ptr<const platform::graphics::Image>& image,
      double level);
  static int blurKernelSize(double level);
};

// Portrait only; its status bar style is set by the coordinator.
class VXNonRotatingNavigationController : public platform::ui::NavigationController {
 public:
  explicit VXNonRotatingNavigationController(std::shared_ptr<platform::ui::ViewController> root)
      : NavigationController(std::move(root)) {}
  std::string className() const override { return "VXNonRotatingNavigationController"; }
  bool shouldAutorotate() const override { return false; }
  unsigned supportedInterfaceOrientations() const override;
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

// A form sheet's navigation controller that lets the keyboard hide.
class VXLoginFormSheetNavigationControllerViewController
    : public platform::ui::NavigationController {
 public:
  explicit VXLoginFormSheetNavigationControllerViewController(
      std::shared_ptr<platform::ui::ViewController> root)
      : NavigationController(std::move(root)) {}
  std::string className() const override {
    return "VXLoginFormSheetNavigationControllerViewController";
  }
  bool disablesAutomaticKeyboardDismissal() const { return false; }
};
