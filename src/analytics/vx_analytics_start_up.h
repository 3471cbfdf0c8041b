#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "src/analytics/vx_analytics_sources.h"

// The analytics calls of the app's launch, in their order. Main thread only.
class VXAnalyticsStartUp {
 public:
  VXAnalyticsStartUp() = delete;

  struct Configuration {
    std::string googleAnalyticsTrackingId;
    std::string googleAnalyticsAppName;  // "ios.kestravon.pro" or "ios.kestravon.lite"
    std::string localyticsAppKey;
    // The magic link's "lauchURLSource" parameter, when a link launched the app.
    std::function<std::optional<std::string>()> launchURLSource;
    // A failed import of the previous app generation's data, reported once.
    std::optional<platform::Error> migrationError;
  };

  // Start-up's analytics step: the web tracker and its helper and screen
  // tracker, the session-analytics hub (with the sources' session-active
  // answer), its screen tracker and the tagging of the screens below it, the
  // migration error, then attribution on with its app-open report. Sources left
  // empty answer "not available".
  static void startTracking(const Configuration& configuration, VXAnalyticsSources sources);
  // The end of start-up: both sets of custom dimensions, then the launch report.
  static void finishStartUp(const platform::Value& launchOptions);
  // Back in the foreground: the attribution app-open report and "app_opened".
  static void applicationWillEnterForeground();
};
