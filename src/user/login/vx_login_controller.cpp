/*
 * Drives the login screens, from building the first view to telling the strategy that a user is
 * logged in or that an attempt failed. Builder methods create a navigation controller and set
 * whether the next change of user data continues the login. A request to the server runs as a step
 * with an id, an error block and a deadline; starting a new step replaces the old one, and
 * failures end it before anyone is told. User module notifications keep user_ current and lead
 * either to a form for missing details or to the strategy. Offline alerts and tracking events hang
 * off the same paths.
 */
#include "src/user/login/vx_login_controller.h"

#include "platform/foundation/device.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/user_defaults.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/localization/vx_localization.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/network/client/vx_network_engine.h"
#include "src/network/client/vx_user_load_notifications.h"
#include "src/user/login/vx_social_login_provider.h"
#include "src/user/oauth/vx_network_unavailable_alert.h"
#include "src/user/oauth/vx_rudovo_helper.h"

// The module is stored before init() because init() takes the first user from it. init() also
// needs the shared pointer made here, since its observers are built from weakSelf().
std::shared_ptr<VXLoginController> VXLoginController::create(std::weak_ptr<VXUserModule> module) {
  auto controller = std::make_shared<VXLoginController>();
  controller->userModule_ = std::move(module);
  controller->init();
  return controller;
}

void VXLoginController::init() {
  auto module = userModule();
  user_ = module ? module->currentUser() : nullptr;
  // With nobody logged in, the module's default user stands in, so the forms have a user to work
  // on.
  if (!user_ && module)
    user_ = module->defaultUser();
  // The observers hold weak pointers; strong ones would keep the controller alive through
  // observers_, which it owns itself, and its destructor would never run.
  std::weak_ptr<VXLoginController> weak = weakSelf();
  auto& center = platform::NotificationCenter::defaultCenter();
  observers_.push_back(
      center.addObserver(kNotifyVXUserModuleUserDataDidChange, nullptr, [weak](const auto&) {
        if (auto self = weak.lock())
          self->userDataDidChange();
      }));
  observers_.push_back(
      center.addObserver(kNotifyVXUserModuleUserChanged, nullptr, [weak](const auto&) {
        if (auto self = weak.lock())
          self->userDidChange();
      }));
  observers_.push_back(center.addObserver(VXNUserDataLoadFailed, nullptr,
                                          [weak](const platform::Notification& notification) {
                                            if (auto self = weak.lock())
                                              self->userDataLoadFailed(notification);
                                          }));
  shouldContinueOnUserDataUpdate_ = true;
}

// The timer, the observers and the tour container can outlast this object, so each is detached
// from it here.
VXLoginController::~VXLoginController() {
  if (step_ && step_->deadlineTimer)
    platform::RunLoop::main().cancel(step_->deadlineTimer);
  observers_.clear();
  if (tourContainer_)
    tourContainer_->setDelegate({});
}

// userModule_ is weak, so the shared module takes over once the given one is gone or when none was
// set. Callers still check the result for null.
std::shared_ptr<VXUserModule> VXLoginController::userModule() const {
  if (auto m = userModule_.lock())
    return m;
  return VXUserModule::sharedModule();
}

std::shared_ptr<VXLoginScreenFactory> VXLoginController::factory() const {
  return VXLoginScreenFactory::sharedFactory();
}

