#include "src/screens/login/vx_main_login_view_controller.h"

#include <atomic>
#include <cmath>

#include "platform/foundation/notification_center.h"
#include "platform/ui/nib_registry.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/helpers/helper.h"
#include "src/screens/login/vx_login_screens_notifications.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_start_screen_nib.h"
#include "src/screens/login/vx_terms_of_service_view_controller.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/login/vx_login_controller.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::ui::LayoutConstraint;
using platform::ui::View;

namespace {

constexpr unsigned kNormal = platform::ui::kControlStateNormal;

// The first start screen of the process fades in; later ones show at once.
std::atomic<bool> g_startScreenPreparedFadeIn{false};
std::atomic<bool> g_startScreenFadedIn{false};

}  // namespace

VXMainLoginViewController::VXMainLoginViewController() : VXLoginMainBaseViewController(kNibName) {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, VXBuildStartScreenNib);
}

void VXMainLoginViewController::resetFirstAppearanceForTesting() {
  g_startScreenPreparedFadeIn = false;
  g_startScreenFadedIn = false;
}

VXMainLoginViewController::State VXMainLoginViewController::state() const {
  if (forgotPasswordVisible_)
    return State::ForgotPassword;
  if (emailLoginVisible_)
    return State::EmailLogin;
  if (tryoutVisible_)
    return State::Tryout;
  return State::Standard;
}

void VXMainLoginViewController::setEmailText(const std::string& text) {
  loadViewIfNeeded();
  if (auto f = emailTextField.lock())
    f->setText(text);
}

std::optional<std::string> VXMainLoginViewController::lastVisibleTryoutTrackLabel() {
  if (!tryoutAppeared_ || !tryoutPages_)
    return std::nullopt;
  return tryoutPages_->lastVisibleTrackLabel();
}

platform::ui::StatusBarStyle VXMainLoginViewController::preferredStatusBarStyle() const {
  if (auto s = strategy_.lock())
    if (auto style = s->loginPreferredStatusBarStyle())
      return *style;
  return platform::ui::StatusBarStyle::LightContent;
}

// --- building ------------------------------------------------------------------------------

void VXMainLoginViewController::viewDidLoad() {
  VXLoginMainBaseViewController::viewDidLoad();
  wantsStatusBarHidden_ = true;
  if (VXLoginTools::isIOS7Device())
    navigationItem()->title = "";
  // The screens pushed over it (the registration) lead back with a word, not a bare arrow.
  navigationItem()->backBarButtonItem = std::make_shared<platform::ui::BarButtonItem>(
      VXLoginTools::localized("Back", "Back"), platform::ui::BarButtonItemStyle::Plain);
  emailLoginVisible_ = false;
  auto s = strategy();
  auto root = view();
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!needsClearBackground_) {
    if (sheet)
      root->setBackgroundColor(sheet->loginMainBackgroundColor());
    auto custom = s ? s->loginCustomBackgroundView() : nullptr;
    if (auto holder = backgroundView.lock(); custom && holder) {
      custom->setTranslatesAutoresizingMaskIntoConstraints(false);
      holder->addSubview(custom);
      for (const char* format : {"H:|[view]|", "V:|[view]|"})
        if (auto made =
                LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, {{"view", custom}}))
          platform::ui::addConstraints(*holder, *made);
    }
  } else {
    root->setBackgroundColor(Color::clearColor());
  }
  if (customLogo_)
    if (auto logo = logoImageView.lock())
      logo->setImage(customLogo_);

  tryoutPages_ = VXStartScreenTryoutPages::pagesOf(s.get());
  if (tryoutPages_) {
    auto weak = weakSelf();
    tryoutPages_->skipped = [weak] {
      auto self = weak.lock();
      if (auto c = self ? self->loginController() : nullptr)
        c->loginAnonymous();
    };
    tryoutPages_->termsTapped = [weak] {
      if (auto self = weak.lock())
        self->presentViewController(std::make_shared<platform::ui::NavigationController>(
                                        std::make_shared<VXTermsOfServiceViewController>()),
                                    true);
    };
    tryoutPages_->attach(*this, tryoutView.lock().get(), rightNavigationButton);
  } else {
    if (auto show = s ? s->loginShouldShowTryoutButton() : std::nullopt; show && !*show)
      if (auto b = tryoutButton.lock())
        b->setHidden(true);
    shouldCloseOnTryout_ = true;
  }

  if (sheet) {
    auto navigationFont = sheet->loginNavigationButtonFont();
    if (auto b = backButton.lock()) {
      if (auto image = Image::imageNamed("img_transparent_navbar_back_button"))
        b->setBackgroundImage(image->resizableImageWithCapInsets(
                                  {6, 15, 6, 6}, platform::graphics::ResizingMode::Stretch),
                              kNormal);
      setStyleSheetFont(*b, navigationFont);
    }
    if (auto b = rightNavigationButton.lock()) {
      if (auto image = Image::imageNamed("img_transparent_navbar_button"))
        b->setBackgroundImage(image->resizableImageWithCapInsets(
                                  {5, 5, 5, 5}, platform::graphics::ResizingMode::Stretch),
                              kNormal);
      setStyleSheetFont(*b, navigationFont);
    }
    if (auto b = bottomBackButton.lock()) {
      if (auto font = sheet->fontH2())
        b->titleLabel()->setFont(font->font());
      if (navigationFont)
        b->setTitleColor(navigationFont->fontColor(), kNormal);
    }
    if (auto bar = bottomBackView.lock())
      bar->setBackgroundColor(sheet->loginLoginButtonColor());  // white title on the bar
  }

  if (auto b = rudovoButton.lock()) {
    b->setHidden(!isRudovoEnabled_);
    layout_.setRudovoShown(isRudovoEnabled_);
  }
  styleUI();
  localizeUI();
}

