/*
 * Keeps one repeating timer on the main run loop; starting cancels the earlier one first.
 */
#include "src/framework/common/vx_idle_timer_keeper.h"

#include "platform/foundation/application.h"
#include "platform/foundation/run_loop.h"

VXIdleTimerKeeper::~VXIdleTimerKeeper() {
  stop();
}

void VXIdleTimerKeeper::start() {
  stop();
  timer_ = platform::RunLoop::main().scheduleTimer(kInterval, true, [](platform::Timer&) {
    auto app = platform::Application::sharedApplication();
    // Ends on true, the value that must hold until the next tick.
    app->setIdleTimerDisabled(false);
    app->setIdleTimerDisabled(true);
  });
}

void VXIdleTimerKeeper::stop() {
  if (timer_)
    timer_->invalidate();
}
