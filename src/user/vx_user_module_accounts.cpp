// Login, registration, anonymous start, logout and profile upload.
#include <utility>

#include "platform/foundation/dispatch_queue.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/network/client/vx_server_operation.h"
#include "src/user/vx_user_conversion.h"
#include "src/user/vx_user_module.h"
#include "src/user/vx_user_module_internal.h"

using platform::Value;
using user_module::logError;
using user_module::saveOrLog;
using user_module::statusOf;

namespace {

// E-mail and password, or a Facebook token; with the carrier login also the carrier id and
// refresh token.
bool hasUsableCredentials(const VXDatabaseUser& user, bool carrier) {
  // The login type plays no part here. E-mail and password pass even for a Facebook user, and it
  // is loginUser that then refuses the pair as a mismatch.
  if (!user.email().empty() && !user.password().empty())
    return true;
  if (!user.facebookAccessToken().empty())
    return true;
  return carrier && !user.rudovoId().empty() && !user.rudovoRefreshToken().empty();
}

// A null response becomes a null value, which leaves the error's user info empty.
Value attached(const std::shared_ptr<VXNErrorResponse>& response) {
  return response ? Value(response) : Value();
}

// An answer that names no account cannot make anyone the current user.
std::shared_ptr<VXNErrorResponse> noAccountIn(const std::shared_ptr<VXNSuccessResponse>& response) {
  // Lets an answer without an account take the ordinary failure path. Its status is kept, so a 200
  // matches none of the special codes and ends as the general failure of that login.
  return std::make_shared<VXNErrorResponse>(
      response ? response->httpStatusCode : 0,
      platform::Error(VXNetworkErrorDomain, 0, "The server's answer names no account."));
}

}  // namespace

void VXUserModule::loginAnonymously() {
  // Leaving an account for anonymous use must not log back into it at the next start.
  if (isCurrentUserLoggedIn())
    lastLoggedInUserId_.reset();
  auto user = defaultUser();
  // With id 0 updateOrCreateUser finds the local record of an earlier anonymous start, if there is
  // one, and its stored profile then wins over these defaults.
  user->setGlobalId(0);
  changeCurrentUserToNewUser(user);
}

// Checks the credentials, picks the e-mail or the Facebook request, and on success completes a
// copy with the answer's id and token before making it current. The copy keeps later changes to
// the caller's object out of the login.
void VXUserModule::loginUser(const UserPtr& user, UserBlock success, ErrorBlock error) {
  if (!user || !hasUsableCredentials(*user, false)) {
    refuseLater(error, VXUserModuleErrorNoCredentials);
    return;
  }
  auto copy = user->transientCopy();
  auto network = networkUserForDatabaseUser(copy);
  if (network->loginType != user->loginType())
    network->loginType = user->loginType();
  const std::uint64_t type = copy->loginType();
  // E-mail login wins where both would fit. Type 1 with only a Facebook token goes out as a
  // Facebook login, but type 2 with only e-mail and password fits neither and is refused with code
  // 6.
  const bool emailLogin =
      type == VXLoginTypeEmail && !copy->email().empty() && !copy->password().empty();
  const bool facebookLogin = !emailLogin &&
                             (type == VXLoginTypeEmail || type == VXLoginTypeFacebook) &&
                             !copy->facebookAccessToken().empty();
  if (!emailLogin && !facebookLogin) {
    refuseLater(error, VXUserModuleErrorLoginTypeMismatch);
    return;
  }
  auto e = engine();
  std::weak_ptr<VXUserModule> weakSelf = sharedAs<VXUserModule>();
  // Also used for a missing engine and for an answer without an account, so these get the same
  // codes. A Facebook login gives code 3 for status 402 and code 4 for a 500. It holds the
  // caller's object, not the copy, because that is the one to lose its token.
  auto failed = [error, user, emailLogin](const std::shared_ptr<VXNErrorResponse>& response) {
    const bool paymentRequired = statusOf(response) == 402;
    std::int64_t code;
    if (emailLogin) {
      code = paymentRequired ? VXUserModuleErrorEmailLoginPaymentRequired
                             : VXUserModuleErrorEmailLoginFailed;
    } else {
      code = paymentRequired ? VXUserModuleErrorFacebookLoginPaymentRequired
                             : VXUserModuleErrorFacebookLoginFailed;
      // The token is refused for good; the caller's object drops it (not saved here).
      if (paymentRequired)
        user->setFacebookAccessToken("");
    }
    if (error)
      error(errorForErrorCode(code, attached(response)));
  };
  auto succeeded = [weakSelf, copy, success,
                    failed](const std::shared_ptr<VXNLoginSuccessResponse>& response) {
    // If the module is gone, neither block is called.
    auto self = weakSelf.lock();
    if (!self)
      return;
    // Id 0 means a local user, so accepting it would put the login data on the stored anonymous
    // record.
    if (!response || response->globalUserId == 0) {
      failed(noAccountIn(response));
      return;
    }
    // The id has to be set before the copy is stored, because the record is looked up by it. A
    // missing token becomes empty text, which leaves a token already stored in place.
    copy->setGlobalId(response->globalUserId);
    copy->setKestravonAccessToken(response->kestravonAccessToken.value_or(""));
    // Returns after the change was made on the main thread, so the success block below gets the
    // stored record and not the copy.
    self->changeCurrentUserToNewUser(copy);
    if (success)
      success(self->currentUser());
  };
  // Tested only now because the answer goes through failed, and queued so that the error block
  // does not run inside this call.
  if (!e) {
    platform::DispatchQueue::main()->async([failed] {
      failed(std::make_shared<VXNErrorResponse>(0, VXServerOperation::engineGoneError()));
    });
    return;
  }
  if (emailLogin)
    e->loginUser(*network, succeeded, failed);
  else
    e->loginUserWithFacebookAccessToken(*network, succeeded, failed);
}

