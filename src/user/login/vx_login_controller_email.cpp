#include <filesystem>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/image_io.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/localization/vx_localization.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/network/client/vx_network_engine.h"
#include "src/user/login/vx_login_controller.h"

// E-mail login.

void VXLoginController::loginViaUsername(const std::string& email,
                                         const std::string& password,
                                         MessageBlock errorBlock) {
  if (stopsForOfflineWithBlock(errorBlock))
    return;
  auto module = userModule();
  if (!module)
    return;
  user_ = module->defaultUser();
  user_->setEmail(email);
  user_->setPassword(password);
  user_->setLoginType(VXLoginTypeEmail);
  shouldContinueOnUserDataUpdate_ = true;
  const std::uint64_t step = beginStep(Flow::EmailLogin, std::move(errorBlock));
  std::weak_ptr<VXLoginController> weak = weakSelf();
  module->loginUser(
      user_,
      [weak, step](const UserPtr& user) {
        auto self = weak.lock();
        if (!self)
          return;
        if (!self->isCurrentStep(step)) {
          self->undoLateLogin();
          return;
        }
        self->user_ = user;
        // The server's user data comes next, with a deadline of its own.
        self->step_->awaitingUserData = true;
        self->armStepDeadline();
        self->trackLoginWithAction("kestravon");
        self->continueAfterRegistration();
      },
      [weak, step](const platform::Error& error) {
        auto self = weak.lock();
        if (!self || !self->isCurrentStep(step))
          return;
        auto block = self->endStep(step);
        if (block)
          block(self->failureText(Flow::EmailLogin, error));
        self->trackLoginFailureWithAction("kestravon", error);
        self->informStrategyAnErrorOccurredWithLoginType(VXLoginTypeEmail);
      });
}

// Password reset.

void VXLoginController::resetPasswordForEmail(const std::string& email,
                                              CompletionBlock completion,
                                              MessageBlock errorBlock) {
  if (stopsForOfflineWithBlock(errorBlock))
    return;
  auto engine = networkEngine();
  if (!engine)
    engine = VXNetworkEngine::defaultEngine();
  const std::uint64_t step = beginStep(Flow::PasswordReset, std::move(errorBlock));
  std::weak_ptr<VXLoginController> weak = weakSelf();
  engine->resetPasswordOfUserWithEmail(
      email,
      [weak, step, completion](const auto&) {
        auto self = weak.lock();
        if (!self || !self->isCurrentStep(step))
          return;
        self->endStep(step);
        if (completion)
          completion();
      },
      [weak, step](const std::shared_ptr<VXNErrorResponse>& error) {
        auto self = weak.lock();
        if (!self || !self->isCurrentStep(step))
          return;
        auto errorBlock = self->endStep(step);
        if (!errorBlock)
          return;
        std::int64_t status = error ? error->httpStatusCode : 0;
        if (status == 402) {
          errorBlock(VXLoginLocalized(
              "Sorry! We weren't able to find a Kestravon account associated with this email."));
          return;
        }
        // Without an answer from the server its status says nothing: the cause does.
        const std::string failed =
            VXLoginLocalized("An error occurred while resetting your password.");
        if (status == 0) {
          auto engine = self->engineForFailures();
          errorBlock(VXLoginSharedFailureText(VXLoginFailureCauseOf(error.get(), engine.get()))
                         .value_or(failed));
          return;
        }
        errorBlock(failed + " (" + std::to_string(status) + ")");
      });
}

// Registration.

void VXLoginController::showRegistration() {
  auto f = factory();
  if (!f)
    return;
  auto form = f->makeRegisterForm();
  form->setLoginController(weakSelf());
  form->setAdditionalInfo(requiredAdditionalInfo_);
  form->setRegisterMode(VXLoginRegisterModeRegistration);
  form->setShowTermsOfService(true);
  form->setUser(user_);
  if (isTablet()) {
    formSheet_ = f->makeFormSheetNavigationController(form->viewController());
    formSheet_->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FormSheet);
    if (navigationController_)
      navigationController_->presentViewController(formSheet_, true);
    if (mainLogin_)
      mainLogin_->blurCurrentView();
  } else if (navigationController_) {
    navigationController_->pushViewController(form->viewController(), true);
  }
}

