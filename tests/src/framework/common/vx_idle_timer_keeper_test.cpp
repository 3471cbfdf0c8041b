/*
 * Checks on virtual time that a keeper switches the application's idle countdown off at each
 * interval between start and stop. Each check goes through switchedOffWithin, which first switches
 * the countdown on again, so a true result can only come from a tick within that span.
 */
#include "src/framework/common/vx_idle_timer_keeper.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/foundation/application.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

namespace {

class IdleTimerKeeperTest : public ::testing::Test {
 protected:
  // Whether the keeper switched the idle countdown off within the next `seconds`.
  bool switchedOffWithin(double seconds) {
    app->setIdleTimerDisabled(false);
    clock.advance(seconds);
    // Advancing the clock only makes the timer due; the run loop has to run for it to tick.
    platform::RunLoop::main().runUntilIdle();
    return app->isIdleTimerDisabled();
  }

  platform::ScopedVirtualClock clock;
  std::shared_ptr<platform::Application> app = platform::Application::sharedApplication();
};

TEST_F(IdleTimerKeeperTest, SwitchesTheCountdownOffAtEachTickUntilStopped) {
  VXIdleTimerKeeper keeper;
  keeper.start();
  EXPECT_FALSE(switchedOffWithin(VXIdleTimerKeeper::kInterval - 1));
  EXPECT_TRUE(switchedOffWithin(1));
  EXPECT_TRUE(switchedOffWithin(VXIdleTimerKeeper::kInterval));
  keeper.stop();
  EXPECT_FALSE(switchedOffWithin(2 * VXIdleTimerKeeper::kInterval));
}

TEST_F(IdleTimerKeeperTest, StartingAgainLeavesOneTimerAndAGoneKeeperTicksNoMore) {
  std::optional<VXIdleTimerKeeper> keeper(std::in_place);
  keeper->start();
  auto first = keeper->timer();
  // Were the first timer still running, it would tick 30 seconds ahead of the new one and break
  // the check just before the full interval.
  clock.advance(30);
  keeper->start();
  EXPECT_FALSE(first->isValid());
  // The new timer counts from its own start.
  EXPECT_FALSE(switchedOffWithin(VXIdleTimerKeeper::kInterval - 1));
  EXPECT_TRUE(switchedOffWithin(1));
  auto last = keeper->timer();
  keeper.reset();
  EXPECT_FALSE(last->isValid());
  EXPECT_FALSE(switchedOffWithin(2 * VXIdleTimerKeeper::kInterval));
}

}  // namespace
