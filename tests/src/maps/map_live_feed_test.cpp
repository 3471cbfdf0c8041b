/*
 * Drives a live location feed through the GPS notifications it listens to and watches the effect
 * on a real map view. The fixture joins a map, its session trace and a recording delegate. Tests
 * then create a feed, post fixes or the loss of them, and read the trace or the map centre. The
 * feed's lifetime matters: destroying it ends the updates.
 */
#include <gtest/gtest.h>

#include <memory>

#include "src/framework/common/vx_notification_helpers.h"
#include "src/maps/controller/vx_map_live_location_feed.h"
#include "src/maps/controller/vx_map_options_model.h"
#include "src/maps/mapkit/vx_u_map_kit_map_view_strategy.h"
#include "src/session/vx_gps_notifications.h"
#include "tests/src/maps/maps_test_util.h"

namespace map_live_feed_test {

class LiveFeedTest : public maps_test::MapsTest {
 protected:
  LiveFeedTest() {
    map->setDelegate(screen);
    // mapKit() depends on this source type: its reference cast throws if the current strategy is
    // not the MapKit one.
    EXPECT_TRUE(map->changeMapSourceType(0));
    map->setUpdateTraceWithNewLocations(true);
    // The trace starts with one location, so the counts below are the posted fixes plus one.
    trace->setLocationArray(maps_test::runNorth(1));
    map->setSessionTrace(trace);
  }
  static void postFix(const VXUMapLocation& fix) {
    // The location travels as the notification's object, which is why it is first cast to the
    // platform's base object type.
    notifications::postNotificationName(
        kNotifyGpsDataValid, platform::Value(std::dynamic_pointer_cast<platform::Object>(fix)));
  }
  platform::maps::MapView& mapKit() {
    return *dynamic_cast<VXUMapKitMapViewStrategy&>(*map->currentMapViewStrategy()).mapKitMapView();
  }
  platform::Coordinate2D centre() { return mapKit().centerCoordinate(); }

  std::shared_ptr<maps_test::RecordingMapDelegate> screen =
      std::make_shared<maps_test::RecordingMapDelegate>();
  std::shared_ptr<VXUMapView> map =
      std::make_shared<VXUMapView>(platform::graphics::Rect(0, 0, 320, 480));
  std::shared_ptr<VXUMapTraceModel> trace = std::make_shared<VXUMapTraceModel>();
};

TEST_F(LiveFeedTest, StoredFixesGrowTheTraceForAsLongAsTheFeedLives) {
  auto run = maps_test::runNorth(10);
  auto feed = std::make_unique<VXMapLiveLocationFeed>(kVXMapUsageLiveSession, map);
  // Posts locations 1 to 4 of the run; location 0 equals the one already there.
  for (size_t i = 1; i < 5; ++i)
    postFix((*run)[i]);
  notifications::postNotificationName(kNotifyGpsDataValid);  // no location: ignored
  EXPECT_EQ(trace->locationCount(), 5u);
  EXPECT_EQ(trace->endMarker()->coordinate().latitude, (*run)[4]->latitude());
  feed.reset();
  postFix((*run)[5]);
  EXPECT_EQ(trace->locationCount(), 5u);
}

// When the fixes stop outside a session the live map goes back to the last known position; the
// detail maps stay where the user put them.
TEST_F(LiveFeedTest, LostFixesBringTheLiveMapBackToTheLastPosition) {
  auto gps = maps_test::deliverOneFix(47.38, 8.54);
  map->setMapZoomState(kVXUMapZoomStateFollow);
  // The feed lives for one pass only, so the two usages do not react to the same notification.
  for (int usage : {kVXMapUsageLiveSession, kVXMapUsageSessionDetail}) {
    VXMapLiveLocationFeed feed(usage, map);
    mapKit().setCenterCoordinate({52.5, 13.4}, false);  // the user drags the map away
    clock.advance(1);
    // Confirms that the drag took hold; otherwise a map that had stayed at the last fix would pass
    // the check below.
    ASSERT_NEAR(centre().latitude, 52.5, 0.01) << usage;
    notifications::postNotificationName(kNotifyGpsDataInvalid);
    clock.advance(1);
    EXPECT_NEAR(centre().latitude, usage == kVXMapUsageLiveSession ? 47.38 : 52.5, 0.01) << usage;
  }
  gps->stopUpdatingLocation();
}

}  // namespace map_live_feed_test