void VXUserModule::loginUserV2(const UserPtr& user, LoginV2Block success, ErrorBlock error) {
  // This check lets e-mail with password through too; such a user is then refused below with code
  // 6, not with code 0.
  if (!user || !hasUsableCredentials(*user, true)) {
    refuseLater(error, VXUserModuleErrorNoCredentials);
    return;
  }
  auto copy = user->transientCopy();
  auto network = networkUserForDatabaseUser(copy);
  if (network->loginType != user->loginType())
    network->loginType = user->loginType();
  if (copy->loginType() != VXLoginTypeRudovo || copy->rudovoId().empty() ||
      copy->rudovoRefreshToken().empty()) {
    refuseLater(error, VXUserModuleErrorLoginTypeMismatch);
    return;
  }
  auto failed = [error](const std::shared_ptr<VXNErrorResponse>& response) {
    // Status 403 gives code 8; others, and a missing engine, give code 5.
    const std::int64_t code = statusOf(response) == 403 ? VXUserModuleErrorAccountExists
                                                        : VXUserModuleErrorCarrierLoginFailed;
    if (error)
      error(errorForErrorCode(code, attached(response)));
  };
  std::weak_ptr<VXUserModule> weakSelf = sharedAs<VXUserModule>();
  auto succeeded = [weakSelf, copy, success,
                    failed](const std::shared_ptr<VXNLoginV2SuccessResponse>& response) {
    auto self = weakSelf.lock();
    if (!self)
      return;
    const auto& me = response ? response->networkMe.user : nullptr;
    if (!me || me->globalId == 0) {
      failed(noAccountIn(response));
      return;
    }
    copy->setGlobalId(me->globalId);
    copy->setKestravonAccessToken(response->accessToken.value_or(""));
    // The profile must be on the copy before it is stored, since a new record takes its fields
    // from there.
    updateBasicPropertiesFromNetworkObject(*copy, *me);
    self->changeCurrentUserToNewUser(copy);
    if (success)
      success(self->currentUser(), response->registeredNewUser);
  };
  auto e = engine();
  if (!e) {
    platform::DispatchQueue::main()->async([failed] {
      failed(std::make_shared<VXNErrorResponse>(0, VXServerOperation::engineGoneError()));
    });
    return;
  }
  e->loginUserV2(*network, 0, succeeded, failed);
}

