#include "platform/ui/animation.h"

#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/layer.h"
#include "platform/ui/render.h"
#include "platform/ui/view.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

double presentedOpacity(const ViewPtr& v) {
  return valueOr<double>(v->layer()->presentationValueForKey("opacity"), -1);
}

struct AnimationTest : test::UiTest {
  void advance(double s) {
    test::drainRunLoop();
    clock.advance(s);
    test::drainRunLoop();
  }
  void TearDown() override {
    View::setAnimationsEnabled(true);
    UiTest::TearDown();
  }
};

TEST_F(AnimationTest, BlockAnimationMovesOverTheDurationAndCompletesFinished) {
  auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
  std::optional<bool> finished;
  View::animateWithDuration(
      1.0, 0, kAnimationOptionCurveLinear, [&] { v->setAlpha(0); }, [&](bool f) { finished = f; });
  EXPECT_DOUBLE_EQ(v->alpha(), 0);  // the model changes at once
  EXPECT_DOUBLE_EQ(presentedOpacity(v), 1);
  advance(0.25);
  EXPECT_NEAR(presentedOpacity(v), 0.75, 1e-9);
  EXPECT_FALSE(finished);
  advance(0.75);
  EXPECT_EQ(finished, true);
  EXPECT_FALSE(v->layer()->hasAnimations());
  EXPECT_DOUBLE_EQ(presentedOpacity(v), 0);
}

TEST_F(AnimationTest, InterruptedAnimationCompletesUnfinished) {
  auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
  std::vector<bool> results;
  View::animateWithDuration(
      1.0,
      [&] {
        v->setCenter(Point{100, 0});
      },
      [&](bool f) { results.push_back(f); });
  advance(0.5);
  View::animateWithDuration(
      1.0, 0, kAnimationOptionBeginFromCurrentState | kAnimationOptionCurveLinear,
      [&] {
        v->setCenter(Point{0, 0});
      },
      [&](bool f) { results.push_back(f); });
  test::drainRunLoop();
  ASSERT_EQ(results, (std::vector<bool>{false}));
  // The second one starts where the first one was.
  Point start = v->layer()->presented<Point>("position", {});
  EXPECT_GT(start.x, 40);
  EXPECT_LT(start.x, 100);
  advance(1.0);
  EXPECT_EQ(results, (std::vector<bool>{false, true}));
  // A plain change of the property ends a running block animation too.
  View::animateWithDuration(
      1.0, [&] { v->setAlpha(0.2); }, [&](bool f) { results.push_back(f); });
  v->setAlpha(1);
  test::drainRunLoop();
  EXPECT_EQ(results.back(), false);
}

TEST_F(AnimationTest, DelayRepeatAndAutoreverse) {
  auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
  View::animateWithDuration(1.0, 0.5, kAnimationOptionCurveLinear, [&] { v->setAlpha(0); });
  advance(0.25);
  EXPECT_DOUBLE_EQ(presentedOpacity(v), 1);  // holds the start
  advance(0.75);
  EXPECT_NEAR(presentedOpacity(v), 0.5, 1e-9);

  auto w = std::make_shared<View>(Rect(0, 0, 10, 10));
  bool done = false;
  View::animateWithDuration(
      1.0, 0, kAnimationOptionRepeat | kAnimationOptionAutoreverse | kAnimationOptionCurveLinear,
      [&] { w->setAlpha(0); }, [&](bool) { done = true; });
  advance(1.5);
  EXPECT_NEAR(presentedOpacity(w), 0.5, 1e-9);  // on its way back
  advance(100);
  EXPECT_FALSE(done);  // repeats for ever
  w->layer()->removeAllAnimations();
  test::drainRunLoop();
  EXPECT_TRUE(done);
}

TEST_F(AnimationTest, DisabledAnimationsApplyAtOnceAndStillComplete) {
  View::setAnimationsEnabled(false);
  auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
  std::optional<bool> finished;
  View::animateWithDuration(
      1.0, [&] { v->setAlpha(0.5); }, [&](bool f) { finished = f; });
  EXPECT_FALSE(v->layer()->hasAnimations());
  EXPECT_FALSE(finished);  // on the next turn of the run loop
  test::drainRunLoop();
  EXPECT_EQ(finished, true);
  View::setAnimationsEnabled(true);
  View::performWithoutAnimation([&] { View::animateWithDuration(1.0, [&] { v->setAlpha(1); }); });
  EXPECT_FALSE(v->layer()->hasAnimations());
}

TEST_F(AnimationTest, SpringSettlesOnTheTarget) {
  auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
  bool done = false;
  View::animateWithDuration(
      0.6, 0, 0.5, 0.6, kAnimationOptionAllowUserInteraction,
      [&] {
        v->setCenter(Point{100, 0});
      },
      [&](bool f) { done = f; });
  double maxX = 0;
  for (int i = 0; i < 12; ++i) {
    advance(0.05);
    maxX = std::max(maxX, v->layer()->presented<Point>("position", {}).x);
  }
  EXPECT_GT(maxX, 100);  // an under-damped spring overshoots
  advance(0.01);
  EXPECT_TRUE(done);
  EXPECT_DOUBLE_EQ(v->center().x, 100);
}

