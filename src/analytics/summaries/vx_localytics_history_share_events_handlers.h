#pragma once

#include <cstdint>
#include <string>

#include "src/analytics/hub/vx_localytics_summary_events_handler.h"
#include "src/analytics/vx_analytics_sources.h"

// The history: "History Summary" with its counters and the time frame at exit.
class VXLocalyticsHistoryEventsHandler : public VXLocalyticsSummaryEventsHandler {
 public:
  void sendLocalyticsEvent() override;
  static std::string stringForCurrentHistoryFilterType();
  std::int64_t numberOfDeletedSessions() const { return numberOfDeletedSessions_; }
  std::int64_t numberOfManualEntries() const { return numberOfManualEntries_; }

 protected:
  void registerNotifications() override;
  void initializeDictionary() override;

 private:
  std::int64_t numberOfDeletedSessions_ = 0;
  std::int64_t numberOfManualEntries_ = 0;
};

// One finished session with its pages: "Activity Viewed".
class VXLocalyticsSessionDetailEventsHandler : public VXLocalyticsSummaryEventsHandler {
 public:
  void sendLocalyticsEvent() override;

 protected:
  void registerNotifications() override;
  void initializeDictionary() override;
};

// The manual entry: "Manual Entry Summary" with the entered session, sent when
// it is saved or cancelled; the handler then removes itself from the hub.
class VXLocalyticsManualActivityEventsHandler : public VXLocalyticsSummaryEventsHandler {
 public:
  void sendLocalyticsEvent() override;
  bool shouldDestory() override { return false; }

 protected:
  void registerNotifications() override;

 private:
  void fillRemainingAttributes(const VXAnalyticsSession& session);
  void fillWasSuccessful(bool successful);
};

class VXLocalyticsNewsfeedEventsHandler : public VXLocalyticsSummaryEventsHandler {
 public:
  void sendLocalyticsEvent() override;

 protected:
  void registerNotifications() override;
  void initializeDictionary() override;
};

class VXLocalyticsShareEventsHandler : public VXLocalyticsSummaryEventsHandler {
 public:
  void sendLocalyticsEvent() override;

 protected:
  void registerNotifications() override;
  void initializeDictionary() override;
};
