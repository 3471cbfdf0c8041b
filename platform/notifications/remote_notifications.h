#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace platform {

class PushService;

// The app's side of remote notifications; every call comes on the main thread. Without a
// delegate of its own, RemoteNotifications hands the calls to the application's delegate.
class RemoteNotificationDelegate {
 public:
  virtual ~RemoteNotificationDelegate() = default;
  virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const Data& token) {}
  virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(const Error& error) {}
  virtual void applicationDidReceiveRemoteNotification(const Value& payload) {}
};

// Remote-notification registration. Linux has no push service: unless a
// service is installed (the test driver), registering fails on the next turn
// of the main run loop with kErrorNotAvailable.
class RemoteNotifications : public Object {
 public:
  static constexpr const char* kErrorDomain = "KVRemoteNotificationErrorDomain";
  static constexpr std::int64_t kErrorNotAvailable = 3010;

  static std::shared_ptr<RemoteNotifications> sharedInstance();
  // Replaces the shared object (tests install one with their driver).
  static void setSharedInstance(std::shared_ptr<RemoteNotifications> instance);

  // Without a service: none here.
  explicit RemoteNotifications(std::shared_ptr<PushService> service = nullptr);

  void setDelegate(std::weak_ptr<RemoteNotificationDelegate> delegate) { delegate_ = std::move(delegate); }

  // UserNotificationType bits; registerForRemoteNotifications asks for all.
  void registerForRemoteNotificationTypes(unsigned types);
  void registerForRemoteNotifications();
  void unregisterForRemoteNotifications();
  bool isRegisteredForRemoteNotifications() const { return registered_; }
  unsigned enabledRemoteNotificationTypes() const { return registered_ ? types_ : 0; }

  // What a service reports; callable from any thread, delivered on the main queue.
  void deliverDeviceToken(Data token);
  void deliverRegistrationFailure(Error error);
  // A payload that is not a dictionary is ignored.
  void deliverPayload(Value payload);

 private:
  void onMain(std::function<void(RemoteNotifications&, RemoteNotificationDelegate&)> work);
  // The delegate, else the bridge to the application's delegate.
  std::shared_ptr<RemoteNotificationDelegate> receiver() const;

  std::shared_ptr<PushService> service_;
  std::weak_ptr<RemoteNotificationDelegate> delegate_;
  bool registered_ = false;
  unsigned types_ = 0;
  unsigned requested_ = 0;
};

// A source of device tokens and payloads.
class PushService {
 public:
  virtual ~PushService() = default;
  // The app asked to register; answer through target's deliver calls.
  virtual void registerDevice(const std::shared_ptr<RemoteNotifications>& target) = 0;
  virtual void unregisterDevice() {}
};

// The push service of tests: hands over a token when the app registers (or
// fails it), and injects payloads live or as launch options.
class PushTestDriver : public PushService {
 public:
  void registerDevice(const std::shared_ptr<RemoteNotifications>& target) override;
  void unregisterDevice() override {}

  // What the next registration gets: a token, or else this error.
  void setToken(Data token) { token_ = std::move(token); failure_.reset(); }
  void setFailure(Error error) { failure_ = std::move(error); }
  // A payload arriving while the app runs.
  void injectPayload(const std::shared_ptr<RemoteNotifications>& target, Value payload);
  // The launch options of an app started by tapping a notification with payload
  // (empty when the payload is not a dictionary).
  static Value launchOptionsWithPayload(Value payload);

 private:
  std::optional<Data> token_;
  std::optional<Error> failure_;
};

}  // namespace platform
