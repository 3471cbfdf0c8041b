#include "platform/maps/map_user_location_tracker.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/location/location_scripted.h"
#include "platform/maps/map_annotation_layer.h"
#include "platform/ui/window.h"
#include "tests/platform/maps/map_test_util.h"

namespace platform::maps::test {
namespace {

// The dot on a plain view, a degree a point; fixes come from a script another part of the app
// started.
class MapUserLocationTrackerTest : public MapTest {
 protected:
  MapUserLocationTrackerTest() {
    LocationServices::shared().setSource(source);
    LocationServices::shared().setAuthorizationStatus(AuthorizationStatus::kAuthorizedWhenInUse);
    manager->startUpdatingLocation();
  }
  ~MapUserLocationTrackerTest() override { manager->stopUpdatingLocation(); }

  void deliver(double latitude, double longitude) {
    source->push(Location(latitude, longitude));
    RunLoop::main().runUntilIdle();
  }
  double dotX() const {
    auto dot = annotations.view(user);
    return dot ? dot->center().x : NAN;
  }

  std::shared_ptr<ScriptedLocationSource> source = std::make_shared<ScriptedLocationSource>();
  std::shared_ptr<LocationManager> manager = LocationManager::create();
  std::shared_ptr<ui::View> view = std::make_shared<ui::View>(Rect(0, 0, 100, 100));
  std::shared_ptr<UserLocation> user = std::make_shared<UserLocation>();
  MapAnnotationLayer annotations{
      *view, user, nullptr,
      MapAnnotationLayer::Callbacks{.viewFor = [](const AnnotationPtr&) { return nullptr; },
                                    .pointFor =
                                        [](Coordinate2D c) {
                                          return Point{c.longitude, c.latitude};
                                        },
                                    .didSelect = [](AnnotationView&) {},
                                    .didDeselect = [](AnnotationView&) {}}};
  int moves = 0;
  MapUserLocationTracker tracker{annotations, user, [this] { ++moves; }};
};

TEST_F(MapUserLocationTrackerTest, ShowsTheLastFixAndReportsOnlyAMove) {
  tracker.setShowing(true, false);
  EXPECT_TRUE(user->isUpdating());
  EXPECT_FALSE(annotations.contains(user));  // no fix yet
  deliver(40, 30);
  EXPECT_FALSE(annotations.contains(user));  // out of a window: read when asked
  tracker.update();
  EXPECT_EQ(dotX(), 30);
  EXPECT_EQ(moves, 1);
  tracker.update();  // the same fix
  EXPECT_EQ(moves, 1);
  ASSERT_TRUE(user->location());
  EXPECT_EQ(user->location()->coordinate.latitude, 40);
  tracker.setShowing(false, false);
  EXPECT_FALSE(annotations.contains(user));
  EXPECT_FALSE(user->location());
  EXPECT_FALSE(user->isUpdating());
}

TEST_F(MapUserLocationTrackerTest, FollowsDeliveredFixesOnlyInAWindow) {
  tracker.setShowing(true, true);
  // Waiting for a fix, nothing wakes the loop.
  EXPECT_EQ(RunLoop::main().nextDeadline(), INFINITY) << RunLoop::main().describeNextDeadline();
  deliver(40, 30);
  EXPECT_EQ(dotX(), 30);
  deliver(40, 35);
  EXPECT_EQ(dotX(), 35);
  EXPECT_EQ(moves, 2);
  // Out of the window it stops following; back in, it shows the fix that came meanwhile.
  tracker.setShowing(true, false);
  deliver(40, 60);
  EXPECT_EQ(dotX(), 35);
  tracker.setShowing(true, true);
  EXPECT_EQ(dotX(), 60);
  EXPECT_EQ(moves, 3);
  // The fix forgotten: the dot goes.
  LocationServices::shared().reset();
  EXPECT_FALSE(annotations.contains(user));
}

}  // namespace
}  // namespace platform::maps::test
