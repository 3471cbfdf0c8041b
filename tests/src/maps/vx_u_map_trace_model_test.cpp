/*
 * Checks the trace model on its own, with no map view: how a list of locations becomes start, end
 * and distance markers, and when each of them is hidden. Locations arrive either all at once
 * through setLocationArray or one by one through addLocation, and both ways must lead to the same
 * kind of markers. Visibility depends on the model's flags, and for distance markers also on the
 * metres per point passed to updateAnnotationsWithMetersPerPixel. The last tests cover the
 * lifetime of flag observers and of markers that outlive their model.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/maps/vx_u_map_helper.h"
#include "src/maps/vx_u_map_trace_model.h"
#include "tests/src/maps/maps_test_util.h"

namespace {

using maps_test::location;

class TraceModelTest : public maps_test::MapsTest {};

// Keeps the order of the model's list, so element i of the distance markers is the one for unit i
// + 1.
std::vector<VXUMapAnnotationPtr> ofType(const VXUMapTraceModel& model, int type) {
  std::vector<VXUMapAnnotationPtr> out;
  for (const auto& a : model.annotations())
    if (a->type() == type)
      out.push_back(a);
  return out;
}

TEST_F(TraceModelTest, DistanceMarkersBetweenTwoFarApartLocations) {
  auto model = std::make_shared<VXUMapTraceModel>();
  auto locations = std::make_shared<VXUMapLocationArray>();
  locations->push_back(location(47.0, 8.0, 980, 300000));
  locations->push_back(location(47.1, 8.2, 3020, 900000));
  model->setLocationArray(locations);

  // Distances are the locations' own and are not counted from the first one: between 980 and 3020
  // m the marks at 1000, 2000 and 3000 are passed, which makes five with start and end.
  ASSERT_EQ(model->annotations().size(), 5u);
  EXPECT_EQ(model->annotations()[0]->type(), kVXUMapAnnotationStart);
  EXPECT_EQ(model->annotations()[1]->type(), kVXUMapAnnotationEnd);
  auto markers = ofType(*model, kVXUMapAnnotationDistance);
  ASSERT_EQ(markers.size(), 3u);
  // The first mark lies 1000 - 980 = 20 m into a stretch of 3020 - 980 = 2040 m. The middle one is
  // at exactly half, so at 47.05, 8.1.
  const double fractions[] = {20.0 / 2040, 1020.0 / 2040, 2020.0 / 2040};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(markers[i]->title(), std::to_string(i + 1));
    // Unlike the position, the time is not interpolated: each marker shows the 900000 ms of the
    // location that passed the mark, which is 15 minutes.
    EXPECT_EQ(markers[i]->subtitle(), "00:15");
    EXPECT_NEAR(markers[i]->coordinate().latitude, 47.0 + 0.1 * fractions[i], 1e-5);
    EXPECT_NEAR(markers[i]->coordinate().longitude, 8.0 + 0.2 * fractions[i], 1e-5);
    EXPECT_TRUE(markers[i]->hidden());  // distance markers off by default
    EXPECT_EQ(markers[i]->content(), model);
  }
}

TEST_F(TraceModelTest, OneLocationAndLocationsWithoutPosition) {
  auto model = std::make_shared<VXUMapTraceModel>();
  auto nan = std::numeric_limits<double>::quiet_NaN();
  auto locations = std::make_shared<VXUMapLocationArray>();
  locations->push_back(location(nan, 8.0, 0));
  locations->push_back(location(47.0, 8.0, 1500));  // first beyond 1 km: no marker
  locations->push_back(location(nan, nan, 2500));
  model->setLocationArray(locations);
  // Only the middle location has a position, so start and end both sit on it. The one at 2500 m
  // passes the second kilometre but has no place to put a marker.
  ASSERT_EQ(model->annotations().size(), 2u);
  EXPECT_EQ(model->startMarker()->coordinate().latitude, 47.0);
  EXPECT_EQ(model->endMarker()->coordinate().latitude, 47.0);
  EXPECT_FALSE(model->startMarker()->hidden());
  EXPECT_TRUE(model->endMarker()->hidden());
  EXPECT_EQ(model->maxLat(), 47.0);
  EXPECT_EQ(model->minLat(), 47.0);

  auto region = VXUMapHelper::regionForLocationArray(*locations);
  EXPECT_EQ(region.northeast.latitude, 47.0);
  EXPECT_EQ(region.southwest.longitude, 8.0);
  auto empty = VXUMapHelper::regionForLocationArray({});
  // No locations give inverted bounds, northeast at the minimum and southwest at the maximum, so
  // the result is not a real area.
  EXPECT_EQ(empty, (VXUMapRegion{{-90, -180}, {90, 180}}));
}

TEST_F(TraceModelTest, LiveLocationsExtendMarkersAndMoveTheEnd) {
  auto model = std::make_shared<VXUMapTraceModel>();
  model->setShowDistanceMarkers(true);
  auto locations = maps_test::runNorth(1);
  model->setLocationArray(locations);
  // 250 steps of 10 m end at 2500 m, so the marks at 1000 and 2000 m are passed while the trace
  // grows.
  for (int i = 1; i <= 250; ++i)
    model->addLocation(location(47.3769 + i * 10 / 111195.0, 8.5417, float(i * 10), i * 3000));
  auto markers = ofType(*model, kVXUMapAnnotationDistance);
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[1]->title(), "2");
  EXPECT_FALSE(markers[0]->hidden());
  EXPECT_NEAR(model->endMarker()->coordinate().latitude, 47.3769 + 2500 / 111195.0, 1e-5);
  EXPECT_NEAR(model->maxLat(), 47.3769 + 2500 / 111195.0, 1e-5);

  // Miles: a rebuild gives one marker at 1609 m.
  VXSettings::settings()->set(settings::isMetric, false);
  // Markers that already exist follow the old unit until this call. 2500 / 1609.34 is about 1.55,
  // so one mile marker remains beside start and end.
  model->recreateAnnotations();
  markers = ofType(*model, kVXUMapAnnotationDistance);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(model->annotations().size(), 3u);
  EXPECT_NEAR(markers[0]->coordinate().latitude, 47.3769 + 1609.34 / 111195.0, 2e-5);
}

TEST_F(TraceModelTest, MarkerThinningSteps) {
  auto model = std::make_shared<VXUMapTraceModel>();
  model->setShowDistanceMarkers(true);
  model->setLocationArray(maps_test::runNorth(4001, 10));  // 40 km: 40 markers
  auto markers = ofType(*model, kVXUMapAnnotationDistance);
  ASSERT_EQ(markers.size(), 40u);

  struct Case {
    double viewWidth;
    float metersPerPoint;
    int step;
  };
  // x = m * width * 1.7 / 1000.
  const Case cases[] = {{0, 100, 1},   {30, 10, 1},   {30, 20, 2},  {30, 40, 5},
                        {30, 100, 10}, {30, 200, 20}, {30, 500, 50}};
  // The step is the smallest of 1, 2, 5, 10, 20 and 50 that is not below x. For width 30 and 40
  // metres per point, x = 40 * 30 * 1.7 / 1000 = 2.04, which gives 5. With step 50 all 40 markers
  // are hidden.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.metersPerPoint);
    // The width is set on the first marker alone and serves for the whole trace; zero, a view not
    // yet measured, means no thinning.
    markers[0]->setViewWidth(c.viewWidth);
    model->updateAnnotationsWithMetersPerPixel(c.metersPerPoint);
    for (size_t j = 0; j < markers.size(); ++j)
      EXPECT_EQ(markers[j]->hidden(), (j + 1) % c.step != 0) << j;
    EXPECT_FALSE(model->startMarker()->hidden());
    EXPECT_TRUE(model->endMarker()->hidden());
  }
  model->setShowDistanceMarkers(false);
  // At 10 metres per point the step would be 1 and show them all, so it is the flag that hides
  // them here.
  model->updateAnnotationsWithMetersPerPixel(10);
  for (const auto& m : markers)
    EXPECT_TRUE(m->hidden());
}

// Out 2.5 km and back past the start by 100 m: the fifth kilometre ends at the start.
TEST_F(TraceModelTest, DistanceMarkerUnderTheStartOrFinishIsHiddenUntilZoomedApart) {
  auto model = std::make_shared<VXUMapTraceModel>();
  model->setShowDistanceMarkers(true);
  auto locations = maps_test::runNorth(251);
  for (int i = 1; i <= 260; ++i)
    locations->push_back(maps_test::location(47.3769 + (2500 - i * 10) / 111195.0, 8.5417,
                                             float(2500 + i * 10), (250 + i) * 3000));
  model->setLocationArray(locations);
  auto markers = ofType(*model, kVXUMapAnnotationDistance);
  // The trace is 5100 m long and ends 100 m south of the start. Kilometres 1 and 4 share a spot,
  // as do 2 and 3, yet they must stay visible: only the start and the finish hide a marker.
  ASSERT_EQ(markers.size(), 5u);
  markers[0]->setViewWidth(30);

  struct Case {
    bool start, end;
    float metersPerPoint;  // a marker covers 30 points
    bool fifthHidden;
  };
  const Case cases[] = {
      {false, true, 10, true},    // the finish 100 m away, a marker 300 m wide
      {false, true, 2, false},    // zoomed in: 60 m wide, apart from the finish
      {false, false, 10, false},  // no finish shown
      {true, false, 2, true},     // right on the start
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << c.end << " " << c.metersPerPoint);
    // Both flags are set before the update, because a start or finish that is not shown must not
    // hide a marker.
    model->setShowStartMarker(c.start);
    model->setShowEndMarker(c.end);
    model->updateAnnotationsWithMetersPerPixel(c.metersPerPoint);
    EXPECT_EQ(markers[4]->hidden(), c.fifthHidden);
    for (size_t j = 0; j < 4; ++j)
      EXPECT_FALSE(markers[j]->hidden()) << j;
  }
}

TEST_F(TraceModelTest, FlagObserversSurviveRemovalWhileNotified) {
  auto model = std::make_shared<VXUMapTraceModel>();
  std::vector<std::string> seen;
  // Declared ahead of the first observer so that its callback can capture the token, which stays
  // empty until the second observer is registered.
  VXUMapTraceModel::FlagObservers::Token second;
  auto first = model->observeFlags([&](VXUMapTraceModel&, const std::string& key) {
    seen.push_back("1:" + key);
    second.reset();  // removes a later observer while the list is walked
  });
  second = model->observeFlags(
      [&](VXUMapTraceModel&, const std::string& key) { seen.push_back("2:" + key); });
  model->setHighlighted(true);
  model->setShowEndMarker(true);
  // The second observer is gone before its turn in the very first notification, so it leaves no
  // entry at all.
  EXPECT_EQ(seen, (std::vector<std::string>{"1:highlighted", "1:showEndMarker"}));
  first.reset();
  EXPECT_EQ(model->flagObserverCount(), 0u);
  EXPECT_NE(model->modelId(), std::make_shared<VXUMapTraceModel>()->modelId());
}

TEST_F(TraceModelTest, ModelGoneLeavesMarkersWithoutOwner) {
  VXUMapAnnotationPtr start;
  {
    auto model = std::make_shared<VXUMapTraceModel>();
    model->setLocationArray(maps_test::runNorth(3));
    start = model->startMarker();
    EXPECT_EQ(start->content(), model);
  }
  // The marker refers back to its model without owning it. An owning reference would form a cycle
  // with the model's marker list and keep both alive.
  EXPECT_EQ(start->content(), nullptr);
}

}  // namespace
