/*
 * Checks the dynamic animator by stepping the fixture's clock and reading view centres, running
 * state and delegate calls in between. ThrownRow builds the spring-and-push scene that the first
 * two tests share; the other two set up a single attached item of their own. How finely a test
 * divides its clock.advance calls decides which in-between positions it can see.
 */
#include "platform/ui/controls/dynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

using DynamicsTest = test::UiTest;

// Logs the callbacks in arrival order, so a test can check their sequence and that none came
// twice.
struct RecordingDelegate : DynamicAnimatorDelegate {
  std::vector<std::string> calls;
  void dynamicAnimatorWillResume(DynamicAnimator&) override { calls.push_back("resume"); }
  void dynamicAnimatorDidPause(DynamicAnimator&) override { calls.push_back("pause"); }
};

// A row of five 64 x 60 pictures thrown sideways from the middle one and held by
// springs at whole slots from it, as the expanding option cell does.
struct ThrownRow {
  std::shared_ptr<View> cell = std::make_shared<View>(Rect(0, 0, 320, 60));
  std::vector<std::shared_ptr<View>> buttons;
  std::vector<std::shared_ptr<PushBehavior>> pushes;
  std::shared_ptr<DynamicAnimator> animator = std::make_shared<DynamicAnimator>(cell);
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  // The picture that stays in the middle. It gets no spring or push, so pushes has four entries
  // and its indices don't match those of buttons.
  static constexpr int kChosen = 2;

  ThrownRow() {
    animator->setDelegate(delegate);
    Point anchor{160, 30};
    for (int i = 0; i < 5; ++i) {
      auto b = std::make_shared<View>(Rect(0, 0, 64, 60));
      b->setCenter(anchor);
      cell->addSubview(b);
      buttons.push_back(b);
      if (i == kChosen)
        continue;
      auto attach = std::make_shared<AttachmentBehavior>(b, anchor);
      attach->setDamping(0.55);
      attach->setFrequency(2);
      // Distance to the slot: 128, 64, 64 and 128 points for pictures 0, 1, 3 and 4.
      attach->setLength(64.0 * std::abs(kChosen - i));
      auto push = std::make_shared<PushBehavior>(std::vector{b}, PushBehaviorMode::Instantaneous);
      // Each picture starts right on its anchor, where the spring has no direction of its own. The
      // push supplies it: -2 and -1 go left, 1 and 2 go right, the outer ones harder.
      push->setPushDirection(Vector{double(i - kChosen), 0});
      push->setActive(false);
      animator->addBehavior(attach);
      animator->addBehavior(push);
      pushes.push_back(push);
    }
    for (auto& p : pushes)
      p->setActive(true);
  }
  double slotX(int i) const { return 160 + 64.0 * (i - kChosen); }
};

TEST_F(DynamicsTest, ThrownItemsOvershootThenSettleOnTheirSlotsAndTheAnimatorPauses) {
  ThrownRow row;
  EXPECT_TRUE(row.animator->isRunning());
  EXPECT_EQ(row.delegate->calls, (std::vector<std::string>{"resume"}));

  // Springy: the outer picture passes its slot before it comes back.
  double furthest = 0;
  // One second in single frames, since one long advance would show the end position and miss the
  // peak.
  for (int frame = 0; frame < 60; ++frame) {
    clock.advance(1.0 / 60);
    furthest = std::max(furthest, row.buttons[4]->center().x);
  }
  EXPECT_GT(furthest, row.slotX(4) + 5);
  EXPECT_TRUE(row.animator->isRunning());

  clock.advance(5);
  EXPECT_FALSE(row.animator->isRunning());
  EXPECT_EQ(row.delegate->calls, (std::vector<std::string>{"resume", "pause"}));
  // Six seconds have passed on the clock, so a value under 4 shows that the row settled early and
  // elapsed time stopped with it.
  EXPECT_LT(row.animator->elapsedTime(), 4);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(row.buttons[i]->center().x, row.slotX(i), 1.0);
    EXPECT_NEAR(row.buttons[i]->center().y, 30, 1e-6);
  }

  // Paused means nothing moves any more.
  Point before = row.buttons[0]->center();
  clock.advance(1);
  EXPECT_EQ(row.buttons[0]->center(), before);
}