// The spring's initial velocity is in distances per second, whatever the
// duration: a view flicked at 2 distances per second starts at 200 points per
// second over a 100-point move.
TEST_F(AnimationTest, SpringInitialVelocityIsPerSecond) {
  for (double duration : {0.5, 2.0, 4.0}) {
    SCOPED_TRACE(duration);
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    View::animateWithDuration(duration, 0, 1.0, 2.0, 0, [&] { v->setCenter(Point{105, 5}); });
    advance(0.001);
    double moved = v->layer()->presented<Point>("position", {}).x - 5;
    EXPECT_NEAR(moved / 0.001, 200, 10);
    advance(duration);
  }
}

TEST_F(AnimationTest, BasicAnimationFillModeRemovalAndDelegate) {
  auto layer = Layer::layer();
  struct Delegate : AnimationDelegate {
    std::vector<std::string> events;
    void animationDidStart(Animation&) override { events.push_back("start"); }
    void animationDidStop(Animation&, bool f) override {
      events.push_back(f ? "stop:finished" : "stop:interrupted");
    }
  };
  auto d = std::make_shared<Delegate>();
  auto a = BasicAnimation::animationWithKeyPath("transform.scale");
  a->setFromValue(1.0);
  a->setToValue(2.0);
  a->setDuration(1);
  a->setFillMode(FillMode::Forwards);
  a->setRemovedOnCompletion(false);
  a->setDelegate(d);
  layer->addAnimation(a, "grow");
  advance(0.5);
  EXPECT_NEAR(layer->presented<double>("transform.scale", 0), 1.5, 1e-9);
  EXPECT_NEAR(layer->presented<AffineTransform>("transform", {}).a, 1.5, 1e-9);
  advance(1);
  EXPECT_EQ(d->events, (std::vector<std::string>{"start", "stop:finished"}));
  EXPECT_TRUE(layer->animationForKey("grow"));  // kept, holding the end value
  EXPECT_NEAR(layer->presented<double>("transform.scale", 0), 2, 1e-9);
  EXPECT_DOUBLE_EQ(layer->transform().a, 1);  // the model never changed
}

// A shape's path moves point by point between paths of the same elements and
// is drawn as it is now, also outside the layer's bounds; other paths jump.
TEST_F(AnimationTest, ShapePathsAnimatePointByPoint) {
  auto triangle = [](double tipY) {
    Path p;
    p.moveTo({0, 20});
    p.lineTo({40, 20});
    p.lineTo({20, tipY});
    p.closeSubpath();
    return p;
  };
  auto shape = ShapeLayer::layer();
  shape->setBounds(Rect(0, 0, 40, 20));
  shape->setPath(triangle(20));
  shape->setFillColor(Color::redColor());
  auto a = BasicAnimation::animationWithKeyPath("path");
  a->setFromValue(triangle(20));
  a->setToValue(triangle(30));
  a->setDuration(1);
  a->setFillMode(FillMode::Forwards);
  a->setRemovedOnCompletion(false);
  shape->addAnimation(a, "open");
  advance(0.5);
  Path half = shape->presented<Path>("path", Path());
  ASSERT_EQ(half.elements().size(), 4u);
  EXPECT_NEAR(half.elements()[2].points[0].y, 25, 1e-9);
  advance(1);
  EXPECT_NEAR(shape->presented<Path>("path", Path()).elements()[2].points[0].y, 30, 1e-9);
  EXPECT_GE(shape->drawingBounds().maxY(), 30);
  // Drawn: the tip below the bounds is red.
  auto host = Layer::layer();
  host->setBounds(Rect(0, 0, 40, 40));
  host->addSublayer(shape);
  shape->setPosition({20, 10});
  advance(1);  // the implicit move of the position
  auto picture = snapshotLayer(*host, 1)->bitmap();
  EXPECT_EQ(picture.pixel(20, 26), graphics::argb(255, 255, 0, 0));
  // A path of other elements is not blended: it shows the end at once.
  Path other = Path::withRect(Rect(0, 0, 5, 5));
  EXPECT_EQ(std::get<Path>(interpolate(triangle(20), other, 0.3)).elements().size(),
            other.elements().size());
}

