/*
 * Wraps a root screen in a navigation controller that answers false when asked whether automatic
 * keyboard dismissal is disabled.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/navigation_controller.h"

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
  // In UIKit a form sheet answers true by default, which keeps the keyboard up.
  bool disablesAutomaticKeyboardDismissal() const { return false; }
};
