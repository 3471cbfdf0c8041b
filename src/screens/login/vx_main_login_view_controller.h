#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/image_view.h"
#include "src/screens/login/vx_login_main_base_view_controller.h"
#include "src/screens/login/vx_start_screen_background.h"
#include "src/screens/login/vx_start_screen_layout.h"
#include "src/screens/login/vx_start_screen_states.h"
#include "src/screens/login/vx_start_screen_style.h"
#include "src/screens/login/vx_start_screen_tryout_pages.h"
#include "src/screens/login/vx_tryout_view_controller.h"
#include "src/shell/vx_parallax_scroll_view_controller.h"
#include "src/user/login/vx_login_screens.h"
#include "src/user/login/vx_login_strategy.h"

// The start screen of a user who is not logged in: the logo and the ways in, turned by "Log in"
// into the e-mail form, by "Forgot password?" into the reset form and by the try-out button
// into the advantage pages over a blurred copy of itself. Every request goes to the login
// coordinator. Its layout places the column, its style dresses its own buttons, its background
// lies behind them (blurred under the pages), its try-out pages lead through the advantages;
// the screen moves between the states. Main thread only.
class VXMainLoginViewController : public VXLoginMainBaseViewController,
                                  public VXMainLoginScreen,
                                  public VXParallaxPageViewControllerProtocol {
 public:
  static constexpr const char* kNibName = "VXMainLoginViewController";
  using State = VXStartScreenState;

  VXMainLoginViewController();
  std::string className() const override { return "VXMainLoginViewController"; }

  // VXMainLoginScreen.
  std::shared_ptr<platform::ui::ViewController> viewController() override {
    return sharedController();
  }
  void setLoginController(std::weak_ptr<VXLoginController> controller) override {
    VXLoginMainBaseViewController::setLoginController(std::move(controller));
  }
  void setStrategy(std::weak_ptr<VXLoginStrategy> strategy) override {
    strategy_ = std::move(strategy);
  }
  void setShouldCloseOnTryout(bool close) override { shouldCloseOnTryout_ = close; }
  void setIsRudovoEnabled(bool enabled) override {
    VXLoginMainBaseViewController::setIsRudovoEnabled(enabled);
  }
  void setCustomLogoImage(std::shared_ptr<platform::graphics::Image> image) override {
    customLogo_ = std::move(image);
  }
  void setNeedsClearBackground(bool clear) override { background_.setClear(clear); }
  void blurCurrentView() override;
  void removeBlur() override;
  void showEmailLogin() override { showEmailLoginAnimated(true); }
  void setEmailText(const std::string& text) override;
  std::optional<std::string> lastVisibleTryoutTrackLabel() override;

  bool shouldCloseOnTryout() const { return shouldCloseOnTryout_; }
  bool needsClearBackground() const { return background_.isClear(); }
  const VXStartScreenStates& states() const { return states_; }
  State state() const { return states_.state(); }
  const std::shared_ptr<platform::ui::ImageView>& blurredImageView() const {
    return background_.blur().imageView();
  }
  // Where the column, logo, forms and bars stand; the nib fills its outlets.
  VXStartScreenLayout& layout() { return layout_; }
  VXStartScreenStyle& style() { return style_; }
  VXStartScreenBackground& background() { return background_; }
  std::shared_ptr<VXTryoutViewController> tryoutViewController() const {
    return tryoutPages_ ? tryoutPages_->pager() : nullptr;
  }

  // Screen events.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  bool prefersStatusBarHidden() const override { return wantsStatusBarHidden_; }
  // Escape goes back as the back button does, from the forms and the try-out pages; the
  // standard state is where a user who is not logged in starts, and stays.
  bool accessibilityPerformEscape() override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
  void willAnimateRotationToInterfaceOrientation(bool landscape);

  // States.
  void showStandardViewAnimated(bool animated);
  void showEmailLoginAnimated(bool animated);
  void showForgotPasswordAnimated(bool animated);
  void showTryOutViewAnimated(bool animated);

  // Actions.
  void onRudovoButton();
  void onFacebookButton();
  void onLoginButton();
  void onRegisterButton();
  void onTryoutButton();
  void onForgotPasswordButton();
  void onBackButton();

  // Text fields.
  void textFieldDidBeginEditing(platform::ui::TextField& field) override;
  bool textFieldShouldChangeCharactersInRange(platform::ui::TextField& field,
                                              platform::ui::TextRange range,
                                              const std::string& replacement) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;

  // The container.
  void didAppear() override;
  void didScrollToXPosition(double x) override;
  std::optional<double> backgroundOffsetForXPosition(double x) override;
  std::optional<bool> shouldShowPageControl() const override { return false; }
  std::optional<bool> shouldBeScrollable() const override { return false; }

  // Layout and looks.
  void adjustEmailTopConstraintForCurrentDevice();
  void prepareForFadeIn();
  void fadeInMainScreen();
  void blurBackgroundView();
  void styleUI() override;
  void localizeUI() override;
  // The fade-in runs on the first start screen of a process only; tests start over.
  static void resetFirstAppearanceForTesting();

  // Outlets.
  std::weak_ptr<platform::ui::View> backgroundView;
  std::weak_ptr<platform::ui::ImageView> logoImageView;
  std::weak_ptr<platform::ui::Button> tryoutButton;
  std::weak_ptr<platform::ui::View> emailLoginContainer;
  std::weak_ptr<platform::ui::Button> rightNavigationButton;
  std::weak_ptr<platform::ui::View> tryoutView;
  std::weak_ptr<platform::ui::Button> backButton;
  std::weak_ptr<platform::ui::View> blackView;
  std::weak_ptr<platform::ui::Button> bottomBackButton;
  std::weak_ptr<platform::ui::View> bottomBackView;
  std::weak_ptr<platform::ui::View> fakeNavBar;

 private:
  std::shared_ptr<VXLoginStrategy> strategy() const { return strategy_.lock(); }
  std::weak_ptr<VXMainLoginViewController> weakSelf() {
    return sharedAs<VXMainLoginViewController>();
  }
  void show(State state, bool animated);
  void applyColumn(State state, bool withLoginTop);
  void applyStateWithoutAnimation();
  void showStatusBar();
  void hideStatusBar();

  std::weak_ptr<VXLoginStrategy> strategy_;
  bool shouldCloseOnTryout_ = false;
  std::shared_ptr<platform::graphics::Image> customLogo_;
  VXStartScreenStates states_;
  bool wantsStatusBarHidden_ = false;
  VXStartScreenLayout layout_;
  VXStartScreenStyle style_;
  VXStartScreenBackground background_;
  std::shared_ptr<platform::ui::View> landscapeBackground_;
  std::shared_ptr<VXStartScreenTryoutPages> tryoutPages_;
};
