#pragma once

#include "src/analytics/hub/vx_localytics_summary_events_handler.h"
#include "src/analytics/vx_analytics_sources.h"

// Base of the three route summaries: choosing a route for the next session
// marks the used-route attribute and has the hub send and drop the handler at
// once.
class VXLocalyticsRoutesEventsHandler : public VXLocalyticsSummaryEventsHandler {
 protected:
  void observeRouteSelection(const char* usedRouteKey);
};

// The route lists: "Routes Summary".
class VXLocalyticsRoutesMainEventsHandler : public VXLocalyticsRoutesEventsHandler {
 public:
  void sendLocalyticsEvent() override;

 protected:
  void registerNotifications() override;
  void initializeDictionary() override;
};

// The route search: "Route Search Summary".
class VXLocalyticsRoutesSearchEventsHandler : public VXLocalyticsRoutesEventsHandler {
 public:
  void sendLocalyticsEvent() override;
  void setSearchParameterAttributes(const std::optional<VXAnalyticsRouteFilter>& filter);
  bool performedSearch() const { return performedSearch_; }
  void setPerformedSearch(bool performed) { performedSearch_ = performed; }

 protected:
  void registerNotifications() override;
  void initializeDictionary() override;

 private:
  bool performedSearch_ = false;
};

// One route: "Route Summary".
class VXLocalyticsRoutesDetailEventsHandler : public VXLocalyticsRoutesEventsHandler {
 public:
  void sendLocalyticsEvent() override;

 protected:
  void registerNotifications() override;
  void initializeDictionary() override;
};

// Boolean user default: the route search shows its list rather than its map.
inline constexpr const char* kVXURoutesSearchListVisibleDefaultsKey = "VXURoutesSearch_ListVisible";