void VXUserModule::registerUser(const UserPtr& user, UserBlock success, ErrorBlock error) {
  if (!user || !hasUsableCredentials(*user, false)) {
    // This refusal runs the error block before registerUser returns, so the caller must not hold a
    // lock that its block takes.
    if (error)
      error(errorForErrorCode(VXUserModuleErrorRegistrationNoCredentials));
    return;
  }
  const std::uint64_t type = user->loginType();
  if (type == VXLoginTypeGooglePlus || type == VXLoginTypeUndefined) {
    refuseLater(error, VXUserModuleErrorRegistrationLoginType);
    return;
  }
  auto copy = user->transientCopy();
  auto network = networkUserForDatabaseUser(copy);
  if (network->loginType != type)
    network->loginType = type;
  auto failed = [error](const std::shared_ptr<VXNErrorResponse>& response) {
    // Status 461 gives code 9 and 460 gives code 8. The rest stay at code 10, including the status
    // 0 used when the engine is gone.
    std::int64_t code = VXUserModuleErrorRegistrationFailed;
    if (statusOf(response) == 461)
      code = VXUserModuleErrorRegistrationRefused;
    else if (statusOf(response) == 460)
      code = VXUserModuleErrorAccountExists;
    if (error)
      error(errorForErrorCode(code, attached(response)));
  };
  std::weak_ptr<VXUserModule> weakSelf = sharedAs<VXUserModule>();
  auto succeeded = [weakSelf, copy, success,
                    failed](const std::shared_ptr<VXNRegisterSuccessResponse>& response) {
    auto self = weakSelf.lock();
    if (!self)
      return;
    // Negative ids have to be caught before the cast below: -1 would become 18446744073709551615
    // and pass as a logged-in user.
    if (!response || response->globalUserId <= 0) {
      failed(noAccountIn(response));
      return;
    }
    copy->setGlobalId(static_cast<std::uint64_t>(response->globalUserId));
    copy->setKestravonAccessToken(response->kestravonAccessToken.value_or(""));
    self->changeCurrentUserToNewUser(copy);
    if (success)
      success(self->currentUser());
  };
  auto e = engine();
  if (!e) {
    platform::DispatchQueue::main()->async([failed] {
      failed(std::make_shared<VXNErrorResponse>(0, VXServerOperation::engineGoneError()));
    });
    return;
  }
  e->registerUser(*network, succeeded, failed);
}

// The edit is written to the current record and saved before the server is asked, so a failed
// upload does not lose it: the pending mark stays and uploadPendingProfile can send it again.
void VXUserModule::updateCurrentUserWithUser(const UserPtr& user,
                                             UserBlock success,
                                             ErrorBlock error) {
  auto current = currentUser();
  // The login check stands before current is dereferenced, as current may be null. Comparing the
  // ids keeps an edit begun under one account from landing on another.
  if (!user || !isCurrentUserLoggedIn() || user->globalId() != current->globalId()) {
    refuseLater(error, VXUserModuleErrorProfileUpload);
    return;
  }
  // A caller that edited the current user itself has its values in place already. From a separate
  // copy only these fields are taken, so its e-mail, password and tokens are ignored.
  if (user != current) {
    current->setFirstName(user->firstName());
    current->setLastName(user->lastName());
    current->setBirthday(user->birthday());
    current->setWeightInKg(user->weightInKg());
    current->setHeightInCm(user->heightInCm());
    current->setGenderIsMale(user->genderIsMale());
    current->setActivityLevel(user->activityLevel());
    current->setWeightUnit(user->weightUnit());
    current->setTemperatureUnit(user->temperatureUnit());
    current->setLiquidUnit(user->liquidUnit());
    current->setUsesMetricSystem(user->usesMetricSystem());
  }
  // Loops over a copy of the list, so a transformer may register or remove transformers from
  // inside its hook.
  for (const auto& transformer : std::vector(transformers_))
    transformer->writeDatabaseObjectIntoDatabaseObject(*user, *current);
  // Pending until the server took it, so users/me cannot overwrite the edit meanwhile.
  current->setProfileUploadPending(true);
  // The number tells this upload apart from later edits when its answer arrives.
  const std::uint64_t edit = ++profileEdits_;
  if (auto st = current->save(); !st)
    logError("Cannot save the user: " + st.error().localizedDescription());

  std::weak_ptr<VXUserModule> weakSelf = sharedAs<VXUserModule>();
  auto failed = [weakSelf, current, edit,
                 error](const std::shared_ptr<VXNErrorResponse>& response) {
    if (auto self = weakSelf.lock())
      self->profileUploadEnded(current, edit, false);
    platform::Error reason = errorForErrorCode(VXUserModuleErrorProfileUpload);
    if (response && response->error)
      reason.withUnderlying(*response->error);
    if (error)
      error(reason);
  };
  auto e = engine();
  if (!e) {
    platform::DispatchQueue::main()->async([failed] {
      failed(std::make_shared<VXNErrorResponse>(0, VXServerOperation::engineGoneError()));
    });
    return;
  }
  // The current record is sent, not the object passed in, so the upload holds what was just merged
  // and what the transformers added.
  e->updateUser(
      *networkUserForDatabaseUser(current),
      [weakSelf, current, edit, success](const std::shared_ptr<VXNSuccessResponse>&) {
        auto self = weakSelf.lock();
        if (!self)
          return;
        // The mark is settled first, so the success block already sees whether an upload is still
        // pending.
        self->profileUploadEnded(current, edit, true);
        if (success)
          success(self->currentUser());
        // Listeners hear of it on the main thread, after the success block. The user is read again
        // there, as a logout in between may have left none.
        platform::DispatchQueue::main()->async([weakSelf] {
          if (auto self = weakSelf.lock()) {
            auto now = self->currentUser();
            self->postNotification(kNotifyVXUserModuleUserDataDidChange,
                                   now ? Value(now) : Value());
          }
        });
      },
      failed);
}