bool VXLoginController::isTablet() const {
  auto device = platform::Device::currentDevice();
  return device && device->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

// Also opens the last page of the tour: until an engine is set,
// parallaxScrollViewControllerShouldGoToPage refuses to go to the login page.
void VXLoginController::setNetworkEngine(const std::shared_ptr<VXNetworkEngine>& engine) {
  networkEngine_ = engine;
  canShowLoginView_ = true;
}

// The flag is copied onto the login screen when a view is built, so call this before asking for a
// login view; a screen that already exists does not notice the change.
void VXLoginController::enableRudovoLogin() {
  // Without the carrier's client there is nothing to offer.
  isRudovoEnabled_ = VXRudovoHelper::isRudovoLoginConfigured();
  if (!isRudovoEnabled_)
    VXLoggingService::sharedService()->logInfoWithFormat(
        "Login: the carrier login is not configured and not offered");
}

// View builders.

std::shared_ptr<platform::ui::NavigationController> VXLoginController::wrapLoginRoot(
    std::shared_ptr<platform::ui::ViewController> root) {
  std::shared_ptr<platform::ui::NavigationController> nav;
  if (isTablet()) {
    nav = std::make_shared<platform::ui::NavigationController>(root);
  } else {
    // On this path the factory is used without a check, because the callers have already returned
    // when there is none. Without a strategy the status bar style is left open.
    auto s = strategy();
    nav = factory()->makeNonRotatingNavigationController(
        root, s ? s->loginPreferredStatusBarStyle() : std::nullopt);
  }
  nav->setNavigationBarHidden(true, false);
  nav->navigationBar()->setTranslucent(false);
  return nav;
}

// Same as the full view with the tryout pages included, so the screen does not close on a tryout.
std::shared_ptr<platform::ui::NavigationController> VXLoginController::loginView() {
  return loginViewIncludingTryoutViews(true);
}

std::shared_ptr<platform::ui::NavigationController>
VXLoginController::loginViewIncludingTryoutViews(bool include) {
  auto f = factory();
  if (!f)
    return nullptr;
  currentMode_ = 0;
  mainLogin_ = f->makeMainLoginScreen();
  mainLogin_->setLoginController(weakSelf());
  mainLogin_->setStrategy(strategy_);
  mainLogin_->setShouldCloseOnTryout(!include);
  mainLogin_->setIsRudovoEnabled(isRudovoEnabled_);
  mainLogin_->setCustomLogoImage(customLogoImage_);
  // Arms the continuation: the next change of user data is taken as the end of this login and
  // leads into continueAfterRegistration.
  shouldContinueOnUserDataUpdate_ = true;
  navigationController_ = wrapLoginRoot(mainLogin_->viewController());
  return navigationController_;
}

std::shared_ptr<platform::ui::NavigationController> VXLoginController::loginViewWithTourPages(
    std::vector<std::shared_ptr<platform::ui::ViewController>> tourPages,
    std::vector<std::shared_ptr<platform::graphics::Image>> backgroundImages,
    std::vector<double> backgroundImageOffsets,
    double leftXBackgroundOffset,
    double rightXBackgroundOffset) {
  auto f = factory();
  if (!f)
    return nullptr;
  currentMode_ = 0;
  mainLogin_ = f->makeMainLoginScreen();
  mainLogin_->setLoginController(weakSelf());
  mainLogin_->setStrategy(strategy_);
  mainLogin_->setIsRudovoEnabled(isRudovoEnabled_);
  mainLogin_->setCustomLogoImage(customLogoImage_);
  mainLogin_->setNeedsClearBackground(true);
  shouldContinueOnUserDataUpdate_ = true;

  VXLoginTourParameters parameters;
  parameters.pages = std::move(tourPages);
  // Counted before the login screen is appended. With three tour pages the count is 3, which is
  // also the zero-based position of the login screen in parameters.pages.
  tourPageCount_ = parameters.pages.size();
  parameters.pages.push_back(mainLogin_->viewController());
  parameters.backgroundImages = std::move(backgroundImages);
  parameters.backgroundImageYOffsets = std::move(backgroundImageOffsets);
  // An earlier container may still be on screen or held elsewhere; without its delegate it can no
  // longer report page changes to this controller.
  if (tourContainer_)
    tourContainer_->setDelegate({});
  tourContainer_ = f->makeTourContainer(parameters);
  if (!tourContainer_)
    return nullptr;
  tourContainer_->setDelegate(weakSelf());
  if (auto s = strategy())
    if (auto style = s->loginPreferredStatusBarStyle())
      tourContainer_->setStatusBarStyle(*style);
  tourContainer_->setStatusBarHidden(true);
  tourContainer_->setPageControlAlpha(0.6f);  // the single-precision value the dots fade by
  // With both offsets at zero the container keeps its own default; as soon as one differs, both
  // are passed on.
  if (leftXBackgroundOffset != 0 || rightXBackgroundOffset != 0)
    tourContainer_->setBackgroundContentXOffsetLeading(leftXBackgroundOffset,
                                                       rightXBackgroundOffset);
  navigationController_ = wrapLoginRoot(tourContainer_->viewController());
  return navigationController_;
}

std::shared_ptr<platform::ui::NavigationController>
VXLoginController::loginViewWithCustomMainLoginViewController(
    const std::shared_ptr<VXMainLoginScreen>& screen) {
  auto f = factory();
  if (!f || !screen)
    return nullptr;
  currentMode_ = 0;
  screen->setIsRudovoEnabled(isRudovoEnabled_);
  screen->setLoginController(weakSelf());
  navigationController_ =
      f->makeNonRotatingNavigationController(screen->viewController(), std::nullopt);
  navigationController_->setNavigationBarHidden(true, false);
  navigationController_->navigationBar()->setTranslucent(false);
  return navigationController_;
}

std::shared_ptr<platform::ui::NavigationController> VXLoginController::loginChangeUserDataView() {
  return loginChangeUserDataViewWithCustomLeftBarButtonItem(nullptr, nullptr);
}

std::shared_ptr<platform::ui::NavigationController>
VXLoginController::loginChangeUserDataViewWithCustomLeftBarButtonItem(
    std::shared_ptr<platform::ui::BarButtonItem> item,
    std::shared_ptr<platform::ui::View> customInfoView) {
  auto f = factory();
  if (!f)
    return nullptr;
  currentMode_ = 1;
  auto form = f->makeRegisterForm();
  // The form edits the user_ held here, which the two notification handlers replace when the
  // module's user changes.
  form->setUser(user_);
  form->setAdditionalInfo(requiredAdditionalInfo_);
  form->setLoginController(weakSelf());
  form->setRegisterMode(VXLoginRegisterModeEdit);
  form->setShowTermsOfService(false);
  form->setCustomLeftBarButtonItem(std::move(item));
  form->setCustomInfoView(std::move(customInfoView));
  // Editing an account also changes user data, and that must not be mistaken for a finished login.
  shouldContinueOnUserDataUpdate_ = false;
  if (isTablet()) {
    navigationController_ = f->makeFormSheetNavigationController(form->viewController());
    navigationController_->setModalPresentationStyle(
        platform::ui::ModalPresentationStyle::FormSheet);
  } else {
    auto s = strategy();
    navigationController_ = f->makeNonRotatingNavigationController(
        form->viewController(), s ? s->loginPreferredStatusBarStyle() : std::nullopt);
  }
  navigationController_->navigationBar()->setTranslucent(false);
  return navigationController_;
}

// Paging and the status bar.

void VXLoginController::scrollToLoginPageAnimated(bool animated) {
  if (tourContainer_)
    tourContainer_->scrollToPage(loginPageIndex(), animated);
}

// Pages other than the login page are always allowed; the login page has to wait for
// setNetworkEngine.
bool VXLoginController::parallaxScrollViewControllerShouldGoToPage(size_t page) {
  return page == loginPageIndex() ? canShowLoginView_ : true;
}

// Arriving at the login page is what counts as finishing the tour. It is reported on each arrival,
// so a user who pages back and returns reports it again.
void VXLoginController::parallaxScrollViewControllerDidGoToPage(size_t page) {
  if (page != loginPageIndex())
    return;
  if (auto s = strategy())
    s->loginDidFinishOnboardingTour();
  hideStatusBarAnimated(true);
  if (tourContainer_)
    tourContainer_->removeMotionEffectsFromPageScrollView();
}

void VXLoginController::showStatusBarAnimated(bool animated) {
  std::shared_ptr<platform::ui::ViewController> target;
  // The tour container has priority because it wraps the login screen and is the one that was told
  // to hide the bar.
  if (tourContainer_) {
    tourContainer_->setStatusBarHidden(false);
    target = tourContainer_->viewController();
  } else if (mainLogin_) {
    target = mainLogin_->viewController();
  }
  if (!target)
    return;
  // The animation block holds its own reference to the view controller, so the target survives
  // until the block has run.
  if (animated)
    platform::ui::View::animateWithDuration(
        0.2, [target] { target->setNeedsStatusBarAppearanceUpdate(); });
  else
    target->setNeedsStatusBarAppearanceUpdate();
}

void VXLoginController::hideStatusBarAnimated(bool animated) {
  if (!tourContainer_)
    return;
  tourContainer_->setStatusBarHidden(true);
  auto target = tourContainer_->viewController();
  // Always animated: the container slides the bar away with its pages.
  platform::ui::View::animateWithDuration(0.2, [target] {
    if (target)
      target->setNeedsStatusBarAppearanceUpdate();
  });
}

// Continuation.

std::optional<std::vector<std::string>> VXLoginController::cleanRequiredAdditionalInfo() const {
  std::vector<std::string> missing;
  for (const auto& key : requiredAdditionalInfo_) {
    if (key == kVXLoginAdditionalInfoActivityLevel) {
      if (!user_ || !user_->isActivityLevelUserDefined())
        missing.push_back(key);
    } else if (key == kVXLoginAdditionalInfoHeight) {
      if (!user_ || !user_->isHeightInCmUserDefined())
        missing.push_back(key);
    } else if (key == kVXLoginAdditionalInfoWeight) {
      if (!user_ || !user_->isWeightInKgUserDefined())
        missing.push_back(key);
    }
  }
  if (missing.empty())
    return std::nullopt;
  return missing;
}

std::shared_ptr<VXLoginRegisterForm> VXLoginController::defaultRegisterViewController() {
  auto f = factory();
  if (!f)
    return nullptr;
  auto form = f->makeRegisterForm();
  form->setLoginController(weakSelf());
  form->setUser(user_);
  return form;
}

std::shared_ptr<VXLoginRegisterForm>
VXLoginController::defaultRegisterViewControllerWithEditModeAndTermsOfService() {
  auto form = defaultRegisterViewController();
  if (!form)
    return nullptr;
  auto module = userModule();
  auto current = module ? module->currentUser() : nullptr;
  form->setAdditionalInfo(requiredAdditionalInfo_);
  form->setRegisterMode(VXLoginRegisterModeAdditionalData);
  // Only a current Facebook user gets the terms here; no current user means no terms.
  form->setShowTermsOfService(current && current->isFacebookUser());
  return form;
}

// Finishes a login whose user data is in: first the form for missing details, then the form for a
// new Facebook user, otherwise straight to the strategy. While shouldContinueOnUserDataUpdate_ is
// set it returns at once, because the data is still awaited; userDataDidChange clears the flag and
// then calls this.
void VXLoginController::continueAfterRegistration() {
  if (shouldContinueOnUserDataUpdate_)
    return;
  shouldContinueOnUserDataUpdate_ = false;
  // The login has come through: what follows is the form or the app.
  endStep(currentStepId());
  std::shared_ptr<VXLoginRegisterForm> form;
  // didRegisterViaThisApp_ is set by trackRegistrationWithAction, so a registration has to be
  // tracked before this runs in order to count as new.
  bool newFacebookUser = didRegisterViaThisApp_ && user_ && user_->isFacebookUser();
  auto missing = requiredAdditionalInfo_.empty() ? std::nullopt : cleanRequiredAdditionalInfo();
  if (missing) {
    form = defaultRegisterViewController();
    if (form) {
      auto module = userModule();
      auto current = module ? module->currentUser() : nullptr;
      form->setAdditionalInfo(*missing);
      form->setRegisterMode(VXLoginRegisterModeAdditionalData);
      // The terms are left out only for a current email user; with another login type, or with no
      // current user, they are shown.
      form->setShowTermsOfService(!(current && current->isEmailUser()));
    }
  } else if (newFacebookUser) {
    form = defaultRegisterViewControllerWithEditModeAndTermsOfService();
  }
  // Nothing to ask, or no factory to build the form with: in both cases the login is completed
  // rather than left hanging.
  if (!form) {
    saveLoggedInUserAndInformStrategy();
    return;
  }
  auto controller = form->viewController();
  // On a tablet the first form opens in a sheet over the login view, with the view behind it
  // blurred. When a sheet is already held in formSheet_, the form is pushed onto it, so sheets do
  // not stack. A phone pushes onto the main navigation controller.
  if (isTablet() && !formSheet_) {
    auto sheet = factory()->makeFormSheetNavigationController(controller);
    sheet->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FormSheet);
    if (navigationController_)
      navigationController_->presentViewController(sheet, true);
    if (mainLogin_)
      mainLogin_->blurCurrentView();
  } else if (isTablet()) {
    formSheet_->pushViewController(controller, true);
  } else if (navigationController_) {
    navigationController_->pushViewController(controller, true);
  }
}

