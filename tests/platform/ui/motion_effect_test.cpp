/*
 * Checks how a viewer tilt turns into key path values, and how those values shift what a view
 * shows. The first tests ask an effect or a group directly for its values at a given tilt. The
 * next one covers the list of effects a view keeps, and the last two set the tilt through
 * `MotionEffect::setViewerOffset` and read the layer's motion offset. That tilt is static state
 * shared by all views, so a test that changes it must set it back to {0, 0} before it ends.
 */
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
  // A tilt of -1 gives the minimum and 1 the maximum: vertical 0.5 is -20 + 0.75 * 40 = 10. Tilts
  // past the ends are clamped, so {5, 0} still gives 20, and {0, 1} gives 0 because the horizontal
  // effect ignores y.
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
  // The second add must neither duplicate the group nor move it behind `single`, since the next
  // check compares the list in order.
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

TEST_F(MotionEffectTest, ATiltMovesWhatAViewShowsButNotItsFrame) {
  auto view = std::make_shared<View>(Rect(10, 20, 100, 50));
  auto still = std::make_shared<View>(Rect(0, 0, 10, 10));
  auto group = std::make_shared<MotionEffectGroup>();
  group->setMotionEffects({effect("center.x", Type::TiltAlongHorizontalAxis, -10, 10),
                           effect("center.y", Type::TiltAlongVerticalAxis, -6, 6),
                           effect("alpha", Type::TiltAlongVerticalAxis, 0, 1)});
  view->addMotionEffect(group);
  EXPECT_EQ(view->motionEffects(), (std::vector<std::shared_ptr<MotionEffect>>{group}));
  // Upright (the desktop's tilt): nothing moves.
  EXPECT_EQ(MotionEffect::viewerOffset(), (Point{0, 0}));
  EXPECT_EQ(view->layer()->motionOffset(), (Point{0, 0}));

  struct Case {
    Point tilt;
    Point shown;
  };
  // With ranges of 10 and 6, the tilt {-1, 0.5} shows {-10, 3}. In the last case y is clamped from
  // -2 to -1, which gives -6. The alpha effect adds nothing to the offset.
  for (auto c : {Case{{1, 1}, {10, 6}}, Case{{-1, 0.5}, {-10, 3}}, Case{{0.5, -2}, {5, -6}}}) {
    MotionEffect::setViewerOffset(c.tilt);
    EXPECT_EQ(view->layer()->motionOffset(), c.shown);
    EXPECT_EQ(view->frame(), Rect(10, 20, 100, 50));
    EXPECT_EQ(still->layer()->motionOffset(), (Point{0, 0}));
    // The presented position carries it; the model does not.
    auto shown = view->layer()->transformToSuperlayer(true).apply(Point{0, 0});
    auto model = view->layer()->transformToSuperlayer(false).apply(Point{0, 0});
    // Both transforms include the frame's origin, so subtracting them leaves just the shift made
    // by the tilt.
    EXPECT_EQ(shown.x - model.x, c.shown.x);
    EXPECT_EQ(shown.y - model.y, c.shown.y);
  }
  // An effect added under a tilt applies at once; a removed one stops.
  auto more = effect("center.y", Type::TiltAlongVerticalAxis, -1, 1);
  view->addMotionEffect(more);
  // The loop's last tilt, {0.5, -2}, is still in force. Effects on the same key path add up: -6
  // from the group and -1 from `more` make -7.
  EXPECT_EQ(view->layer()->motionOffset(), (Point{5, -7}));
  view->removeMotionEffect(group);
  view->removeMotionEffect(more);
  EXPECT_EQ(view->layer()->motionOffset(), (Point{0, 0}));
  MotionEffect::setViewerOffset({0, 0});
}

TEST_F(MotionEffectTest, AViewThatIsGoneIsLeftOutOfTheNextTilt) {
  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  view->addMotionEffect(effect("center.x", Type::TiltAlongHorizontalAxis, -4, 4));
  // Drops the test's only reference to the view before the tilt changes, so the next call must
  // cope with a view that had effects and no longer exists.
  view.reset();
  MotionEffect::setViewerOffset({1, 0});
  // A new view may get the old one's address, so anything still kept under that address would show
  // up here.
  auto fresh = std::make_shared<View>(Rect(0, 0, 10, 10));
  EXPECT_TRUE(fresh->motionEffects().empty());
  EXPECT_EQ(fresh->layer()->motionOffset(), (Point{0, 0}));
  MotionEffect::setViewerOffset({0, 0});
}

}  // namespace
}  // namespace platform::ui
