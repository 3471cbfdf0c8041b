#pragma once

#include <array>
#include <optional>
#include <string>

#include "src/analytics/hub/vx_localytics_summary_events_handler.h"

// One visit of the settings area as "Settings Summary": which groups of settings
// changed, what was connected, invites, likes and ratings.
class VXLocalyticsSettingsEventsHandler : public VXLocalyticsSummaryEventsHandler {
 public:
  void sendLocalyticsEvent() override;
  // The labels at places one to three of the tracker's metrics, nullopt while a
  // place is empty.
  static std::optional<std::array<std::string, 3>> topThreeMetrics();

 protected:
  void registerNotifications() override;
  void initializeDictionary() override;

 private:
  void liveTrackingChanged(const char* changed, const char* other);
  void tarvoViewerToggleSettingsChanged();
  void tarvoViewerOrderMetricChanged();

  std::array<bool, 9> initialToggles_{};
};
