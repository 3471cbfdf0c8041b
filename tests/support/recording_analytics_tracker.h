/*
 * Collects what is reported to the usage analytics: screen views, events and tags go into separate
 * lists, and dimension updates are only counted. Order is therefore kept within one kind but not
 * between kinds.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/framework/analytics/vx_analytics_tracking.h"

namespace kv::test {

// One web-analytics event as the tracker received it.
struct SeenEvent {
  std::string category, action;
  // An absent label or value stays nullopt, so a test can tell it from "" or 0.
  std::optional<std::string> label;
  std::optional<std::int64_t> value;
};

// The usage analytics as the libraries below them see them, recorded.
struct RecordingAnalyticsTracker : VXAnalyticsTracker {
  void trackScreenView(const std::string& name) override { views.push_back(name); }
  void trackEventWithCategory(const std::string& category,
                              const std::string& action,
                              const std::optional<std::string>& label,
                              const std::optional<std::int64_t>& value) override {
    events.push_back({category, action, label, value});
  }
  void tagScreen(const std::string& name) override { tags.push_back(name); }
  // The call carries no data, so the count is all there is to check.
  void updateCustomDimensions() override { ++dimensionUpdates; }
  void updateSessionCustomDimensions() override { ++sessionDimensionUpdates; }

  std::vector<std::string> views;
  std::vector<SeenEvent> events;
  std::vector<std::string> tags;
  int dimensionUpdates = 0;
  int sessionDimensionUpdates = 0;
};

}  // namespace kv::test