void VXUserModule::uploadPendingProfile(const UserPtr& user) {
  auto e = engine();
  if (!e || !user || !user->profileUploadPending())
    return;
  std::weak_ptr<VXUserModule> weakSelf = sharedAs<VXUserModule>();
  // The number is read without raising it, because this resends a known edit. After a restart the
  // counter is 0 while the saved mark may still be set; the upload then carries 0, and its success
  // clears the mark if no edit came since.
  const std::uint64_t edit = profileEdits_;
  e->updateUser(
      *networkUserForDatabaseUser(user),
      [weakSelf, user, edit](const std::shared_ptr<VXNSuccessResponse>&) {
        if (auto self = weakSelf.lock())
          self->profileUploadEnded(user, edit, true);
      },
      [weakSelf, user, edit](const std::shared_ptr<VXNErrorResponse>& response) {
        logError("The profile upload failed again: " +
                 (response ? response->description() : std::string("no answer")));
        if (auto self = weakSelf.lock())
          self->profileUploadEnded(user, edit, false);
      });
}

// If edit 2 is made while edit 1 is under way, the success of 1 finds the counter at 2 and leaves
// the mark; the success of 2 clears it.
void VXUserModule::profileUploadEnded(const UserPtr& user, std::uint64_t sentEdit, bool succeeded) {
  // A later edit is still on its way (or failed): its mark stays.
  const bool pending = !succeeded || profileEdits_ != sentEdit;
  // The record is written only when the mark really changes.
  if (user->profileUploadPending() == pending)
    return;
  user->setProfileUploadPending(pending);
  if (auto st = user->save(); !st)
    logError("Cannot save the user: " + st.error().localizedDescription());
}

void VXUserModule::logout() {
  // Sent while the engine still has its user, which changeCurrentUserTo takes away below. Both
  // blocks are empty, so the local logout neither waits for the server nor depends on its answer.
  if (auto e = engine())
    e->logoutWithSuccess([](const std::shared_ptr<VXNSuccessResponse>&) {},
                         [](const std::shared_ptr<VXNErrorResponse>&) {});
  // The time belongs to the old account's profile and must not count for the next user.
  lastTimeMeWasReceived_.reset();
  // The record itself stays in the store with its profile, and a later login with the same global
  // id finds it again.
  if (auto user = currentUser()) {
    // The account's secrets leave the secret store with the login.
    user->setKestravonAccessToken("");
    user->setPassword("");
    user->setFacebookAccessToken("");
    user->setRudovoRefreshToken("");
    if (auto st = user->save(); !st)
      logError("Cannot save the user: " + st.error().localizedDescription());
  }
  // Null also forgets the remembered id, so the next start restores nobody. Listeners get the user
  // change first and the logout after it.
  changeCurrentUserTo(nullptr);
  postNotification(kNotifyVXUserModuleUserLoggedOut, Value());
}
