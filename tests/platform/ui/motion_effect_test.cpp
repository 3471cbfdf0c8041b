#include "platform/ui/motion_effect.h"

#include <gtest/gtest.h>

#include "platform/ui/view.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

using Type = InterpolatingMotionEffect::Type;
using MotionEffectTest = test::UiTest;

std::shared_ptr<InterpolatingMotionEffect> effect(std::string keyPath,
                                                  Type type,
                                                  double min,
                                                  double max) {
  auto e = std::make_shared<InterpolatingMotionEffect>(std::move(keyPath), type);
  e->setMinimumRelativeValue(min);
  e->setMaximumRelativeValue(max);
  return e;
}

TEST_F(MotionEffectTest, InterpolatesAlongItsOwnAxisOnly) {
  struct Case {
    Type type;
    Point tilt;
    double expected;
  };
  const Case cases[] = {
      {Type::TiltAlongHorizontalAxis, {-1, 1}, -20}, {Type::TiltAlongHorizontalAxis, {0, 1}, 0},
      {Type::TiltAlongHorizontalAxis, {1, -1}, 20},  {Type::TiltAlongHorizontalAxis, {5, 0}, 20},
      {Type::TiltAlongVerticalAxis, {1, -1}, -20},   {Type::TiltAlongVerticalAxis, {-1, 0.5}, 10},
  };
  for (const auto& c : cases) {
    auto values =
        effect("center.x", c.type, -20, 20)->keyPathsAndRelativeValuesForViewerOffset(c.tilt);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].first, "center.x");
    EXPECT_DOUBLE_EQ(values[0].second, c.expected);
  }
}

TEST_F(MotionEffectTest, AGroupAppliesItsEffectsInOrder) {
  MotionEffectGroup group;
  group.setMotionEffects({effect("center.x", Type::TiltAlongHorizontalAxis, -10, 10),
                          effect("center.y", Type::TiltAlongVerticalAxis, -4, 4)});
  auto values = group.keyPathsAndRelativeValuesForViewerOffset({1, -1});
  EXPECT_EQ(values, (MotionEffectValues{{"center.x", 10}, {"center.y", -4}}));
}

TEST_F(MotionEffectTest, AViewKeepsItsOwnListAndNothingMoves) {
  auto view = std::make_shared<View>(Rect(10, 20, 100, 50));
  auto other = std::make_shared<View>(Rect(0, 0, 10, 10));
  auto group = std::make_shared<MotionEffectGroup>();
  auto single = effect("center.y", Type::TiltAlongVerticalAxis, -5, 5);
  EXPECT_TRUE(motionEffects(*view).empty());
  addMotionEffect(*view, group);
  addMotionEffect(*view, single);
  addMotionEffect(*view, group);  // already there
  EXPECT_EQ(motionEffects(*view), (std::vector<std::shared_ptr<MotionEffect>>{group, single}));
  EXPECT_TRUE(motionEffects(*other).empty());
  EXPECT_EQ(view->frame(), Rect(10, 20, 100, 50));

  // Removing every effect while walking a copy of the list.
  for (const auto& e : motionEffects(*view))
    removeMotionEffect(*view, e);
  EXPECT_TRUE(motionEffects(*view).empty());
  removeMotionEffect(*other, single);  // not there: nothing happens
  EXPECT_TRUE(motionEffects(*other).empty());
}

}  // namespace
}  // namespace platform::ui