void VXMainLoginViewController::styleUI() {
  VXLoginMainBaseViewController::styleUI();
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!sheet)
    return;
  if (isRudovoEnabled_)
    if (auto b = rudovoButton.lock()) {
      if (auto font = sheet->loginLoginButtonFont())
        b->titleLabel()->setFont(font->font());
      if (auto image = Image::imageNamed("img_rudovo_button"))
        b->setBackgroundImage(image->resizableImageWithCapInsets(
                                  {0, 50, 0, 0}, platform::graphics::ResizingMode::Stretch),
                              kNormal);
    }
  if (auto b = tryoutButton.lock()) {
    b->setBackgroundColor(sheet->loginTryoutButtonColor());
    setStyleSheetFont(*b, sheet->loginTryoutButtonFont());
  }
  if (auto s = strategy())
    if (auto overlay = s->darkOverlayColor())
      if (auto black = blackView.lock())
        black->setBackgroundColor(*overlay);
}

void VXMainLoginViewController::localizeUI() {
  VXLoginMainBaseViewController::localizeUI();
  using T = VXLoginTools;
  if (isRudovoEnabled_)
    if (auto b = rudovoButton.lock())
      b->setTitle(T::localized("Sign in with docomo", "Sign in with docomo", "rudovo"), kNormal);
  if (auto b = tryoutButton.lock()) {
    auto s = strategy();
    auto text = s ? s->tryOutButtonText() : std::nullopt;
    if (!text)
      text = shouldCloseOnTryout_ ? T::localized("Close", "Close")
                                  : T::localized("Remind me later", "Remind me later");
    b->setTitle(*text, kNormal);
  }
  if (auto b = backButton.lock())
    b->setTitle(T::localized("Back", "Back"), kNormal);
  if (auto b = bottomBackButton.lock())
    b->setTitle(T::localized("Join now", "Join now - Register button title"), kNormal);
}

// --- appearing -----------------------------------------------------------------------------

void VXMainLoginViewController::viewWillAppear(bool animated) {
  VXLoginMainBaseViewController::viewWillAppear(animated);
  if (state() == State::Standard) {
    VXStartScreenLayout::setConstantOf(layout_.tryoutButtonWidthConstraints,
                                       view()->bounds().width());
    showStandardViewAnimated(false);
  }
  if (!g_startScreenPreparedFadeIn.exchange(true))
    prepareForFadeIn();
  willAnimateRotationToInterfaceOrientation(false);
}

void VXMainLoginViewController::viewWillLayoutSubviews() {
  VXLoginMainBaseViewController::viewWillLayoutSubviews();
  if (tryoutPages_)
    if (auto holder = tryoutView.lock())
      tryoutPages_->fit(*holder);
}

void VXMainLoginViewController::viewDidAppear(bool animated) {
  VXLoginMainBaseViewController::viewDidAppear(animated);
  if (!g_startScreenFadedIn.exchange(true))
    fadeInMainScreen();
  wantsStatusBarHidden_ = state() == State::Standard;
  std::weak_ptr<VXMainLoginViewController> weak = weakSelf();
  View::animateWithDuration(0.1, [weak] {
    if (auto self = weak.lock())
      self->setNeedsStatusBarAppearanceUpdate();
  });
}

