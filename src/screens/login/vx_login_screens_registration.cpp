/*
 * Installs and removes the shared factory through which the login code gets its screens. The
 * factory class is private to this source, so the two free functions are the way in. The shared
 * pointer held by VXLoginScreenFactory is the state they work on, and registering has to come
 * before anything asks that factory for a screen.
 */
#include "src/screens/login/vx_login_screens_registration.h"

#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_main_login_view_controller.h"
#include "src/screens/login/vx_profile_form.h"
#include "src/user/login/vx_login_screens.h"

namespace {

// The unnamed namespace keeps this class apart from the one of the same name in
// vx_login_screens_factory.h; including that header here would make the name ambiguous in
// VXRegisterLoginScreens.
class VXLoginScreensFactory : public VXLoginScreenFactory {
 public:
  std::shared_ptr<VXMainLoginScreen> makeMainLoginScreen() override {
    return std::make_shared<VXMainLoginViewController>();
  }
  std::shared_ptr<VXLoginRegisterForm> makeRegisterForm() override { return VXMakeProfileForm(); }
  std::shared_ptr<VXLoginTourContainer> makeTourContainer(
      const VXLoginTourParameters& parameters) override {
    return std::make_shared<VXParallaxScrollViewController>(
        parameters.pages, parameters.backgroundImages, parameters.backgroundImageYOffsets,
        parameters.maximumBounceWidth, parameters.parallaxMotionInsets);
  }
  std::shared_ptr<platform::ui::NavigationController> makeNonRotatingNavigationController(
      std::shared_ptr<platform::ui::ViewController> root,
      std::optional<platform::ui::StatusBarStyle> statusBarStyle) override {
    auto nav = std::make_shared<VXNonRotatingNavigationController>(std::move(root));
    if (statusBarStyle)
      nav->setStatusBarStyle(*statusBarStyle);
    return nav;
  }
  std::shared_ptr<platform::ui::NavigationController> makeFormSheetNavigationController(
      std::shared_ptr<platform::ui::ViewController> root) override {
    return std::make_shared<VXLoginFormSheetNavigationControllerViewController>(std::move(root));
  }
  void showAlertWithTitle(const std::string& title) override {
    VXLoginTools::showAlertWithTitle(title);
  }
};

}  // namespace

void VXRegisterLoginScreens() {
  // A factory that is already set stays, so a second call changes nothing.
  if (!VXLoginScreenFactory::sharedFactory())
    VXLoginScreenFactory::setSharedFactory(std::make_shared<VXLoginScreensFactory>());
}

void VXUnregisterLoginScreens() {
  // Clearing the pointer also lets a later VXRegisterLoginScreens install a new factory.
  VXLoginScreenFactory::setSharedFactory(nullptr);
}
