/*
 * Presents a view controller on a presenter that may be busy, by polling. Both entry points feed
 * one function that either presents at once or posts itself to the main run loop for another try.
 * Between tries the presenter is held weakly and the controller strongly, so the chain ends on
 * success or when the presenter is gone.
 */
#include "src/framework/ui/present_as_soon_as_possible.h"

#include <utility>

#include "platform/foundation/application.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/view_controller.h"

namespace {

constexpr double kRetryInterval = 0.5;

void presentWhenFree(std::weak_ptr<platform::ui::ViewController> presenter,
                     std::shared_ptr<platform::ui::ViewController> controller,
                     bool animated) {
  auto strong = presenter.lock();
  if (!strong || !controller)
    return;
  auto application = platform::Application::sharedApplication();
  const bool ignoringTouches = application && application->isIgnoringInteractionEvents();
  // Both conditions can change between tries, so they are read afresh each time.
  if (!strong->presentedViewController() && !ignoringTouches) {
    strong->presentViewController(controller, animated);
    // The presentation may still be refused (the controller that hosts it is
    // busy); then it is tried again like any other.
    if (controller->presentingViewController())
      return;
  }
  // The task carries the weak pointer, not `strong`, so a waiting retry doesn't prolong the
  // presenter's life.
  platform::RunLoop::main().postAfter(
      kRetryInterval,
      [presenter = std::move(presenter), controller = std::move(controller), animated]() mutable {
        // Moving out of the captures needs the mutable lambda and leaves them empty: a posted task
        // is good for one run.
        presentWhenFree(std::move(presenter), std::move(controller), animated);
      });
}

}  // namespace

void presentModalViewControllerAnimatedAsSoonAsPossible(
    const std::shared_ptr<platform::ui::ViewController>& presenter,
    std::shared_ptr<platform::ui::ViewController> controller) {
  presentWhenFree(presenter, std::move(controller), true);
}

void presentViewControllerAsSoonAsPossible(
    const std::shared_ptr<platform::ui::ViewController>& presenter,
    std::shared_ptr<platform::ui::ViewController> controller) {
  presentWhenFree(presenter, std::move(controller), false);
}
