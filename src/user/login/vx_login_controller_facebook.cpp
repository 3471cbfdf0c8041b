/*
 * Logs a user in through Facebook, or registers them when the server does not know their Facebook
 * id. loginViaFacebookWithCompletionBlock opens a step, then loginViaFacebook takes one of two
 * roads by the token in user_: with a token it asks the user module to log in, without one it
 * requests an account, reads the profile and asks the server about the id. A known id leads back
 * to loginViaFacebook, which now finds a token; an unknown id is registered. The login callbacks
 * hold the controller weakly and go on only while their step is current. The profile picture is
 * fetched separately, after a registration.
 */
#include "platform/facebook/facebook.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/localization/vx_localization.h"
#include "src/framework/resources/vx_url_image_loader.h"
#include "src/network/client/vx_network_engine.h"
#include "src/user/login/vx_login_controller.h"
#include "src/user/login/vx_social_login_provider.h"
#include "src/user/vx_user_module_helper.h"

namespace {

// "MM/dd/yyyy" in the Gregorian calendar; none for anything else.
std::optional<platform::Date> facebookBirthday(const platform::Value& value) {
  if (!value.isString())
    return std::nullopt;
  // The fixed locale keeps the user's regional settings out of the parsing. The time zone is the
  // default one, so the caller makes the date time zone independent before storing it.
  platform::DateFormatter formatter("MM/dd/yyyy", platform::Locale("en_US_POSIX"),
                                    platform::TimeZone::defaultTimeZone());
  auto date = formatter.dateFromString(value.stringValue());
  // Formatting the date back and comparing rejects text the parser may accept loosely. "3/7/1990"
  // would come back as "03/07/1990" and so counts as no birthday, as does "03/07" without a year.
  if (!date || formatter.stringFromDate(*date) != value.stringValue())
    return std::nullopt;
  return date;
}

// A missing or non-string profile field becomes empty text, so an absent field does not stop the
// registration.
std::string facebookText(const platform::Value& value) {
  return value.isString() ? value.stringValue() : std::string();
}

}  // namespace

// The two restart flags are reset only here. The retries call loginViaFacebook directly, so one
// attempt gets at most one restart for a token the server rejects and one for a token the profile
// request rejects. Resetting them in loginViaFacebook would let a rejected token loop.
void VXLoginController::loginViaFacebookWithCompletionBlock(MessageBlock completion) {
  facebookTokenRestartUsed_ = false;
  facebookProfileRestartUsed_ = false;
  // The step must begin before loginViaFacebook runs, because that method reads currentStepId()
  // and binds its callbacks to it.
  const std::uint64_t step = beginStep(Flow::Facebook, std::move(completion));
  std::weak_ptr<VXLoginController> weak = weakSelf();
  // Every end of the attempt goes through its step: the screen hears once, and nothing after the
  // user's cancel or the deadline.
  MessageBlock told = [weak, step](const std::optional<std::string>& message) {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto block = self->endStep(step))
      block(message);
  };
  loginViaFacebook(std::move(told), false);
}