void VXLoginController::dismissPresentedAndForgetFormSheet(bool removeBlur) {
  // Only what the login view presented: dismissing with nothing presented would close the
  // login view itself.
  if (navigationController_ && navigationController_->presentedViewController())
    navigationController_->dismissViewControllerAnimated(true);
  if (removeBlur && mainLogin_)
    mainLogin_->removeBlur();
  formSheet_.reset();
}

void VXLoginController::cancelRegistration() {
  if (!isTablet())
    return;
  if (mainLogin_)
    mainLogin_->removeBlur();
  dismissPresentedAndForgetFormSheet(false);
}

void VXLoginController::startImageUploadCallback(
    const UserPtr& user,
    const std::shared_ptr<platform::graphics::Image>& image) {
  if (auto s = strategy())
    if (!s->loginDidStartUserImageUploadForUserWithImage(user, image))
      s->loginDidStartUserImageUploadForUser(user);
}

void VXLoginController::registerWithUserInfo(const UserPtr& userInfo,
                                             std::shared_ptr<platform::graphics::Image> image,
                                             MessageBlock errorBlock) {
  if (stopsForOfflineWithBlock(errorBlock))
    return;
  auto module = userModule();
  if (!module || !userInfo)
    return;
  user_ = userInfo->transientCopy();
  user_->setLoginType(VXLoginTypeEmail);
  shouldContinueOnUserDataUpdate_ = false;
  const std::uint64_t step = beginStep(Flow::Registration, std::move(errorBlock));
  std::weak_ptr<VXLoginController> weak = weakSelf();
  module->registerUser(
      user_,
      [weak, image, step](const UserPtr& user) {
        auto self = weak.lock();
        if (!self)
          return;
        if (!self->isCurrentStep(step)) {
          self->undoLateLogin();
          return;
        }
        // The account exists: the picture's upload that may follow tells its own failure.
        self->endStep(step);
        self->user_ = user;
        if (!image) {
          self->trackRegistrationWithAction("kestravon");
          self->continueAfterRegistration();
          return;
        }
        self->startImageUploadCallback(user, image);
        self->uploadUserImage(image,
                              [weak](const auto&, const std::optional<platform::Error>& error) {
                                auto self = weak.lock();
                                if (!self)
                                  return;
                                if (error)
                                  if (auto f = self->factory())
                                    f->showAlertWithTitle(VXLoginLocalized("Image upload failed."));
                                if (auto s = self->strategy())
                                  s->loginDidFinishUserImageUploadForUser(self->user_);
                                self->trackRegistrationWithAction("kestravon");
                                self->continueAfterRegistration();
                              });
      },
      [weak, step](const platform::Error& error) {
        auto self = weak.lock();
        if (!self || !self->isCurrentStep(step))
          return;
        auto block = self->endStep(step);
        self->handleFailedRegistration(error, "kestravon", VXLoginTypeEmail, block);
      });
}

// Profile update.

void VXLoginController::updateUserData(const UserPtr& user) {
  updateUserData(user, nullptr, nullptr);
}

void VXLoginController::updateUserData(const UserPtr& user,
                                       std::shared_ptr<platform::graphics::Image> image,
                                       CompletionBlock errorBlock) {
  auto module = userModule();
  if (!module)
    return;
  if (image) {
    saveUserImageToDisk(image);
    startImageUploadCallback(user_, image);
  }
  std::weak_ptr<VXLoginController> weak = weakSelf();
  module->updateCurrentUserWithUser(
      user,
      [weak, image, errorBlock](const UserPtr& current) {
        auto self = weak.lock();
        if (!self)
          return;
        if (image)
          self->uploadUserImage(
              image, [weak, current, errorBlock](const auto&,
                                                 const std::optional<platform::Error>& error) {
                auto self = weak.lock();
                if (!self)
                  return;
                if (auto s = self->strategy())
                  s->loginDidFinishUserImageUploadForUser(current);
                if (error) {
                  if (auto f = self->factory())
                    f->showAlertWithTitle(VXLoginLocalized("Image upload failed."));
                  if (errorBlock)
                    errorBlock();
                }
              });
        if (self->currentMode_ == 0)
          self->saveLoggedInUserAndInformStrategy();
      },
      [weak, errorBlock](const platform::Error&) {
        auto self = weak.lock();
        if (!self)
          return;
        if (errorBlock)
          errorBlock();
        if (self->currentMode_ == 0)
          self->saveLoggedInUserAndInformStrategy();
      });
  if (currentMode_ == 1)
    if (auto s = strategy())
      s->loginDidUpdateUser(module->currentUser());
}

