#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"

// Web analytics beyond plain screen views: custom dimensions 1 to 6 of the
// default tracker, drawer use, three facts about every started sport session,
// shares and migration errors. Main thread only.
class VXGoogleAnalyticsHelper : public platform::Object {
 public:
  // Created on the first call, observing from then on.
  static std::shared_ptr<VXGoogleAnalyticsHelper> sharedInstance();
  static void setSharedInstance(std::shared_ptr<VXGoogleAnalyticsHelper> helper);
  // A helper that observes from now on (tests make their own).
  static std::shared_ptr<VXGoogleAnalyticsHelper> create();

  void updateCustomDimensions();
  void reportMigrationError(const platform::Error& error);
  void trackSocialSharingEventForContentTypeIdentifier(const std::string& contentTypeIdentifier,
                                                       const std::string& socialMediaAction,
                                                       bool success);
  // 0 "story_run", 2 "debug", 3 "sport_activity"; nullopt otherwise.
  static std::optional<std::string> stringFromCategory(std::int64_t category);
  // "yyyy-MM-dd" in the local time zone.
  static std::string formattedDate(double secondsSince1970);

 private:
  void observe();
  void sessionDidStart(const platform::Notification& note);

  std::vector<platform::ObserverToken> tokens_;
};

// User default: the date of the first launch (written by start-up).
inline constexpr const char* kFirstLaunchDateDefaultsKeys = "FirstLaunchDate";