void VXMainLoginViewController::viewWillDisappear(bool animated) {
  VXLoginMainBaseViewController::viewWillDisappear(animated);
  wantsStatusBarHidden_ = false;
}

void VXMainLoginViewController::didAppear() {
  if (state() != State::Standard)
    return;
  showStandardViewAnimated(false);
  platform::NotificationCenter::defaultCenter().post(kNotifyMainLoginViewControllerDidAppear,
                                                     sharedAs<platform::Object>());
}

void VXMainLoginViewController::willAnimateRotationToInterfaceOrientation(bool landscape) {
  layout_.setTryoutWidth(view()->bounds().width());
  if (landscapeBackground_)
    landscapeBackground_->setAlpha(landscape ? 1 : 0);
  applyStateWithoutAnimation();
}

void VXMainLoginViewController::applyStateWithoutAnimation() {
  if (forgotPasswordVisible_)
    showForgotPasswordAnimated(false);
  else if (emailLoginVisible_)
    showEmailLoginAnimated(false);
  else if (tryoutVisible_)
    showTryOutViewAnimated(false);
  else
    showStandardViewAnimated(false);
}

// --- layout --------------------------------------------------------------------------------

void VXMainLoginViewController::adjustEmailTopConstraintForCurrentDevice() {
  layout_.adjustEmailTop(interfaceOrientation());
}

void VXMainLoginViewController::applyColumn(State state, bool withLoginTop) {
  layout_.applyColumn(state, withLoginTop, view()->bounds().width(), interfaceOrientation());
}

void VXMainLoginViewController::showStatusBar() {
  if (auto c = loginController())
    c->showStatusBarAnimated(false);
}

void VXMainLoginViewController::hideStatusBar() {
  if (auto c = loginController())
    c->hideStatusBarAnimated(false);
}

// --- states --------------------------------------------------------------------------------

void VXMainLoginViewController::showStandardViewAnimated(bool animated) {
  VXAnalyticsTracking::trackScreenView("login");
  removeBlur();
  removeErrorMessage();
  if (animated)
    wantsStatusBarHidden_ = true;
  if (auto b = loginButton.lock())
    b->setTitle(VXLoginTools::localized("Log in", "Log in"), kNormal);
  auto root = view();
  auto weak = weakSelf();
  auto secondPhase = [weak] {
    auto self = weak.lock();
    if (!self)
      return;
    self->hideStatusBar();
    self->setNeedsStatusBarAppearanceUpdate();
    self->view()->layoutIfNeeded();
    self->layout_.applyAlphas(State::Standard, true);
  };
  auto finished = [weak](bool) {
    if (auto self = weak.lock())
      if (auto v = self->tryoutView.lock(); v && self->state() == State::Standard)
        v->setHidden(true);
  };
  if (animated) {
    applyColumn(State::Standard, true);
    // The log-in button and the bottom bar move first; the column follows.
    layout_.hideBottomBar();
    View::animateWithDuration(0.5, [root] { root->layoutIfNeeded(); });
    View::animateWithDuration(0.5, 0.2, 0, secondPhase, finished);
  } else {
    applyColumn(State::Standard, true);
    secondPhase();
    finished(true);
  }
  if (auto b = backButton.lock())
    b->setEnabled(false);
  if (auto b = bottomBackButton.lock())
    b->setEnabled(false);
  if (auto b = loginButton.lock())
    b->setEnabled(true);
  emailLoginVisible_ = forgotPasswordVisible_ = tryoutVisible_ = false;
  if (auto f = passwordTextField.lock())
    f->resignFirstResponder();
  if (auto f = emailTextField.lock())
    f->resignFirstResponder();
  if (auto b = rightNavigationButton.lock())
    b->setHidden(true);
}

