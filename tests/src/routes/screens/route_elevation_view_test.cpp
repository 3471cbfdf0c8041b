#include "src/routes/screens/vx_route_elevation_view.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "platform/ui/controls/label.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "tests/src/routes/screens/routes_screens_fixture.h"

namespace kv::test {
namespace {

using platform::graphics::Rect;

class RouteElevationViewTest : public UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    wasMetric = VXSettings::settings()->get(settings::isMetric);
    VXSettings::settings()->set(settings::isMetric, true);
  }
  void TearDown() override {
    VXSettings::settings()->set(settings::isMetric, wasMetric);
    UikitTest::TearDown();
  }
  bool wasMetric = true;
  std::shared_ptr<VXRouteElevationView> viewWith(const std::vector<float>& elevations) {
    auto view = std::make_shared<VXRouteElevationView>(Rect(0, 0, 300, 100));
    view->setGpsTrace(routeTraceWithElevations(elevations));
    return view;
  }
};

TEST_F(RouteElevationViewTest, OneRecordPerPointUpToAHundredThenGroupMeans) {
  auto few = viewWith({10, 20, 30});
  ASSERT_EQ(few->numberOfRecords(), 3u);
  EXPECT_EQ(few->elevationForIndex(1), 20);
  EXPECT_FLOAT_EQ(few->xFieldValueForIndexInLocationArray(2), 20);

  std::vector<float> many;
  for (int i = 0; i < 250; ++i)
    many.push_back(static_cast<float>(i));
  auto grouped = viewWith(many);
  ASSERT_EQ(grouped->numberOfRecords(), 100u);
  // Group 0 is points 0-2 (2.5 rounds up to 3): mean 1; group 1 is points 3-4: mean 3.
  EXPECT_EQ(grouped->elevationForIndex(0), 1);
  EXPECT_EQ(grouped->elevationForIndex(1), 3);
  // The X value is the group's centre point: point 1 and point 4.
  EXPECT_FLOAT_EQ(grouped->xFieldValueForIndexInLocationArray(0), 10);
  EXPECT_FLOAT_EQ(grouped->xFieldValueForIndexInLocationArray(1), 40);
}

TEST_F(RouteElevationViewTest, MeansKeepWholeMetresAndSkipMissingElevations) {
  std::vector<float> points(200, 100.6f);
  // Group 1 (points 2 and 3) has no elevation at all, group 2 only one.
  points[2] = points[3] = points[4] = kNoElevation;
  auto view = viewWith(points);
  ASSERT_EQ(view->numberOfRecords(), 100u);
  // 100.6 cut to 100, then 200.6 cut to 200: mean 100.
  EXPECT_EQ(view->elevationForIndex(0), 100);
  EXPECT_EQ(view->elevationForIndex(1), kUndefinedValue);
  EXPECT_EQ(view->elevationForIndex(2), 100);
  const auto& records = view->graph()->plots().at(0)->records();
  EXPECT_TRUE(records[0].has_value());
  EXPECT_FALSE(records[1].has_value());
  EXPECT_TRUE(records[2].has_value());

  view->setUseFastRendering(true);
  view->reloadGraph();
  EXPECT_EQ(view->elevationForIndex(0), 100);
  EXPECT_EQ(view->elevationForIndex(1), kUndefinedValue);  // centre point 3
}

TEST_F(RouteElevationViewTest, RangesAndLabels) {
  struct Case {
    std::vector<float> elevations;
    double yStart, yEnd;
    const char *minLabel, *halfLabel, *maxLabel;
  };
  const std::vector<Case> cases = {
      // Flat: 10 m of height, widened by 1.25 around the middle.
      {{200, 200, 200, 200}, 198.75, 211.25, "200", "200", "200"},
      // Near sea level the widened range would start below 0: cut at 0.
      {{0, 2, 5, 3}, 0, 11.25, "0", "2", "5"},
      // Missing elevations take no part in the labels (the first point is the lowest).
      {{kNoElevation, 50, 150, 100, kNoElevation}, 37.5, 162.5, "50", "100", "150"},
  };
  for (const auto& c : cases) {
    auto view = viewWith(c.elevations);
    SCOPED_TRACE(c.minLabel);
    EXPECT_DOUBLE_EQ(view->graph()->yRange().location, c.yStart);
    EXPECT_DOUBLE_EQ(view->graph()->yRange().end(), c.yEnd);
    EXPECT_DOUBLE_EQ(view->graph()->xRange().location, 0);
    EXPECT_DOUBLE_EQ(view->graph()->xRange().end(),
                     10.0 * static_cast<double>(c.elevations.size() - 1));
    EXPECT_EQ(view->minElevationLabel()->text().substr(0, std::string(c.minLabel).size()),
              c.minLabel);
    EXPECT_EQ(view->halfElevationLabel()->text().substr(0, std::string(c.halfLabel).size()),
              c.halfLabel);
    EXPECT_EQ(view->maxElevationLabel()->text().substr(0, std::string(c.maxLabel).size()),
              c.maxLabel);
  }
}

