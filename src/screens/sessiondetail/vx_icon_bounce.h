#pragma once

#include <functional>
#include <memory>

#include "platform/ui/view.h"

// An icon's bounce when it is picked, one step after the other: 1.4, 1, 1.1, 1
// (0.15, 0.15, 0.1, 0.1 s); the completion runs after the last step.
void VXBounceIcon(std::shared_ptr<platform::ui::View> view, std::function<void()> completion);
