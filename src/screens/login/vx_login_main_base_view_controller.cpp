/*
 * Styles and labels the shared login controls and runs the login requests behind them. A request
 * with a wait shows the loading overlay, goes to the login controller and comes back through a
 * block that hides the overlay and shows an error bubble if there is a message. The login
 * controller and the outlets are held weakly and locked before each use, so a screen may leave out
 * controls it does not have. displayedErrorMessage_ tracks the current bubble, and
 * browserWaitObservers_ lives for the length of a Facebook login.
 */
#include "src/screens/login/vx_login_main_base_view_controller.h"

#include <algorithm>

#include "platform/graphics/image.h"
#include "platform/oauth/browser_login.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/login/vx_login_controller.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::ui::TextFieldViewMode;

Rect VXInsetTextField::textRectForBounds(const Rect& bounds) const {
  Rect r = bounds.insetBy(10, 10);
  // The text starts after a shown left view (the field's icon) rather than under it.
  if (leftView() && leftViewMode() == platform::ui::TextFieldViewMode::Always) {
    // With bounds of 300 by 44 and a left view ending at x = 44, the inset rect runs from 10 to
    // 290, so the text gets x = 44 and a width of 246. The lower limit of 0 keeps the width from
    // going negative in a very narrow field.
    const double start = leftViewRectForBounds(bounds).maxX();
    if (start > r.minX())
      r = Rect(start, r.minY(), std::max(0.0, r.maxX() - start), r.height());
  }
  return r;
}

Rect VXInsetTextField::editingRectForBounds(const Rect& bounds) const {
  // Both rects are the same, so the text does not jump when editing begins.
  return textRectForBounds(bounds);
}

namespace {

void styleLoginInputField(platform::ui::TextField& field, const std::string& iconName) {
  field.setLeftViewMode(TextFieldViewMode::Always);
  // The icon is centred in a square as high as the field: in a 44 point field a 24 point icon sits
  // 10 points from each edge. The height is read once, so the field needs its final height before
  // it is styled.
  const double side = field.bounds().height();
  auto holder = std::make_shared<platform::ui::View>(Rect(0, 0, side, side));
  auto icon = std::make_shared<platform::ui::ImageView>(Image::imageNamed(iconName));
  // A missing icon gives an empty size, and the square holder still reserves its space at the
  // left.
  auto iconSize = icon->image() ? icon->image()->size() : platform::graphics::Size{};
  icon->setFrame(Rect((side - iconSize.width) / 2, (side - iconSize.height) / 2, iconSize.width,
                      iconSize.height));
  holder->addSubview(icon);
  field.setLeftView(holder);
  // The 4 point caps keep the border and corners of the image unstretched while its middle fills
  // the field.
  if (auto background = Image::imageNamed("img_input_field"))
    field.setBackground(background->resizableImageWithCapInsets(
        {4, 4, 4, 4}, platform::graphics::ResizingMode::Stretch));
}

}  // namespace

void VXLoginMainBaseViewController::styleUI() {
  // Without a style sheet nothing is styled, and the field icons and backgrounds are left out too.
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!sheet)
    return;
  if (auto f = emailTextField.lock())
    styleLoginInputField(*f, "ic_mail");
  if (auto f = passwordTextField.lock())
    styleLoginInputField(*f, "ic_password");
  if (auto b = facebookButton.lock()) {
    b->setImage(imageNamed("ic_facebook", sheet->colorWhite().value_or(Color::whiteColor())),
                platform::ui::kControlStateNormal);
    b->setBackgroundColor(sheet->loginFacebookColor());
    setStyleSheetFont(*b, sheet->loginLoginButtonFont());
  }
  if (auto b = loginButton.lock()) {
    b->setBackgroundColor(sheet->loginLoginButtonColor());
    setStyleSheetFont(*b, sheet->loginLoginButtonFont());
  }
  if (auto b = registerButton.lock()) {
    b->setBackgroundColor(sheet->loginRegisterButtonBackgroundColor());
    setStyleSheetFont(*b, sheet->loginRegisterButtonFont());
  }
  if (auto b = rudovoButton.lock()) {
    // This button shares the background and font of the register button, but its title colour is
    // set separately.
    b->setBackgroundColor(sheet->loginRegisterButtonBackgroundColor());
    if (auto font = sheet->loginRegisterButtonFont())
      b->titleLabel()->setFont(font->font());
    b->setTitleColor(sheet->fontColorWhite(), platform::ui::kControlStateNormal);
  }
}