// The avatar.

std::optional<std::string> VXLoginController::localImagePathForUser(const UserPtr& user) const {
  if (!user)
    return std::nullopt;
  std::string documents = VXHelper::getDocumentDirectoryPath();
  if (documents.empty())
    return std::nullopt;
  return (std::filesystem::path(documents) /
          ("userImage_" + std::to_string(user->globalId()) + ".jpg"))
      .string();
}

void VXLoginController::saveUserImageToDisk(
    const std::shared_ptr<platform::graphics::Image>& image) {
  if (image)
    saveUserImageDataToDisk(platform::graphics::JPEGRepresentation(*image, 1.0));
}

void VXLoginController::saveUserImageDataToDisk(const platform::Data& data) {
  std::weak_ptr<VXLoginController> weak = weakSelf();
  platform::RunLoop::main().post([weak, data] {
    auto self = weak.lock();
    if (!self)
      return;
    auto path = self->localImagePathForUser(self->user_);
    if (!path)
      return;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), ec);
    if (auto status = platform::writeFileAtomically(*path, data); !status.ok())
      VXLoggingService::sharedService()->logWarningWithFormat(
          "Login: the profile picture could not be written: %s",
          status.error().localizedDescription().c_str());
  });
  platform::UserDefaults::standardUserDefaults()->setObject(
      platform::Value(platform::Date::now()), kUserDefaultsUserImageSavedToDiskDateKey);
}

void VXLoginController::uploadUserImage(std::shared_ptr<platform::graphics::Image> image,
                                        ImageUploadHandler handler) {
  if (uploadingImage_ || !image)
    return;
  uploadingImage_ = true;
  auto user = user_;
  auto path = localImagePathForUser(user);
  std::uint64_t globalId = user ? user->globalId() : 0;
  auto engine = networkEngine();
  if (!engine)
    engine = VXNetworkEngine::defaultEngine();
  std::weak_ptr<VXLoginController> weak = weakSelf();
  std::weak_ptr<VXNetworkEngine> weakEngine = engine;
  // Encoding a large picture takes a while: off the main thread.
  platform::DispatchQueue::global()->async(
      [weak, weakEngine, image, handler, user, path, globalId] {
        platform::Data data = platform::graphics::JPEGRepresentation(*image, 1.0);
        platform::RunLoop::main().post([weak, weakEngine, data, handler, user, path, globalId] {
          auto self = weak.lock();
          if (!self)
            return;
          self->saveUserImageDataToDisk(data);
          auto fail = [weak, handler, user, path](const platform::Error& error) {
            auto self = weak.lock();
            if (!self)
              return;
            // Cleared on every outcome, so that the next upload runs.
            self->uploadingImage_ = false;
            if (path && user) {
              user->setImageURLString(*path);
              user->save();
            }
            if (handler)
              handler(nullptr, error);
          };
          auto engine = weakEngine.lock();
          if (!engine) {
            fail(platform::Error(kVXLoginErrorDomain, 0, "No server connection"));
            return;
          }
          engine->uploadUserAvatarImageAsData(
              data, static_cast<std::int64_t>(globalId),
              [weak, handler, user,
               path](const std::shared_ptr<VXNUploadUserAvatarImageSuccessResponse>& response) {
                auto self = weak.lock();
                if (!self)
                  return;
                if (user && response && response->avatarUrl) {
                  user->setImageURLString(*response->avatarUrl);
                  user->save();
                }
                if (path) {
                  std::error_code ec;
                  std::filesystem::remove(*path, ec);
                }
                self->uploadingImage_ = false;
                if (handler)
                  handler(response, std::nullopt);
              },
              [fail](const std::shared_ptr<VXNErrorResponse>& error) {
                fail(error && error->error
                         ? *error->error
                         : platform::Error(kVXLoginErrorDomain, 0, "The picture upload failed"));
              });
        });
      });
}

void VXLoginController::uploadUserImageIfNecessary() {
  if (!user_ || uploadingImage_)
    return;
  std::string path = user_->imageURLString();
  if (path.empty() || !std::filesystem::is_regular_file(path))
    return;
  auto image = platform::graphics::Image::imageWithContentsOfFile(path);
  if (image)
    uploadUserImage(image, nullptr);
}
