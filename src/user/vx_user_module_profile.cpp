// The server's profile (users/me, apps/me, re-login data), transformers and conversions.
#include <algorithm>
#include <utility>

#include "platform/foundation/dispatch_queue.h"
#include "src/network/client/vx_server_operation.h"
#include "src/user/vx_user_conversion.h"
#include "src/user/vx_user_module.h"
#include "src/user/vx_user_module_internal.h"

using platform::Value;
using user_module::logError;

namespace {

// The failure as the caller gets it: the server client's error unchanged.
platform::Error errorOf(const std::shared_ptr<VXNErrorResponse>& response) {
  // The client's own error wins. Only without one is an error built from the HTTP status, with 0
  // standing for no response at all.
  if (response && response->error)
    return *response->error;
  const std::int64_t status = response ? response->httpStatusCode : 0;
  return platform::Error(VXNetworkErrorDomain, status,
                         "The server answered with status " + std::to_string(status) + ".");
}

}  // namespace

void VXUserModule::requestMe() {
  requestMeWithCompletion(nullptr, nullptr);
}

// Without a current user nothing is sent and neither block is called, so callers must not wait for
// one in that case.
void VXUserModule::requestMeWithCompletion(CompletionBlock completion, ErrorBlock error) {
  if (!currentUser())
    return;
  requestMeWithParameters(networkRequestMeParameter(), std::move(completion), std::move(error));
}

void VXUserModule::requestMeWithParameters(const VXNetworkRequestMeParameter& parameter) {
  requestMeWithParameters(parameter, nullptr, nullptr);
}

// Picks the request by login state: users/me for a logged-in user, apps/me otherwise. Both record
// the time of the answer, post the same notification and then call completion; only users/me
// changes the stored profile and starts the device sync.
void VXUserModule::requestMeWithParameters(const VXNetworkRequestMeParameter& parameter,
                                           CompletionBlock completion,
                                           ErrorBlock error) {
  auto e = engine();
  if (!e) {
    if (error) {
      // Delivered through the main queue and not from within this call. The block is copied, so it
      // does not depend on the module still being there.
      platform::DispatchQueue::main()->async(
          [error] { error(VXServerOperation::engineGoneError()); });
    }
    return;
  }
  std::weak_ptr<VXUserModule> weakSelf = sharedAs<VXUserModule>();
  auto failed = [error](const std::shared_ptr<VXNErrorResponse>& response) {
    if (error)
      error(errorOf(response));
  };
  auto user = currentUser();
  if (isCurrentUserLoggedIn()) {
    // The engine's queue runs one request at a time, in order: an edit still pending goes
    // out before users/me, and its result is known when the answer is applied.
    uploadPendingProfile(user);
    // Remembered to recognise a change of account. If the request was made for id 7 and id 9 is
    // current when the answer comes, no profile is written, but the notification, the device sync
    // and completion still follow.
    const std::uint64_t requestedId = user->globalId();
    e->requestUsersMeWithParameter(
        parameter,
        [weakSelf, requestedId,
         completion](const std::shared_ptr<VXNUsersMeSuccessResponse>& response) {
          auto self = weakSelf.lock();
          if (!self)
            return;
          // Set only when an answer arrives, not on failure, so after a failed request
          // applicationWillEnterForeground still measures from the last success.
          self->lastTimeMeWasReceived_ = platform::Date::now();
          auto current = self->currentUser();
          // An answer about an account that is no longer current changes nobody.
          if (response && response->networkMe.user && current &&
              current->globalId() == requestedId) {
            // While an edit is still pending, the server's basic properties would overwrite it and
            // are left out; devices and transformers are applied regardless.
            self->applyProfile(current, *response->networkMe.user,
                               !current->profileUploadPending());
          }
          // Posted after the profile was applied, so observers find the user already updated. A
          // missing response is posted as an empty VXNetworkMe.
          self->postNotification(kNotifyVXUserModuleMeResponseReceived,
                                 Value(std::make_shared<VXUserModuleMeBox>(
                                     response ? response->networkMe : VXNetworkMe())));
          // Must follow the merge above: it sends whatever the merge left pending, not devices the
          // server's list has just removed.
          self->_syncSportDevices();
          if (completion)
            completion();
        },
        failed);
  } else {
    // Only the parameter's data goes along here, and the answer touches no user and no devices.
    e->requestAppsMeWithParameter(
        parameter.data,
        [weakSelf, completion](const std::shared_ptr<VXNAppsMeSuccessResponse>& response) {
          auto self = weakSelf.lock();
          if (!self)
            return;
          self->lastTimeMeWasReceived_ = platform::Date::now();
          self->postNotification(kNotifyVXUserModuleMeResponseReceived,
                                 Value(std::make_shared<VXUserModuleMeBox>(
                                     response ? response->networkMe : VXNetworkMe())));
          if (completion)
            completion();
        },
        failed);
  }
}

