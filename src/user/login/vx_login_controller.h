#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "src/uikit/alert/vx_alert_view.h"
#include "src/user/login/vx_login_failure.h"
#include "src/user/login/vx_login_screens.h"
#include "src/user/login/vx_login_strategy.h"
#include "src/user/oauth/vx_oauth_login_view_controller.h"
#include "src/user/vx_user_module.h"

class VXNetworkEngine;
class VXNUploadUserAvatarImageSuccessResponse;
struct VXSAccount;

inline constexpr const char* kVXLoginErrorDomain = "com.kestravon.ios.kestravon.login";
enum VXLoginErrorCode : std::int64_t {
  VXLoginErrorNoFacebookAccount = 1000,
  VXLoginErrorPasswordPolicy = 1001,
  VXLoginErrorRudovoOAuth = 1002,
  VXLoginErrorRudovoEmailInUse = 1003,
  VXLoginErrorRudovoLogin = 1004,
};

// Profile values that must be known after a login.
inline constexpr const char* kVXLoginAdditionalInfoActivityLevel =
    "kVXLoginAdditionalInfoActivityLevel";
inline constexpr const char* kVXLoginAdditionalInfoHeight = "kVXLoginAdditionalInfoHeight";
inline constexpr const char* kVXLoginAdditionalInfoWeight = "kVXLoginAdditionalInfoWeight";

// Posted with the action name ("kestravon", "facebook", "rudovo") under "userObject".
inline constexpr const char* kNotifyVXLoginControllerUserDidLogin =
    "kNotifyVXLoginControllerUserDidLogin";
inline constexpr const char* kNotifyVXLoginControllerUserDidRegister =
    "kNotifyVXLoginControllerUserDidRegister";
// Posted with the coordinator as object; user info {"userObject": action, "error": error}.
inline constexpr const char* kNotifyLoginControllerUserLoginDidFail =
    "kNotifyLoginControllerUserLoginDidFail";
inline constexpr const char* kNotifyLoginControllerUserRegistrationDidFail =
    "kNotifyLoginControllerUserRegistrationDidFail";

// Standard user defaults keys.
inline constexpr const char* kVXLoginFirstLoginTrackedKey = "Login_FirstLoginTracked";
inline constexpr const char* kUserDefaultsUserImageSavedToDiskDateKey =
    "kUserDefaultsUserImageSavedToDiskDateKey";

// The platform error carrying a login error's failed e-mail address (a boxed error travels in
// notifications).
class VXLoginErrorBox : public platform::Object {
 public:
  explicit VXLoginErrorBox(platform::Error e) : error(std::move(e)) {}
  platform::Error error;
};