TEST_F(DynamicsTest, RemovingTheBehavioursStopsTheMotionAndAnotherPushResumes) {
  ThrownRow row;
  clock.advance(0.1);
  row.animator->removeAllBehaviors();
  // Lets the animator notice that it has nothing left to do; the position is read after it has
  // paused.
  clock.advance(0.1);
  EXPECT_FALSE(row.animator->isRunning());
  Point left = row.buttons[0]->center();
  clock.advance(1);
  EXPECT_EQ(row.buttons[0]->center(), left);

  // A continuous push on a free item keeps it accelerating: 100 pt/s² for 100 x 100.
  auto item = std::make_shared<View>(Rect(0, 0, 100, 100));
  row.cell->addSubview(item);
  auto push = std::make_shared<PushBehavior>(std::vector{item}, PushBehaviorMode::Continuous);
  push->setAngle(std::numbers::pi / 2, 1);
  EXPECT_NEAR(push->pushDirection().dy, 1, 1e-12);
  row.animator->addBehavior(push);
  EXPECT_TRUE(row.animator->isRunning());
  clock.advance(1);
  EXPECT_NEAR(row.animator->linearVelocityForItem(item.get()).y, 100, 0.5);
  EXPECT_NEAR(item->center().y, 50 + 50, 2);  // half of a t squared
  EXPECT_NEAR(item->center().x, 50, 1e-9);
  // There is no second pause, as the continuous push is still acting.
  EXPECT_EQ(row.delegate->calls, (std::vector<std::string>{"resume", "pause", "resume"}));
}

// The owner may let go of the animator when it hears of the pause.
struct ReleasingDelegate : DynamicAnimatorDelegate {
  // Points at the test's own shared_ptr, which must exist until the pause. Resetting it drops that
  // reference while the animator is still inside its callback.
  std::shared_ptr<DynamicAnimator>* holder = nullptr;
  void dynamicAnimatorDidPause(DynamicAnimator&) override { holder->reset(); }
};

TEST_F(DynamicsTest, DelegateMayReleaseTheAnimatorWhenItPauses) {
  auto ref = std::make_shared<View>(Rect(0, 0, 100, 100));
  auto item = std::make_shared<View>(Rect(0, 0, 10, 10));
  ref->addSubview(item);
  auto animator = std::make_shared<DynamicAnimator>(ref);
  std::weak_ptr<DynamicAnimator> weak = animator;
  auto delegate = std::make_shared<ReleasingDelegate>();
  delegate->holder = &animator;
  animator->setDelegate(delegate);
  // The attachment takes its length from the current distance, so the item is already at rest and
  // the animator pauses within the second.
  animator->addBehavior(std::make_shared<AttachmentBehavior>(item, Point{20, 20}));
  clock.advance(1);
  EXPECT_TRUE(weak.expired());
  // The clock must keep running with the animator gone.
  clock.advance(1);
}

TEST_F(DynamicsTest, RigidAttachmentKeepsItsLength) {
  auto ref = std::make_shared<View>(Rect(0, 0, 400, 400));
  auto item = std::make_shared<View>(Rect(0, 0, 20, 20));
  item->setCenter(Point{250, 200});
  ref->addSubview(item);
  auto animator = std::make_shared<DynamicAnimator>(ref);
  auto rod = std::make_shared<AttachmentBehavior>(item, Point{200, 200});
  // No length was set; it comes from the starting distance between (250, 200) and (200, 200).
  EXPECT_DOUBLE_EQ(rod->length(), 50);
  auto push = std::make_shared<PushBehavior>(std::vector{item}, PushBehaviorMode::Continuous);
  push->setPushDirection(Vector{0, 0.05});
  animator->addBehavior(rod);
  animator->addBehavior(push);
  // The length is checked at each of the 30 steps, as a rod that stretched midway could be back at
  // 50 by the end.
  for (int i = 0; i < 30; ++i) {
    clock.advance(1.0 / 30);
    Point c = item->center();
    EXPECT_NEAR(std::hypot(c.x - 200, c.y - 200), 50, 1e-6);
  }
  EXPECT_GT(item->center().y, 201);  // it swings down round the anchor
}

}  // namespace
}  // namespace platform::ui
