#include "platform/notifications/remote_notifications.h"

#include <mutex>

#include "platform/foundation/application.h"
#include "platform/foundation/run_loop.h"
#include "platform/notifications/local_notification.h"

namespace platform {
namespace {

std::mutex& pushMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<RemoteNotifications>& pushSlot() {
  static std::shared_ptr<RemoteNotifications> instance;
  return instance;
}

constexpr unsigned kAllTypes =
    kUserNotificationTypeBadge | kUserNotificationTypeSound | kUserNotificationTypeAlert;

}  // namespace

std::shared_ptr<RemoteNotifications> RemoteNotifications::sharedInstance() {
  std::lock_guard lock(pushMutex());
  if (!pushSlot()) pushSlot() = std::make_shared<RemoteNotifications>();
  return pushSlot();
}

void RemoteNotifications::setSharedInstance(std::shared_ptr<RemoteNotifications> instance) {
  std::lock_guard lock(pushMutex());
  pushSlot() = std::move(instance);
}

RemoteNotifications::RemoteNotifications(std::shared_ptr<PushService> service)
    : service_(std::move(service)) {}

void RemoteNotifications::onMain(
    std::function<void(RemoteNotifications&, RemoteNotificationDelegate&)> work) {
  std::weak_ptr<RemoteNotifications> weak = sharedAs<RemoteNotifications>();
  RunLoop::main().post([weak, work = std::move(work)] {
    auto self = weak.lock();
    if (!self) return;
    auto delegate = self->delegate_.lock();
    if (delegate) work(*self, *delegate);
  });
}

void RemoteNotifications::registerForRemoteNotificationTypes(unsigned types) {
  requested_ = types & kAllTypes;
  if (service_) {
    service_->registerDevice(sharedAs<RemoteNotifications>());
    return;
  }
  deliverRegistrationFailure(
      Error(kErrorDomain, kErrorNotAvailable, "Remote notifications are not available on this system."));
}

void RemoteNotifications::registerForRemoteNotifications() {
  registerForRemoteNotificationTypes(kAllTypes);
}

void RemoteNotifications::unregisterForRemoteNotifications() {
  registered_ = false;
  types_ = 0;
  if (service_) service_->unregisterDevice();
}

void RemoteNotifications::deliverDeviceToken(Data token) {
  std::weak_ptr<RemoteNotifications> weak = sharedAs<RemoteNotifications>();
  RunLoop::main().post([weak, token = std::move(token)] {
    auto self = weak.lock();
    if (!self) return;
    self->registered_ = true;
    self->types_ = self->requested_;
    if (auto delegate = self->delegate_.lock()) {
      delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(token);
    }
  });
}

void RemoteNotifications::deliverRegistrationFailure(Error error) {
  onMain([error = std::move(error)](RemoteNotifications& self, RemoteNotificationDelegate& delegate) {
    self.registered_ = false;
    self.types_ = 0;
    delegate.applicationDidFailToRegisterForRemoteNotificationsWithError(error);
  });
}

void RemoteNotifications::deliverPayload(Value payload) {
  if (!payload.isDictionary()) return;
  onMain([payload = std::move(payload)](RemoteNotifications&, RemoteNotificationDelegate& delegate) {
    delegate.applicationDidReceiveRemoteNotification(payload);
  });
}

void PushTestDriver::registerDevice(const std::shared_ptr<RemoteNotifications>& target) {
  if (!target) return;
  if (token_) {
    target->deliverDeviceToken(*token_);
  } else {
    target->deliverRegistrationFailure(
        failure_ ? *failure_
                 : Error(RemoteNotifications::kErrorDomain, RemoteNotifications::kErrorNotAvailable,
                         "Remote notifications are not available on this system."));
  }
}

void PushTestDriver::injectPayload(const std::shared_ptr<RemoteNotifications>& target, Value payload) {
  if (target) target->deliverPayload(std::move(payload));
}

Value PushTestDriver::launchOptionsWithPayload(Value payload) {
  Value options = Value::dictionary({});
  if (payload.isDictionary()) options.set(kUIApplicationLaunchOptionsRemoteNotificationKey, std::move(payload));
  return options;
}

}  // namespace platform
