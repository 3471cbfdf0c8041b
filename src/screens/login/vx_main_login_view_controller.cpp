/*
 * Runs the login start screen as a set of states: the standard page, the email form, the password
 * reset and the tryout tour. Button handlers choose a state; its show method sets the constraints,
 * runs the animation phases and records the state in states_, which later taps, scrolling and
 * rotation consult. Appearing and rotating apply the current state again without animation.
 * Geometry and alphas are left to layout_, button styling and texts to style_, the backdrop and
 * its blur to background_. Outlets are weak pointers and are locked before use.
 */
#include "src/screens/login/vx_main_login_view_controller.h"

#include <atomic>

#include "platform/foundation/notification_center.h"
#include "platform/ui/nib_registry.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/helpers/helper.h"
#include "src/screens/login/vx_login_screens_notifications.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_start_screen_nib.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/login/vx_login_controller.h"

using platform::ui::View;

namespace {

constexpr unsigned kNormal = platform::ui::kControlStateNormal;

// The first start screen of the process fades in; later ones show at once.
std::atomic<bool> g_startScreenPreparedFadeIn{false};
// Preparing and fading have a flag each because they run in different callbacks, viewWillAppear
// and viewDidAppear. exchange(true) returns the old value, so just one call sees false and does
// the work.
std::atomic<bool> g_startScreenFadedIn{false};

std::string startScreenInvalidEmailMessage() {
  return VXLoginTools::localized(
      "Email address not valid",
      "Email address not valid. Short error message informing the user that the address has "
      "the wrong format.");
}

}  // namespace

// The hasNib check keeps the first registration: a second start screen does not replace the
// builder, and a nib registered earlier under this name stays in use.
VXMainLoginViewController::VXMainLoginViewController() : VXLoginMainBaseViewController(kNibName) {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, VXBuildStartScreenNib);
}

// Both flags go back together. With only the first one reset, the next screen would be prepared
// for a fade that never runs.
void VXMainLoginViewController::resetFirstAppearanceForTesting() {
  g_startScreenPreparedFadeIn = false;
  g_startScreenFadedIn = false;
}

void VXMainLoginViewController::setEmailText(const std::string& text) {
  // The text field is an outlet that comes with the view, so the view has to be loaded before the
  // text can be set.
  loadViewIfNeeded();
  if (auto f = emailTextField.lock())
    f->setText(text);
}

std::optional<std::string> VXMainLoginViewController::lastVisibleTryoutTrackLabel() {
  if (!states_.tryoutAppeared() || !tryoutPages_)
    return std::nullopt;
  return tryoutPages_->lastVisibleTrackLabel();
}

// Falls back to LightContent in two cases: the strategy is gone, or it is there but names no
// style.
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
  // The local shared pointer keeps the strategy alive while its raw pointer is passed on below.
  auto s = strategy();
  background_.setUp(*view(), s.get());
  if (customLogo_)
    if (auto logo = logoImageView.lock())
      logo->setImage(customLogo_);

  // The strategy decides whether there is a tour. With pages, the tryout button opens them;
  // without, it logs in anonymously, and tryoutPages_ stays null, which the other methods check
  // for.
  tryoutPages_ = VXStartScreenTryoutPages::pagesOf(s.get());
  if (tryoutPages_) {
    auto weak = weakSelf();
    // The callback is stored in an object this controller owns, so a strong capture would form a
    // cycle and keep both alive.
    tryoutPages_->skipped = [weak] {
      if (auto self = weak.lock())
        self->loginAnonymous();
    };
    tryoutPages_->attach(*this, tryoutView.lock().get(), rightNavigationButton);
  } else {
    // Only an explicit false hides the button; without a strategy or an answer it stays visible.
    if (auto shown = s ? s->loginShouldShowTryoutButton() : std::nullopt; shown && !*shown)
      if (auto b = tryoutButton.lock())
        b->setHidden(true);
    // Read by onTryoutButton and by localizeUI, so it has to be set before localizeUI runs at the
    // end of this method.
    shouldCloseOnTryout_ = true;
  }

  style_.styleBars();
  if (auto b = rudovoButton.lock()) {
    b->setHidden(!isRudovoEnabled_);
    layout_.setRudovoShown(isRudovoEnabled_);
  }
  styleUI();
  localizeUI();
}

void VXMainLoginViewController::styleUI() {
  VXLoginMainBaseViewController::styleUI();
  // Without a global style sheet the styling done by the base class is all that is applied.
  if (!VXStyleSheet::globalStyleSheet())
    return;
  style_.styleButtons(isRudovoEnabled_);
  background_.styleOverlay(strategy().get());
}

