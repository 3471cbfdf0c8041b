/*
 * Registers the app for remote notifications and brings the answers and payloads to a delegate. A
 * registration call notes the wanted types and asks the service, or reports a failure when there
 * is none. The service answers through the deliver methods, which post to the main run loop; there
 * the registration state changes before the delegate hears of it. Posted work holds the object
 * weakly, so an answer that outlives it is dropped.
 */
#include "platform/notifications/remote_notifications.h"

#include <mutex>

#include "platform/foundation/application.h"
#include "platform/foundation/run_loop.h"
#include "platform/notifications/local_notification.h"

namespace platform {
namespace {

// Guards pushSlot, so two threads asking first for the shared object get the same one.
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

// As on the phone, the application's delegate hears about registration and payloads.
class ToApplicationDelegate final : public RemoteNotificationDelegate {
 public:
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const Data& token) override {
    withDelegate([&](Application& app, ApplicationDelegate& d) {
      d.applicationDidRegisterForRemoteNotificationsWithDeviceToken(app, token);
    });
  }
  void applicationDidFailToRegisterForRemoteNotificationsWithError(const Error& error) override {
    withDelegate([&](Application& app, ApplicationDelegate& d) {
      d.applicationDidFailToRegisterForRemoteNotificationsWithError(app, error);
    });
  }
  void applicationDidReceiveRemoteNotification(const Value& payload) override {
    withDelegate([&](Application& app, ApplicationDelegate& d) {
      d.applicationDidReceiveRemoteNotification(app, payload);
    });
  }

 private:
  template <class F>
  static void withDelegate(F&& call) {
    // Without an application or an application delegate the call is dropped.
    auto app = Application::sharedApplication();
    if (auto d = app ? app->delegate() : nullptr)
      call(*app, *d);
  }
};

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

// The delegate is looked up when the work runs, not when it is posted, so one set in between still
// gets the call.
void RemoteNotifications::onMain(
    std::function<void(RemoteNotifications&, RemoteNotificationDelegate&)> work) {
  std::weak_ptr<RemoteNotifications> weak = sharedAs<RemoteNotifications>();
  RunLoop::main().post([weak, work = std::move(work)] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->receiver()) work(*self, *delegate);
  });
}

// Never null: a delegate that was not set or has already been destroyed is replaced by the bridge,
// which has no state and is shared by every instance.
std::shared_ptr<RemoteNotificationDelegate> RemoteNotifications::receiver() const {
  if (auto delegate = delegate_.lock())
    return delegate;
  static const auto bridge = std::make_shared<ToApplicationDelegate>();
  return bridge;
}

void RemoteNotifications::registerForRemoteNotificationTypes(unsigned types) {
  // Bits outside the three known types are dropped. The request becomes the enabled types only
  // when a token is delivered.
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

// The flags have no lock, so they change inside the posted work, not on the service's thread. They
// are set before the delegate is called, which lets it read the new state from its callback.
void RemoteNotifications::deliverDeviceToken(Data token) {
  std::weak_ptr<RemoteNotifications> weak = sharedAs<RemoteNotifications>();
  RunLoop::main().post([weak, token = std::move(token)] {
    auto self = weak.lock();
    if (!self) return;
    self->registered_ = true;
    self->types_ = self->requested_;
    if (auto delegate = self->receiver()) {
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
  // Checked before posting, so delegates only ever get a dictionary from here.
  if (!payload.isDictionary()) return;
  onMain([payload = std::move(payload)](RemoteNotifications&, RemoteNotificationDelegate& delegate) {
    delegate.applicationDidReceiveRemoteNotification(payload);
  });
}

// A token wins over a failure. With neither set, the error is the same as for an object without a
// service. The token is copied, so later registrations get it too.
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
