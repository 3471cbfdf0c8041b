/*
 * Listens for screen appearances and forwards their names to the two analytics services. The
 * session tracker needs one name and keeps no state beyond its registration. The web tracker may
 * fall back to a general name, and then remembers it briefly so that the screen's own report of
 * the same view can be dropped through consumeFallbackView.
 */
#include "src/analytics/vx_screen_trackers.h"

#include "platform/foundation/run_loop.h"
#include "src/analytics/google/vx_google_analytics_tracker.h"
#include "src/analytics/localytics/vx_localytics_tracker.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"

std::shared_ptr<VXLocalyticsScreenTracker> VXLocalyticsScreenTracker::defaultTracker() {
  static const auto tracker = std::make_shared<VXLocalyticsScreenTracker>();
  return tracker;
}

void VXLocalyticsScreenTracker::startScreenTracking() {
  // The token holds the registration until stopScreenTracking resets it. A screen without a
  // session-analytics name is skipped.
  token_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyVXViewControllerDidAppear, nullptr, [](const platform::Notification& note) {
        const auto& name = note.userInfo[kVXViewControllerLocalyticsScreenNameKey];
        if (name.isString())
          VXLocalyticsTracker::trackScreen(name);
      });
}

void VXLocalyticsScreenTracker::stopScreenTracking() {
  token_.reset();
}

std::shared_ptr<VXGoogleAnalyticsScreenTracker> VXGoogleAnalyticsScreenTracker::defaultTracker() {
  static const auto tracker = std::make_shared<VXGoogleAnalyticsScreenTracker>();
  return tracker;
}

void VXGoogleAnalyticsScreenTracker::startScreenTracking() {
  // Held weakly so that the registration, whose token the tracker owns, does not keep the tracker
  // alive.
  std::weak_ptr<VXGoogleAnalyticsScreenTracker> weak =
      std::static_pointer_cast<VXGoogleAnalyticsScreenTracker>(shared_from_this());
  token_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyVXViewControllerDidAppear, nullptr, [weak](const platform::Notification& note) {
        if (auto self = weak.lock())
          self->screenAppeared(note);
      });
}

void VXGoogleAnalyticsScreenTracker::stopScreenTracking() {
  token_.reset();
}

void VXGoogleAnalyticsScreenTracker::screenAppeared(const platform::Notification& note) {
  // A web-analytics name wins and returns early without recording a fallback, so a view the screen
  // sends itself is not dropped on its account.
  const auto& own = note.userInfo[kVXViewControllerGoogleAnalyticsScreenNameKey];
  if (own.isString()) {
    VXGoogleAnalyticsTracker::trackScreenView(own.stringValue());
    return;
  }
  const auto& general = note.userInfo[kVXViewControllerScreenNameKey];
  if (!useNormalScreenName_ || !general.isString())
    return;
  VXGoogleAnalyticsTracker::trackScreenView(general.stringValue());
  // The screen's own view, if it sends one, comes within this turn.
  lastFallback_ = general.stringValue();
  std::weak_ptr<VXGoogleAnalyticsScreenTracker> weak =
      std::static_pointer_cast<VXGoogleAnalyticsScreenTracker>(shared_from_this());
  // Clears the name in a later turn, so an unclaimed fallback cannot swallow a genuine view later
  // on. There is room for one name: a second fallback in the same turn replaces the first.
  platform::RunLoop::main().post([weak] {
    if (auto self = weak.lock())
      self->lastFallback_.reset();
  });
}

bool VXGoogleAnalyticsScreenTracker::consumeFallbackView(const std::string& screenName) {
  // An empty optional equals no string, not even an empty one. After a fallback for "History", the
  // first call with "History" returns true and clears it, and a second returns false.
  if (lastFallback_ != screenName)
    return false;
  lastFallback_.reset();
  return true;
}