// Saves the user held here but hands the strategy the module's current user, which is null when
// there is no module.
void VXLoginController::saveLoggedInUserAndInformStrategy() {
  currentMode_ = 1;
  if (user_)
    user_->save();
  auto module = userModule();
  if (auto s = strategy())
    s->loginDidFinishWithUser(module ? module->currentUser() : nullptr);
}

void VXLoginController::userDataDidChange() {
  auto module = userModule();
  user_ = module ? module->currentUser() : nullptr;
  if (shouldContinueOnUserDataUpdate_) {
    // Cleared before the call for two reasons: continueAfterRegistration returns early while it is
    // set, and a further data change must not continue the same login twice.
    shouldContinueOnUserDataUpdate_ = false;
    continueAfterRegistration();
  }
}

// Only swaps the user and never continues a login; that is left to userDataDidChange. Unlike
// there, the default user fills in when nobody is current.
void VXLoginController::userDidChange() {
  auto module = userModule();
  if (!module)
    return;
  user_ = module->currentUser();
  if (!user_)
    user_ = module->defaultUser();
}

// Anonymous use and logout.

void VXLoginController::loginAnonymous() {
  if (auto module = userModule())
    module->loginAnonymously();
  trackAnonymousLogin();
  saveLoggedInUserAndInformStrategy();
  // A password policy failure noted earlier is reported as a failed registration when the user
  // goes on anonymously. The flag is cleared afterwards, so it is reported once.
  if (passwordPolicyFailed_)
    trackRegistrationFailureWithAction(
        "kestravon", platform::Error(kVXLoginErrorDomain, VXLoginErrorPasswordPolicy));
  passwordPolicyFailed_ = false;
}