// Stands between the login screens and the user module: builds the login and profile views,
// runs every way into an account, decides whether the profile form must still ask for data,
// tracks successes and failures and reports to its strategy. Main thread only; work that
// leaves it (avatar encoding, the Facebook kit) comes back before it touches the coordinator.
class VXLoginController : public platform::Object,
                          public VXAlertViewDelegate,
                          public VXParallaxScrollViewControllerDelegate,
                          public VXOAuthLoginDelegate,
                          public platform::ui::AlertViewDelegate {
 public:
  using UserPtr = std::shared_ptr<VXDatabaseUser>;
  using MessageBlock = std::function<void(const std::optional<std::string>& message)>;
  using CompletionBlock = std::function<void()>;
  using ImageUploadHandler =
      std::function<void(const std::shared_ptr<VXNUploadUserAvatarImageSuccessResponse>& response,
                         const std::optional<platform::Error>& error)>;

  // How long one server step of a login, registration or password reset may take before the
  // user is told the server did not answer (the server client gives up on its own after three
  // tries of 20 s each). The wait in the browser of a Facebook login has the browser's limit.
  static constexpr double kStepDeadline = 60.0;

  // userModule: the module to work with (the shared one when empty).
  static std::shared_ptr<VXLoginController> create(std::weak_ptr<VXUserModule> userModule = {});
  ~VXLoginController() override;

  // Configuration.
  std::shared_ptr<VXNetworkEngine> networkEngine() const { return networkEngine_.lock(); }
  void setNetworkEngine(const std::shared_ptr<VXNetworkEngine>& engine);
  std::shared_ptr<VXLoginStrategy> strategy() const { return strategy_.lock(); }
  void setStrategy(std::weak_ptr<VXLoginStrategy> strategy) { strategy_ = std::move(strategy); }
  const std::vector<std::string>& requiredAdditionalInfo() const { return requiredAdditionalInfo_; }
  void setRequiredAdditionalInfo(std::vector<std::string> keys) {
    requiredAdditionalInfo_ = std::move(keys);
  }
  std::shared_ptr<platform::graphics::Image> customLogoImage() const { return customLogoImage_; }
  void setCustomLogoImage(std::shared_ptr<platform::graphics::Image> image) {
    customLogoImage_ = std::move(image);
  }
  // Offers the carrier login; only when the carrier's client is configured.
  void enableRudovoLogin();
  void setPasswordPolicyFailed(bool failed) { passwordPolicyFailed_ = failed; }
  UserPtr user() const { return user_; }

  // State.
  bool canShowLoginView() const { return canShowLoginView_; }
  bool uploadingImage() const { return uploadingImage_; }
  bool shouldContinueOnUserDataUpdate() const { return shouldContinueOnUserDataUpdate_; }
  bool didRegisterViaThisApp() const { return didRegisterViaThisApp_; }
  bool passwordPolicyFailed() const { return passwordPolicyFailed_; }
  bool isRudovoEnabled() const { return isRudovoEnabled_; }
  int currentMode() const { return currentMode_; }
  std::shared_ptr<platform::ui::NavigationController> navigationController() const {
    return navigationController_;
  }
  std::shared_ptr<VXMainLoginScreen> mainLoginViewController() const { return mainLogin_; }
  std::shared_ptr<platform::ui::NavigationController> formSheetNavigationController() const {
    return formSheet_;
  }
  const std::optional<std::string>& rudovoRefreshToken() const { return rudovoRefreshToken_; }
  // Whether a login, registration or password reset waits for the server (or, for Facebook,
  // for the login in the browser).
  bool isWaitingForServer() const { return step_.has_value(); }
  // The user gave up the running login: it ends without a message, a Facebook login's page in
  // the browser is given up, and a late answer of the server changes nothing.
  void cancelRunningStep();

  // View builders; each stores and returns navigationController (nullptr without screens).
  std::shared_ptr<platform::ui::NavigationController> loginView();
  std::shared_ptr<platform::ui::NavigationController> loginViewIncludingTryoutViews(bool include);
  std::shared_ptr<platform::ui::NavigationController> loginViewWithTourPages(
      std::vector<std::shared_ptr<platform::ui::ViewController>> tourPages,
      std::vector<std::shared_ptr<platform::graphics::Image>> backgroundImages,
      std::vector<double> backgroundImageOffsets,
      double leftXBackgroundOffset,
      double rightXBackgroundOffset);
  std::shared_ptr<platform::ui::NavigationController> loginViewWithCustomMainLoginViewController(
      const std::shared_ptr<VXMainLoginScreen>& screen);
  std::shared_ptr<platform::ui::NavigationController> loginChangeUserDataView();
  std::shared_ptr<platform::ui::NavigationController>
  loginChangeUserDataViewWithCustomLeftBarButtonItem(
      std::shared_ptr<platform::ui::BarButtonItem> item,
      std::shared_ptr<platform::ui::View> customInfoView = nullptr);

  // Navigation.
  void scrollToLoginPageAnimated(bool animated);
  void showStatusBarAnimated(bool animated);
  void hideStatusBarAnimated(bool animated);

  // E-mail, password reset, registration and profile.
  void loginViaUsername(const std::string& email,
                        const std::string& password,
                        MessageBlock errorBlock);
  void resetPasswordForEmail(const std::string& email,
                             CompletionBlock completion,
                             MessageBlock errorBlock);
  void showRegistration();
  void cancelRegistration();
  void registerWithUserInfo(const UserPtr& userInfo,
                            std::shared_ptr<platform::graphics::Image> image,
                            MessageBlock errorBlock);
  void updateUserData(const UserPtr& user);
  void updateUserData(const UserPtr& user,
                      std::shared_ptr<platform::graphics::Image> image,
                      CompletionBlock errorBlock);
  void uploadUserImage(std::shared_ptr<platform::graphics::Image> image,
                       ImageUploadHandler handler);
  void uploadUserImageIfNecessary();
  std::optional<std::string> localImagePathForUser(const UserPtr& user) const;
  void saveUserImageToDisk(const std::shared_ptr<platform::graphics::Image>& image);
  void saveUserImageDataToDisk(const platform::Data& data);

  // Facebook.
  void loginViaFacebookWithCompletionBlock(MessageBlock completion);
  void requestFacebookAccountAndCallBlock(
      std::function<void(const std::optional<VXSAccount>&)> block);
  void renewFacebookAccountCredentialsWithBlock(
      std::function<void(const std::optional<VXSAccount>&)> block);
  void requestFacebookImageWithCompletionHandler(std::function<void(const std::string&)> handler);
  void uploadFacebookProfileImage(const std::string& facebookUserId);

  // The carrier.
  void showRudovoRegistration();
  void cancelRudovoRegistration();
  void loginViaRudovoId(const std::string& rudovoId,
                        const std::string& email,
                        const std::string& refreshToken,
                        MessageBlock completion);
  void oauthLoginDidReceiveAccessToken(const std::string& accessToken,
                                       const std::string& refreshToken) override;
  void oauthLoginDidFailReceivingAccess(const platform::Error& error) override;
  void oauthLoginDidReceiveAdditionalData(const platform::Value& data) override;
  void oauthLoginDidFailReceivingAdditionalData(
      const std::optional<platform::Error>& error) override;
  bool oauthLoginViewControllerRequestDismiss() override;

  // Anonymous use and logout.
  void loginAnonymous();
  void logout();

  // Finishing.
  void continueAfterRegistration();
  void saveLoggedInUserAndInformStrategy();
  std::optional<std::vector<std::string>> cleanRequiredAdditionalInfo() const;

  // Tracking.
  void trackLoginWithAction(const std::string& action);
  void trackRegistrationWithAction(const std::string& action);
  void trackAnonymousLogin();
  void trackLoginFailureWithAction(const std::string& action, const platform::Error& error);
  void trackRegistrationFailureWithAction(const std::string& action, const platform::Error& error);
  platform::Value numberOfTimesStartedIfFirstLogin();

  // Failures.
  void handleFailedRegistration(const platform::Error& error,
                                const std::string& trackIdentifier,
                                std::uint64_t loginType,
                                MessageBlock errorBlock);
  void informStrategyAnErrorOccurredWithLoginType(std::uint64_t loginType);
  bool isOffline() const;
  bool showNetworkUnavailableAlert();

  // Callbacks.
  bool parallaxScrollViewControllerShouldGoToPage(size_t page) override;
  void parallaxScrollViewControllerDidGoToPage(size_t page) override;
  void alertViewDidCloseWithButtonType(VXAlertView& alert, unsigned buttonType) override;
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert, int buttonIndex) override;
  void userDataDidChange();
  void userDidChange();

  VXLoginController() = default;

 private:
  void init();
  std::shared_ptr<VXUserModule> userModule() const;
  std::shared_ptr<VXLoginScreenFactory> factory() const;
  std::shared_ptr<VXLoginRegisterForm> defaultRegisterViewController();
  std::shared_ptr<VXLoginRegisterForm> defaultRegisterViewControllerWithEditModeAndTermsOfService();
  std::shared_ptr<platform::ui::NavigationController> wrapLoginRoot(
      std::shared_ptr<platform::ui::ViewController> root);
  bool isTablet() const;
  size_t loginPageIndex() const { return tourPageCount_; }
  // The offline guard: true when the flow must stop (the block waits for the alert).
  bool stopsForOfflineWithBlock(MessageBlock errorBlock);
  void postFailure(const char* name, const std::string& action, const platform::Error& error);
  void showSystemAlert(const std::string& title, const std::string& message);
  void startImageUploadCallback(const UserPtr& user,
                                const std::shared_ptr<platform::graphics::Image>& image);
  void handleFacebookProfileResult(const platform::Value& result,
                                   const std::optional<platform::Error>& error,
                                   MessageBlock completion);
  // One Facebook attempt; restart marks the automatic restarts inside an attempt.
  void loginViaFacebook(MessageBlock completion, bool restart);

  // The flow a step belongs to: it words the failure and reports it.
  enum class Flow { EmailLogin, Registration, PasswordReset, Facebook, Carrier };
  // The running flow's wait for the server: it ends once, with its answer, its deadline, the
  // failed load of the user's data after the login, or the user's cancel.
  struct Step {
    std::uint64_t id = 0;
    Flow flow = Flow::EmailLogin;
    MessageBlock errorBlock;
    std::uint64_t deadlineTimer = 0;
    // The account answered; the server's user data is still due.
    bool awaitingUserData = false;
  };
  // Starts a step (a running one ends silently) with its deadline; its id.
  std::uint64_t beginStep(Flow flow, MessageBlock errorBlock);
  bool isCurrentStep(std::uint64_t id) const { return step_ && step_->id == id; }
  std::uint64_t currentStepId() const { return step_ ? step_->id : 0; }
  // (Re)starts the current step's deadline, or holds it while the user is in the browser.
  void armStepDeadline();
  void holdStepDeadline();
  // Ends the step when it is the current one; its block (empty otherwise).
  MessageBlock endStep(std::uint64_t id);
  // The step ends unanswered (deadline) or its user data will not come: the flow's failure.
  // cause: the cause to tell (else the error's).
  void failStep(std::uint64_t id,
                const platform::Error& error,
                std::optional<VXLoginFailureCause> cause);
  // An account answer that came for a step which has ended: the login is taken back.
  void undoLateLogin();
  void userDataLoadFailed(const platform::Notification& notification);
  std::string failureText(Flow flow, const platform::Error& error) const;
  std::string failureTextForCause(Flow flow, VXLoginFailureCause cause) const;
  std::shared_ptr<VXNetworkEngine> engineForFailures() const;
  void dismissPresentedAndForgetFormSheet(bool removeBlur);
  std::weak_ptr<VXLoginController> weakSelf() { return sharedAs<VXLoginController>(); }

  std::weak_ptr<VXUserModule> userModule_;
  std::weak_ptr<VXNetworkEngine> networkEngine_;
  std::weak_ptr<VXLoginStrategy> strategy_;
  std::vector<std::string> requiredAdditionalInfo_;
  std::shared_ptr<platform::graphics::Image> customLogoImage_;
  UserPtr user_;

  bool canShowLoginView_ = false;
  bool uploadingImage_ = false;
  bool shouldContinueOnUserDataUpdate_ = false;
  bool didRegisterViaThisApp_ = false;
  bool passwordPolicyFailed_ = false;
  bool isRudovoEnabled_ = false;
  int currentMode_ = 0;

  std::shared_ptr<platform::ui::NavigationController> navigationController_;
  std::shared_ptr<VXMainLoginScreen> mainLogin_;
  std::shared_ptr<VXLoginTourContainer> tourContainer_;
  size_t tourPageCount_ = 0;
  std::shared_ptr<platform::ui::NavigationController> formSheet_;
  std::optional<std::string> rudovoRefreshToken_;
  MessageBlock alertCompletionBlock_;
  bool alertCompletionPending_ = false;
  // The automatic restarts of the running Facebook attempt that were used (each runs once).
  bool facebookTokenRestartUsed_ = false;
  bool facebookProfileRestartUsed_ = false;
  std::optional<Step> step_;
  std::uint64_t lastStepId_ = 0;
  std::shared_ptr<VXAlertView> networkAlert_;
  std::vector<std::shared_ptr<platform::ui::AlertView>> alerts_;
  std::vector<platform::ObserverToken> observers_;
};
