/*
 * Passes screen views, events, screen tags and dimension updates on to one process-wide tracker,
 * or drops them while none is set. setTracker stores it and each report fetches it again through
 * tracker(), so a report made before the hand-over is lost, not queued.
 */
#include "src/framework/analytics/vx_analytics_tracking.h"

#include <mutex>

namespace {

std::mutex gAnalyticsTrackerMutex;
std::shared_ptr<VXAnalyticsTracker> gAnalyticsTracker;

}  // namespace

std::shared_ptr<VXAnalyticsTracker> VXAnalyticsTracking::tracker() {
  std::lock_guard lock(gAnalyticsTrackerMutex);
  return gAnalyticsTracker;
}

void VXAnalyticsTracking::setTracker(std::shared_ptr<VXAnalyticsTracker> tracker) {
  std::lock_guard lock(gAnalyticsTrackerMutex);
  gAnalyticsTracker = std::move(tracker);
}

void VXAnalyticsTracking::trackScreenView(const std::string& screenName) {
  // The call runs on a shared_ptr copy with the mutex already released, so the tracker may call
  // back into this class and a concurrent setTracker cannot destroy it midway.
  if (auto t = tracker())
    t->trackScreenView(screenName);
}

void VXAnalyticsTracking::trackEventWithCategory(const std::string& category,
                                                 const std::string& action,
                                                 const std::optional<std::string>& label,
                                                 const std::optional<std::int64_t>& value) {
  if (auto t = tracker())
    t->trackEventWithCategory(category, action, label, value);
}

void VXAnalyticsTracking::tagScreen(const std::string& screenName) {
  if (auto t = tracker())
    t->tagScreen(screenName);
}

void VXAnalyticsTracking::updateCustomDimensions() {
  if (auto t = tracker())
    t->updateCustomDimensions();
}

void VXAnalyticsTracking::updateSessionCustomDimensions() {
  if (auto t = tracker())
    t->updateSessionCustomDimensions();
}
