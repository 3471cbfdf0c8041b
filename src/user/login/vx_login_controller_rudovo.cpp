/*
 * Logs a user in through the carrier's OAuth page. showRudovoRegistration presents the page with
 * this controller as its delegate; the page then reports a refresh token, and after it the profile
 * data. Only when both are present does loginViaRudovoId open a step and send them to the user
 * module, which logs in or registers in one call. Failures on the page close it and go through
 * oauthLoginDidFailReceivingAccess.
 */
#include "platform/ui/controls/bar_button_items.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/user/login/vx_login_controller.h"
#include "src/user/oauth/vx_rudovo_helper.h"

void VXLoginController::showRudovoRegistration() {
  if (stopsForOfflineWithBlock(nullptr))
    return;
  auto configuration = VXRudovoHelper::rudovoOAuthConfig();
  if (!configuration) {
    VXLoggingService::sharedService()->logWarningWithFormat(
        "Login: the carrier login is not configured");
    return;
  }
  auto nav = VXOAuthLoginViewController::oauthLoginNavigationControllerForConfiguration(
      *configuration,
      std::static_pointer_cast<VXOAuthLoginDelegate>(sharedAs<VXLoginController>()));
  auto f = factory();
  if (isTablet() && f) {
    // The page moves from its own navigation controller into the form sheet. It is read first,
    // because the emptied controller no longer has it, and taken out before the form sheet gets
    // it, because a view controller belongs to one navigation controller at a time.
    auto root = nav->topViewController();
    nav->setViewControllers({}, false);
    formSheet_ = f->makeFormSheetNavigationController(root);
    formSheet_->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FormSheet);
    // The form sheet is a member and holds the buttons, so a strong capture here would keep the
    // controller alive through its own form sheet.
    std::weak_ptr<VXLoginController> weak = weakSelf();
    // Makes a new button on each call, since the page and the form sheet each get one.
    auto cancel = [weak] {
      return platform::ui::barButtonItemWithSystemItem(platform::ui::BarButtonSystemItem::Cancel,
                                                       [weak](platform::ui::BarButtonItem&) {
                                                         if (auto self = weak.lock())
                                                           self->cancelRegistration();
                                                       });
    };
    if (auto top = formSheet_->topViewController())
      top->navigationItem()->setLeftBarButtonItem(cancel());
    formSheet_->navigationItem()->setLeftBarButtonItem(cancel());
    if (navigationController_)
      navigationController_->presentViewController(formSheet_, true);
    if (mainLogin_)
      mainLogin_->blurCurrentView();
    return;
  }
  if (mainLogin_)
    mainLogin_->viewController()->presentViewController(nav, true);
  else if (navigationController_)
    navigationController_->presentViewController(nav, true);
}

void VXLoginController::cancelRudovoRegistration() {
  dismissPresentedAndForgetFormSheet(isTablet());
}

// Nothing is sent yet: the login starts in oauthLoginDidReceiveAdditionalData, which fails if this
// token has not arrived by then.
void VXLoginController::oauthLoginDidReceiveAccessToken(const std::string&,
                                                        const std::string& refreshToken) {
  // Only the refresh token is needed: it goes to the user record (the secret store).
  rudovoRefreshToken_ = refreshToken;
}

// The page's own error is replaced by VXLoginErrorRudovoOAuth, so each failure on the page is
// reported alike. There is no completion to pass, as no step has begun at this point.
void VXLoginController::oauthLoginDidFailReceivingAccess(const platform::Error&) {
  cancelRudovoRegistration();
  handleFailedRegistration(platform::Error(kVXLoginErrorDomain, VXLoginErrorRudovoOAuth), "rudovo",
                           VXLoginTypeRudovo, nullptr);
}

void VXLoginController::oauthLoginDidFailReceivingAdditionalData(
    const std::optional<platform::Error>&) {
  oauthLoginDidFailReceivingAccess(platform::Error(kVXLoginErrorDomain, VXLoginErrorRudovoOAuth));
}

