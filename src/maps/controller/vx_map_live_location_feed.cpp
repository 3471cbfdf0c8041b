/*
 * Passes GPS notifications on to a map that it holds only weakly, so both handlers do nothing once
 * the map is gone.
 */
#include "src/maps/controller/vx_map_live_location_feed.h"

#include "src/framework/common/vx_notification_helpers.h"
#include "src/maps/controller/vx_map_options_model.h"
#include "src/maps/vx_u_map_view.h"
#include "src/session/vx_gps_notifications.h"
#include "src/session/vx_session_module.h"

VXMapLiveLocationFeed::VXMapLiveLocationFeed(int usage, std::weak_ptr<VXUMapView> map)
    : usage_(usage), map_(std::move(map)) {
  auto& center = platform::NotificationCenter::defaultCenter();
  // The callbacks capture a bare this, so they must not outlive the object; the tokens kept as
  // members tie them to it.
  validToken_ = center.addObserver(kNotifyGpsDataValid, nullptr,
                                   [this](const platform::Notification& n) { locationArrived(n); });
  invalidToken_ = center.addObserver(kNotifyGpsDataInvalid, nullptr,
                                     [this](const platform::Notification&) { locationsStopped(); });
}

void VXMapLiveLocationFeed::locationArrived(const platform::Notification& n) {
  auto location = notifications::userObject(n).asObjectOf<VXSessionLocationProtocol>();
  if (auto map = map_.lock(); location && map)
    map->locationUpdated(location);
}

void VXMapLiveLocationFeed::locationsStopped() {
  auto sessions = VXSessionModule::sharedModule();
  // A missing session module counts as no running session. During one, a lost signal leaves the
  // zoom alone.
  if (sessions && sessions->sessionIsActive())
    return;
  if (auto map = map_.lock(); map && usage_ == kVXMapUsageLiveSession)
    map->zoomToFitAnimated(true);
}