// Runs again within the same step for each retry: it begins no step of its own, and the callers in
// the callbacks have just checked that theirs is current. The token in user_ alone picks the road,
// so a caller steers it by setting or emptying that token first.
void VXLoginController::loginViaFacebook(MessageBlock completion, bool restart) {
  if (stopsForOfflineWithBlock(completion)) {
    // The alert waits for the user, not for the server.
    holdStepDeadline();
    return;
  }
  auto module = userModule();
  if (!module) {
    if (completion)
      completion(VXLoginLocalized("Login failed"));
    return;
  }
  // A login still waits for the user's data from the server, unlike the registration further down,
  // which sets this to false.
  shouldContinueOnUserDataUpdate_ = true;
  const std::uint64_t step = currentStepId();
  std::weak_ptr<VXLoginController> weak = weakSelf();

  // Reached with a token on a repeated login, after a renewal, or when the profile check found the
  // id on the server.
  if (user_ && !user_->facebookAccessToken().empty()) {
    user_->setLoginType(VXLoginTypeFacebook);
    armStepDeadline();
    module->loginUser(
        user_,
        [weak, step](const UserPtr& user) {
          auto self = weak.lock();
          if (!self)
            return;
          // A success that comes after the step has ended has already logged the user in, so it is
          // undone rather than ignored. Late errors leave nothing to undo and are just dropped.
          if (!self->isCurrentStep(step)) {
            self->undoLateLogin();
            return;
          }
          self->user_ = user;
          // The server's user data comes next, with a deadline of its own.
          self->step_->awaitingUserData = true;
          self->armStepDeadline();
          self->trackLoginWithAction("facebook");
          self->continueAfterRegistration();
        },
        [weak, step, completion](const platform::Error& error) {
          auto self = weak.lock();
          if (!self || !self->isCurrentStep(step))
            return;
          // An error code has meaning only within its domain, so both are compared.
          bool rejectedToken = error.domain == VXUserModuleErrorDomain &&
                               error.code == VXUserModuleErrorFacebookLoginPaymentRequired;
          // On the first rejection the flag is false: it is set, the token emptied and an account
          // requested, and loginViaFacebook tries again with the new token. If that token is
          // rejected too, the flag is true and the user gets the failure text.
          if (rejectedToken && !self->facebookTokenRestartUsed_) {
            // The server rejected the token: one fresh account request and one more try.
            self->facebookTokenRestartUsed_ = true;
            if (self->user_)
              self->user_->setFacebookAccessToken("");
            // The user answers Facebook's page in the browser, which has its own limit.
            self->holdStepDeadline();
            self->renewFacebookAccountCredentialsWithBlock(
                [weak, step, completion](const std::optional<VXSAccount>& account) {
                  auto self = weak.lock();
                  if (!self || !self->isCurrentStep(step))
                    return;
                  if (self->user_)
                    self->user_->setFacebookAccessToken(account ? account->oauthToken : "");
                  self->loginViaFacebook(completion, true);
                });
          } else if (completion) {
            completion(self->failureText(Flow::Facebook, error));
          }
          self->trackLoginFailureWithAction("facebook", error);
          self->informStrategyAnErrorOccurredWithLoginType(VXLoginTypeFacebook);
        });
    return;
  }

  // Checked before user_ is replaced below, so a build without the Facebook login leaves the
  // current user as it was.
  auto provider = VXSocialLoginProvider::sharedProvider();
  if (!provider || !provider->loginToSocialCommunityWithType(VXSCommunityTypeFacebook)) {
    // The social login is not part of this build.
    if (completion)
      completion(VXLoginLocalized("Facebook login is not available."));
    informStrategyAnErrorOccurredWithLoginType(VXLoginTypeFacebook);
    return;
  }
  // From here on the token and the profile fields are collected in this user object, which is
  // later logged in or registered.
  user_ = module->defaultUser();
  // The user answers Facebook's page in the browser, which has its own limit.
  holdStepDeadline();
  requestFacebookAccountAndCallBlock(
      [weak, step, completion](const std::optional<VXSAccount>& account) {
        auto self = weak.lock();
        if (!self || !self->isCurrentStep(step))
          return;
        // No account means the login was not granted, so the attempt ends without a message. An
        // account with an empty token means it was granted but gave nothing to log in with, and
        // that case shows the alert.
        if (!account) {
          if (completion)
            completion(std::nullopt);
          self->trackRegistrationFailureWithAction(
              "facebook", platform::Error(kVXLoginErrorDomain, VXLoginErrorNoFacebookAccount));
          return;
        }
        if (account->oauthToken.empty()) {
          if (auto provider = VXSocialLoginProvider::sharedProvider())
            if (auto login = provider->loginToSocialCommunityWithType(VXSCommunityTypeFacebook))
              login->showAlertViewWhenAuthenticationFailed();
          if (completion)
            completion(std::nullopt);
          self->informStrategyAnErrorOccurredWithLoginType(VXLoginTypeFacebook);
          return;
        }
        if (self->user_)
          self->user_->setFacebookAccessToken(account->oauthToken);
        // The browser part is over and the next answer comes from a server, so the deadline that
        // was on hold runs again.
        self->armStepDeadline();
        platform::facebook::RequestConnection::startForMe(
            [weak, step, completion](const auto&, const platform::Value& result,
                                     const std::optional<platform::Error>& error) {
              // The kit may answer on any thread.
              platform::RunLoop::main().post([weak, step, completion, result, error] {
                // The step is checked inside the posted task, not before posting, since the user
                // may cancel while the task waits. The result and error are captured by copy
                // because the references end with the callback.
                auto self = weak.lock();
                if (self && self->isCurrentStep(step))
                  self->handleFacebookProfileResult(result, error, completion);
              });
            });
      });
}