void VXLoginController::logout() {
  auto module = userModule();
  auto current = module ? module->currentUser() : nullptr;
  // The login type is read and the Facebook session closed while the user is still the module's
  // current one; module->logout() comes after that.
  if (current && current->loginType() == VXLoginTypeFacebook)
    if (auto provider = VXSocialLoginProvider::sharedProvider())
      provider->closeFacebookSession();
  if (!module)
    return;
  module->logout();
  user_ = module->defaultUser();
}

// Tracking.

namespace {

// Without a tracker the event goes to the log instead, with a dash for a missing label. The value
// is not part of that log line.
void sendLoginEvent(const std::string& category,
                    const std::string& action,
                    const std::optional<std::string>& label,
                    const std::optional<std::int64_t>& value) {
  if (auto tracker = VXAnalyticsTracking::tracker()) {
    tracker->trackEventWithCategory(category, action, label, value);
    return;
  }
  VXLoggingService::sharedService()->logInfoWithFormat("Analytics event (no tracker): %s / %s / %s",
                                                       category.c_str(), action.c_str(),
                                                       label.value_or("-").c_str());
}

}  // namespace

// Marks the user as not new, which keeps continueAfterRegistration from showing the form for new
// Facebook users. Zero launches, also the result without a strategy, counts as the first session.
// The action goes into the notification, not into the event.
void VXLoginController::trackLoginWithAction(const std::string& action) {
  didRegisterViaThisApp_ = false;
  auto s = strategy();
  std::int64_t launches = s ? s->loginNumberOfTimesAppStarted().integerValue() : 0;
  auto label = mainLogin_ ? mainLogin_->lastVisibleTryoutTrackLabel() : std::nullopt;
  sendLoginEvent("login", launches == 0 ? "login.first_session" : "login.other_session",
                 label.value_or("0.direct_login"), std::nullopt);
  platform::NotificationCenter::defaultCenter().post(
      kNotifyVXLoginControllerUserDidLogin, nullptr,
      platform::Value::dictionary({{"userObject", action}}));
}