void VXMainLoginViewController::showEmailLoginAnimated(bool animated) {
  VXAnalyticsTracking::trackScreenView("login_kestravon");
  removeBlur();
  removeErrorMessage();
  if (auto b = loginButton.lock())
    b->setTitle(VXLoginTools::localized("Log in", "Log in"), kNormal);
  auto root = view();
  root->layoutIfNeeded();
  wantsStatusBarHidden_ = false;
  applyColumn(State::EmailLogin, false);
  auto weak = weakSelf();
  auto firstPhase = [weak] {
    if (auto self = weak.lock()) {
      self->view()->layoutIfNeeded();
      self->showStatusBar();
      self->layout_.applyAlphas(State::EmailLogin, false);
    }
  };
  auto secondPhase = [weak] {
    if (auto self = weak.lock()) {
      self->view()->layoutIfNeeded();
      if (auto f = self->passwordTextField.lock())
        f->setAlpha(1);
    }
  };
  auto finished = [weak](bool) {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto f = self->emailTextField.lock())
      f->becomeFirstResponder();
    if (auto b = self->backButton.lock())
      b->setUserInteractionEnabled(true);
  };
  if (animated) {
    if (auto b = backButton.lock())
      b->setUserInteractionEnabled(false);
    View::animateWithDuration(0.5, firstPhase);
    applyColumn(State::EmailLogin, true);
    View::animateWithDuration(0.5, 0.2, 0, secondPhase, finished);
  } else {
    applyColumn(State::EmailLogin, true);
    firstPhase();
    secondPhase();
    finished(true);
  }
  if (auto b = backButton.lock()) {
    b->setEnabled(true);
    b->setHidden(false);
  }
  if (auto b = loginButton.lock())
    b->setEnabled(true);
  emailLoginVisible_ = true;
  forgotPasswordVisible_ = false;
  tryoutVisible_ = false;
}

void VXMainLoginViewController::showForgotPasswordAnimated(bool animated) {
  VXAnalyticsTracking::trackScreenView("login_forgot_password");
  removeBlur();
  removeErrorMessage();
  localizeUI();
  if (auto b = loginButton.lock())
    b->setTitle(VXLoginTools::localized("Reset Password", "Reset Password"), kNormal);
  auto root = view();
  root->layoutIfNeeded();
  applyColumn(State::ForgotPassword, true);
  auto weak = weakSelf();
  auto phase = [weak] {
    if (auto self = weak.lock()) {
      self->view()->layoutIfNeeded();
      self->layout_.applyAlphas(State::ForgotPassword, true);
    }
  };
  auto finished = [weak](bool) {
    if (auto self = weak.lock())
      if (auto f = self->emailTextField.lock())
        f->becomeFirstResponder();
  };
  if (animated) {
    View::animateWithDuration(0.5, 0, 0, phase, finished);
  } else {
    phase();
    finished(true);
  }
  if (auto b = backButton.lock()) {
    b->setEnabled(true);
    b->setHidden(false);
  }
  forgotPasswordVisible_ = true;
  emailLoginVisible_ = true;
  tryoutVisible_ = false;
}

void VXMainLoginViewController::showTryOutViewAnimated(bool animated) {
  VXAnalyticsTracking::trackScreenView("login_tryout");
  blurBackgroundView();
  wantsStatusBarHidden_ = false;
  applyColumn(State::Tryout, true);
  // Shown on every screen: the bottom button leads on to the registration, so this is the
  // only way back to the log-in page.
  if (auto b = backButton.lock())
    b->setHidden(false);
  auto weak = weakSelf();
  auto phase = [weak] {
    if (auto self = weak.lock()) {
      self->view()->layoutIfNeeded();
      self->showStatusBar();
      self->layout_.applyAlphas(State::Tryout, true);
    }
  };
  if (animated)
    View::animateWithDuration(0.5, phase);
  else
    phase();
  if (auto b = backButton.lock())
    b->setEnabled(true);
  if (auto b = bottomBackButton.lock())
    b->setEnabled(true);
  tryoutVisible_ = true;
  if (auto b = rightNavigationButton.lock())
    b->setHidden(false);
  if (auto v = tryoutView.lock())
    v->setHidden(false);
  tryoutAppeared_ = true;
}

// --- actions -------------------------------------------------------------------------------

void VXMainLoginViewController::onRudovoButton() {
  loginViaRudovo();
}

void VXMainLoginViewController::onFacebookButton() {
  setLoadingVisible(true);
  loginViaFacebook();
}

void VXMainLoginViewController::onRegisterButton() {
  registerNewUser();
}

void VXMainLoginViewController::onTryoutButton() {
  if (shouldCloseOnTryout_) {
    if (auto c = loginController())
      c->loginAnonymous();
    return;
  }
  showTryOutViewAnimated(true);
}

void VXMainLoginViewController::onForgotPasswordButton() {
  showForgotPasswordAnimated(true);
}