// Expects to run on the main loop with its step current, as its caller ensures. An error ends the
// attempt or restarts it once; a usable profile fills user_ before the server is asked, so both
// the login and the registration carry it.
void VXLoginController::handleFacebookProfileResult(const platform::Value& result,
                                                    const std::optional<platform::Error>& error,
                                                    MessageBlock completion) {
  if (error) {
    const auto& body = error->userInfo[platform::facebook::kParsedJSONResponseKey]["body"];
    const auto& fbError = body["error"];
    // Both values are type-checked before they are read, as the error may carry no parsed body.
    // Code 190 with subcode 460 ends the attempt with the alert. Code 190 with another subcode or
    // none empties the token and starts over once, and a second 190 falls through to the error's
    // own text.
    if (fbError["code"].isNumber() && fbError["code"].integerValue() == 190) {
      if (fbError["error_subcode"].isNumber() && fbError["error_subcode"].integerValue() == 460) {
        if (auto provider = VXSocialLoginProvider::sharedProvider())
          if (auto login = provider->loginToSocialCommunityWithType(VXSCommunityTypeFacebook))
            login->showAlertViewWhenAuthenticationFailed();
        if (completion)
          completion(std::nullopt);
        informStrategyAnErrorOccurredWithLoginType(VXLoginTypeFacebook);
        return;
      }
      if (!facebookProfileRestartUsed_) {
        facebookProfileRestartUsed_ = true;
        // Without emptying the token, loginViaFacebook would go straight to the server login with
        // the token Facebook has just refused.
        if (user_)
          user_->setFacebookAccessToken("");
        loginViaFacebook(completion, true);
        return;
      }
    }
    if (completion)
      completion(error->localizedDescription());
    informStrategyAnErrorOccurredWithLoginType(VXLoginTypeFacebook);
    return;
  }
  if (!result.isDictionary() || !user_) {
    if (completion)
      completion(VXLoginLocalized("Login failed"));
    informStrategyAnErrorOccurredWithLoginType(VXLoginTypeFacebook);
    return;
  }
  user_->setEmail(facebookText(result["email"]));
  user_->setFirstName(facebookText(result["first_name"]));
  user_->setLastName(facebookText(result["last_name"]));
  user_->setGenderIsMale(facebookText(result["gender"]) == "male");
  // The birthday is set only when it parses. The text fields above are overwritten even when the
  // profile lacks them.
  if (auto birthday = facebookBirthday(result["birthday"]))
    user_->setBirthday(VXUserModuleHelper::timeZoneIndependentDateFromDate(*birthday));
  user_->setLoginType(VXLoginTypeFacebook);
  // The id may come as text or as a number: both "42" and 42 give "42". Any other type gives empty
  // text, for which no picture is loaded later.
  std::string facebookId = result["id"].isString()   ? result["id"].stringValue()
                           : result["id"].isNumber() ? std::to_string(result["id"].integerValue())
                                                     : std::string();
  auto engine = networkEngine();
  if (!engine)
    engine = VXNetworkEngine::defaultEngine();
  const std::uint64_t step = currentStepId();
  std::weak_ptr<VXLoginController> weak = weakSelf();
  armStepDeadline();
  engine->checkIfFacebookUserIdExists(
      facebookId,
      [weak, step, completion,
       facebookId](const std::shared_ptr<VXNCheckUserCredentialsSuccessResponse>& response) {
        auto self = weak.lock();
        if (!self || !self->isCurrentStep(step))
          return;
        // user_ already holds the token, so this call takes the server login road and asks for no
        // second account.
        if (response && response->credentialExists) {
          self->loginViaFacebook(completion, true);
          return;
        }
        auto module = self->userModule();
        if (!module) {
          if (completion)
            completion(VXLoginLocalized("Login failed"));
          return;
        }
        self->armStepDeadline();
        module->registerUser(
            self->user_,
            [weak, step, facebookId](const UserPtr& user) {
              auto self = weak.lock();
              if (!self)
                return;
              // The server has already registered the user when this comes late, so it has to be
              // undone, as with a late login.
              if (!self->isCurrentStep(step)) {
                self->undoLateLogin();
                return;
              }
              self->user_ = user;
              self->uploadFacebookProfileImage(facebookId);
              self->shouldContinueOnUserDataUpdate_ = false;
              self->trackRegistrationWithAction("facebook");
              self->continueAfterRegistration();
            },
            [weak, step, completion](const platform::Error& error) {
              auto self = weak.lock();
              if (self && self->isCurrentStep(step))
                self->handleFailedRegistration(error, "facebook", VXLoginTypeFacebook, completion);
            });
      },
      [weak, step, completion](const std::shared_ptr<VXNErrorResponse>& error) {
        auto self = weak.lock();
        if (!self || !self->isCurrentStep(step))
          return;
        // Only causes with a shared text are named to the user. A 503 gives the ServerFailed text,
        // while a 404 is Refused, has no shared text and shows "No Connection".
        auto engine = self->engineForFailures();
        auto cause = VXLoginFailureCauseOf(error.get(), engine.get());
        if (completion)
          completion(VXLoginSharedFailureText(cause).value_or(VXLoginLocalized("No Connection")));
        self->informStrategyAnErrorOccurredWithLoginType(VXLoginTypeFacebook);
      });
}

