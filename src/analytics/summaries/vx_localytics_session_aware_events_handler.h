#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/value.h"
#include "src/analytics/hub/vx_localytics_events_handler_protocol.h"
#include "src/analytics/vx_analytics_sources.h"

// Each recorded activity as one event: "Activity Summary" once the after-session
// screen is done, or "Deleted Activity Summary" when the running activity is
// discarded. Collects from the session's start; the hub keeps it for the life
// of the app.
class VXLocalyticsSessionAwareEventsHandler : public VXLocalyticsEventsHandlerProtocol {
 public:
  static std::shared_ptr<VXLocalyticsSessionAwareEventsHandler> create();

  void sendLocalyticsEvent() override;
  bool shouldDestory() override { return false; }

  bool trackingStarted() const { return trackingStarted_; }
  const platform::Value& dict() const { return dict_; }

  // Titles of the live values at the activity screen's positions; positions 0
  // to 3 "unknown" while either file is missing or unreadable.
  static std::map<std::int64_t, std::string> sessionStatNames();

 private:
  void registerNotifications();
  void reset();
  void startTracking();
  void setAutoPauseStatus(const VXAnalyticsSession* session);
  void setPowersongUsed();
  void fillCommonFixedAttributes(const VXAnalyticsSession& session);
  void fillSessionDidStopAttributes(const VXAnalyticsSession& session);
  void fillRemainingAttributes(const VXAnalyticsSession& session);

  void notifiedUserStartedSessionWithSource(const platform::Value& source);
  void sessionDidStart();
  void sessionDidStop(const platform::Value& session);
  void sessionWillDelete(const platform::Value& session);
  void sessionModuleStateChanged(const platform::Value& state);
  void notifiedVXViewControllerFinished(const platform::Notification& note);

  bool trackingStarted_ = false;
  bool powersongPlayed_ = false;
  bool musicWasPlaying_ = false;
  platform::Value dict_ = platform::Value::dictionary({});
  std::uint64_t mapTypeOnSessionStart_ = 0;
  std::int64_t widgetViewCountOnSessionStart_ = 0;
  std::vector<platform::ObserverToken> tokens_;
};
