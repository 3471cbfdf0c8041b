#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/value.h"

// Class-method front of the session analytics client: every report of the app
// to the session service goes through here. Main thread only.
class VXLocalyticsTracker {
 public:
  VXLocalyticsTracker() = delete;

  static void startLocalyticsTrackingWithAppKey(const std::string& appKey, bool loggingEnabled);
  static void resumeLocalyticsTracking();
  static void resumeLocalyticsTrackingWithoutUpload();
  static void stopLocalyticsTracking();
  static void trackAmpTrigger(const std::string& triggerName);
  // Null: nothing (but instantUpload still uploads).
  static void trackScreen(const platform::Value& screenName, bool instantUpload = false);
  static void trackScreen(const std::string& screenName, bool instantUpload = false);
  // attributes: a dictionary or null.
  static void trackEventWithName(const std::string& name,
                                 const platform::Value& attributes,
                                 bool instantUpload = false);
  // The library's own launch report ("App Launch" with its "Mechanism").
  static void trackAppLaunchWithOptions(const platform::Value& launchOptions);
  static void setCustomDimension(std::int32_t index, const std::string& value);
  static void setPushToken(const platform::Data& deviceToken);
  static void handleRemoteNotification(const platform::Value& payload);

  static void onScreenDebuggingEnabled(bool enabled);
  static bool onScreenDebugging();
};

// Launch mechanism of launch options: "Direct" for none; else the text of the
// first key in the table's row order that the options hold, or the options' first
// key itself when none is in the table. urlText names launches through a URL.
std::string VXLaunchMechanismForOptions(const platform::Value& launchOptions,
                                        const std::string& urlText);
