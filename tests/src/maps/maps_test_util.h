/*
 * Gives the map tests a clean world to start from, invented location data and a delegate that
 * keeps a log. The fixture resets process-wide state, such as settings, tile loader and location
 * services, both before and after a test, so that it does not carry over to the next one. The
 * location builders feed traces directly, while the scripted fix goes through the location
 * services and the main run loop.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/location/location_manager.h"
#include "platform/location/location_scripted.h"
#include "platform/maps/map_settings.h"
#include "platform/maps/tile_loader.h"
#include "src/database/traces/vx_trace_objects.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/maps/vx_u_map_location_access.h"
#include "src/maps/vx_u_map_trace_model.h"
#include "src/maps/vx_u_map_view.h"
#include "tests/support/temp_dir.h"

namespace maps_test {

// Coordinates are narrowed to float, so a test comparing them exactly has to narrow its expected
// value too. Distance is in metres, duration in milliseconds.
inline VXUMapLocation location(double lat, double lon, float distance = 0, int durationMs = 0) {
  auto l = VXTraceLocation::createObject();
  l->setLatitude(float(lat));
  l->setLongitude(float(lon));
  l->setSessionDistance(distance);
  l->setSessionDuration(durationMs);
  return l;
}

// A run northwards from a point: one location every `step` metres.
inline VXUMapLocationArrayPtr runNorth(int count,
                                       double stepMeters = 10,
                                       double lat = 47.3769,
                                       double lon = 8.5417) {
  auto array = std::make_shared<VXUMapLocationArray>();
  // Dividing metres by 111195 gives degrees of latitude; the longitude stays fixed. With the
  // default step, location 2 lies 20 m or about 0.00018 degrees north at 6000 ms, a steady 3.33
  // m/s.
  for (int i = 0; i < count; ++i)
    array->push_back(
        location(lat + i * stepMeters / 111195.0, lon, float(i * stepMeters), i * 3000));
  return array;
}

// Starts the GPS with one scripted fix delivered, which becomes the last known position; the fix
// stands for as long as the returned manager lives.
inline std::shared_ptr<platform::LocationManager> deliverOneFix(double lat, double lon) {
  auto source = std::make_shared<platform::ScriptedLocationSource>();
  // The source must be in place before the manager starts updating.
  platform::LocationServices::shared().setSource(source);
  auto gps = platform::LocationManager::create();
  gps->startUpdatingLocation();
  source->push(platform::Location(lat, lon));
  // Runs the pending main-loop work, so the fix has been handled before the caller goes on.
  platform::RunLoop::main().runUntilIdle();
  return gps;
}

// A fresh app home, settings, location services and virtual clock per test.
class MapsTest : public ::testing::Test {
 protected:
  MapsTest() {
    // The home directory comes first, so the defaults and settings reset below start out with the
    // new directory in place.
    platform::setAppHome(home.path().string());
    platform::UserDefaults::resetStandardUserDefaults();
    VXSettings::reset();
    VXSettings::settings()->set(settings::isMetric, true);
    platform::map_settings::setBaseTemplateOverride("");
    platform::maps::TileLoader::shared().reset();
    platform::LocationServices::shared().reset();
    VXUMapLocationAccess::reset();
  }
  ~MapsTest() override {
    // Callbacks still queued run now, before the resets; left in the queue, they could act on the
    // next test's state.
    platform::RunLoop::main().runUntilIdle();
    VXUMapLocationAccess::reset();
    platform::map_settings::setBaseTemplateOverride("");
    platform::maps::TileLoader::shared().reset();
    platform::LocationServices::shared().reset();
    VXSettings::reset();
    platform::UserDefaults::resetStandardUserDefaults();
    platform::setAppHome("");
  }

  // Declared before the clock and destroyed after the destructor body, so the directory outlives
  // the resets.
  kv::test::TempDir home;
  platform::ScopedVirtualClock clock;
};

// A screen that records what the map view tells it.
class RecordingMapDelegate : public VXUMapViewDelegate {
 public:
  std::vector<int> supportedMapSources() override { return sources; }
  bool supportsActiveSessionLocationUpdate() override { return true; }
  void resetMap() override {}
  void mapViewRegionWillChange(VXUMapView&) override { events.push_back("will"); }
  void mapViewRegionDidChange(VXUMapView&, const VXUMapRegion&) override {
    events.push_back("did");
  }
  void mapViewCompassVisibilityChanged(VXUMapView&, bool visible) override {
    events.push_back(visible ? "compass on" : "compass off");
  }
  void didSelectAnnotation(const VXUMapAnnotationPtr&) override { events.push_back("select"); }
  void didDeselectAnnotation(const VXUMapAnnotationPtr&) override { events.push_back("deselect"); }
  std::shared_ptr<platform::ui::View> viewForInternetNotReachableForMapFrame(
      const platform::graphics::Rect&) override {
    return customHint;
  }
  platform::maps::AnnotationViewPtr mapViewViewForAnnotation(
      VXUMapView&,
      const std::shared_ptr<platform::maps::Annotation>& annotation) override {
    // A width of 0, the default, means this delegate supplies no view; a test sets a positive
    // width to get a square one.
    if (!annotationViewWidth)
      return nullptr;
    auto view = std::make_shared<platform::maps::AnnotationView>(annotation, "");
    view->setFrame({0, 0, annotationViewWidth, annotationViewWidth});
    return view;
  }

  std::vector<int> sources{0, 1, 2, 3, 4};
  std::vector<std::string> events;
  std::shared_ptr<platform::ui::View> customHint;
  double annotationViewWidth = 0;
};

}  // namespace maps_test
