#pragma once

#include <set>
#include <string>

#include "src/analytics/hub/vx_localytics_summary_events_handler.h"

// The story list: "Story Running Summary", and "Story Running - Download
// Complete" for each story download that finishes while it is registered.
class VXLocalyticsStoryRunMainEventsHandler : public VXLocalyticsSummaryEventsHandler {
 public:
  void sendLocalyticsEvent() override;
  size_t viewedStoryRunCount() const { return viewedStoryRuns_.size(); }

 protected:
  void registerNotifications() override;
  void initializeDictionary() override;

 private:
  std::set<std::string> viewedStoryRuns_;  // by story key; unknown keys count too
};

// The story pages: "Story Running - Story Viewed" for each page the user leaves,
// sent from the copy taken before the next page resets the attributes.
class VXLocalyticsStoryRunDetailEventsHandler : public VXLocalyticsSummaryEventsHandler {
 public:
  void sendLocalyticsEvent() override;

 protected:
  void registerNotifications() override;
  void initializeDictionary() override;

 private:
  platform::Value previousViewControllerDict_;
};

class VXLocalyticsTrainingPlanMainEventsHandler : public VXLocalyticsSummaryEventsHandler {
 public:
  void sendLocalyticsEvent() override;

 protected:
  void initializeDictionary() override;
};

class VXLocalyticsTrainingPlanDetailEventsHandler : public VXLocalyticsSummaryEventsHandler {
 public:
  void sendLocalyticsEvent() override;

 protected:
  void registerNotifications() override;
  void initializeDictionary() override;
};

class VXLocalyticsIntervalMainEventsHandler : public VXLocalyticsSummaryEventsHandler {
 public:
  void sendLocalyticsEvent() override;

 protected:
  void registerNotifications() override;
  void initializeDictionary() override;
};
