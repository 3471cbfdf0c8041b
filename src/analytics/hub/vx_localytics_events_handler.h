#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/notification_center.h"
#include "src/analytics/buckets/vx_localytics_bucket.h"
#include "src/analytics/hub/vx_localytics_events_handler_protocol.h"

// Base of the per-screen handlers: measures the time the screen was open while
// the app was in the foreground. Make handlers with make<T>() so they observe
// the app's background and foreground.
class VXLocalyticsEventsHandler : public VXLocalyticsEventsHandlerProtocol {
 public:
  template <typename T, typename... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    auto handler = std::make_shared<T>(std::forward<Args>(args)...);
    handler->registerApplicationNotifications();
    static_cast<VXLocalyticsEventsHandler&>(*handler).setUp();
    return handler;
  }

  VXLocalyticsEventsHandler();

  // Monotonic, so a change of the wall clock cannot give negative times.
  void beginTimeSpentTracking();
  // Seconds open minus the background intervals that have ended.
  double timeSpentOnScreen() const;
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  void registerApplicationNotifications();

  static const VXLocalyticsBucketHelper& bucketHelper();

 protected:
  // Runs once the handler is shared, for what needs a weak reference to it.
  virtual void setUp() {}

 private:
  double startTime_ = 0;
  double notOnScreenTime_ = 0;
  std::optional<double> enterBackgroundTime_;
  platform::ObserverToken backgroundToken_;
  platform::ObserverToken foregroundToken_;
};