void VXLoginController::oauthLoginDidReceiveAdditionalData(const platform::Value& data) {
  const auto& profile = data["user_profile"];
  const auto& accountId = profile["account_id"];
  // An account_id that is missing, empty or a number such as 42 ends the attempt, as does a
  // missing refresh token.
  if (!profile.isDictionary() || !accountId.isString() || accountId.stringValue().empty() ||
      !rudovoRefreshToken_ || rudovoRefreshToken_->empty()) {
    // A profile the server login cannot use: end the attempt instead of leaving the page open.
    oauthLoginDidFailReceivingAdditionalData(std::nullopt);
    return;
  }
  // The mail address is optional: without it the login goes on with an empty email.
  const auto& mail = profile["mail_address"];
  loginViaRudovoId(accountId.stringValue(), mail.isString() ? mail.stringValue() : std::string(),
                   *rudovoRefreshToken_, nullptr);
}

bool VXLoginController::oauthLoginViewControllerRequestDismiss() {
  cancelRudovoRegistration();
  return true;
}

// The data goes into a transient user, so user_ keeps its old value until the server has accepted
// the login.
void VXLoginController::loginViaRudovoId(const std::string& rudovoId,
                                         const std::string& email,
                                         const std::string& refreshToken,
                                         MessageBlock completion) {
  auto module = userModule();
  if (!module)
    return;
  auto user = VXDatabaseUser::createTransientObject();
  user->setLoginType(VXLoginTypeRudovo);
  user->setEmail(email);
  user->setRudovoId(rudovoId);
  user->setRudovoRefreshToken(refreshToken);
  // The step now owns the completion, which is why the failure callback gets it back from endStep.
  const std::uint64_t step = beginStep(Flow::Carrier, std::move(completion));
  std::weak_ptr<VXLoginController> weak = weakSelf();
  module->loginUserV2(
      user,
      [weak, step](const UserPtr& current, bool registeredNewUser) {
        auto self = weak.lock();
        if (!self)
          return;
        if (!self->isCurrentStep(step)) {
          self->undoLateLogin();
          return;
        }
        // The step ends here, but the block it returns is not called: a success shows itself by
        // moving on to the next screen.
        self->endStep(step);
        self->user_ = current;
        self->shouldContinueOnUserDataUpdate_ = false;
        // Runs after the dismissal has finished, so the next screen does not appear while the page
        // is still closing. With nothing presented it runs at once.
        auto finish = [weak, registeredNewUser] {
          auto self = weak.lock();
          if (!self)
            return;
          if (registeredNewUser)
            self->trackRegistrationWithAction("rudovo");
          else
            self->trackLoginWithAction("rudovo");
          self->continueAfterRegistration();
        };
        if (self->navigationController_ && self->navigationController_->presentedViewController())
          self->navigationController_->dismissViewControllerAnimated(true, finish);
        else
          finish();
      },
      [weak, email, step](const platform::Error& error) {
        auto self = weak.lock();
        if (!self || !self->isCurrentStep(step))
          return;
        auto completion = self->endStep(step);
        // An existing account gets a code of its own, so it can be told from other failures; the
        // email travels in the error's user info. For example, AccountExists from the user module
        // becomes VXLoginErrorRudovoEmailInUse, and the same number from another domain becomes
        // VXLoginErrorRudovoLogin.
        std::int64_t code =
            error.domain == VXUserModuleErrorDomain && error.code == VXUserModuleErrorAccountExists
                ? VXLoginErrorRudovoEmailInUse
                : VXLoginErrorRudovoLogin;
        self->handleFailedRegistration(
            platform::Error(kVXLoginErrorDomain, code, {},
                            platform::Value::dictionary({{"email", email}})),
            "rudovo", VXLoginTypeRudovo, completion);
        self->dismissPresentedAndForgetFormSheet(self->isTablet());
      });
}
