#include "platform/analytics/tracked_view_controller.h"

#include "platform/analytics/analytics_clients.h"

namespace platform::analytics {

void TrackedViewController::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  if (!screenName_) return;
  auto tracker = Services::webAnalytics()->defaultTracker();
  if (!tracker) return;
  // The name goes with this hit only, as the tracker's field is shared.
  auto previous = tracker->get(kGAIScreenName);
  tracker->set(kGAIScreenName, *screenName_);
  tracker->send(createScreenView());
  tracker->set(kGAIScreenName, previous);
}

}  // namespace platform::analytics
