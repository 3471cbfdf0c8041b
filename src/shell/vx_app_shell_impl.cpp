/*
 * Connects the application delegate to the shell's singletons: the master view controller, its
 * login controller and the magic link helper. Most calls are forwarded unchanged. The shell's one
 * piece of state is a weak reference to the start-up screen, so startupViewController() has to run
 * before showTour(), which presents the login on that screen.
 */
#include "src/shell/vx_app_shell_impl.h"

#include "platform/ui/screen.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/shell/vx_app_shell.h"
#include "src/shell/vx_magic_link_helper.h"
#include "src/shell/vx_master_view_controller.h"
#include "src/shell/vx_shell_pages.h"
#include "src/user/login/vx_login_controller.h"

namespace {

class VXAppShellImplementation : public VXAppShell {
 public:
  std::shared_ptr<platform::ui::ViewController> startupViewController() override {
    auto placeholder = VXMakeStartupViewController();
    // Held weakly: the caller owns the screen, and once it is gone showTour() has nothing to
    // present on.
    placeholder_ = placeholder;
    return placeholder;
  }
  std::shared_ptr<platform::ui::ViewController> drawerViewController() override {
    return VXMasterViewController::sharedInstance()->drawer();
  }
  void openAppSection(int section, bool animated) override {
    // A negative section would turn into a huge unsigned number in the cast, so it is dropped
    // here.
    if (section >= 0)
      VXMasterViewController::sharedInstance()->openAppSection(static_cast<unsigned>(section),
                                                               animated);
  }
  void loginDidFinishWithUser(const std::shared_ptr<VXDatabaseUser>& user) override {
    VXMasterViewController::sharedInstance()->loginDidFinishWithUser(user);
  }
  void showTour(int tourType, std::function<void()> finished) override {
    auto placeholder = placeholder_.lock();
    // Without the start-up screen the tour is skipped, and finished is released without being
    // called.
    if (!placeholder)
      return;
    auto tour = VXMakeTourPages(tourType, std::move(finished));
    const double width = platform::ui::Screen::mainScreen().bounds().width();
    double leading = tourType == 1 ? 250 : 0;
    // On a screen 375 wide this gives (375 - 320) * -0.5 = -27.5, and for tour type 1 a further 95
    // less, -122.5.
    double trailing = (width - 320) * -0.5 - (tourType == 1 ? 95 : 0);
    auto view = VXMasterViewController::sharedInstance()->loginController()->loginViewWithTourPages(
        tour.pages, tour.backgroundImages, tour.backgroundImageOffsets, leading, trailing);
    if (!view) {
      VXLoggingService::sharedService()->logInfoWithFormat("the tour has no login pages to show");
      return;
    }
    view->setModalTransitionStyle(platform::ui::ModalTransitionStyle::CrossDissolve);
    placeholder->presentViewController(view, true);
  }
  void scrollToLoginPage(bool animated) override {
    VXMasterViewController::sharedInstance()->loginController()->scrollToLoginPageAnimated(
        animated);
  }
  bool handleMagicLinkURL(const std::string& url) override {
    return VXMagicLinkHelper::sharedInstance()->handleOpenURL(url);
  }

 private:
  std::weak_ptr<platform::ui::ViewController> placeholder_;
};

}  // namespace

std::shared_ptr<VXAppShell> VXMakeAppShell() {
  return std::make_shared<VXAppShellImplementation>();
}

void VXReleaseAppShell() {
  VXMasterViewController::setSharedInstance(nullptr);
}