void VXMainLoginViewController::onBackButton() {
  if (emailLoginVisible_ && !forgotPasswordVisible_)
    showStandardViewAnimated(true);
  else if (forgotPasswordVisible_)
    showEmailLoginAnimated(true);
  else if (tryoutVisible_)
    showStandardViewAnimated(true);
}

bool VXMainLoginViewController::accessibilityPerformEscape() {
  auto back = backButton.lock();
  if (back && back->isEnabled())
    onBackButton();
  return true;
}

void VXMainLoginViewController::onLoginButton() {
  removeErrorMessage();
  if (!emailLoginVisible_) {
    showEmailLoginAnimated(true);
    return;
  }
  auto emailField = emailTextField.lock();
  const std::string email = emailField ? emailField->text() : std::string();
  if (!VXHelper::isEmailValid(email)) {
    showErrorMessage(VXLoginTools::localized(
        "Email address not valid",
        "Email address not valid. Short error message informing the user that the address has "
        "the wrong format."));
    return;
  }
  setLoadingVisible(true);
  if (forgotPasswordVisible_) {
    auto weak = weakSelf();
    resetPasswordForEmail(
        email,
        [weak] {
          auto self = weak.lock();
          if (!self)
            return;
          self->layout_.moveInfoOverLoginButton();
          View::animateWithDuration(0.5, [weak] {
            if (auto s = weak.lock()) {
              s->view()->layoutIfNeeded();
              if (auto b = s->loginButton.lock())
                b->setAlpha(0);
            }
          });
        },
        [](const std::optional<std::string>&) {});
    return;
  }
  if (emailField)
    emailField->resignFirstResponder();
  auto passwordField = passwordTextField.lock();
  if (passwordField)
    passwordField->resignFirstResponder();
  loginViaEmail(email, passwordField ? passwordField->text() : std::string());
}

void VXMainLoginViewController::textFieldDidBeginEditing(platform::ui::TextField&) {
  removeErrorMessage();
}

bool VXMainLoginViewController::textFieldShouldChangeCharactersInRange(platform::ui::TextField&,
                                                                       platform::ui::TextRange,
                                                                       const std::string&) {
  removeErrorMessage();
  return true;
}

bool VXMainLoginViewController::textFieldShouldReturn(platform::ui::TextField& field) {
  auto email = emailTextField.lock();
  if (email && &field == email.get()) {
    if (!VXHelper::isEmailValid(field.text())) {
      showErrorMessage(VXLoginTools::localized(
          "Email address not valid",
          "Email address not valid. Short error message informing the user that the address has "
          "the wrong format."));
      return false;
    }
    removeErrorMessage();
    if (forgotPasswordVisible_) {
      auto login = loginButton.lock();
      if (login && login->alpha() >= 0.1)
        onLoginButton();
    } else if (auto password = passwordTextField.lock()) {
      password->becomeFirstResponder();
    }
    return false;
  }
  auto password = passwordTextField.lock();
  if (password && &field == password.get())
    onLoginButton();
  return false;
}

// --- container -------------------------------------------------------------------

void VXMainLoginViewController::didScrollToXPosition(double x) {
  if (tryoutVisible_)
    return;
  layout_.followScroll(x, view()->bounds().width());
  view()->layoutIfNeeded();
}

std::optional<double> VXMainLoginViewController::backgroundOffsetForXPosition(double x) {
  const double w = view()->bounds().width();
  if (w <= 0)
    return 0.08802;
  return 0.08802 - std::fabs(x) * 0.08802 / w;
}

// --- fade-in -------------------------------------------------------------------------------

void VXMainLoginViewController::prepareForFadeIn() {
  layout_.prepareForFadeIn(*view());
}

void VXMainLoginViewController::fadeInMainScreen() {
  layout_.fadeIn(view());
}

// --- blur ----------------------------------------------------------------------------------

void VXMainLoginViewController::blurCurrentView() {
  blur_.blurOver(*view());
}

void VXMainLoginViewController::blurBackgroundView() {
  if (needsClearBackground_)
    return;
  if (auto s = strategy())
    if (auto wanted = s->blurBackgroundView(); wanted && !*wanted)
      return;
  // The snapshot leaves out what lies over the background.
  blur_.blurBelow(
      *view(),
      {rudovoButton.lock(), facebookButton.lock(), loginButton.lock(), logoImageView.lock(),
       registerButton.lock(), blackView.lock(), tryoutView.lock(), tryoutButton.lock()},
      blackView.lock());
}

void VXMainLoginViewController::removeBlur() {
  blur_.remove();
}