void VXLoginController::trackRegistrationWithAction(const std::string& action) {
  didRegisterViaThisApp_ = true;
  // Asking for the count uses it up. The first registration after three launches sends the value
  // 3, later ones send no value.
  auto count = numberOfTimesStartedIfFirstLogin();
  sendLoginEvent("registration", action, std::nullopt,
                 count.isNull() ? std::nullopt : std::optional<std::int64_t>(count.integerValue()));
  platform::NotificationCenter::defaultCenter().post(
      kNotifyVXLoginControllerUserDidRegister, nullptr,
      platform::Value::dictionary({{"userObject", action}}));
}

void VXLoginController::trackAnonymousLogin() {
  didRegisterViaThisApp_ = false;
  auto s = strategy();
  std::int64_t launches = s ? s->loginNumberOfTimesAppStarted().integerValue() : 0;
  auto label = mainLogin_ ? mainLogin_->lastVisibleTryoutTrackLabel() : std::nullopt;
  // Skipping the login is only recorded from a later session and when a tryout page had been
  // visible; otherwise no event is sent.
  if (launches > 0 && label)
    sendLoginEvent("login", "skip.other_session", *label, std::nullopt);
}

// The error is boxed in a shared object so that it fits into the notification's dictionary;
// observers unwrap it from the key "error".
void VXLoginController::postFailure(const char* name,
                                    const std::string& action,
                                    const platform::Error& error) {
  platform::NotificationCenter::defaultCenter().post(
      name, shared_from_this(),
      platform::Value::dictionary(
          {{"userObject", action},
           {"error", platform::Value(std::make_shared<VXLoginErrorBox>(error))}}));
}

void VXLoginController::trackLoginFailureWithAction(const std::string& action,
                                                    const platform::Error& error) {
  postFailure(kNotifyLoginControllerUserLoginDidFail, action, error);
}