// The block runs as a task on the main loop, not inside this call, even when there is no login to
// ask. It gets nullopt when access was not granted.
void VXLoginController::requestFacebookAccountAndCallBlock(
    std::function<void(const std::optional<VXSAccount>&)> block) {
  auto provider = VXSocialLoginProvider::sharedProvider();
  auto login =
      provider ? provider->loginToSocialCommunityWithType(VXSCommunityTypeFacebook) : nullptr;
  if (!login) {
    // The social login is not available in this build: no account.
    platform::RunLoop::main().post([block] {
      if (block)
        block(std::nullopt);
    });
    return;
  }
  std::weak_ptr<VXLoginController> weak = weakSelf();
  login->loginWithCompletionHandler([weak, block](int status,
                                                  const std::optional<VXSAccount>& account,
                                                  const std::optional<platform::Error>&) {
    platform::RunLoop::main().post([weak, block, status, account] {
      auto self = weak.lock();
      if (!self)
        return;
      // A grant without an account is passed on as a default account instead of nullopt, so the
      // caller goes on to look at its token rather than treating it as a cancel.
      if (status == VXSLoginStatusGranted) {
        if (self->user_ && account)
          self->user_->setFacebookAccessToken(account->oauthToken);
        if (block)
          block(account ? account : std::optional<VXSAccount>(VXSAccount{}));
      } else if (block) {
        // Failed, cancelled, or a status no login gives: no account, and the login ends.
        block(std::nullopt);
      }
    });
  });
}

void VXLoginController::renewFacebookAccountCredentialsWithBlock(
    std::function<void(const std::optional<VXSAccount>&)> block) {
  requestFacebookAccountAndCallBlock([block](const std::optional<VXSAccount>& account) {
    if (block)
      block(account);
  });
}

// The handler runs on the main loop and only when there is an address. After an error or a profile
// without a picture it is not called, so nothing may wait for it.
void VXLoginController::requestFacebookImageWithCompletionHandler(
    std::function<void(const std::string&)> handler) {
  platform::facebook::RequestConnection::startWithGraphPath(
      "me", platform::Value::dictionary({{"fields", "picture.type(large)"}}), "GET",
      [handler](const auto&, const platform::Value& result,
                const std::optional<platform::Error>& error) {
        if (error || !handler)
          return;
        const auto& url = result["picture"]["data"]["url"];
        if (url.isString())
          platform::RunLoop::main().post([handler, text = url.stringValue()] { handler(text); });
      });
}

void VXLoginController::uploadFacebookProfileImage(const std::string& facebookUserId) {
  auto session = platform::facebook::Session::activeSession();
  if (!session || !session->isOpen() || facebookUserId.empty())
    return;
  // The public picture from the configured Graph address (HTTPS by default), never plain HTTP.
  platform::URL base = platform::facebook::Settings::graphBaseURL();
  if (base.scheme() != "https" && !base.hasLoopbackHost())
    return;
  // A trailing slash is dropped because one is added below: "base/" and "base" both give
  // "base/42/picture". Encoding the id keeps its characters from changing the path.
  std::string root = base.absoluteString();
  if (!root.empty() && root.back() == '/')
    root.pop_back();
  auto address = platform::URL::parse(root + "/" + VXHelper::urlencode(facebookUserId) +
                                      "/picture?width=800&height=800");
  auto loader = VXURLImageLoader::withRelativeCachePath("facebookImage");
  if (!address || !loader)
    return;
  std::weak_ptr<VXLoginController> weak = weakSelf();
  // The callback keeps the loader alive until the image arrives, but not the controller. A failed
  // load is ignored, as the account works without a picture.
  loader->loadImageWithURL(*address,
                           [weak, loader](std::shared_ptr<platform::graphics::Image> image) {
                             auto self = weak.lock();
                             if (self && image)
                               self->uploadUserImage(image, nullptr);
                           });
}