void VXMainLoginViewController::localizeUI() {
  VXLoginMainBaseViewController::localizeUI();
  style_.localize(strategy().get(), isRudovoEnabled_, shouldCloseOnTryout_);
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
  // Uses the rotation path to apply whichever state is current, so a screen that returns in the
  // email form gets its constraints again too. The false also sets the landscape backdrop to alpha
  // 0.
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
  // The status bar is wanted hidden on the standard page alone; viewWillDisappear drops the wish
  // again.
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
  // In the other states nothing is laid out again and no notification is posted.
  if (state() != State::Standard)
    return;
  showStandardViewAnimated(false);
  platform::NotificationCenter::defaultCenter().post(kNotifyMainLoginViewControllerDidAppear,
                                                     sharedAs<platform::Object>());
}

// The new width and backdrop are set first, then the current state is shown again so that its
// constraints are worked out for the new bounds.
void VXMainLoginViewController::willAnimateRotationToInterfaceOrientation(bool landscape) {
  layout_.setTryoutWidth(view()->bounds().width());
  if (landscapeBackground_)
    landscapeBackground_->setAlpha(landscape ? 1 : 0);
  applyStateWithoutAnimation();
}

void VXMainLoginViewController::applyStateWithoutAnimation() {
  show(state(), false);
}

// --- layout --------------------------------------------------------------------------------

void VXMainLoginViewController::adjustEmailTopConstraintForCurrentDevice() {
  layout_.adjustEmailTop(interfaceOrientation());
}

// Adds the current width and orientation to the state. The constraints set here move views only at
// the next layout pass, so the show methods call layoutIfNeeded inside an animation block to
// animate the change.
void VXMainLoginViewController::applyColumn(State state, bool withLoginTop) {
  layout_.applyColumn(state, withLoginTop, view()->bounds().width(), interfaceOrientation());
}

// Without a login controller this does nothing, and the same goes for hideStatusBar.
void VXMainLoginViewController::showStatusBar() {
  if (auto c = loginController())
    c->showStatusBarAnimated(false);
}

void VXMainLoginViewController::hideStatusBar() {
  if (auto c = loginController())
    c->hideStatusBarAnimated(false);
}

// --- states --------------------------------------------------------------------------------

void VXMainLoginViewController::show(State state, bool animated) {
  switch (state) {
    case State::Standard:
      return showStandardViewAnimated(animated);
    case State::EmailLogin:
      return showEmailLoginAnimated(animated);
    case State::ForgotPassword:
      return showForgotPasswordAnimated(animated);
    case State::Tryout:
      return showTryOutViewAnimated(animated);
  }
}

// Animated, the first 0.5 s run starts at once and the second phase 0.2 s later, so the whole
// takes about 0.7 s. Without animation the same phases run in place, one after the other, so both
// ways end in the same layout.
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
  // The state is checked again because a tap during the animation may have opened the tour, which
  // must then stay visible. Without animation this runs before states_.enter below and so sees the
  // earlier state; the calls with false in this class are made when that is already Standard.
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
  // There is nothing to go back to from this page. accessibilityPerformEscape reads the enabled
  // flag of backButton, so this also stops the escape gesture from navigating.
  if (auto b = backButton.lock())
    b->setEnabled(false);
  if (auto b = bottomBackButton.lock())
    b->setEnabled(false);
  if (auto b = loginButton.lock())
    b->setEnabled(true);
  // The state changes as soon as the animation has been started, not when it ends, so a tap in
  // between is handled for the new page.
  states_.enter(State::Standard);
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
  // Settles pending layout first, so the animation covers only the changes made below.
  root->layoutIfNeeded();
  wantsStatusBarHidden_ = false;
  // The column is set in two steps when animated: without the login top for the first phase, then
  // with it for the second. Without animation the second step comes before both phases, so they
  // lay out the final positions.
  applyColumn(State::EmailLogin, false);
  auto weak = weakSelf();
  auto firstPhase = [weak] {
    if (auto self = weak.lock()) {
      self->view()->layoutIfNeeded();
      self->showStatusBar();
      self->layout_.applyAlphas(State::EmailLogin, false);
    }
  };
  // The password field gets its alpha here, in the later phase, while applyAlphas has already run
  // in the first.
  auto secondPhase = [weak] {
    if (auto self = weak.lock()) {
      self->view()->layoutIfNeeded();
      if (auto f = self->passwordTextField.lock())
        f->setAlpha(1);
    }
  };
  // Focus waits until the form is in place. Touches on the back button, switched off when an
  // animated change starts, are let through again here; without this the user could not leave the
  // form by tapping it.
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
  states_.enter(State::EmailLogin);
}

void VXMainLoginViewController::showForgotPasswordAnimated(bool animated) {
  VXAnalyticsTracking::trackScreenView("login_forgot_password");
  removeBlur();
  removeErrorMessage();
  // Has to come before the title is set, so that "Reset Password" stands whatever localizeUI
  // writes to the button. The standard and email pages set "Log in" again when they are shown.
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
  states_.enter(State::ForgotPassword);
}

