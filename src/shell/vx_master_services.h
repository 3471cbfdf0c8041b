#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/location/location.h"

// What the root controller calls in other modules; the defaults reach the app's shared ones, tests
// record.
struct VXMasterServices {
  std::function<void(const std::string& event)> reportRuleEvent;
  std::function<void()> requestMe;
  std::function<void()> checkAndConnectTarvo;
  std::function<void(double seconds)> startSyncAfterDelay;
  std::function<void()> enableGPS;
  std::function<std::optional<platform::Location>()> mostRecentLocation;
  std::function<void()> cancelAllRequests;
  // Installs the network engine's callback for a rejected stored login.
  std::function<void(std::function<void()>)> setUserAuthenticationFailedBlock;
  std::function<void(const std::string& category,
                     const std::string& action,
                     const std::optional<std::string>& label)>
      trackEvent;
  std::function<void()> updateCustomDimensions;
  std::function<bool()> shouldDisplayFeatures;
  std::function<double()> screenWidth;

  static VXMasterServices defaults();
};
