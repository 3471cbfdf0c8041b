#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace platform {

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };

inline constexpr const char* kUIApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kUIApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kUIApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* kUIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kUIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kUIApplicationWillTerminateNotification =
    "UIApplicationWillTerminateNotification";

// Keys of the launch options dictionary.
inline constexpr const char* kUIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline constexpr const char* kUIApplicationLaunchOptionsSourceApplicationKey =
    "UIApplicationLaunchOptionsSourceApplicationKey";
inline constexpr const char* kUIApplicationLaunchOptionsAnnotationKey =
    "UIApplicationLaunchOptionsAnnotationKey";
inline constexpr const char* kUIApplicationLaunchOptionsRemoteNotificationKey =
    "UIApplicationLaunchOptionsRemoteNotificationKey";
inline constexpr const char* kUIApplicationLaunchOptionsLocalNotificationKey =
    "UIApplicationLaunchOptionsLocalNotificationKey";
inline constexpr const char* kUIApplicationLaunchOptionsLocationKey =
    "UIApplicationLaunchOptionsLocationKey";

class Application;

// The app delegate's life-cycle calls; each is called on the main thread just
// before the matching notification is posted.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool applicationDidFinishLaunchingWithOptions(Application&, const Value& options) {
    return true;
  }
  virtual void applicationDidBecomeActive(Application&) {}
  virtual void applicationWillResignActive(Application&) {}
  virtual void applicationDidEnterBackground(Application&) {}
  virtual void applicationWillEnterForeground(Application&) {}
  virtual void applicationWillTerminate(Application&) {}
  // Another app asked this one to open url; false: not handled.
  virtual bool applicationOpenURL(Application&,
                                  const std::string& url,
                                  const std::string& sourceApplication,
                                  const Value& annotation) {
    return false;
  }
  // Remote notifications (RemoteNotifications hands them here unless it has a delegate of its
  // own): the answer to a registration, and a payload that arrived while the app runs.
  virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(Application&,
                                                                          const Data& token) {}
  virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(Application&,
                                                                          const Error& error) {}
  virtual void applicationDidReceiveRemoteNotification(Application&, const Value& payload) {}
};

// The application object without its windows: state, life cycle and URL opening.
// The life-cycle calls may come from any thread (the platform's event source,
// tests); their effects run in order on the main run loop, where the state
// changes, the delegate is called and the notification posted.
class Application : public Object {
 public:
  using URLHandler = std::function<bool(const std::string& url)>;

  static std::shared_ptr<Application> sharedApplication();

  ApplicationState applicationState() const;
  void setDelegate(std::weak_ptr<ApplicationDelegate> delegate);
  std::shared_ptr<ApplicationDelegate> delegate() const;

  // Launch: did-finish-launching (inactive), then did-become-active.
  void finishLaunching(Value launchOptions = {});
  void resignActive();
  // Resigns first when active.
  void enterBackground();
  // Then becomes active.
  void enterForeground();
  void becomeActive();
  void terminate();

  // URLs this app opens elsewhere, by scheme ("https", "mailto", a companion
  // app's scheme). Headless there are none until something registers one.
  void registerURLHandler(const std::string& scheme, URLHandler handler);
  void unregisterURLHandler(const std::string& scheme);
  bool canOpenURL(const std::string& url) const;
  // false when no handler takes it. Every attempt is recorded.
  bool openURL(const std::string& url);
  std::vector<std::string> openedURLs() const;
  // A URL opened by another app: passed to the delegate on the main queue;
  // completion (optional) gets the delegate's answer.
  void handleOpenURL(const std::string& url,
                     const std::string& sourceApplication = {},
                     Value annotation = {},
                     std::function<void(bool)> completion = {});

  bool isIdleTimerDisabled() const;
  void setIdleTimerDisabled(bool disabled);
  std::int64_t applicationIconBadgeNumber() const;
  void setApplicationIconBadgeNumber(std::int64_t number);
  bool isNetworkActivityIndicatorVisible() const;
  void setNetworkActivityIndicatorVisible(bool visible);
  // Nested: touches are ignored until every begin has its end.
  void beginIgnoringInteractionEvents();
  void endIgnoringInteractionEvents();
  bool isIgnoringInteractionEvents() const;

  // Background tasks: identifiers start at 1; 0 is the invalid identifier.
  std::uint64_t beginBackgroundTask(std::function<void()> expirationHandler);
  void endBackgroundTask(std::uint64_t identifier);
  size_t backgroundTaskCount() const;

  Application();

 private:
  void onMain(std::function<void(Application&)> step);
  void stepResign();
  void stepBecomeActive();
  void post(const char* name);

  mutable std::mutex mutex_;
  ApplicationState state_ = ApplicationState::Inactive;
  bool launched_ = false;
  bool terminated_ = false;
  std::weak_ptr<ApplicationDelegate> delegate_;
  std::map<std::string, URLHandler> urlHandlers_;
  std::vector<std::string> openedURLs_;
  bool idleTimerDisabled_ = false;
  std::int64_t badge_ = 0;
  bool networkIndicator_ = false;
  int ignoring_ = 0;
  std::uint64_t nextTask_ = 1;
  std::map<std::uint64_t, std::function<void()>> tasks_;
};

}  // namespace platform