void VXMainLoginViewController::showTryOutViewAnimated(bool animated) {
  VXAnalyticsTracking::trackScreenView("login_tryout");
  // The blur is made before the constraints and alphas change, so it is based on the page the user
  // is leaving.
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
  states_.enter(State::Tryout);
  if (auto b = rightNavigationButton.lock())
    b->setHidden(false);
  if (auto v = tryoutView.lock())
    v->setHidden(false);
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
  // Without tour pages there is nothing to open, so the tap logs in anonymously at once.
  if (shouldCloseOnTryout_) {
    loginAnonymous();
    return;
  }
  showTryOutViewAnimated(true);
}

void VXMainLoginViewController::onForgotPasswordButton() {
  showForgotPasswordAnimated(true);
}

void VXMainLoginViewController::onBackButton() {
  // An empty target means there is no page to return to, and the tap has no effect.
  if (auto target = states_.backTarget())
    show(*target, true);
}

// Goes back only while the back button is enabled, but returns true either way, so the gesture
// counts as handled on the standard page too.
bool VXMainLoginViewController::accessibilityPerformEscape() {
  auto back = backButton.lock();
  if (back && back->isEnabled())
    onBackButton();
  return true;
}

// One button does three jobs, chosen by state: it opens the email form, asks for a password reset,
// or logs in. isEmailLoginVisible must also hold during a password reset, or the reset branch
// below could not be reached.
void VXMainLoginViewController::onLoginButton() {
  removeErrorMessage();
  if (!states_.isEmailLoginVisible()) {
    showEmailLoginAnimated(true);
    return;
  }
  auto emailField = emailTextField.lock();
  const std::string email = emailField ? emailField->text() : std::string();
  // The check comes before the loading display and before either request, so a malformed address
  // ends here with a message.
  if (!VXHelper::isEmailValid(email)) {
    showErrorMessage(startScreenInvalidEmailMessage());
    return;
  }
  setLoadingVisible(true);
  if (states_.isForgotPasswordVisible()) {
    auto weak = weakSelf();
    resetPasswordForEmail(
        email,
        [weak] {
          auto self = weak.lock();
          if (!self)
            return;
          // Once the reset has succeeded, the info text takes the place of the login button, which
          // fades to alpha 0. textFieldShouldReturn tests that alpha, so the return key does not
          // send a second request.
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
  // The password is passed on unchecked, and as an empty string if its field is gone.
  loginViaEmail(email, passwordField ? passwordField->text() : std::string());
}

void VXMainLoginViewController::textFieldDidBeginEditing(platform::ui::TextField&) {
  removeErrorMessage();
}

bool VXMainLoginViewController::textFieldShouldChangeCharactersInRange(platform::ui::TextField&,
                                                                       platform::ui::TextRange,
                                                                       const std::string&) {
  // The message refers to the text before the edit, so it goes at the first change. Returning true
  // accepts the edit.
  removeErrorMessage();
  return true;
}

// Return acts as "next" in the email field and as "log in" in the password field. An invalid
// address keeps the focus where it is. The result is false on every path, as the key is dealt with
// here.
bool VXMainLoginViewController::textFieldShouldReturn(platform::ui::TextField& field) {
  auto email = emailTextField.lock();
  if (email && &field == email.get()) {
    if (!VXHelper::isEmailValid(field.text())) {
      showErrorMessage(startScreenInvalidEmailMessage());
      return false;
    }
    removeErrorMessage();
    if (states_.isForgotPasswordVisible()) {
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
  // The tour has its own column, which scrolling must not shift.
  if (states_.isTryoutVisible())
    return;
  layout_.followScroll(x, view()->bounds().width());
  // Applies the new constraints now, so the views keep up with each scroll step.
  view()->layoutIfNeeded();
}

std::optional<double> VXMainLoginViewController::backgroundOffsetForXPosition(double x) {
  return VXStartScreenBackground::offsetForXPosition(x, view()->bounds().width());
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
  background_.blur().blurOver(*view());
}

// Unlike blurCurrentView, which covers the whole view, this passes a list of views to leave out.
// An entry is null if its outlet is gone.
void VXMainLoginViewController::blurBackgroundView() {
  // The snapshot leaves out what lies over the background.
  background_.blurBelowPages(
      *view(),
      {rudovoButton.lock(), facebookButton.lock(), loginButton.lock(), logoImageView.lock(),
       registerButton.lock(), blackView.lock(), tryoutView.lock(), tryoutButton.lock()},
      strategy().get());
}

// Called first thing by the standard, email and password reset pages, so a blur left by the tour
// does not stay over them.
void VXMainLoginViewController::removeBlur() {
  background_.blur().remove();
}