void VXLoginMainBaseViewController::localizeUI() {
  using T = VXLoginTools;
  // No style sheet is needed here, so the texts are set even when styleUI returns early. A
  // successful password reset replaces the text of forgotPasswordInfoLabel, and calling this again
  // restores the first one.
  const unsigned normal = platform::ui::kControlStateNormal;
  if (auto b = forgotPasswordButton.lock())
    b->setTitle(T::localized("Forgot password?", "Forgot password?"), normal);
  if (auto b = facebookButton.lock())
    b->setTitle(T::localized("Sign in with Facebook", "Sign in with Facebook"), normal);
  if (auto b = loginButton.lock())
    b->setTitle(T::localized("Log in", "Log in"), normal);
  if (auto b = registerButton.lock())
    b->setTitle(T::localized("Join now", "Join now - Register button title"), normal);
  if (auto l = forgotPasswordInfoLabel.lock())
    l->setText(T::localized(
        "Please enter the email address associated with your Kestravon account.",
        "Please enter the email address associated with your Kestravon account. - short info on "
        "how to reset a users password"));
  if (auto f = emailTextField.lock())
    f->setPlaceholder(T::localized("name@example.com",
                                   "name@example.com, placeholder for email adress input field"));
  if (auto f = passwordTextField.lock())
    f->setPlaceholder(T::localized("Password", "Password, placeholder for password input field"));
}

void VXLoginMainBaseViewController::viewWillAppear(bool animated) {
  VXViewController::viewWillAppear(animated);
  // The bar is hidden at each appearance, so it also goes away again after coming back from a
  // screen that showed it.
  if (auto nav = navigationController())
    nav->setNavigationBarHidden(true, animated);
}

void VXLoginMainBaseViewController::setLoadingVisible(bool visible) {
  auto v = loadingViewContainer.lock();
  if (!v)
    return;
  // Only direct subviews of the container are searched, so a spinner nested deeper would not be
  // started or stopped.
  v->setHidden(!visible);
  // The spinner turns only while the overlay shows, so a resting screen goes idle.
  for (const auto& sub : v->subviews())
    if (auto spinner = std::dynamic_pointer_cast<platform::ui::ActivityIndicatorView>(sub)) {
      if (visible)
        spinner->startAnimating();
      else
        spinner->stopAnimating();
    }
}

void VXLoginMainBaseViewController::loginViaRudovo() {
  if (auto c = loginController())
    c->showRudovoRegistration();
}

void VXLoginMainBaseViewController::setBrowserWaitVisible(bool visible) {
  // The message and the Cancel title are set on both calls; the flag decides only whether the
  // panel is hidden.
  if (auto l = loadingMessageLabel.lock())
    l->setText(VXLoginTools::localized("Finish the Facebook login in your web browser.",
                                       "Shown while the Facebook login page is open in the "
                                       "web browser"));
  if (auto b = loadingCancelButton.lock())
    b->setTitle(VXLoginTools::localized("Cancel", "Cancel"), platform::ui::kControlStateNormal);
  if (auto p = loadingMessagePanel.lock())
    p->setHidden(!visible);
}

void VXLoginMainBaseViewController::onLoadingCancelButton() {
  // The observers go first, so that a browser notification caused by the cancelling cannot change
  // the panel again. The overlay is removed before the controller is asked, and so disappears even
  // if the controller no longer exists.
  browserWaitObservers_.clear();
  setBrowserWaitVisible(false);
  setLoadingVisible(false);
  if (auto c = loginController())
    c->cancelRunningStep();
}

void VXLoginMainBaseViewController::loginViaFacebook() {
  VXAnalyticsTracking::trackScreenView("login_facebook");
  setLoadingVisible(true);
  auto c = loginController();
  if (!c)
    return;
  // The blocks below are kept by the notification center and the login controller, so they hold
  // the screen weakly and do nothing once it is gone.
  auto weak = weakBase();
  auto& center = platform::NotificationCenter::defaultCenter();
  // Observers from an earlier attempt are dropped, so each notification is handled once.
  browserWaitObservers_.clear();
  // The start notification shows the waiting panel and the end notification hides it. The flag is
  // captured as shown = shown because a structured binding cannot be captured by plain name before
  // C++20.
  for (const auto& [name, shown] :
       {std::pair{platform::oauth::kBrowserLoginDidStartNotification, true},
        std::pair{platform::oauth::kBrowserLoginDidEndNotification, false}})
    browserWaitObservers_.push_back(
        center.addObserver(name, nullptr, [weak, shown = shown](const platform::Notification&) {
          if (auto self = weak.lock())
            self->setBrowserWaitVisible(shown);
        }));
  c->loginViaFacebookWithCompletionBlock([weak](const auto& message) {
    auto self = weak.lock();
    if (!self)
      return;
    // Listening stops before the panel is hidden, so a late start notification cannot bring it
    // back. An empty message means there is nothing to report, and no bubble appears.
    self->browserWaitObservers_.clear();
    self->setBrowserWaitVisible(false);
    self->setLoadingVisible(false);
    if (message)
      self->showFacebookErrorMessage(*message);
  });
}

void VXLoginMainBaseViewController::loginViaEmail(const std::string& email,
                                                  const std::string& password) {
  setLoadingVisible(true);
  auto c = loginController();
  if (!c)
    return;
  c->loginViaUsername(email, password, [weak = weakBase()](const auto& message) {
    auto self = weak.lock();
    if (!self)
      return;
    // The overlay goes away whatever the result. The password field takes the focus before the
    // bubble that points at it is shown.
    self->setLoadingVisible(false);
    if (auto f = self->passwordTextField.lock())
      f->becomeFirstResponder();
    if (message)
      self->showErrorMessage(*message);
  });
}