void VXLoginController::trackRegistrationFailureWithAction(const std::string& action,
                                                           const platform::Error& error) {
  postFailure(kNotifyLoginControllerUserRegistrationDidFail, action, error);
}

// Has a side effect despite reading like a getter: the first call stores the key in the user
// defaults and later calls return null, even across launches. The key is stored before the
// strategy is asked, so a first call without one uses up the chance as well.
platform::Value VXLoginController::numberOfTimesStartedIfFirstLogin() {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  if (defaults->boolForKey(kVXLoginFirstLoginTrackedKey))
    return {};
  defaults->setBool(true, kVXLoginFirstLoginTrackedKey);
  auto s = strategy();
  return s ? s->loginNumberOfTimesAppStarted() : platform::Value();
}

// Failures.

void VXLoginController::showSystemAlert(const std::string& title, const std::string& message) {
  auto alert = platform::ui::AlertView::create(title, message, {}, VXLoginLocalized("Okay"));
  alert->show();
}

// Sorts the error into three kinds: errors from another domain get the general registration text,
// an address already in use gets its own alert with a login button, and other login errors get the
// carrier texts. Afterwards the caller's block or a system alert shows the message, and the
// failure is tracked and passed to the strategy in each case.
void VXLoginController::handleFailedRegistration(const platform::Error& error,
                                                 const std::string& trackIdentifier,
                                                 std::uint64_t loginType,
                                                 MessageBlock errorBlock) {
  std::optional<std::string> title;
  std::optional<std::string> message;
  if (error.domain != kVXLoginErrorDomain) {
    message = failureText(Flow::Registration, error);
  } else if (error.code == VXLoginErrorRudovoEmailInUse) {
    std::string email = error.userInfo["email"].stringValue();
    auto localization = VXLocalization::sharedLocalization();
    std::string format =
        localization
            ? localization->localizedStringWithKey(
                  "The email address %@ is already associated with a Kestravon account. Please "
                  "log in first and connect to Kestravon for docomo in the app Settings.",
                  "The email address %@ is already associated with a Kestravon account. Please "
                  "log in first and connect to Kestravon for docomo in the app Settings.",
                  kVXRudovoLocalizationTable)
            : "%@";
    // Only the first placeholder is replaced, and the 2 is its length. Without a localization the
    // format is just the placeholder, so the alert shows the bare address.
    if (auto at = format.find("%@"); at != std::string::npos)
      format.replace(at, 2, email);
    auto alert = platform::ui::AlertView::create(
        VXRudovoHelper::localized("Email address already in use"), format,
        std::static_pointer_cast<platform::ui::AlertViewDelegate>(sharedAs<VXLoginController>()),
        VXLoginLocalized("Cancel"), {VXLoginLocalized("Log in")});
    // The tag is how alertViewDidDismissWithButtonIndex recognises this alert.
    alert->setTag(1);
    alert->show();
    // Filled in right away so that the email login opens with the address; dismissing the alert in
    // another way empties the field again.
    if (mainLogin_)
      mainLogin_->setEmailText(email);
  } else {
    title = VXRudovoHelper::localized("Kestravon for docomo not connected");
    message = VXRudovoHelper::localized(
        error.code == VXLoginErrorRudovoOAuth
            ? "Seems like the docomo servers are currently unavailable. Please try again later."
            : "Seems like the servers are currently unavailable. Please try again later.");
  }
  // In the address-in-use case message is still empty. The block is then called with nullopt,
  // which lets the caller finish without a second text, and without a block no second alert
  // appears.
  if (errorBlock)
    errorBlock(message);
  else if (title || message)
    showSystemAlert(title.value_or(""), message.value_or(""));
  trackRegistrationFailureWithAction(trackIdentifier, error);
  informStrategyAnErrorOccurredWithLoginType(loginType);
}

void VXLoginController::alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert,
                                                           int buttonIndex) {
  if (!mainLogin_)
    return;
  // Index 1 is the login button, the only extra button of the alert tagged 1; cancel or another
  // alert clears the address.
  if (alert.tag() == 1 && buttonIndex == 1)
    mainLogin_->showEmailLogin();
  else
    mainLogin_->setEmailText("");
}

void VXLoginController::informStrategyAnErrorOccurredWithLoginType(std::uint64_t loginType) {
  if (auto s = strategy())
    s->loginWasUnsuccessfulWithLoginType(loginType);
}

bool VXLoginController::isOffline() const {
  return VXIsInternetOffline();
}

