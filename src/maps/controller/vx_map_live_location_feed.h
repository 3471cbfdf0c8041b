#pragma once

#include <memory>

#include "platform/foundation/notification_center.h"

class VXUMapView;

// Feeds the GPS fixes the session stores to a map, which grows its live trace and follows them;
// when the fixes stop outside a running session, the live map falls back to showing the whole
// trace. Listens for as long as it lives. Main thread.
class VXMapLiveLocationFeed {
 public:
  VXMapLiveLocationFeed(int usage, std::weak_ptr<VXUMapView> map);
  VXMapLiveLocationFeed(const VXMapLiveLocationFeed&) = delete;
  VXMapLiveLocationFeed& operator=(const VXMapLiveLocationFeed&) = delete;

  void locationArrived(const platform::Notification& notification);
  void locationsStopped();

 private:
  int usage_;
  std::weak_ptr<VXUMapView> map_;
  // Last, so that the observations end first when this goes.
  platform::ObserverToken validToken_;
  platform::ObserverToken invalidToken_;
};
