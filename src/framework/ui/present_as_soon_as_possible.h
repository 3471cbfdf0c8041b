#pragma once

#include <memory>

namespace platform::ui {
class ViewController;
}  // namespace platform::ui

// Presents controller from presenter as soon as the presenter is free: at once
// when it presents nothing and the application takes touches, else again every
// half second on the main run loop until the presentation happens. The retries
// stop when the presenter is gone. Main thread.
void presentModalViewControllerAnimatedAsSoonAsPossible(
    const std::shared_ptr<platform::ui::ViewController>& presenter,
    std::shared_ptr<platform::ui::ViewController> controller);
// The same, not animated.
void presentViewControllerAsSoonAsPossible(
    const std::shared_ptr<platform::ui::ViewController>& presenter,
    std::shared_ptr<platform::ui::ViewController> controller);