TEST_F(AnimationTest, CustomPropertiesAndTransactions) {
  auto root = Layer::layer();
  auto layer = Layer::layer();
  root->addSublayer(layer);
  layer->setValueForKey("progress", 0.0);
  bool completed = false;
  Transaction::begin();
  Transaction::setAnimationDuration(2);
  Transaction::setCompletionBlock([&] { completed = true; });
  layer->setOpacity(0.0);                  // an implicit animation with the transaction's duration
  layer->setValueForKey("progress", 1.0);  // custom keys have no animation of their own
  Transaction::commit();
  EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"opacity"});
  EXPECT_DOUBLE_EQ(layer->presented<double>("progress", -1), 1);
  advance(1);
  EXPECT_FALSE(completed);
  EXPECT_GT(layer->presented<double>("opacity", -1), 0.1);
  EXPECT_LT(layer->presented<double>("opacity", -1), 0.9);
  advance(1);
  EXPECT_TRUE(completed);
  // An explicit animation of a custom key shows between its ends.
  auto a = BasicAnimation::animationWithKeyPath("progress");
  a->setFromValue(0.0);
  a->setToValue(1.0);
  a->setDuration(1);
  layer->addAnimation(a, "progress");
  advance(0.5);
  EXPECT_NEAR(layer->presented<double>("progress", -1), 0.5, 1e-9);
  advance(0.5);
  Transaction::begin();
  Transaction::setDisableActions(true);
  layer->setOpacity(0.5);
  Transaction::commit();
  EXPECT_FALSE(layer->hasAnimations());
}

// Layers of their own (not a view's) animate property changes by themselves,
// in the run-loop turn's transaction: 0.25 s from the end of the turn.
TEST_F(AnimationTest, StandaloneLayersAnimateChangesOutsideTransactions) {
  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  auto layer = Layer::layer();
  view->layer()->addSublayer(layer);
  test::drainRunLoop();
  double start = clock->monotonic();
  layer->setOpacity(0.2);
  view->setAlpha(0.5);  // a view's own layer does not
  EXPECT_FALSE(view->layer()->hasAnimations());
  auto a = layer->animationForKey("opacity");
  ASSERT_TRUE(a);
  EXPECT_NEAR(layer->presented<double>("opacity", -1), 1, 1e-9);
  advance(0.125);
  EXPECT_DOUBLE_EQ(a->beginTime(), start);
  EXPECT_DOUBLE_EQ(a->duration(), 0.25);
  EXPECT_GT(layer->presented<double>("opacity", -1), 0.2);
  EXPECT_LT(layer->presented<double>("opacity", -1), 1);
  advance(0.125);
  EXPECT_FALSE(layer->hasAnimations());

  // Switched off for the rest of the turn, on again in the next one.
  Transaction::setDisableActions(true);
  layer->setOpacity(0.4);
  layer->setPosition(Point{3, 3});
  EXPECT_FALSE(layer->hasAnimations());
  test::drainRunLoop();
  EXPECT_FALSE(Transaction::disableActions());
  layer->setOpacity(0.6);
  EXPECT_TRUE(layer->hasAnimations());

  // A layer outside any tree just takes the value; so do non-animatable properties.
  auto loose = Layer::layer();
  loose->setOpacity(0.1);
  layer->setMasksToBounds(true);
  EXPECT_FALSE(loose->hasAnimations());
  EXPECT_FALSE(layer->animationForKey("masksToBounds"));
}

TEST_F(AnimationTest, AnimatingViewsIgnoreTouchesUnlessAllowed) {
  auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
  auto v = std::make_shared<View>(Rect(0, 0, 50, 50));
  root->setBackgroundColor(Color::whiteColor());
  v->setBackgroundColor(Color::whiteColor());
  root->addSubview(v);
  View::animateWithDuration(1, [&] { v->setAlpha(0.5); });
  EXPECT_EQ(root->hitTest(Point{10, 10}, nullptr), root.get());
  advance(1);
  EXPECT_EQ(root->hitTest(Point{10, 10}, nullptr), v.get());
  View::animateWithDuration(1, 0, kAnimationOptionAllowUserInteraction, [&] { v->setAlpha(1); });
  EXPECT_EQ(root->hitTest(Point{10, 10}, nullptr), v.get());
}

}  // namespace
}  // namespace platform::ui

namespace platform::ui {
namespace {

TEST_F(AnimationTest, CrossDissolveFadesTheOldLookOverTheNew) {
  auto v = std::make_shared<View>(Rect(0, 0, 4, 4));
  v->setBackgroundColor(Color::redColor());
  bool done = false;
  View::transitionWithView(
      v, 1.0, kAnimationOptionTransitionCrossDissolve,
      [&] { v->setBackgroundColor(Color::blueColor()); }, [&](bool f) { done = f; });
  advance(0.5);
  auto mid = v->snapshotImage(1);
  std::uint32_t p = mid->bitmap().pixel(2, 2);
  EXPECT_NEAR(static_cast<int>(graphics::redOf(p)), 128, 3);
  EXPECT_NEAR(static_cast<int>(graphics::blueOf(p)), 128, 3);
  advance(0.5);
  EXPECT_TRUE(done);
  EXPECT_EQ(v->snapshotImage(1)->bitmap().pixel(2, 2), graphics::argb(255, 0, 0, 255));
}

}  // namespace
}  // namespace platform::ui
