#pragma once

#include <memory>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/view_controller.h"

// What the start screen shows: its buttons, one of the two forms, or the try-out pages.
enum class VXStartScreenState { Standard, EmailLogin, ForgotPassword, Tryout };

// Where the start screen's column, logo, forms and bars stand in each state, and how visible
// each of them is. It moves constraints and alphas only; the screen runs the animations.
class VXStartScreenLayout {
 public:
  using State = VXStartScreenState;

  // Sets the constants of the state (all of them, or all but the log-in button's top).
  void applyColumn(State state,
                   bool withLoginTop,
                   double width,
                   platform::ui::InterfaceOrientation orientation);
  void applyAlphas(State state, bool withPassword);
  // The forms sit lower on a pad and higher on the small phone.
  void adjustEmailTop(platform::ui::InterfaceOrientation orientation);
  // Moves the log-in button's top to where the bottom bar starts the Standard move from.
  void hideBottomBar();
  // The logo starts above the screen and the buttons invisible, for the first start screen.
  void prepareForFadeIn(platform::ui::View& root);
  void fadeIn(const std::shared_ptr<platform::ui::View>& root);
  // The logo follows the container's scroll at a slower pace.
  void followScroll(double x, double width);
  // After a reset link was sent the info label takes the log-in button's place.
  void moveInfoOverLoginButton();
  void setRudovoShown(bool shown);
  void setTryoutWidth(double width);

  static void setConstantOf(const platform::ui::LayoutConstraintPtr& c, double value);

  // Outlets.
  std::weak_ptr<platform::ui::ImageView> logoImageView;
  std::weak_ptr<platform::ui::Button> rudovoButton, facebookButton, loginButton, registerButton,
      forgotPasswordButton, tryoutButton;
  std::weak_ptr<platform::ui::Label> forgotPasswordInfoLabel;
  std::weak_ptr<platform::ui::View> emailLoginContainer, passwordTextField, blackView,
      bottomBackView;
  platform::ui::LayoutConstraintPtr rudovoButtonLeadingConstraint, rudovoButtonHeightConstraint,
      facebookButtonLeadingConstraint, facebookButtonTopConstraint, registerButtonLeadingConstraint,
      logoLeadingConstraint, emailTopConstraint, fakeNavBarTopConstraint, emailLeadingConstraint,
      tryoutViewLeadingConstraint, tryoutViewWidthConstraint, tryoutButtonLeadingConstraint,
      tryoutButtonWidthConstraints, forgotPasswordInfoLabelToLoginButtonVerticalConstraint,
      logoTopConstraint, loginButtonLeadingConstraint, loginButtonTopConstraint,
      bottomBackBottomConstraint;
};