// Order matters: basics, then devices, then transformers, which therefore see the values already
// taken over. The single save at the end also stores the device removals that
// _updateSportDevicesOfUser leaves unsaved.
void VXUserModule::applyProfile(const UserPtr& user,
                                const VXNetworkUser& networkUser,
                                bool takeBasics) {
  if (takeBasics)
    updateBasicPropertiesFromNetworkObject(*user, networkUser);
  _updateSportDevicesOfUser(user, networkUser, true);
  // Walks over a copy, so a transformer may register or remove transformers during its call.
  for (const auto& transformer : std::vector(transformers_))
    transformer->writeNetworkObject(networkUser, *user);
  if (auto st = user->save(); !st)
    logError("Cannot save the user: " + st.error().localizedDescription());
}

// Transformers write into the same parameter in the order they were registered, so a later one
// sees, and can replace, what an earlier one wrote.
VXNetworkRequestMeParameter VXUserModule::networkRequestMeParameter() const {
  VXNetworkRequestMeParameter parameter;
  for (const auto& transformer : std::vector(transformers_))
    transformer->writeAdditionalDataIntoRequestMeParameter(parameter);
  return parameter;
}

void VXUserModule::applicationWillEnterForeground() {
  // Before the first answer the last time counts as 0, so the difference is the whole time since
  // 1970 and the refresh goes ahead.
  const double last = lastTimeMeWasReceived_ ? lastTimeMeWasReceived_->timeIntervalSince1970() : 0;
  if (platform::Date::now().timeIntervalSince1970() - last <= kMeRefreshInterval)
    return;
  std::weak_ptr<VXUserModule> weakSelf = sharedAs<VXUserModule>();
  platform::DispatchQueue::main()->async([weakSelf] {
    if (auto self = weakSelf.lock())
      self->requestMe();
  });
}

// Applies a user delivered inside a notification. It is ignored unless the info is a dictionary
// whose "user" entry holds a VXNUserBox and there is a current user.
void VXUserModule::userDataDidChange(const platform::Notification& notification) {
  const Value& info = notification.userInfo;
  auto box = info.isDictionary() ? info["user"].asObjectOf<VXNUserBox>() : nullptr;
  auto user = currentUser();
  if (!box || !user)
    return;
  // The block captures local variables by reference, which holds because this call waits until the
  // block is done.
  user->performBlockAndWait([&] { applyProfile(user, box->user, !user->profileUploadPending()); });
  std::weak_ptr<VXUserModule> weakSelf = sharedAs<VXUserModule>();
  platform::DispatchQueue::main()->async([weakSelf] {
    if (auto self = weakSelf.lock()) {
      // Read again on delivery: the user may have changed since the block was queued, and with
      // nobody current the notification carries an empty value.
      auto now = self->currentUser();
      self->postNotification(kNotifyVXUserModuleUserDataDidChange, now ? Value(now) : Value());
    }
  });
}

// --- transformers and conversions ----------------------------------------------------

void VXUserModule::registerUserTransformer(const std::shared_ptr<VXUserTransformer>& transformer) {
  // Null is kept out because the loops over the transformers dereference each entry unchecked.
  if (transformer)
    transformers_.push_back(transformer);
}

void VXUserModule::removeUserTransformer(const std::shared_ptr<VXUserTransformer>& transformer) {
  std::erase(transformers_, transformer);
}

void VXUserModule::removeAllTransformers() {
  transformers_.clear();
}

// The plain conversion comes first and the transformers then add to its result. The empty result
// for a null user is what _uploadSportDevice reports as not logged in.
std::optional<VXNetworkUser> VXUserModule::networkUserForDatabaseUser(const UserPtr& user) const {
  if (!user)
    return std::nullopt;
  VXNetworkUser network = networkObject(*user);
  for (const auto& transformer : std::vector(transformers_))
    transformer->writeDatabaseObjectIntoNetworkObject(*user, network);
  return network;
}

// Builds a database user from the server's object, devices and transformer data included.
// Delegates are not informed, and the user itself is not saved here.
VXUserModule::UserPtr VXUserModule::databaseUserForNetworkUser(const VXNetworkUser* networkUser) {
  if (!networkUser)
    return nullptr;
  auto user = databaseObject(*networkUser);
  if (!user)
    return nullptr;
  _updateSportDevicesOfUser(user, *networkUser, false);
  for (const auto& transformer : std::vector(transformers_))
    transformer->writeNetworkObject(*networkUser, *user);
  return user;
}

std::optional<VXNetworkSportDevice> VXUserModule::networkSportDeviceForDatabaseSportDevice(
    const DevicePtr& device) {
  if (!device)
    return std::nullopt;
  return networkObject(*device);
}

VXUserModule::DevicePtr VXUserModule::databaseSportDeviceForNetworkSportDevice(
    const VXNetworkSportDevice* device) {
  return device ? databaseObject(*device) : nullptr;
}
