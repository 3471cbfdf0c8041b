/*
 * Lets notifications and setting changes write into the handler's attribute dictionary while its
 * screen is open; tagEvent then passes the dictionary to the tracker as it stands at that moment.
 */
#include "src/analytics/hub/vx_localytics_summary_events_handler.h"

#include "src/analytics/localytics/vx_localytics_tracker.h"

void VXLocalyticsSummaryEventsHandler::setYesOn(const std::vector<const char*>& names,
                                                const std::string& key) {
  for (const char* name : names)
    on<VXLocalyticsSummaryEventsHandler>(
        name, [key](VXLocalyticsSummaryEventsHandler& self, const platform::Notification&) {
          self.set(key, "Yes");
        });
}

void VXLocalyticsSummaryEventsHandler::onSetting(
    const char* key,
    std::function<void(VXLocalyticsSummaryEventsHandler&)> call) {
  // Needs a shared_ptr to own the handler already, so observers can't be added from a constructor.
  // The weak pointer keeps the setting's callback from prolonging the handler's life.
  std::weak_ptr<VXLocalyticsSummaryEventsHandler> weak =
      std::static_pointer_cast<VXLocalyticsSummaryEventsHandler>(shared_from_this());
  settingTokens_.push_back(VXSettings::settings()->addObserverForSetting(
      VXSettingsKey<platform::Value>(key), std::function<void()>([weak, call] {
        if (auto self = weak.lock())
          call(*self);
      })));
}

// Takes the time as of this call, so it belongs right before the event is sent.
void VXLocalyticsSummaryEventsHandler::setTimeSpent() {
  set("Time Spent (sec)", bucketHelper().timeSpentBucket.bucketStringForValue(timeSpentOnScreen()));
}

void VXLocalyticsSummaryEventsHandler::tagEvent(const std::string& name, bool instantUpload) const {
  VXLocalyticsTracker::trackEventWithName(name, dict_, instantUpload);
}
