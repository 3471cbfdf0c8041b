#pragma once

#include <cstdint>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

// One use of the app, from the foreground until the background with no sport
// session active, as "Session Summary", uploaded at once.
class VXLocalyticsAppSessionSummaryEventHandler : public platform::Object {
 public:
  // A handler that observes from now on.
  static std::shared_ptr<VXLocalyticsAppSessionSummaryEventHandler> create();

  void initializeDictionary();
  void sendLocalyticsEvent();

  const platform::Value& dict() const { return dict_; }
  std::int64_t numberOfActivitiesPerformed() const { return numberOfActivitiesPerformed_; }
  std::int64_t numberOfPastActivitiesViewed() const { return numberOfPastActivitiesViewed_; }

 private:
  void registerNotifications();

  platform::Value dict_;
  std::int64_t numberOfActivitiesPerformed_ = 0;
  std::int64_t numberOfPastActivitiesViewed_ = 0;
  std::vector<platform::ObserverToken> tokens_;
};