void VXLoginMainBaseViewController::loginAnonymous() {
  if (auto c = loginController())
    c->loginAnonymous();
}

void VXLoginMainBaseViewController::resetPasswordForEmail(const std::string& email,
                                                          std::function<void()> completion,
                                                          MessageBlock error) {
  setLoadingVisible(true);
  auto c = loginController();
  if (!c)
    return;
  // Neither of the caller's callbacks runs if this screen is gone when the answer arrives.
  auto weak = weakBase();
  c->resetPasswordForEmail(
      email,
      [weak, completion] {
        auto self = weak.lock();
        if (!self)
          return;
        self->setLoadingVisible(false);
        // After a successful request the button is disabled, and this class does not enable it
        // again. The caller's completion runs last and so finds the controls in their final state.
        if (auto b = self->loginButton.lock())
          b->setEnabled(false);
        if (auto l = self->forgotPasswordInfoLabel.lock())
          l->setText(VXLoginTools::localized(
              "Please check your inbox! We've sent an email with info on how to reset your "
              "password.",
              "Please check your inbox! We've sent an email with info on how to reset your "
              "password."));
        if (completion)
          completion();
      },
      [weak, error](const std::optional<std::string>& message) {
        auto self = weak.lock();
        if (!self)
          return;
        self->setLoadingVisible(false);
        if (message) {
          // The bubble points at the email field here, whereas showErrorMessage without a target
          // uses the password field. If there is no email field the bubble is skipped, but the
          // caller's error block still gets the message.
          if (auto f = self->emailTextField.lock()) {
            f->becomeFirstResponder();
            self->showErrorMessage(*message, *f);
          }
        }
        if (error)
          error(message);
      });
}

void VXLoginMainBaseViewController::registerNewUser() {
  if (auto c = loginController())
    c->showRegistration();
}

std::shared_ptr<platform::ui::Button> VXLoginMainBaseViewController::errorButton() {
  // Each call makes a new button, because a view can have only one superview and both fields need
  // their own mark.
  auto button = std::make_shared<platform::ui::Button>(Rect(0, 0, 44, 44));
  button->setImage(Image::imageNamed("ic_exclamation_mark_multi"),
                   platform::ui::kControlStateNormal);
  return button;
}

void VXLoginMainBaseViewController::presentBubble(
    const std::string& message,
    platform::ui::View& target,
    std::optional<VXPopTipView::PointDirection> direction) {
  // At most one bubble is tracked, so the previous one is dismissed before its pointer is
  // replaced.
  if (displayedErrorMessage_)
    displayedErrorMessage_->dismissAnimated(true);
  auto bubble = std::make_shared<VXPopTipView>(message);
  // The bubble draws its text: a screen reader hears it by its label.
  bubble->setAccessibilityLabel(message);
  bubble->setBackgroundColor(Color::white(0, 0.8));
  bubble->setTextColor(Color::whiteColor());
  bubble->setHas3DStyle(false);
  // A tap elsewhere does not dismiss the bubble; removeErrorBubble or the next bubble does.
  bubble->setDismissTapAnywhere(false);
  // Without a direction the choice is left to the bubble view.
  if (direction)
    bubble->setPreferredPointDirection(*direction);
  bubble->presentPointingAtView(target, *view(), true);
  displayedErrorMessage_ = bubble;
}

void VXLoginMainBaseViewController::showFacebookErrorMessage(const std::string& message) {
  // Only the bubble is shown, since the email and password fields are not at fault and get no
  // mark. Without the button the message is dropped.
  if (auto b = facebookButton.lock())
    presentBubble(message, *b, VXPopTipView::PointDirection::Down);
}

void VXLoginMainBaseViewController::showErrorMessage(const std::string& message) {
  // The password field is the default target; without it neither the bubble nor the marks appear.
  if (auto f = passwordTextField.lock())
    showErrorMessage(message, *f);
}

void VXLoginMainBaseViewController::showErrorMessage(const std::string& message,
                                                     platform::ui::View& target) {
  presentBubble(message, target, std::nullopt);
  // Both fields are marked whichever view the bubble points at.
  for (const auto& weakField : {emailTextField, passwordTextField})
    if (auto f = weakField.lock()) {
      f->setRightViewMode(TextFieldViewMode::Always);
      f->setRightView(errorButton());
    }
}

void VXLoginMainBaseViewController::removeErrorBubble() {
  if (displayedErrorMessage_)
    displayedErrorMessage_->dismissAnimated(true);
  // Clearing the pointer makes a second call do nothing.
  displayedErrorMessage_.reset();
}

void VXLoginMainBaseViewController::removeErrorMessage() {
  removeErrorBubble();
  // Undoes what showErrorMessage did to the fields. It may also be called when no error is shown,
  // as it then just sets the same empty state.
  for (const auto& weakField : {emailTextField, passwordTextField})
    if (auto f = weakField.lock()) {
      f->setRightViewMode(TextFieldViewMode::Never);
      f->setRightView(nullptr);
    }
}
