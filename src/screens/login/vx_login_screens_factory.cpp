/*
 * Supplies the concrete login screens behind the abstract interfaces that the login code works
 * with. Callers get shared pointers to base types, so the concrete view controllers stay unknown
 * to them. The factory has no fields and keeps nothing it makes; the caller's pointer owns the
 * screen.
 */
#include "src/screens/login/vx_login_screens_factory.h"

#include "src/screens/login/vx_login_form_sheet_navigation_controller_view_controller.h"
#include "src/screens/login/vx_login_register_view_controller.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_main_login_view_controller.h"
#include "src/screens/login/vx_non_rotating_navigation_controller.h"
#include "src/shell/vx_parallax_scroll_view_controller.h"

std::shared_ptr<VXMainLoginScreen> VXLoginScreensFactory::makeMainLoginScreen() {
  return std::make_shared<VXMainLoginViewController>();
}

std::shared_ptr<VXLoginRegisterForm> VXLoginScreensFactory::makeRegisterForm() {
  return VXMakeProfileForm();
}

std::shared_ptr<VXLoginTourContainer> VXLoginScreensFactory::makeTourContainer(
    const VXLoginTourParameters& parameters) {
  // The fields are passed on by position, so their order has to match the container's constructor.
  return std::make_shared<VXParallaxScrollViewController>(
      parameters.pages, parameters.backgroundImages, parameters.backgroundImageYOffsets,
      parameters.maximumBounceWidth, parameters.parallaxMotionInsets);
}

std::shared_ptr<platform::ui::NavigationController>
VXLoginScreensFactory::makeNonRotatingNavigationController(
    std::shared_ptr<platform::ui::ViewController> root,
    std::optional<platform::ui::StatusBarStyle> statusBarStyle) {
  // Built as the concrete type and returned as the base pointer; root is moved in, since the
  // by-value parameter is not needed afterwards.
  auto nav = std::make_shared<VXNonRotatingNavigationController>(std::move(root));
  // Without a style the controller keeps its own default.
  if (statusBarStyle)
    nav->setStatusBarStyle(*statusBarStyle);
  return nav;
}

std::shared_ptr<platform::ui::NavigationController>
VXLoginScreensFactory::makeFormSheetNavigationController(
    std::shared_ptr<platform::ui::ViewController> root) {
  return std::make_shared<VXLoginFormSheetNavigationControllerViewController>(std::move(root));
}

void VXLoginScreensFactory::showAlertWithTitle(const std::string& title) {
  VXLoginTools::showAlertWithTitle(title);
}