bool VXLoginController::showNetworkUnavailableAlert() {
  auto alert = VXMakeNetworkUnavailableAlert(
      std::static_pointer_cast<VXAlertViewDelegate>(sharedAs<VXLoginController>()));
  if (!alert)
    return false;
  networkAlert_ = alert;
  alert->showWithAnimation(VXAlertViewAnimationSlideFromBottom);
  return true;
}

// Returns true when the user is offline and the alert is up; the block is then kept until the
// alert closes. It returns false when online, and also when no alert could be made, and the block
// is not kept.
bool VXLoginController::stopsForOfflineWithBlock(MessageBlock errorBlock) {
  if (!isOffline() || !showNetworkUnavailableAlert())
    return false;
  alertCompletionBlock_ = std::move(errorBlock);
  alertCompletionPending_ = true;
  return true;
}

void VXLoginController::alertViewDidCloseWithButtonType(VXAlertView& alert, unsigned buttonType) {
  networkAlert_.reset();
  if (!alertCompletionPending_)
    return;
  alertCompletionPending_ = false;
  // The block is moved out and the pending flag cleared before it is called, so a block that tries
  // again and meets another offline alert can store its own without losing it here.
  auto block = std::move(alertCompletionBlock_);
  alertCompletionBlock_ = nullptr;
  if (block)
    block(std::nullopt);
}

// Steps: every wait for the server ends.

std::uint64_t VXLoginController::beginStep(Flow flow, MessageBlock errorBlock) {
  if (step_ && step_->deadlineTimer)
    platform::RunLoop::main().cancel(step_->deadlineTimer);
  step_ = Step{++lastStepId_, flow, std::move(errorBlock), 0, false};
  armStepDeadline();
  return step_->id;
}

// Starts the full waiting time again on each call, since a timer still running is cancelled first.
// The callback carries the step's id and does nothing if that step has ended by then.
void VXLoginController::armStepDeadline() {
  if (!step_)
    return;
  holdStepDeadline();
  std::weak_ptr<VXLoginController> weak = weakSelf();
  const std::uint64_t id = step_->id;
  step_->deadlineTimer = platform::RunLoop::main().postAfter(kStepDeadline, [weak, id] {
    auto self = weak.lock();
    if (!self || !self->isCurrentStep(id))
      return;
    // The timer has just fired, so its handle is cleared; otherwise endStep, called from failStep,
    // would try to cancel it.
    self->step_->deadlineTimer = 0;
    self->failStep(id,
                   platform::url_error::make(platform::url_error::kTimedOut,
                                             "The server did not answer the login in time."),
                   VXLoginFailureCause::NoAnswer);
  });
}

// Stops the clock but leaves the step running, and a later armStepDeadline starts it anew. A
// handle of 0 means no timer, so calling this twice does no harm.
void VXLoginController::holdStepDeadline() {
  if (step_ && step_->deadlineTimer)
    platform::RunLoop::main().cancel(std::exchange(step_->deadlineTimer, 0));
}

// Hands the error block to the caller, who decides whether to run it. For an id that is no longer
// current nothing changes and the result is null.
VXLoginController::MessageBlock VXLoginController::endStep(std::uint64_t id) {
  if (!isCurrentStep(id))
    return nullptr;
  holdStepDeadline();
  auto block = std::move(step_->errorBlock);
  step_.reset();
  return block;
}

void VXLoginController::cancelRunningStep() {
  if (!step_)
    return;
  // Both values are copied because endStep destroys the step. Its error block is dropped, so
  // giving up shows no error message.
  const Flow flow = step_->flow;
  const bool loggedIn = step_->awaitingUserData;
  endStep(step_->id);
  shouldContinueOnUserDataUpdate_ = false;
  // Waiting for user data means that the server had already accepted the login, so it has to be
  // taken back and not just forgotten.
  if (loggedIn)
    undoLateLogin();
  // The page out in the browser is given up with the session that waits for it.
  if (flow == Flow::Facebook)
    if (auto provider = VXSocialLoginProvider::sharedProvider())
      provider->closeFacebookSession();
}

void VXLoginController::undoLateLogin() {
  // The user was told the login failed (or gave it up): nobody stays logged in behind it.
  shouldContinueOnUserDataUpdate_ = false;
  auto module = userModule();
  if (!module || !module->isCurrentUserLoggedIn())
    return;
  VXLoggingService::sharedService()->logInfoWithFormat(
      "Login: an answer came after the login had ended; the account is logged out again");
  // The continuation flag is already off here, so a user data notification raised by this logout
  // only refreshes user_ and does not restart the login.
  module->logout();
  user_ = module->defaultUser();
}

