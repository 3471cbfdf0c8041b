#pragma once

#include <memory>
#include <optional>
#include <string>

#include "src/user/login/vx_login_screens.h"

// The login screens as the login coordinator makes them: the start screen, the profile form,
// the tour in the shell's parallax container and the navigation controllers they sit in. The
// app's start-up hands one to the coordinator (VXLoginScreenFactory::setSharedFactory).
class VXLoginScreensFactory : public VXLoginScreenFactory {
 public:
  std::shared_ptr<VXMainLoginScreen> makeMainLoginScreen() override;
  std::shared_ptr<VXLoginRegisterForm> makeRegisterForm() override;
  std::shared_ptr<VXLoginTourContainer> makeTourContainer(
      const VXLoginTourParameters& parameters) override;
  std::shared_ptr<platform::ui::NavigationController> makeNonRotatingNavigationController(
      std::shared_ptr<platform::ui::ViewController> root,
      std::optional<platform::ui::StatusBarStyle> statusBarStyle) override;
  std::shared_ptr<platform::ui::NavigationController> makeFormSheetNavigationController(
      std::shared_ptr<platform::ui::ViewController> root) override;
  void showAlertWithTitle(const std::string& title) override;
};
