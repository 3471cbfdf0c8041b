/*
 * Measures how long a screen was open, leaving out the time the app spent in the background. The
 * clock starts at construction, and the two application notifications add each finished background
 * interval to a total that timeSpentOnScreen subtracts.
 */
#include "src/analytics/hub/vx_localytics_events_handler.h"

#include "platform/foundation/application.h"
#include "platform/foundation/clock.h"

VXLocalyticsEventsHandler::VXLocalyticsEventsHandler() {
  beginTimeSpentTracking();
}

void VXLocalyticsEventsHandler::beginTimeSpentTracking() {
  startTime_ = platform::Clock::current().monotonic();
  notOnScreenTime_ = 0;
  enterBackgroundTime_.reset();
}

// Started at 100, in the background from 130 to 150 and asked at 180, this gives 180 - 100 - 20 =
// 60 seconds.
double VXLocalyticsEventsHandler::timeSpentOnScreen() const {
  return platform::Clock::current().monotonic() - startTime_ - notOnScreenTime_;
}

void VXLocalyticsEventsHandler::applicationDidEnterBackground() {
  enterBackgroundTime_ = platform::Clock::current().monotonic();
}

void VXLocalyticsEventsHandler::applicationWillEnterForeground() {
  // Without a recorded start there is no interval to add, as when tracking was restarted while in
  // the background.
  if (!enterBackgroundTime_)
    return;
  notOnScreenTime_ += platform::Clock::current().monotonic() - *enterBackgroundTime_;
  // Cleared so that a second foreground call cannot subtract the same interval again.
  enterBackgroundTime_.reset();
}

// Needs a shared_ptr to own the handler already, so make<T>() calls it after construction; the
// constructor could not.
void VXLocalyticsEventsHandler::registerApplicationNotifications() {
  std::weak_ptr<VXLocalyticsEventsHandler> weak =
      std::static_pointer_cast<VXLocalyticsEventsHandler>(shared_from_this());
  auto& center = platform::NotificationCenter::defaultCenter();
  backgroundToken_ = center.addObserver(platform::kUIApplicationDidEnterBackgroundNotification,
                                        nullptr, [weak](const platform::Notification&) {
                                          if (auto self = weak.lock())
                                            self->applicationDidEnterBackground();
                                        });
  foregroundToken_ = center.addObserver(platform::kUIApplicationWillEnterForegroundNotification,
                                        nullptr, [weak](const platform::Notification&) {
                                          if (auto self = weak.lock())
                                            self->applicationWillEnterForeground();
                                        });
}

const VXLocalyticsBucketHelper& VXLocalyticsEventsHandler::bucketHelper() {
  // One helper serves the handlers of all screens.
  static const VXLocalyticsBucketHelper helper;
  return helper;
}