// Matters only while a step waits for the data that follows an accepted login; failed loads at
// other times are ignored.
void VXLoginController::userDataLoadFailed(const platform::Notification& notification) {
  if (!step_ || !step_->awaitingUserData)
    return;
  auto response = notification.userInfo["error"].asObjectOf<VXNErrorResponse>();
  auto engine = engineForFailures();
  auto cause = VXLoginFailureCauseOf(response.get(), engine.get());
  // The server let the login through and then failed it, whatever its status says.
  if (!VXLoginSharedFailureText(cause))
    cause = VXLoginFailureCause::ServerFailed;
  // Prefers the error in the response; failing that, one is built from the HTTP status, or from 0
  // when there was no response at all.
  platform::Error error =
      response && response->error
          ? *response->error
          : platform::Error(VXNetworkErrorDomain, response ? response->httpStatusCode : 0,
                            "The server did not give the user's data after the login.");
  failStep(step_->id, error, cause);
}

// The common exit for failed steps. An id that is no longer current is ignored, so a timeout and a
// late answer cannot both report the same step. A cause passed in decides the text; without one it
// is worked out from the error.
void VXLoginController::failStep(std::uint64_t id,
                                 const platform::Error& error,
                                 std::optional<VXLoginFailureCause> cause) {
  if (!isCurrentStep(id))
    return;
  const Flow flow = step_->flow;
  const bool loggedIn = step_->awaitingUserData;
  // The step is ended before any callback runs, so an error block may begin a new step without
  // this method destroying it.
  auto block = endStep(id);
  // No user data arriving later continues this login.
  shouldContinueOnUserDataUpdate_ = false;
  // The account answered but its data never came: the login is taken back, so that the user is
  // not left half logged in behind the start screen.
  if (loggedIn)
    undoLateLogin();
  const std::string message = cause ? failureTextForCause(flow, *cause) : failureText(flow, error);
  switch (flow) {
    case Flow::EmailLogin:
    case Flow::Facebook:
      if (block)
        block(message);
      trackLoginFailureWithAction(flow == Flow::EmailLogin ? "kestravon" : "facebook", error);
      informStrategyAnErrorOccurredWithLoginType(flow == Flow::EmailLogin ? VXLoginTypeEmail
                                                                          : VXLoginTypeFacebook);
      break;
    case Flow::Registration:
      // The block is handed on rather than run here, because handleFailedRegistration decides
      // between block and system alert and does the tracking itself.
      handleFailedRegistration(error, "kestravon", VXLoginTypeEmail, block);
      break;
    case Flow::PasswordReset:
      if (block)
        block(message);
      break;
    case Flow::Carrier:
      // Wrapped in the login domain so that handleFailedRegistration takes its carrier branch.
      // That branch sets its own title and text, so the message inside this error is not the one
      // displayed.
      handleFailedRegistration(
          platform::Error(kVXLoginErrorDomain, VXLoginErrorRudovoLogin, message,
                          platform::Value::dictionary({{"email", ""}})),
          "rudovo", VXLoginTypeRudovo, block);
      dismissPresentedAndForgetFormSheet(isTablet());
      break;
  }
}

// The engine helps to classify a failure; when this controller has none, the default one is used.
std::shared_ptr<VXNetworkEngine> VXLoginController::engineForFailures() const {
  auto engine = networkEngine();
  return engine ? engine : VXNetworkEngine::defaultEngine();
}

std::string VXLoginController::failureText(Flow flow, const platform::Error& error) const {
  auto engine = engineForFailures();
  return failureTextForCause(flow, VXLoginFailureCauseOf(error, engine.get()));
}

// Causes with a shared text read the same in each flow. Only the others get wording of their own,
// so a refused email login asks about the credentials while a refused registration may name an
// existing account.
std::string VXLoginController::failureTextForCause(Flow flow, VXLoginFailureCause cause) const {
  if (auto shared = VXLoginSharedFailureText(cause))
    return *shared;
  switch (flow) {
    case Flow::EmailLogin:
      return VXLoginLocalized("Please double-check your login credentials");
    case Flow::Registration:
      return VXLoginLocalized(cause == VXLoginFailureCause::AccountExists
                                  ? "A user with this email address already exists."
                                  : "Register User failed");
    case Flow::Facebook:
      return VXLoginLocalized("Login failed");
    default:
      // Password reset and the carrier flow end up here. The result is dereferenced unchecked, so
      // ServerFailed must keep a shared text.
      return *VXLoginSharedFailureText(VXLoginFailureCause::ServerFailed);
  }
}