// Values no ground has (a damaged trace) are gaps or the nearest plausible height: the
// profile's range stays on Earth, and no value is converted to a whole number unchecked.
TEST_F(RouteElevationViewTest, NonFiniteAndHugeElevationsStayOnTheGround) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "means");
    auto view = std::make_shared<VXRouteElevationView>(Rect(0, 0, 300, 100));
    view->setUseFastRendering(fast);
    view->setGpsTrace(routeTraceWithElevations({120, nan, inf, -inf, 7.15e8f, -7.15e8f, 130}));
    ASSERT_EQ(view->numberOfRecords(), 7u);
    EXPECT_EQ(view->elevationForIndex(0), 120);
    EXPECT_EQ(view->elevationForIndex(1), kUndefinedValue);
    EXPECT_EQ(view->elevationForIndex(2), kUndefinedValue);
    EXPECT_EQ(view->elevationForIndex(3), kUndefinedValue);
    EXPECT_EQ(view->elevationForIndex(4), 12000);
    EXPECT_EQ(view->elevationForIndex(5), -12000);
    EXPECT_GE(view->graph()->yRange().location, 0.0);
    EXPECT_LE(view->graph()->yRange().end(), 12000 * 1.25 + 1);
    EXPECT_EQ(view->maxElevationLabel()->text().substr(0, 6), "12,000");
  }
  // A group whose mean takes a huge value sums within whole metres.
  std::vector<float> many(300, 7.15e8f);
  auto view = viewWith(many);
  EXPECT_EQ(view->elevationForIndex(0), 12000);
}

TEST_F(RouteElevationViewTest, ATraceWithoutElevationsDrawsNothingAndShowsNoLabels) {
  auto view = viewWith({100, 120, 110});
  ASSERT_FALSE(view->graph()->plots().empty());
  view->setGpsTrace(routeTraceWithElevations({kNoElevation, kNoElevation}));
  EXPECT_TRUE(view->graph()->plots().empty());
  EXPECT_EQ(view->minElevationLabel()->text(), "");
  EXPECT_EQ(view->maxElevationLabel()->text(), "");
  EXPECT_LT(view->graph()->yRange().end(), 1e6);  // not the float maximum
}

TEST_F(RouteElevationViewTest, AnEmptyTraceLeavesTheViewAsItWas) {
  auto view = viewWith({100, 120, 110});
  const auto yRange = view->graph()->yRange();
  const auto label = view->maxElevationLabel()->text();
  view->setGpsTrace(routeTraceWithElevations({}));
  EXPECT_FALSE(view->isValidDataAvailable());
  EXPECT_EQ(view->graph()->yRange(), yRange);
  EXPECT_EQ(view->maxElevationLabel()->text(), label);
  EXPECT_EQ(view->numberOfRecords(), 3u);
  view->setGpsTrace(nullptr);
  EXPECT_EQ(view->numberOfRecords(), 3u);
}

TEST_F(RouteElevationViewTest, LabelsFollowTheUnitSystemAtTheNextTrace) {
  auto settings = VXSettings::settings();
  auto view = viewWith({100, 1000});
  EXPECT_TRUE(view->elevationFormatter()->metric());
  settings->set(settings::isMetric, false);
  EXPECT_TRUE(view->elevationFormatter()->metric());  // no observer of its own
  view->setGpsTrace(routeTraceWithElevations({100, 1000}));
  EXPECT_FALSE(view->elevationFormatter()->metric());
  EXPECT_EQ(view->maxElevationLabel()->text().substr(0, 5), "3,280");
}

TEST_F(RouteElevationViewTest, ProfileWithAGapLooksAsBefore) {
  std::vector<float> elevations;
  for (int i = 0; i < 300; ++i) {
    const bool gap = i >= 120 && i < 150;
    elevations.push_back(gap ? kNoElevation : 150.0f + 60.0f * std::sin(i / 40.0f));
  }
  // The labels stand over the guide lines, partly outside the view: a card around it shows them.
  auto card = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 124));
  card->setBackgroundColor(platform::graphics::Color::whiteColor());
  auto view = std::make_shared<VXRouteElevationView>(Rect(10, 12, 300, 100));
  card->addSubview(view);
  view->setGpsTrace(routeTraceWithElevations(elevations));
  EXPECT_TRUE(looksLike(*card, "routes", "elevation_profile_gap.png", 6, 2));
}

}  // namespace
}  // namespace kv::test
