/*
 * Checks the step tables behind the range sliders and the conversions between slider position,
 * displayed unit and stored metres. A slider position picks a step, the step is stored in the
 * filter as metres, and labels and thumbs are worked out from those metres again. The filter holds
 * metres in both unit systems, so a filter saved in one can be opened in the other.
 */
#include "src/routes/screens/vx_routes_search_filter_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::test {
namespace {

using Kind = VXRoutesSearchFilterSteps::Kind;
// Marks an open upper end and closes each table; it is a marker, not a length, so it must pass
// through conversions unchanged.
constexpr std::int32_t kNoLimit = VXRoutesSearchFilterSteps::kUnlimited;

TEST(RouteSearchFilterSteps, TablesOfBothUnitSystems) {
  VXRoutesSearchFilterSteps metric(true), imperial(false);
  EXPECT_EQ(metric.filterStepsDistance().size(), 23u);
  EXPECT_EQ(metric.filterStepsElevation().size(), 18u);
  EXPECT_EQ(imperial.filterStepsDistance().size(), 22u);
  EXPECT_EQ(imperial.filterStepsElevation().size(), 16u);
  for (const auto* steps : {&metric, &imperial}) {
    EXPECT_EQ(steps->filterStepsDistance().back(), kNoLimit);
    EXPECT_EQ(steps->filterStepsElevation().back(), kNoLimit);
  }
}

TEST(RouteSearchFilterSteps, ImperialConversions) {
  VXRoutesSearchFilterSteps imperial(false);
  struct Case {
    Kind kind;
    std::int32_t step, metres;
  };
  // Metres are cut off, not rounded: 5 miles are 8046.72 metres and become 8046. The way back has
  // to make up for that, as 152 metres are only 498.7 feet but must give the 500 step.
  for (const Case& c : {Case{Kind::Distance, 1, 1609}, Case{Kind::Distance, 5, 8046},
                        Case{Kind::ElevationGain, 500, 152}, Case{Kind::ElevationGain, 100, 30},
                        Case{Kind::Distance, kNoLimit, kNoLimit}}) {
    EXPECT_EQ(imperial.storedValue(c.kind, c.step), c.metres) << c.step;
    // And back to the same step.
    EXPECT_EQ(imperial.displayValue(c.kind, c.metres), c.step) << c.metres;
  }
  VXRoutesSearchFilterSteps metric(true);
  EXPECT_EQ(metric.storedValue(Kind::Distance, 15000), 15000);
}

TEST(RouteSearchFilterSteps, SliderPositionsAndWritingBack) {
  VXRoutesSearchFilterSteps imperial(false);
  VXRoutesSearchParameter filter;
  // Positions between steps fall to the lower one: 1.7 becomes 1 and 5.2 becomes 5, which are 1
  // mile and 5 miles in this table.
  imperial.applySliderValues(Kind::Distance, 1.7f, 5.2f, filter);  // thumbs between steps
  EXPECT_EQ(filter.minDistance, 1609);
  EXPECT_EQ(filter.maxDistance, 8046);
  EXPECT_FLOAT_EQ(imperial.sliderMinimumIndex(Kind::Distance, filter), 1);
  EXPECT_FLOAT_EQ(imperial.sliderMaximumIndex(Kind::Distance, filter), 5);
  EXPECT_EQ(imperial.buttonLabel(Kind::Distance, filter), "1 - 5 mi");
  imperial.applySliderValues(Kind::ElevationGain, 0, 3, filter);
  // Position 3 is the 500 ft step, stored as 152 metres.
  EXPECT_EQ(filter.maxElevationGain, 152);
  EXPECT_FLOAT_EQ(imperial.sliderMaximumIndex(Kind::ElevationGain, filter), 3);
  // A stored elevation that is no step: thumbs at the ends, the label shows the value.
  filter.minElevationGain = 70;  // 230 ft
  filter.maxElevationGain = 333;
  EXPECT_FLOAT_EQ(imperial.sliderMinimumIndex(Kind::ElevationGain, filter), 0);
  // The imperial elevation table has 16 entries, so 15 is its last position, the unlimited one.
  EXPECT_FLOAT_EQ(imperial.sliderMaximumIndex(Kind::ElevationGain, filter), 15);
}

TEST(RouteSearchFilterSteps, ButtonLabels) {
  VXRoutesSearchParameter defaults;
  VXRoutesSearchFilterSteps metric(true), imperial(false);
  // An unlimited maximum is shown as the highest limited step with a plus sign.
  EXPECT_EQ(metric.buttonLabel(Kind::Distance, defaults), "0 - 400+ km");
  EXPECT_EQ(metric.buttonLabel(Kind::ElevationGain, defaults), "0 - 2500+ m");
  EXPECT_EQ(imperial.buttonLabel(Kind::Distance, defaults), "0 - 300+ mi");
  EXPECT_EQ(imperial.buttonLabel(Kind::ElevationGain, defaults), "0 - 15000+ ft");
  VXRoutesSearchParameter saved;
  saved.minDistance = 5000;
  saved.maxDistance = 15000;
  EXPECT_EQ(metric.buttonLabel(Kind::Distance, saved), "5 - 15 km");
  // Opened in imperial units it stays in force: 3 and 9 miles are steps.
  EXPECT_TRUE(imperial.acceptsStoredFilter(saved));
  // 5000 metres are 3.1 miles and 15000 are 9.3, shown as 3 and 9.
  EXPECT_EQ(imperial.buttonLabel(Kind::Distance, saved), "3 - 9 mi");
  saved.maxDistance = 12345;
  // 12345 metres match no metric step, so the whole filter is refused even though its minimum of
  // 5000 is one.
  EXPECT_FALSE(metric.acceptsStoredFilter(saved));
}

}  // namespace
}  // namespace kv::test
