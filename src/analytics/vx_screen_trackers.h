#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"

// Turns each screen appearance into one session-analytics screen tag, under the
// screen's own session-analytics name only.
class VXLocalyticsScreenTracker : public platform::Object {
 public:
  static std::shared_ptr<VXLocalyticsScreenTracker> defaultTracker();
  void startScreenTracking();
  void stopScreenTracking();

 private:
  platform::ObserverToken token_;
};

// Turns each screen appearance into one web-analytics screen view: its
// web-analytics name, else (with the flag on) its general screen name.
class VXGoogleAnalyticsScreenTracker : public platform::Object {
 public:
  static std::shared_ptr<VXGoogleAnalyticsScreenTracker> defaultTracker();
  void startScreenTracking();
  void stopScreenTracking();

  bool useNormalScreenNameForGoogleAnalyticsScreenName() const { return useNormalScreenName_; }
  void setUseNormalScreenNameForGoogleAnalyticsScreenName(bool use) { useNormalScreenName_ = use; }

  // App screens send their own view of the general name right after announcing
  // themselves; true (once) when such a view was already sent as the fallback
  // of this appearance, so the screen's own call is dropped.
  bool consumeFallbackView(const std::string& screenName);

 private:
  void screenAppeared(const platform::Notification& note);

  bool useNormalScreenName_ = true;
  std::optional<std::string> lastFallback_;
  platform::ObserverToken token_;
};
